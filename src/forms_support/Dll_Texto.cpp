/*
 * Ties arrays of text boxes to the columns of a table and filters what is typed into them. A box's
 * DataField property names its column: ClsLimitaTextos uses it to set lengths and date tags from
 * the table definition, ClsAsignarDatos to copy in the values of a record. Those lengths and tags
 * then steer ClsDatosOk, which FiltroDatosOk runs on the key presses of boxes passed to
 * ClsConectarTeclas. The steps share state only through the boxes, as Dll_Texto has no fields, so
 * limits belong before typing: an untagged box without a length accepts numbers only.
 */
#include "forms_support/Dll_Texto.h"

#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/Recordset.h"
#include "forms_support/Controles.h"
#include "forms_support/ModEstilos.h"
#include "platform/text/Regional.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextEdit>
#include <QTime>

Dll_Texto gTexto;

namespace {
constexpr int kSinLimite = 32767;  // QLineEdit's default limit
// Ceiling for text columns, also used when the definition gives no length.
constexpr int kLargoMaximo = 50000;

QString DataField(const QLineEdit* t)
{
    return t->property("DataField").toString();
}

bool EsNombre(const QString& nombre, std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres)
        if (nombre.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool EsDigito(int k) { return k >= '0' && k <= '9'; }
bool EsDigito(QChar c) { return EsDigito(int(c.unicode())); }
bool EsMayuscula(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }
bool EsMinuscula(QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; }

// The Mid statement: one character replaced at a 1-based position inside the text.
void PonerEn(QString& s, int pos, QChar c)
{
    // A position outside the text is ignored, so the masks can write their separators without
    // checking the length; the text never grows here.
    if (pos >= 1 && pos <= s.size())
        s[pos - 1] = c;
}

bool EsFechaValida(const QString& texto)
{
    return platform::regional::parseDate(texto.trimmed()).isValid();
}

bool EsHoraValida(const QString& texto)
{
    const QString t = texto.trimmed();
    for (const char* f : {"H:mm", "H:m", "HH:mm"})
        if (QTime::fromString(t, QLatin1String(f)).isValid())
            return true;
    return false;
}

void LimpiarTexto(QWidget* w)
{
    if (auto* le = qobject_cast<QLineEdit*>(w))
        le->clear();
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->clear();
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->clear();
}

// A box of a control array is cleared from index Desde on; a box of its own always.
bool IndiceDesde(const QWidget* w, int desde)
{
    return !LibFunciones::EsArregloControl(w) || w->property("Index").toInt() >= desde;
}

// One column as the boxes need it. A maxLength of 0 stays on columns that are neither text nor
// date; it means no limit, and ClsDatosOk takes it as the sign of a numeric box.
struct Columna {
    QString nombre;
    int maxLength = 0;
    bool fecha = false;
};

// The column definitions of a table in the connection's order; an unknown table gives none.
QList<Columna> Columnas(const QString& tabla)
{
    QList<Columna> out;
    Conexion& cn = *gDB().gCnn;
    QSqlDatabase db = cn.baseQt();
    if (cn.esSqlite()) {
        QSqlQuery q(db);
        // The table name goes inside double quotes, so a quote within it is doubled. In the rows
        // that come back, value 1 is the column name and value 2 its declared type.
        q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(tabla).replace(u'"', QStringLiteral("\"\""))));
        static const QRegularExpression conLargo(QStringLiteral("CHAR\\s*\\(\\s*(\\d+|MAX)\\s*\\)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        while (q.next()) {
            Columna c;
            c.nombre = q.value(1).toString();
            const QString tipo = q.value(2).toString().toUpper();
            // Dates are tested before text and get length 10, the size of the date mask with its
            // two separators.
            if (tipo.startsWith(u"DATE") || tipo.contains(u"DATETIME") || tipo.contains(u"TIMESTAMP") ||
                tipo.startsWith(u"TIME")) {
                c.fecha = true;
                c.maxLength = 10;
            } else if (const auto m = conLargo.match(tipo); m.hasMatch()) {
                const QString n = m.captured(1);
                // VARCHAR(30) gives 30 and NVARCHAR(MAX) gives 50000; a declared length above
                // 50000 is cut to that. The comparison with MAX works in any case because the type
                // was put in capitals above.
                c.maxLength = n == u"MAX" ? kLargoMaximo : qMin(n.toInt(), kLargoMaximo);
            } else if (tipo.contains(u"TEXT") || tipo.contains(u"CHAR") || tipo.contains(u"CLOB")) {
                c.maxLength = kLargoMaximo;
            }
            out << c;
        }
        return out;
    }
    const QSqlRecord r = db.record(tabla);
    for (int i = 0; i < r.count(); ++i) {
        const QSqlField f = r.field(i);
        Columna c;
        c.nombre = f.name();
        const int id = f.metaType().id();
        if (id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime) {
            c.fecha = true;
            c.maxLength = 10;
        } else if (id == QMetaType::QString) {
            // A driver that reports no usable length gives zero or less here, which counts as the
            // ceiling and not as 0, since 0 would turn the text box into a numeric one.
            c.maxLength = f.length() > 0 ? qMin(f.length(), kLargoMaximo) : kLargoMaximo;
        }
        out << c;
    }
    return out;
}

// Translates a key press to the code ClsDatosOk expects, or -1 for a key the masks must not see.
// Tab, Backtab and Escape are among these, so focus moves and closing keep working in a masked
// box.
int CodigoTecla(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape: return -1;
    default: break;
    }
    // Shortcuts (copy, paste, select all) are not typing.
    const QString t = e->text();
    if (t.size() != 1 || t[0].unicode() < 32 || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return -1;
    return int(t[0].unicode());
}

}  // namespace

