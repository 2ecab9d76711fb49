#pragma once
// The seam's interactive implementation on Qt widgets. It lives with the forms, the lowest
// layer that links widgets; the themed interaction derives from it.
#include "platform/ui/UserInteraction.h"

#include <QPointer>

class QProgressDialog;

namespace platform {

// After a dialog closes, mouse clicks are dropped for `ms` milliseconds (a double-click's
// interval when 0), so that a click meant for the dialog (its second half, or one that came
// as it closed) never reaches the window below it.
void dropClicksAfterDialog(int ms = 0);

// Loads Qt's own Spanish texts (file chooser, print preview, standard buttons) from the
// system's Qt translations; false when they are not installed.
bool installSpanishQtTranslations();

class WidgetInteraction : public UserInteraction {
public:
    ~WidgetInteraction() override;
    bool interactive() const override { return true; }
    int messageBox(const QString& prompt, int style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* accepted) override;
    void timedNotice(const QString& text, int style, const QString& title, int seconds) override;
    void progressShow(const QStringList& lines) override;
    bool progressCancelled() override;
    void progressClose() override;
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder) override;
    bool openDocument(const QString& pathOrUrl) override;
    std::optional<QVariantMap> formAnswer(const QString&, const QVariantMap&) override { return std::nullopt; }

private:
    QPointer<QProgressDialog> progress_;
};

}  // namespace platform
