#pragma once
// The one seam through which the program talks to a person: message boxes, the
// retry/ignore/abort error dialog, input boxes, the self-closing notice, the
// progress window, file dialogs and "open this document". Three implementations:
// Qt widgets (interactive runs; forms_support/WidgetInteraction, so that nothing below
// the forms links widgets), headless (unattended runs: logs and takes each
// dialog's safe default) and scripted (tests give the answers and read what was shown).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace platform {

// Message-box styles and answers, numbered as the callers test them.
enum MsgStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum MsgAnswer : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// The answer an unattended run takes: the one that commits nothing.
int safeDefaultAnswer(int style);
// The answer of the style's default button (vbDefaultButton2/3 honoured).
int defaultButtonAnswer(int style);

// What was put in front of the user, for the log and for tests.
struct ShownItem {
    QString kind;   // "message", "input", "notice", "progress", "file", "open", "form"
    QString title;
    QString text;
    int style = 0;
    QVariant answer;
};

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // True when a person can answer.
    virtual bool interactive() const = 0;

    // A modal message box; returns an MsgAnswer.
    virtual int messageBox(const QString& prompt, int style, const QString& title) = 0;

    // An input box; *accepted is false when cancelled (the text is then "").
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                             bool* accepted = nullptr) = 0;

    // A notice that closes itself after `seconds` (or when acknowledged).
    virtual void timedNotice(const QString& text, int style, const QString& title, int seconds) = 0;

    // The progress window: up to three lines; progressCancelled reports a press of Cancel.
    virtual void progressShow(const QStringList& lines) = 0;
    virtual bool progressCancelled() = 0;
    virtual void progressClose() = 0;

    // File dialogs; an empty result means cancelled.
    virtual QString openFileName(const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& folder) = 0;

    // Opens a file or address with its associated program.
    virtual bool openDocument(const QString& pathOrUrl) = 0;

    // For the program's own modal forms: a ready answer (scripted: the next queued
    // map; headless: an empty map, read as cancelled), or nullopt when the real
    // form must be shown to a person.
    virtual std::optional<QVariantMap> formAnswer(const QString& formName, const QVariantMap& shownValues) = 0;
};

// The current implementation (headless until one is installed).
UserInteraction& ui();
void setUserInteraction(std::shared_ptr<UserInteraction> impl);
std::shared_ptr<UserInteraction> currentUserInteraction();

// Logs and takes safe defaults.
class HeadlessInteraction : public UserInteraction {
public:
    bool interactive() const override { return false; }
    int messageBox(const QString& prompt, int style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* accepted) override;
    void timedNotice(const QString& text, int style, const QString& title, int seconds) override;
    void progressShow(const QStringList& lines) override;
    bool progressCancelled() override { return false; }
    void progressClose() override {}
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder) override;
    bool openDocument(const QString& pathOrUrl) override;
    std::optional<QVariantMap> formAnswer(const QString& formName, const QVariantMap& shownValues) override;
};

// Answers from a queue given by a test; records everything shown. With the queue
// empty it answers as the headless run would.
class ScriptedInteraction : public UserInteraction {
public:
    // Queue an answer: an int for message boxes, a QString for input boxes and file
    // dialogs, a bool for progressCancelled, a QVariantMap for forms.
    void push(const QVariant& answer) { answers_.append(answer); }
    int pending() const { return int(answers_.size()); }

    QList<ShownItem> shown;
    QList<ShownItem> ofKind(const QString& kind) const;
    void clear() { shown.clear(); answers_.clear(); }

    bool interactive() const override { return interactive_; }
    void setInteractive(bool v) { interactive_ = v; }
    int messageBox(const QString& prompt, int style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* accepted) override;
    void timedNotice(const QString& text, int style, const QString& title, int seconds) override;
    void progressShow(const QStringList& lines) override;
    bool progressCancelled() override;
    void progressClose() override;
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder) override;
    bool openDocument(const QString& pathOrUrl) override;
    std::optional<QVariantMap> formAnswer(const QString& formName, const QVariantMap& shownValues) override;

private:
    std::optional<QVariant> take();
    QList<QVariant> answers_;
    bool interactive_ = true;
};

// Installs a ScriptedInteraction for the life of a test and restores the previous one.
class ScopedScript {
public:
    ScopedScript();
    ~ScopedScript();
    ScriptedInteraction& operator*() { return *script_; }
    ScriptedInteraction* operator->() { return script_.get(); }
private:
    std::shared_ptr<ScriptedInteraction> script_;
    std::shared_ptr<UserInteraction> previous_;
};

}  // namespace platform
