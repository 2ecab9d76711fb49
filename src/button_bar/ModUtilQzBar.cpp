/*
 * Finds the theme number a bar should show, and offers the small lookups that need the same
 * context. A theme request settles the user and database, tries a list of INI section names built
 * from them, and turns the style number found into a theme. User, machine and database come from
 * the environment or the command line, with system or fixed fallbacks. The one shared state is the
 * fixed command line, which replaces the program's arguments until it is set to an empty text
 * again.
 */
#include "button_bar/ModUtilQzBar.h"

#include "platform/core/KtError.h"
#include "platform/util/LibIni.h"
#include "platform/util/LibSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>

namespace ModUtilQzBar {
namespace {
const QString kIni = QStringLiteral("hx417tb.ini");
QString g_lineaFijada;
bool g_lineaFijadaUsada = false;

QString Entorno(const char* nombre) { return qEnvironmentVariable(nombre).trimmed(); }
}  // namespace

void FijarLineaComando(const QString& linea)
{
    g_lineaFijada = linea;
    g_lineaFijadaUsada = !linea.isEmpty();
}

qint16 NumeroEntero16(const QString& texto)
{
    // Only a number at the start counts: "12abc" gives 12, while "abc" has no match and stays 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const auto m = re.match(texto);
    double v = 0;
    if (m.hasMatch())
        v = m.captured(1).toDouble();
    const double r = std::nearbyint(v);  // halves to even in the default rounding mode
    // The range test is negated so that NaN would be refused too, along with 40000 or the infinity
    // that "1e999" turns into.
    if (!(r >= -32768 && r <= 32767))
        throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("ModUtilQzBar"), QStringLiteral("NumeroEntero16"));
    return qint16(r);
}

QString AsegurarBarraFinal(const QString& ruta)
{
    const QString r = ruta.trimmed();
    if (r.isEmpty())
        return QString();
    if (r.endsWith(u'/') || r.endsWith(u'\\'))
        return r;
    return r + u'/';
}

QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& porDefecto)
{
    if (archivo.trimmed().isEmpty())
        return porDefecto;
    QString v = LibIni::LeerIni(archivo.trimmed(), seccion, clave, QString());
    if (v.isEmpty())
        return porDefecto;
    return v.left(1023);
}

QString UsuarioActual()
{
    QString u = Entorno("USERNAME");
    if (u.isEmpty())
        u = LibSistema::UsuarioWindows().trimmed();
    return u.isEmpty() ? QStringLiteral("DEFAULT") : u;
}

QString MaquinaActual()
{
    const QString m = Entorno("COMPUTERNAME");
    return m.isEmpty() ? LibSistema::NombreMaquina().trimmed() : m;
}

QString ParametroLineaComando(const QString& nombre, const QString& lineaComando)
{
    const QString c = lineaComando.trimmed();
    const QString n = nombre.trimmed().toUpper();
    if (c.isEmpty() || n.isEmpty())
        return QString();
    const qsizetype p = c.indexOf(n, 0, Qt::CaseInsensitive);
    if (p < 0)
        return QString();
    const QString r = c.mid(p + n.size()).trimmed();
    if (!r.startsWith(u'='))
        return QString();
    // For `@dbname = "Ventas"; x` the text left here is ` "Ventas"; x`; the cut at ";" and the
    // removal of the quotes leave Ventas.
    QString v = r.mid(1);
    const qsizetype pc = v.indexOf(u';');
    if (pc >= 0)
        v = v.left(pc);
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2).trimmed();
    return v;
}

QString ParametroLineaComando(const QString& nombre)
{
    QString linea = g_lineaFijada;
    if (!g_lineaFijadaUsada) {
        QStringList a = QCoreApplication::arguments();
        if (!a.isEmpty())
            a.removeFirst();
        linea = a.join(u' ');
    }
    return ParametroLineaComando(nombre, linea);
}

QString NombreBaseActual()
{
    const QString v = ParametroLineaComando(QStringLiteral("@dbname"));
    if (!v.isEmpty())
        return v;
    for (const char* n : {"QVR_DBNAME", "GDBNAME", "DBNAME"}) {
        const QString e = Entorno(n);
        if (!e.isEmpty())
            return e;
    }
    return QStringLiteral("DEFAULT");
}