MatrizTextos MatrizDeControles(QWidget* formulario, const QString& nombre)
{
    MatrizTextos m;
    forms::RecorrerControles(formulario, [&](QWidget* w) {
        auto* le = qobject_cast<QLineEdit*>(w);
        // If two boxes carry the same index, the one visited later takes the place of the earlier
        // in the map.
        if (le && LibFunciones::EsArregloControl(le) && le->objectName().compare(nombre, Qt::CaseInsensitive) == 0)
            m.insert(le->property("Index").toInt(), le);
    });
    return m;
}

int MaxLengthTexto(const QLineEdit* caja)
{
    // The default limit stands for none, so a box explicitly set to 32767 also reads as 0.
    // FijarMaxLengthTexto is the inverse and treats negative lengths as 0.
    return caja->maxLength() == kSinLimite ? 0 : caja->maxLength();
}

void FijarMaxLengthTexto(QLineEdit* caja, int largo)
{
    caja->setMaxLength(largo <= 0 ? kSinLimite : largo);
}

// Gives the index of the first box, in index order, whose DataField is the column. Not found also
// gives 0, which can be a real index, so a caller that turns the message off cannot tell the two
// apart by the result.
qint16 Dll_Texto::ClsID(const QString& NombreField, const MatrizTextos& Texto, std::optional<bool> MostrarError)
{
    for (auto it = Texto.cbegin(); it != Texto.cend(); ++it)
        if (it.value() && DataField(it.value()).compare(NombreField, Qt::CaseInsensitive) == 0)
            return qint16(it.key());
    if (MostrarError.value_or(true))
        platform::ui().messageBox(QStringLiteral("ERROR NO CODIFICADO, Campo Buscado: ") + NombreField,
                                  platform::vbCritical, QStringLiteral("AVISO AL PROGRAMADOR"));
    return 0;
}

void Dll_Texto::ClsAsignarDatos(const MatrizTextos& Texto, Recordset& LRCS)
{
    try {
        if (LRCS.Bof())
            return;
        for (auto it = Texto.cbegin(); it != Texto.cend(); ++it) {
            QLineEdit* caja = it.value();
            if (!caja)
                continue;
            const QString columna = DataField(caja).trimmed();
            if (columna.isEmpty())
                continue;
            QVariant v;
            try {
                v = LRCS.value(columna);
            } catch (const KtError& e) {
                // A column that the recordset lacks leaves its box as it was and the fill goes on;
                // other errors end the loop through the outer handler, and boxes already filled
                // keep their new text.
                if (e.number == ErrAdo::ItemNotFound)
                    continue;
                throw;
            }
            const QString valor = LibFunciones::ValorNoNulo(v).trimmed();
            if (EsNombre(columna, {"PeriodoDesde", "PeriodoHasta"})) {
                QDate d;
                if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
                    d = v.toDate();
                else
                    d = platform::regional::parseDate(valor);
                // Period limits are shown day first with a four-digit year whatever the regional
                // format; a value that is no date is shown as it came.
                caja->setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : valor);
            } else if (EsNombre(columna, {"Importe1", "Importe2", "Importe3"})) {
                caja->setText(FmtMoneda(valor, 2, true, 0));
            } else {
                caja->setText(valor);
            }
        }
    } catch (const KtError& e) {
        if (e.number == ErrAdo::BofEof)
            return;
        platform::ui().messageBox(QStringLiteral("Error en AsignarDatos"), platform::vbCritical,
                                  QStringLiteral("Aviso al programador"));
    }
}

