#pragma once
// The interactive implementation on Qt widgets. The forms layer may derive from it
// to show its own themed notice and progress windows.
#include "platform/ui/UserInteraction.h"

#include <QPointer>

class QProgressDialog;

namespace platform {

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
