/*
 * Saves the values of a form's controls, and with an empty suffix also its position and size, as
 * fixed-length records, and puts them back later. GuardaParametrosForm walks the controls, turns
 * each into text with ValorTexto and writes it through RegistroPrm. CargaParametrosForm cuts the
 * file into Registro pairs, looks each control up by its key and hands the value to Restaurar.
 * LeerParametrosForm reads the same records without a form. The path comes from RutaParametros,
 * which prepares the folder and may first move an older file. ValorTexto and Restaurar must agree
 * on the text used for each kind.
 */
#include "forms_support/ModParametrosForm.h"

#include "data/ModGeneral.h"
#include "forms_support/Controles.h"
#include "forms_support/ModEstilos.h"
#include "forms_support/ModValores.h"
#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/text/Windows1252.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>
#include <cmath>
#include <optional>

namespace forms {

QByteArray RegistroPrm(const QString& nombre, const QString& valor)
{
    // The cut comes after the encoding, so the width counts bytes in the file. "Top" becomes 3
    // bytes and 22 blanks, and 25 + 254 + 2 gives the 281 bytes by which the readers step.
    auto campo = [](const QString& texto, int ancho) {
        QByteArray b = platform::toWindows1252(texto).left(ancho);
        b.append(QByteArray(ancho - b.size(), ' '));
        return b;
    };
    return campo(nombre, LargoNombrePrm) + campo(valor, LargoValorPrm) + QByteArrayLiteral("\r\n");
}

double TwipsPorPixel(const QWidget* formulario)
{
    // An inch has 1440 twips, so 96 dpi gives 15 and 144 dpi gives 10. The fallbacks keep the
    // result above zero, since CargaParametrosForm divides by it.
    const int dpi = formulario ? formulario->logicalDpiX() : 96;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

}  // namespace forms

using namespace forms;

namespace {

struct Registro {
    QString nombre;
    QString valor;
};

// The kind of control whose value is kept, upper case as the file's routines name them.
QString TipoGuardado(const QWidget* w)
{
    // An empty result means the control is neither saved nor restored. A kind added here needs its
    // own branch in both ValorTexto and Restaurar.
    const QString t = TipoControl(w);
    if (t == QLatin1String("TextBox") || t == QLatin1String("CheckBox") || t == QLatin1String("OptionButton") ||
        t == QLatin1String("ComboBox"))
        return t.toUpper();
    return QString();
}

// A password box's text never goes to the file.
bool EsClave(const QWidget* w)
{
    // Every echo mode except Normal counts, not just Password. Widgets that are not a QLineEdit
    // fail the cast and are saved.
    const auto* le = qobject_cast<const QLineEdit*>(w);
    return le && le->echoMode() != QLineEdit::Normal;
}

// tipo must come from TipoGuardado for this same widget, because the casts outside the text box
// branch are static and unchecked.
QString ValorTexto(const QWidget* w, const QString& tipo)
{
    if (tipo == QLatin1String("TEXTBOX")) {
        if (auto* le = qobject_cast<const QLineEdit*>(w))
            return le->text();
        if (auto* te = qobject_cast<const QTextEdit*>(w))
            return te->toPlainText();
        if (auto* pe = qobject_cast<const QPlainTextEdit*>(w))
            return pe->toPlainText();
    } else if (tipo == QLatin1String("CHECKBOX")) {
        switch (static_cast<const QCheckBox*>(w)->checkState()) {
        case Qt::Checked: return QStringLiteral("1");
        case Qt::PartiallyChecked: return QStringLiteral("2");
        default: return QStringLiteral("0");
        }
    } else if (tipo == QLatin1String("OPTIONBUTTON")) {
        return static_cast<const QAbstractButton*>(w)->isChecked() ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    } else if (tipo == QLatin1String("COMBOBOX")) {
        return QString::number(static_cast<const QComboBox*>(w)->currentIndex());
    }
    return QString();
}

// A value the control refuses ends the restore: the values after it are not applied.
[[noreturn]] void ValorInvalido()
{
    throw KtError(380, QStringLiteral("Invalid property value"), QStringLiteral("CargaParametrosForm"));
}

void Restaurar(QWidget* w, const QString& tipo, const QString& valor)
{
    if (tipo == QLatin1String("TEXTBOX")) {
        // The value arrives blank-filled to the field width; untrimmed, that padding would end up
        // in the box.
        const QString t = TrimBlancos(valor);
        if (auto* le = qobject_cast<QLineEdit*>(w))
            le->setText(t);
        else if (auto* te = qobject_cast<QTextEdit*>(w))
            te->setPlainText(t);
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            pe->setPlainText(t);
    } else if (tipo == QLatin1String("CHECKBOX")) {
        auto* cb = static_cast<QCheckBox*>(w);
        const double v = ValTexto(valor);
        const Qt::CheckState estados[3] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
        // The test comes before the value is used as an index into estados, and it also refuses
        // fractions such as 1.5. A blank value reads as 0 and clears the box.
        if (v != 0 && v != 1 && v != 2)
            ValorInvalido();
        const Qt::CheckState nuevo = estados[int(v)];
        // The comparison has to be made before setCheckState, which does not emit clicked by
        // itself.
        const bool cambia = cb->checkState() != nuevo;
        cb->setCheckState(nuevo);
        // A changed value runs the box's click handler, as a user's click would.
        if (cambia)
            emit cb->clicked(cb->isChecked());
    } else if (tipo == QLatin1String("OPTIONBUTTON")) {
        auto* rb = static_cast<QRadioButton*>(w);
        const bool v = TextoABooleano(TrimBlancos(valor), true);
        rb->setChecked(v);
        // Unlike the check box, a true value runs the click handler even when the button was
        // already on; a false one never does.
        if (v)
            emit rb->clicked(true);
    } else if (tipo == QLatin1String("COMBOBOX")) {
        auto* cb = static_cast<QComboBox*>(w);
        // The fraction is dropped before the range test, so 2.7 selects row 2. With three rows, -1
        // to 2 are accepted, and -1 leaves nothing selected.
        const double v = std::trunc(ValTexto(valor));
        if (v < -1 || v >= cb->count())
            ValorInvalido();
        cb->setCurrentIndex(int(v));
    }
}

// Returns the first record whose name matches, ignoring case and padding. The value comes back
// still padded, and nullopt tells a missing record from a blank one.
std::optional<QString> Buscar(const QList<Registro>& registros, const QString& clave)
{
    const QString k = TrimBlancos(clave);
    for (const Registro& r : registros)
        if (TrimBlancos(r.nombre).compare(k, Qt::CaseInsensitive) == 0)
            return r.valor;
    return std::nullopt;
}

// A form counts as fixed when its BorderStyle property is 3 or when its minimum and maximum sizes
// are equal and not empty. Without that property toInt gives 0, so only the sizes decide.
bool EsDialogoFijo(const QWidget* f)
{
    return f->property("BorderStyle").toInt() == 3 ||
           (f->minimumSize() == f->maximumSize() && !f->minimumSize().isEmpty());
}

}  // namespace

namespace {

// Saved values must outlive the temporary folder, which the system empties at boot (an
// unattended run reads its mode from them): they live in the user's configuration folder.
// A file an earlier version left in the temporary folder is moved there when first asked for.
QString RutaParametros(const QString& nombre)
{
    // The folder has to end in a separator: the name is appended directly, and chopped(1) removes
    // that last character to get at the parent folder.
    const QString carpeta = LibSistema::CarpetaConfiguracion();
    const QString ruta = carpeta + nombre;
    const QString anterior = LibFunciones::AgregarBarra(LibSistema::CarpetaTemporal()) + nombre;
    platform::makePrivatePath(QFileInfo(carpeta.chopped(1)).absolutePath());
    const bool carpetaLista = platform::ensurePrivateDir(carpeta);
    const QFileInfo viejo(anterior);
    // A file already in the new place wins, and the old one is then left alone. A symbolic link in
    // the temporary folder is not followed.
    if (carpetaLista && !QFileInfo::exists(ruta) && viejo.isFile() && !viejo.isSymLink()) {
        QFile origen(anterior);
        QFile destino(ruta);
        if (platform::openNoFollow(origen, QIODevice::ReadOnly) && platform::createExclusive(destino)) {
            const QByteArray datos = origen.readAll();
            // The old file is removed only after every byte is written and flushed. Otherwise the
            // partial copy is deleted, so that a later call can try the move again.
            const bool bien = destino.write(datos) == datos.size() && destino.flush();
            destino.close();
            if (bien)
                QFile::remove(anterior);
            else
                QFile::remove(ruta);
        }
    }
    // The path is returned even when the folder could not be prepared or the move failed; callers
    // notice when they open the file.
    return ruta;
}

}  // namespace

// Formulario must not be null. Asking for the path already has effects on disk, since
// RutaParametros may create the folder and move a file.
QString ArchivoParametrosForm(const QWidget* Formulario, const QString& Sufijo)
{
    return RutaParametros(Formulario->objectName() + Sufijo + QStringLiteral(".PRM"));
}

void PreparaParametrosForm(QWidget*, const QString&) {}

QHash<QString, QString> LeerParametrosForm(const QString& NombreForm, const QString& Sufijo)
{
    QHash<QString, QString> valores;
    QFile f(RutaParametros(NombreForm + Sufijo + QStringLiteral(".PRM")));
    if (!platform::openNoFollow(f, QIODevice::ReadOnly))
        return valores;
    const QByteArray datos = f.readAll();
    // Only whole records are read: of 600 bytes, those at 0 and 281 are taken and the last 38 are
    // ignored.
    for (qsizetype i = 0; i + LargoRegistroPrm <= datos.size(); i += LargoRegistroPrm) {
        const QString clave = TrimBlancos(platform::fromWindows1252(datos.mid(i, LargoNombrePrm))).toLower();
        // The first record of a key wins, as on restoring.
        if (!valores.contains(clave))
            valores.insert(clave, TrimBlancos(platform::fromWindows1252(datos.mid(i + LargoNombrePrm, LargoValorPrm))));
    }
    return valores;
}

void GuardaParametrosForm(QWidget* Formulario, const QString& Sufijo, const QList<std::pair<QString, QString>>& Adicionales)
{
    if (!Formulario)
        return;
    try {
        QFile f(ArchivoParametrosForm(Formulario, Sufijo));
        // Opening empties the file, so the previous values are gone even if a later write fails.
        if (!platform::openNoFollow(f, QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        bool fallo = false;
        // The return leaves only the call for one control, not the walk, so fallo makes the
        // remaining calls do nothing after a failed write.
        RecorrerControles(Formulario, [&](QWidget* w) {
            if (fallo)
                return;
            const QString tipo = TipoGuardado(w);
            if (tipo.isEmpty() || EsClave(w))
                return;
            if (f.write(RegistroPrm(ClaveControl(w), ValorTexto(w, tipo))) != LargoRegistroPrm)
                fallo = true;
        });
        // These follow the controls' records, and lookups take the first match, so an extra name
        // equal to a control's key would be hidden behind it.
        for (const auto& [nombre, valor] : Adicionales)
            if (!fallo && f.write(RegistroPrm(nombre, valor)) != LargoRegistroPrm)
                fallo = true;
        // Only the file without a suffix carries the form's place; CargaParametrosForm applies the
        // same condition.
        if (fallo || !Sufijo.isEmpty())
            return;
        // Twips keep the place independent of the resolution: 400 pixels at 96 dpi are stored as
        // 6000 and come back as 600 at 144 dpi.
        const double tpp = TwipsPorPixel(Formulario);
        const QPoint p = Formulario->pos();
        const QSize s = Formulario->size();
        const std::pair<const char*, int> lugar[4] = {
            {"Top", p.y()}, {"Left", p.x()}, {"Width", s.width()}, {"Height", s.height()}};
        for (const auto& [nombre, px] : lugar)
            if (f.write(RegistroPrm(QLatin1String(nombre), QString::number(qRound64(px * tpp)))) != LargoRegistroPrm)
                return;
    } catch (const KtError&) {
        // Nothing is reported: the records written so far stay.
    }
}

void CargaParametrosForm(QWidget* Formulario, const QString& Sufijo, const QString& NombreControl)
{
    if (!Formulario)
        return;
    PreparaParametrosForm(Formulario, Sufijo);
    try {
        QFile f(ArchivoParametrosForm(Formulario, Sufijo));
        // A missing file is created empty; then no record is found.
        if (!platform::openNoFollow(f, QIODevice::ReadWrite))
            return;
        // Everything is read and the file closed before any control changes, because Restaurar can
        // run click handlers.
        const QByteArray datos = f.readAll();
        f.close();
        QList<Registro> registros;
        for (qsizetype i = 0; i + LargoRegistroPrm <= datos.size(); i += LargoRegistroPrm)
            registros.append({platform::fromWindows1252(datos.mid(i, LargoNombrePrm)),
                              platform::fromWindows1252(datos.mid(i + LargoNombrePrm, LargoValorPrm))});

        RecorrerControles(Formulario, [&](QWidget* w) {
            const QString tipo = TipoGuardado(w);
            if (tipo.isEmpty())
                return;
            const QString clave = ClaveControl(w);
            const auto valor = Buscar(registros, clave);
            if (valor && (NombreControl.isEmpty() || NombreControl.compare(clave, Qt::CaseInsensitive) == 0)) {
                // A value the control refuses (a list that no longer holds it) skips that
                // control only: the others are still restored.
                try {
                    Restaurar(w, tipo, *valor);
                } catch (const KtError&) {
                }
            }
        });

        if (!Sufijo.isEmpty())
            return;
        const double tpp = TwipsPorPixel(Formulario);
        // Rounds to the nearest pixel: at 15 twips per pixel, 1000 becomes 67. Text without a
        // number gives 0.
        auto px = [tpp](const QString& twips) { return int(std::lround(ValTexto(twips) / tpp)); };
        // Starting from the current place means that a missing record leaves its coordinate or
        // dimension unchanged.
        QPoint p = Formulario->pos();
        QSize s = Formulario->size();
        if (const auto v = Buscar(registros, QStringLiteral("Top")))
            p.setY(px(*v));
        if (const auto v = Buscar(registros, QStringLiteral("Left")))
            p.setX(px(*v));
        // A fixed dialog gets its position back but keeps its own size.
        if (!EsDialogoFijo(Formulario)) {
            if (const auto v = Buscar(registros, QStringLiteral("Width")))
                s.setWidth(px(*v));
            if (const auto v = Buscar(registros, QStringLiteral("Height")))
                s.setHeight(px(*v));
        }
        // Keep the form on the screen.
        if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
            // On a screen 1920 wide, a left edge of -10 or 2500 becomes 0 and a width of 2500
            // becomes 1920.
            const QSize tam = pantalla->geometry().size();
            if (p.x() < 0 || p.x() > tam.width())
                p.setX(0);
            if (p.y() < 0 || p.y() > tam.height())
                p.setY(0);
            if (s.width() > tam.width())
                s.setWidth(tam.width());
            if (s.height() > tam.height())
                s.setHeight(tam.height());
        }
        Formulario->move(p);
        // Tested again because the screen limits may have reduced s even when no size was read.
        if (!EsDialogoFijo(Formulario))
            Formulario->resize(s);
    } catch (const KtError&) {
        // What was restored up to the failure stays.
    }
}