void Dll_Texto::ClsTabindex(const MatrizTextos& Texto, std::optional<int> Desde, std::optional<int> Hasta, int PrimerTab)
{
    if (Texto.isEmpty())
        return;
    const int desde = Desde.value_or(Texto.firstKey());
    const int hasta = Hasta.value_or(Texto.lastKey());
    int tab = PrimerTab;
    QLineEdit* anterior = nullptr;
    // Gaps are skipped without using up a number. With boxes 0, 2 and 5, Desde 1 and PrimerTab 10,
    // box 2 gets 10 and box 5 gets 11, and Qt's own tab chain is set from 2 to 5.
    for (auto it = Texto.lowerBound(desde); it != Texto.cend() && it.key() <= hasta; ++it) {
        QLineEdit* caja = it.value();
        if (!caja)
            continue;
        caja->setProperty("TabIndex", tab++);
        if (anterior)
            QWidget::setTabOrder(anterior, caja);
        anterior = caja;
    }
}

void Dll_Texto::ClsLimitaTextos(const MatrizTextos& Texto, const QString& NombreTabla, const QString&)
{
    try {
        const QList<Columna> columnas = Columnas(NombreTabla);
        for (const Columna& c : columnas) {
            for (auto it = Texto.cbegin(); it != Texto.cend(); ++it) {
                QLineEdit* caja = it.value();
                if (!caja || c.nombre.trimmed().compare(DataField(caja).trimmed(), Qt::CaseInsensitive) != 0)
                    continue;
                // A numeric column passes 0 here, which lifts the limit and so switches on the
                // number filter of ClsDatosOk. Only date columns get a tag; one set by the form on
                // another box is kept.
                FijarMaxLengthTexto(caja, c.maxLength);
                if (c.fecha)
                    caja->setProperty("Tag", QStringLiteral("FECHA"));
            }
        }
    } catch (const KtError& e) {
        platform::ui().messageBox(QStringLiteral("Error en ClsLimitaTextos") + QStringLiteral("\r\n") + e.description,
                                  platform::vbCritical, QStringLiteral("Aviso al operador"));
    }
}

// Without SoloObjeto it clears a fixed set of names plus the label NombreLabel; with it, only
// controls of that name, but option buttons and check boxes too. The casts below rely on
// TipoControl naming the real widget class.
void Dll_Texto::ClsInicializa(QWidget* Formular, int Desde, const QString& NombreLabel,
                              const std::optional<QString>& SoloObjeto)
{
    forms::RecorrerControles(Formular, [&](QWidget* w) {
        const QString nombre = w->objectName();
        const QString tipo = TipoControl(w);
        if (!SoloObjeto) {
            if (tipo == QLatin1String("TextBox")) {
                if ((EsNombre(nombre, {"txtfields"}) && IndiceDesde(w, Desde)) ||
                    EsNombre(nombre, {"BrwTxt", "BrwtxtAux", "TxtTotal", "TxtFieldsAux"}))
                    LimpiarTexto(w);
            } else if (tipo == QLatin1String("Label")) {
                if (EsNombre(nombre, {"lblDesc", "lblDetalle", "lblDescripcion"}) ||
                    nombre.compare(NombreLabel, Qt::CaseInsensitive) == 0)
                    static_cast<QLabel*>(w)->clear();
            }
            return;
        }
        if (nombre.compare(*SoloObjeto, Qt::CaseInsensitive) != 0)
            return;
        if (tipo == QLatin1String("TextBox")) {
            if (IndiceDesde(w, Desde))
                LimpiarTexto(w);
        } else if (tipo == QLatin1String("Label")) {
            static_cast<QLabel*>(w)->clear();
        } else if (tipo == QLatin1String("OptionButton")) {
            auto* rb = static_cast<QRadioButton*>(w);
            // An exclusive group would refuse to leave none chosen.
            const bool exclusivo = rb->autoExclusive();
            rb->setAutoExclusive(false);
            rb->setChecked(false);
            rb->setAutoExclusive(exclusivo);
        } else if (tipo == QLatin1String("CheckBox")) {
            static_cast<QCheckBox*>(w)->setCheckState(Qt::Unchecked);
        }
    });
}