// Styles count from 0 and themes from 1: styles 0 to 4 become themes 1 to 5, and any other number,
// such as 7, becomes theme 2.
qint16 TemaDesdeEstilo(qint16 estilo) { return (estilo >= 0 && estilo <= 4) ? qint16(estilo + 1) : qint16(2); }

qint16 EstiloDeSeccion(const QString& archivo, const QString& seccion)
{
    // -1 stands for "no usable style": a blank section name, a missing value or a number outside 0
    // to 99. SeccionStyles then goes on to its next candidate.
    if (seccion.trimmed().isEmpty())
        return -1;
    const QString v = LeerIni(archivo, seccion, QStringLiteral("Styles"), QString()).trimmed();
    if (v.isEmpty())
        return -1;
    const qint16 n = NumeroEntero16(v);  // an overflow goes to the caller
    return (n < 0 || n > 99) ? qint16(-1) : n;
}

QString PrimeraSeccionStyles(const QString& archivo)
{
    if (archivo.trimmed().isEmpty())
        return QString();
    QFile f(LibIni::RutaIni(archivo.trimmed()));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString l = in.readLine().trimmed();
        if (l.size() < 3 || !l.startsWith(u'[') || !l.endsWith(u']'))
            continue;
        // The name keeps the spelling of the file: "[AnaStyles]" gives "AnaStyles".
        const QString nombre = l.mid(1, l.size() - 2);
        if (nombre.right(6).toUpper() == QLatin1String("STYLES"))
            return nombre;
    }
    return QString();
}

QString SeccionStyles(const QString& archivo, const QString& usuario, const QString& base)
{
    const QString u = usuario.trimmed().toUpper();
    const QString d = base.trimmed().toUpper();
    const QString m = MaquinaActual().toUpper();
    // For user ANA, database VENTAS and machine PC1 the order is ANAStyles, PC1|ANAStyles,
    // ANA_VENTASStyles, PC1|ANA_VENTASStyles, VENTAS_VENTASStyles. The first with a usable style
    // wins, so the order is the priority.
    QStringList candidatas;
    const QString st = QStringLiteral("Styles");
    if (!u.isEmpty())
        candidatas << u + st;
    if (!u.isEmpty() && !m.isEmpty())
        candidatas << m + u'|' + u + st;
    if (!u.isEmpty() && !d.isEmpty())
        candidatas << u + u'_' + d + st;
    if (!u.isEmpty() && !d.isEmpty() && !m.isEmpty())
        candidatas << m + u'|' + u + u'_' + d + st;
    if (!d.isEmpty())
        candidatas << d + u'_' + d + st;
    for (const QString& s : candidatas)
        if (EstiloDeSeccion(archivo, s) >= 0)
            return s;
    // This last resort takes the first section whose name ends in "Styles", without testing its
    // value.
    return PrimeraSeccionStyles(archivo);
}

void EstiloBarraContexto(qint16& tema, const QString& usuario, const QString& base)
{
    QString u = usuario.trimmed().toUpper();
    if (u.isEmpty())
        u = UsuarioActual().toUpper();
    QString d = base.trimmed().toUpper();
    if (d.isEmpty())
        d = NombreBaseActual().toUpper();
    QString s;
    // A number too big for 16 bits in a candidate section throws; the section then counts as not
    // found and the lookups below go on.
    try {
        s = SeccionStyles(kIni, u, d);
    } catch (...) {
        s.clear();
    }
    QString v;
    if (!s.isEmpty())
        v = LeerIni(kIni, s, QStringLiteral("Styles"), QString()).trimmed();
    if (v.isEmpty()) {
        // The library's read: a missing key counts as empty.
        v = LibIni::LeerIni(kIni, LibSistema::UsuarioWindows().toUpper() + QStringLiteral("Styles"),
                            QStringLiteral("Styles"), QString());
        if (v.isEmpty())
            v = LeerIni(kIni, QStringLiteral("UtilQzBar_") + d, QStringLiteral("Estilo"), QString()).trimmed();
    }
    // With nothing configured, style 4 leads to theme 5. A text that overflows falls to style 0
    // instead, which is theme 1.
    if (v.isEmpty())
        v = QStringLiteral("4");
    qint16 estilo = 0;
    try {
        estilo = NumeroEntero16(v);
    } catch (...) {
        estilo = 0;
    }
    tema = TemaDesdeEstilo(estilo);
}
}  // namespace ModUtilQzBar
