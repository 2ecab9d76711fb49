/*
 * Keeps the program's current UserInteraction behind a mutex and implements the two variants that
 * need no person. Callers reach the installed object through ui(); a headless one is created when
 * none is set. HeadlessInteraction logs what it is asked to show and declines, while
 * ScriptedInteraction takes answers from the front of its queue and records the calls in `shown`.
 * ScopedScript swaps a scripted object in and later puts the previous one back.
 */
#include "platform/ui/UserInteraction.h"

#include "platform/core/Log.h"

#include <QMutex>

namespace platform {
namespace {
QMutex gUiMutex;
std::shared_ptr<UserInteraction> gUi;
}

int safeDefaultAnswer(int style)
{
    // The low three bits hold the button set; icon and default-button bits are masked off. Style
    // 36 (vbYesNo + vbQuestion) gives 4, hence vbNo.
    switch (style & 7) {
    case vbOKOnly: return vbOK;
    case vbOKCancel: return vbCancel;
    case vbAbortRetryIgnore: return vbAbort;
    case vbYesNoCancel: return vbCancel;
    case vbYesNo: return vbNo;
    case vbRetryCancel: return vbCancel;
    default: return vbOK;
    }
}

// The button's caption, as the user's dialogs write it.
QString answerText(int answer)
{
    switch (answer) {
    case vbOK: return QStringLiteral("Aceptar");
    case vbCancel: return QStringLiteral("Cancelar");
    case vbAbort: return QStringLiteral("Anular");
    case vbRetry: return QStringLiteral("Reintentar");
    case vbIgnore: return QStringLiteral("Omitir");
    case vbYes: return QStringLiteral("Si");
    case vbNo: return QStringLiteral("No");
    default: return QString::number(answer);
    }
}

int defaultButtonAnswer(int style)
{
    // Rows follow the button sets 0 to 5, columns the default button. Sets with fewer than three
    // buttons repeat their last one, so a default beyond it still gives a valid answer.
    static const int table[6][3] = {
        {vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel},  {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel},     {vbYes, vbNo, vbNo},         {vbRetry, vbCancel, vbCancel},
    };
    const int kind = style & 7;
    // Style 292 (vbYesNo + vbQuestion + vbDefaultButton2) has kind 4 and button 1, so the answer
    // is vbNo.
    const int button = (style & 0xF00) == vbDefaultButton3 ? 2 : (style & 0xF00) == vbDefaultButton2 ? 1 : 0;
    return kind < 6 ? table[kind][button] : vbOK;
}

// The lock covers fetching the object, not its use. The reference holds no ownership: whoever
// needs the object to outlive a later setUserInteraction keeps the pointer from
// currentUserInteraction.
UserInteraction& ui()
{
    QMutexLocker lock(&gUiMutex);
    if (!gUi)
        gUi = std::make_shared<HeadlessInteraction>();
    return *gUi;
}

// A null pointer is accepted: the next ui() or currentUserInteraction() then creates a headless
// object.
void setUserInteraction(std::shared_ptr<UserInteraction> impl)
{
    QMutexLocker lock(&gUiMutex);
    gUi = std::move(impl);
}

std::shared_ptr<UserInteraction> currentUserInteraction()
{
    QMutexLocker lock(&gUiMutex);
    if (!gUi)
        gUi = std::make_shared<HeadlessInteraction>();
    return gUi;
}

// ---- headless ----

int HeadlessInteraction::messageBox(const QString& prompt, int style, const QString& title)
{
    const int answer = safeDefaultAnswer(style);
    // A message with only "Aceptar" needs no answer; a question says which one was taken.
    if ((style & 7) == vbOKOnly)
        logLine(QStringLiteral("[%1] %2").arg(title, prompt));
    else
        logLine(QStringLiteral("[%1] %2 (sin usuario, se responde: %3)").arg(title, prompt, answerText(answer)));
    return answer;
}

QString HeadlessInteraction::inputBox(const QString& prompt, const QString& title, const QString&, bool* accepted)
{
    logLine(QStringLiteral("[%1] %2 (sin usuario, sin respuesta)").arg(title, prompt));
    if (accepted)
        *accepted = false;
    return QString();
}

void HeadlessInteraction::timedNotice(const QString& text, int, const QString& title, int)
{
    logLine(QStringLiteral("[%1] %2").arg(title, text));
}

void HeadlessInteraction::progressShow(const QStringList& lines)
{
    logLine(lines.join(QStringLiteral(" | ")));
}

QString HeadlessInteraction::openFileName(const QString& title, const QString&, const QString&)
{
    logLine(QStringLiteral("[%1] sin usuario no se elige un archivo").arg(title));
    return QString();
}

QString HeadlessInteraction::saveFileName(const QString& title, const QString& filter, const QString& folder)
{
    return openFileName(title, filter, folder);
}

bool HeadlessInteraction::openDocument(const QString& pathOrUrl)
{
    logLine(QStringLiteral("Sin usuario no se abre: %1").arg(pathOrUrl));
    return false;
}

// The map is empty but present. Returning nullopt would ask the caller to show the real form,
// which nobody could close.
std::optional<QVariantMap> HeadlessInteraction::formAnswer(const QString& formName, const QVariantMap&)
{
    logLine(QStringLiteral("Formulario %1 cancelado: no hay usuario").arg(formName));
    return QVariantMap();
}

// ---- scripted ----

std::optional<QVariant> ScriptedInteraction::take()
{
    // nullopt means an empty queue, which callers must tell apart from a null QVariant that was
    // queued on purpose.
    if (answers_.isEmpty())
        return std::nullopt;
    return answers_.takeFirst();
}

QList<ShownItem> ScriptedInteraction::ofKind(const QString& kind) const
{
    QList<ShownItem> out;
    for (const auto& s : shown)
        if (s.kind == kind)
            out.append(s);
    return out;
}

int ScriptedInteraction::messageBox(const QString& prompt, int style, const QString& title)
{
    const auto a = take();
    // Taken as queued, without checking that the style offers such a button; a value that is no
    // number becomes 0.
    const int answer = a ? a->toInt() : safeDefaultAnswer(style);
    shown.append({QStringLiteral("message"), title, prompt, style, answer});
    return answer;
}

QString ScriptedInteraction::inputBox(const QString& prompt, const QString& title, const QString&, bool* accepted)
{
    const auto a = take();
    shown.append({QStringLiteral("input"), title, prompt, 0, a ? *a : QVariant()});
    // A queued null QVariant plays a press of Cancel, as does an empty queue. A queued empty
    // string counts as accepted.
    if (accepted)
        *accepted = a.has_value() && !a->isNull();
    return a ? a->toString() : QString();
}

void ScriptedInteraction::timedNotice(const QString& text, int style, const QString& title, int seconds)
{
    // Uses up no queued answer; the answer field carries the seconds instead.
    shown.append({QStringLiteral("notice"), title, text, style, seconds});
}

void ScriptedInteraction::progressShow(const QStringList& lines)
{
    shown.append({QStringLiteral("progress"), QString(), lines.join(QLatin1Char('\n')), 0, {}});
}

bool ScriptedInteraction::progressCancelled()
{
    // Long loops may poll this often, so it takes the front entry only when it is a bool. An
    // answer of another type stays queued for the dialog it was meant for.
    if (!answers_.isEmpty() && answers_.first().typeId() == QMetaType::Bool)
        return answers_.takeFirst().toBool();
    return false;
}

void ScriptedInteraction::progressClose()
{
    shown.append({QStringLiteral("progress-close"), QString(), QString(), 0, {}});
}

QString ScriptedInteraction::openFileName(const QString& title, const QString& filter, const QString&)
{
    const auto a = take();
    // The text field of a "file" item holds the filter; save dialogs are recorded under the same
    // kind.
    shown.append({QStringLiteral("file"), title, filter, 0, a ? *a : QVariant()});
    return a ? a->toString() : QString();
}

QString ScriptedInteraction::saveFileName(const QString& title, const QString& filter, const QString& folder)
{
    return openFileName(title, filter, folder);
}

bool ScriptedInteraction::openDocument(const QString& pathOrUrl)
{
    shown.append({QStringLiteral("open"), QString(), pathOrUrl, 0, true});
    return true;
}

std::optional<QVariantMap> ScriptedInteraction::formAnswer(const QString& formName, const QVariantMap& shownValues)
{
    const auto a = take();
    // Here the answer field holds the values the form was given to show, not the reply taken from
    // the queue.
    shown.append({QStringLiteral("form"), formName, QString(), 0, shownValues});
    return a ? a->toMap() : QVariantMap();
}

// previous_ is read before the body installs the script, so it holds the object to restore. It is
// not null, as currentUserInteraction creates one if needed. Nested scopes unwind in reverse
// order.
ScopedScript::ScopedScript()
    : script_(std::make_shared<ScriptedInteraction>()), previous_(currentUserInteraction())
{
    setUserInteraction(script_);
}

ScopedScript::~ScopedScript()
{
    setUserInteraction(previous_);
}

}  // namespace platform