bool Dll_Texto::ClsValidar(int KeyCode)
{
    return KeyCode == 13 || KeyCode == 38 || KeyCode == 40;
}

// Moves the focus by sending the focused widget a made-up Tab or Shift+Tab. FiltroDatosOk lets
// both pass, because CodigoTecla gives -1 for them.
void Dll_Texto::ClsKeyDown(int KeyCode)
{
    QWidget* foco = QApplication::focusWidget();
    if (!foco)
        return;
    if (KeyCode == 13 || KeyCode == 40) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(foco, &tab);
    } else if (KeyCode == 38) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QCoreApplication::sendEvent(foco, &tab);
    }
}

QString Dll_Texto::SimboloDec()
{
    return QString(platform::regional::decimalSeparator());
}

// Only the presence of Sel counts, not its value. Trailing blanks stay out of the selection:
// "12.50  " selects five characters.
void Dll_Texto::ClsEnfoque(QLineEdit* Textos, const std::optional<QVariant>& Sel)
{
    if (!Textos || !Sel)
        return;
    const int largo = int(Textos->text().trimmed().size());
    if (largo > 0)
        Textos->setSelection(0, largo);
}

// Applies the mask for one key. pos is the 1-based character to overwrite, taken from the caret,
// with caret 0 counting as 1. The masks overwrite in place instead of inserting, which keeps the
// separators at fixed positions.
void Dll_Texto::ClsDatosOk(QLineEdit* Textos, int& KeyAscii)
{
    const QString tag = Textos->property("Tag").toString().toUpper();
    const int maxLen = MaxLengthTexto(Textos);
    int pos = Textos->cursorPosition();
    if (pos == 0)
        pos = 1;
    // Setting a box's text puts its caret at the start, where the user expects to type.
    auto asignar = [Textos](const QString& s) {
        Textos->setText(s);
        Textos->setCursorPosition(0);
    };
    auto releer = [Textos] { return Textos->cursorPosition(); };
    auto fijar = [Textos](int p) { Textos->setCursorPosition(p); };
    const QChar tecla = QChar(char16_t(KeyAscii));

    if (tag == QLatin1String("FECHA")) {
        QString s = LibFunciones::CortarTexto(Textos->text(), 10);
        PonerEn(s, 3, u'/');
        PonerEn(s, 6, u'/');
        if (EsDigito(KeyAscii)) {
            // A digit aimed at a separator goes to the character after it: at 3 it is written to 4
            // and the caret moves to 5.
            if (pos == 3)
                pos = 4;
            if (pos == 6)
                pos = 7;
            PonerEn(s, pos, tecla);
            asignar(s);
            // asignar has just put the caret at 0, so after the last character releer sends it
            // back to the start.
            pos = pos < maxLen ? pos + 1 : releer();
            fijar(pos);
        } else if (KeyAscii == 8) {
            if (pos == 3)
                pos = 2;
            if (pos == 6)
                pos = 5;
            // Backspace blanks the character and does not remove it, so the rest of the date keeps
            // its place.
            PonerEn(s, pos, u' ');
            asignar(s);
            pos = pos > 1 ? pos - 1 : releer();
            fijar(pos);
        } else if (KeyAscii == 13) {
            if (!EsFechaValida(Textos->text())) {
                asignar(QString());
                // The copy has to be emptied too, or the assignment after the loop would bring the
                // rejected date back.
                s.clear();
            }
        }
        // Sweeps the whole text, not just the new character, so anything but digits that got in by
        // another way becomes blank.
        for (int i = 1; i <= s.size(); ++i)
            if (i != 3 && i != 6 && !EsDigito(s[i - 1]))
                s[i - 1] = u' ';
        asignar(s);
        fijar(pos);
        // The mask has already written the text itself, so every key is cancelled here, or the box
        // would insert it a second time.
        KeyAscii = 0;
        return;
    }

    // Number filter: point and comma both become the regional separator, and a second one is
    // cancelled. With a decimal comma, "." typed in "12" turns into ",", and in "12,5" into 0.
    if (maxLen == 0 && tag != QLatin1String("FMTPATENTE")) {
        const QString dec = SimboloDec();
        if (KeyAscii == ',' || KeyAscii == '.') {
            KeyAscii = dec[0].unicode();
            if (Textos->text().contains(dec))
                KeyAscii = 0;
        } else if (!(EsDigito(KeyAscii) || KeyAscii == '-' || KeyAscii == 8)) {
            KeyAscii = 0;
        }
    }
    // Taken again, since the number filter may have replaced or cancelled the key.
    const QChar clave = QChar(char16_t(KeyAscii));

    if (tag == QLatin1String("FMTHORA")) {
        QString s = LibFunciones::CortarTexto(Textos->text(), 5);
        PonerEn(s, 3, u':');
        if (EsDigito(KeyAscii)) {
            if (pos == 3)
                pos = 4;
            PonerEn(s, pos, clave);
            asignar(s);
            pos = pos < maxLen ? pos + 1 : releer();
            fijar(pos);
        } else if (KeyAscii == 8) {
            if (pos == 3)
                pos = 2;
            PonerEn(s, pos, u' ');
            asignar(s);
            pos = pos > 1 ? pos - 1 : releer();
            fijar(pos);
        } else if (KeyAscii == 13) {
            if (!EsHoraValida(Textos->text())) {
                asignar(QString());
                s.clear();
            }
        } else {
            KeyAscii = 0;
        }
        for (int i = 1; i <= s.size(); ++i)
            if (i != 3 && !EsDigito(s[i - 1]))
                s[i - 1] = u' ';
        asignar(s);
        fijar(pos);
    } else if (tag == QLatin1String("FMTPATENTE")) {
        QString s = LibFunciones::CortarTexto(Textos->text(), 7);
        if (pos > 7)
            pos = 7;
        // Character 4 is held blank, between three capital letters and the digits from 5 on.
        PonerEn(s, 4, u' ');
        if (KeyAscii == 8) {
            if (pos == 4)
                pos = 3;
            PonerEn(s, pos, u' ');
            asignar(s);
            pos = pos > 1 ? pos - 1 : releer();
            fijar(pos);
        } else if (KeyAscii != 13) {
            if (pos == 4)
                pos = 5;
            PonerEn(s, pos, clave);
            // The caret is read before the text is set, unlike in the other masks, so at the limit
            // it stays where it was.
            pos = pos < maxLen ? pos + 1 : releer();
            asignar(s);
            fijar(pos);
        }
        // The key was written unchecked, and this pass judges it by position: "b" at 2 becomes
        // "B", while "7" at 2 becomes a blank.
        for (int i = 1; i <= s.size(); ++i) {
            QChar& c = s[i - 1];
            if (i >= 5) {
                if (!EsDigito(c))
                    c = u' ';
            } else if (i <= 3) {
                if (EsMinuscula(c))
                    c = c.toUpper();
                else if (!EsMayuscula(c))
                    c = u' ';
            }
        }
        // Enter keeps the text only if the third character is a capital letter: "AB" is cleared,
        // "ABC" stays even with no digits.
        if (KeyAscii == 13 && (s.size() < 3 || !EsMayuscula(s[2])))
            s.clear();
        asignar(s);
        fijar(pos);
    }
    if (KeyAscii == 13)
        KeyAscii = 0;
}

void Dll_Texto::ClsConectarTeclas(QLineEdit* Textos)
{
    // The filter is a child of its box, which makes it both the mark that the box is already wired
    // and an object that is deleted with it. A second filter would run the mask twice for each
    // key.
    if (!Textos || Textos->findChild<FiltroDatosOk*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    Textos->installEventFilter(new FiltroDatosOk(Textos));
}

// Returning true swallows the key; false lets the box handle it as usual.
bool FiltroDatosOk::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* caja = qobject_cast<QLineEdit*>(objeto);
    if (!caja || evento->type() != QEvent::KeyPress)
        return false;
    auto* e = static_cast<QKeyEvent*>(evento);
    const int original = CodigoTecla(e);
    if (original < 0)
        return false;
    int tecla = original;
    gTexto.ClsDatosOk(caja, tecla);
    // Enter inserts nothing in a line edit: it goes on to the form (its default button).
    if (original == 13)
        return false;
    if (tecla == 0)
        return true;
    if (tecla == original)
        return false;
    // A replaced key, such as a point turned into the decimal comma, is inserted by hand because
    // the event still carries the old character. insert also replaces the selection, as typing
    // would.
    caja->insert(QString(QChar(char16_t(tecla))));
    return true;
}
