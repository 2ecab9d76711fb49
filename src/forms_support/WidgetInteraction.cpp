/*
 * Puts questions, notices, progress and file choices to the user through Qt dialogs, with styles
 * and answers coded as in Visual Basic's MsgBox. Masks split a style number into buttons, icon and
 * default button, and the clicked button is turned back into its answer code. Closing a message
 * box arms an application-wide event filter that swallows stray clicks; the filter and its
 * deadline are file globals, shared by successive dialogs, and a timer removes it. The progress
 * dialog is made by the first progressShow, reused by later ones and given up by progressClose.
 */
#include "forms_support/WidgetInteraction.h"

#include "forms_support/FrmMsgBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

namespace platform {

namespace {
struct ButtonDef {
    int answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The low three bits choose the buttons: 292 (4 + 32 + 256) leaves 4, Sí and No. messageBox takes
// the default button and the answer by position in this list, so the order here counts, wherever
// Qt places the buttons by role. Escape takes the RejectRole button or, for Sí and No, the NoRole
// one.
QList<ButtonDef> buttonsFor(int style)
{
    switch (style & 7) {
    case vbOKCancel: return {{vbOK, "Aceptar", QMessageBox::AcceptRole}, {vbCancel, "Cancelar", QMessageBox::RejectRole}};
    case vbAbortRetryIgnore:
        return {{vbAbort, "Anular", QMessageBox::RejectRole},
                {vbRetry, "Reintentar", QMessageBox::AcceptRole},
                {vbIgnore, "Omitir", QMessageBox::ActionRole}};
    case vbYesNoCancel:
        return {{vbYes, "S\u00ed", QMessageBox::YesRole}, {vbNo, "No", QMessageBox::NoRole},
                {vbCancel, "Cancelar", QMessageBox::RejectRole}};
    case vbYesNo: return {{vbYes, "S\u00ed", QMessageBox::YesRole}, {vbNo, "No", QMessageBox::NoRole}};
    case vbRetryCancel:
        return {{vbRetry, "Reintentar", QMessageBox::AcceptRole}, {vbCancel, "Cancelar", QMessageBox::RejectRole}};
    default: return {{vbOK, "Aceptar", QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon iconFor(int style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
}  // namespace

WidgetInteraction::~WidgetInteraction()
{
    delete progress_.data();
}

namespace {
class ClickDropper : public QObject {
public:
    using QObject::QObject;
    // The pointers are only compared, so a window may be destroyed while it is listed.
    QList<const QWidget*> debajo;
    // Returning true swallows the event. The modal window in front still gets its clicks even when
    // it is listed, and objects that are not widgets are passed over.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            if (!o->isWidgetType())
                return false;
            // Only the windows that were up under the dialog: one opened since is used normally.
            const QWidget* ventana = static_cast<QWidget*>(o)->window();
            return ventana != QApplication::activeModalWidget() && debajo.contains(ventana);
        }
        default:
            return false;
        }
    }
};
}  // namespace

namespace {
QPointer<ClickDropper> gDropper;
QDeadlineTimer gDropUntil;

// Removes the filter once the latest interval is over (a timer may fire a little early).
void endDropWhenDue()
{
    if (!gDropper)
        return;
    // The deadline may have moved since the timer was set: with an interval of 400 ms and a second
    // dialog closing at 300, the timer fires at 400, finds 300 left and is set again for 301.
    if (!gDropUntil.hasExpired()) {
        QTimer::singleShot(gDropUntil.remainingTime() + 1, Qt::PreciseTimer, gDropper, &endDropWhenDue);
        return;
    }
    QCoreApplication::instance()->removeEventFilter(gDropper);
    delete gDropper;
}
}  // namespace

bool installSpanishQtTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto* traductor = new QTranslator(app);
    const QLocale espanol(QLocale::Spanish, QLocale::Argentina);
    // Tries the Argentine texts (qt_es_AR) before the general Spanish ones (qt_es). The
    // application owns a loaded translator; one that fails to load is deleted here.
    if (!traductor->load(espanol, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traductor;
        return false;
    }
    return QCoreApplication::installTranslator(traductor);
}

void dropClicksAfterDialog(int ms)
{
    if (!QCoreApplication::instance())
        return;
    const int wait = ms > 0 ? ms : QApplication::doubleClickInterval();
    gDropUntil = QDeadlineTimer(wait);
    const bool nuevo = !gDropper;
    if (nuevo)
        gDropper = new ClickDropper(QCoreApplication::instance());
    // The dialog just closed is hidden by now, so it is not listed. A call within a running
    // interval adds the windows missing from the list.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !gDropper->debajo.contains(w))
            gDropper->debajo.append(w);
    if (!nuevo)
        return;  // its timer looks at the new deadline
    QCoreApplication::instance()->installEventFilter(gDropper);
    QTimer::singleShot(wait, Qt::PreciseTimer, gDropper, &endDropWhenDue);
}

namespace {
// A word wider than most of the screen (a path, a name run together) gets places to break, so
// that the box wraps it and stays within the screen.
QString TextoEnPantalla(const QString& texto)
{
    // Takes the screen the user is working on, or the primary one when no window is active. A 1920
    // pixel wide screen gives 1280. The font measured is the message box's own, since that one
    // draws the text.
    const QWidget* ventana = QApplication::activeWindow();
    const QScreen* s = ventana && ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    const int ancho = s ? s->availableGeometry().width() * 2 / 3 : 600;
    return FrmMsgBox::TextoQuebrable(texto, QFontMetrics(QApplication::font("QMessageBox")), ancho);
}
}  // namespace

int WidgetInteraction::messageBox(const QString& prompt, int style, const QString& title)
{
    QMessageBox box(iconFor(style), title.isEmpty() ? QCoreApplication::applicationName() : title,
                    TextoEnPantalla(prompt));
    const auto defs = buttonsFor(style);
    const int defIndex = (style & 0xF00) == vbDefaultButton3 ? 2 : (style & 0xF00) == vbDefaultButton2 ? 1 : 0;
    QList<QPushButton*> buttons;
    for (const auto& d : defs)
        buttons.append(box.addButton(QString::fromUtf8(d.text), d.role));
    // With a default position beyond the last button, the choice is left to Qt.
    if (defIndex < buttons.size())
        box.setDefaultButton(buttons[defIndex]);
    box.exec();
    dropClicksAfterDialog();
    for (int i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return defs[i].answer;
    // Reached when the box ended without one of its buttons, for instance closed by code.
    return safeDefaultAnswer(style);
}

QString WidgetInteraction::inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    bool* accepted)
{
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (accepted)
        *accepted = ok;
    // Cancelling and accepting an empty text both read as empty; only accepted tells them apart.
    return ok ? text : QString();
}

void WidgetInteraction::timedNotice(const QString& text, int style, const QString& title, int seconds)
{
    QMessageBox box(iconFor(style), title, TextoEnPantalla(text));
    box.addButton(QStringLiteral("&Aceptar"), QMessageBox::AcceptRole);
    // With the box as context, the timer does nothing if the user has closed it first. Zero or
    // less waits for the user.
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &box, &QMessageBox::accept);
    box.exec();
}

void WidgetInteraction::progressShow(const QStringList& lines)
{
    if (!progress_) {
        progress_ = new QProgressDialog();
        progress_->setCancelButtonText(QStringLiteral("Cancelar"));
        // An empty range shows a busy bar, as the amount of work is not known; the zero duration
        // below skips Qt's usual delay.
        progress_->setRange(0, 0);
        progress_->setMinimumDuration(0);
    }
    progress_->setLabelText(lines.join(QLatin1Char('\n')));
    progress_->show();
    QCoreApplication::processEvents();
}

bool WidgetInteraction::progressCancelled()
{
    QCoreApplication::processEvents();
    return progress_ && progress_->wasCanceled();
}

void WidgetInteraction::progressClose()
{
    if (progress_) {
        progress_->close();
        // Deleted from the event loop, as this may run while the dialog is still handling an
        // event. Clearing the pointer makes the next progressShow build a new dialog.
        progress_->deleteLater();
        progress_.clear();
    }
}

QString WidgetInteraction::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}

QString WidgetInteraction::saveFileName(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getSaveFileName(nullptr, title, folder, filter);
}

bool WidgetInteraction::openDocument(const QString& pathOrUrl)
{
    // An existing path must not be parsed as a URL: the drive letter of "C:/a.pdf" would be read
    // as a scheme.
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

}  // namespace platform
