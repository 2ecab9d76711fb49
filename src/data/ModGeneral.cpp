/*
 * General helpers: they read flags and numbers out of loose text, format amounts and dates, check
 * and copy files, wait, and start other programs. The overloads funnel into one worker each, so a
 * text amount is converted and then formatted by the Moneda version of FmtMoneda. The only state
 * they share with the rest of the program is gCantidadDecimales, which has to be loaded before
 * amounts are formatted with -1 decimals. Failures come back as false or 0, except that
 * EjecutarYEsperar throws when the program does not start.
 */
#include "data/ModGeneral.h"

#include "platform/core/KtError.h"
#include "platform/os/Process.h"
#include "platform/os/SafeFile.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

QString gCantidadDecimales;

void RegistraPerf(const QString&, const QDateTime&, const QString&) {}

QString FechaHoraCompacta() { return FechaHoraCompacta(QDateTime::currentDateTime()); }

QString FechaHoraCompacta(const QDateTime& momento)
{
    // The day comes first, so these stamps do not sort by time, and two taken within the same
    // second are equal.
    return momento.toString(QStringLiteral("ddMMyyHHmmss"));
}

QString FormatoFechaHora() { return QStringLiteral("dd/MM/yy HH:mm"); }
QString FormatoFecha() { return QStringLiteral("dd/MM/yy"); }
QString FormatoHora() { return QStringLiteral("HH:mm"); }

bool TextoABooleano(QString& Texto, bool PorDefecto)
{
    // The "0" is written back to the caller's variable. It gives false in both modes, so empty
    // text is false even when PorDefecto is true.
    if (Texto.isEmpty())
        Texto = QStringLiteral("0");
    const QString t = Texto.toUpper();
    if (PorDefecto) {
        // PorDefecto decides what an unknown word means: "X" is true here and false in the list
        // below. Blanks are not trimmed, so " NO" counts as unknown.
        static const QStringList falsos = {QStringLiteral("FALSE"), QStringLiteral("FALSO"), QStringLiteral("0"),
                                           QStringLiteral("NO"), QStringLiteral("N")};
        return !falsos.contains(t);
    }
    static const QStringList verdaderos = {QStringLiteral("TRUE"), QStringLiteral("VERDADERO"), QStringLiteral("-1"),
                                           QStringLiteral("1"), QStringLiteral("SI"), QStringLiteral("S")};
    return verdaderos.contains(t);
}

bool TextoABooleano(const QString& Texto, bool PorDefecto)
{
    QString copia = Texto;
    return TextoABooleano(copia, PorDefecto);
}

// Scans by hand and converts only the part that matched: "  -12.5kg" gives -12.5, "12,5" gives 12
// and "1e5" gives 1, because neither a comma nor an exponent continues the number.
double NumeroInicial(const QString& Texto)
{
    qsizetype i = 0;
    const qsizetype n = Texto.size();
    while (i < n && Texto.at(i).isSpace())
        ++i;
    const qsizetype inicio = i;
    if (i < n && (Texto.at(i) == u'-' || Texto.at(i) == u'+'))
        ++i;
    // Set by digits on either side of the point, so ".5" and "5." are numbers while "-" and "."
    // alone give 0.
    bool digitos = false;
    auto cifras = [&] {
        while (i < n && Texto.at(i) >= u'0' && Texto.at(i) <= u'9') {
            ++i;
            digitos = true;
        }
    };
    cifras();
    if (i < n && Texto.at(i) == u'.') {
        ++i;
        cifras();
    }
    if (!digitos)
        return 0.0;
    bool ok = false;
    const double d = Texto.mid(inicio, i - inicio).toDouble(&ok);
    // A run of digits too large for a double fails the conversion and also gives 0.
    return ok ? d : 0.0;
}

double NumeroInicial(const QVariant& Valor)
{
    if (Valor.isNull() || !Valor.isValid())
        return 0.0;
    switch (Valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return Valor.toDouble();
    default:
        return NumeroInicial(Valor.toString());
    }
}

namespace {
// The digits a text starts with (anything else, a blank included, gives 0), at most 1000.
int cifrasIniciales(const QString& s)
{
    int i = 0, v = 0;
    while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9' && v < 1000)
        v = v * 10 + (s[i++].unicode() - '0');
    return v;
}
}  // namespace

QString FmtMoneda(const QString& Valor, int Decimales, bool UsaMiles, int Ancho)
{
    // Returned before any conversion, so the text keeps its exact characters even if it is no
    // amount.
    if (Decimales == -3)
        return Valor;
    return FmtMoneda(LibFunciones::TextoAMoneda(Valor), Decimales, UsaMiles, Ancho);
}

QString FmtMoneda(const Moneda& Valor, int Decimales, bool UsaMiles, int Ancho)
{
    int n = Decimales;
    if (n == -3)
        return Valor.toString();
    // The order of these tests matters. A -1 whose setting is empty or starts with "0" becomes 0
    // and then takes the regional digits, while -2 is turned into 0 only after that test and so
    // really means no decimals.
    if (n == -1)
        n = cifrasIniciales(gCantidadDecimales);
    if (n == 0)
        n = platform::regional::currencyDigits();
    if (n == -2)
        n = 0;
    if (n < 0)
        n = 0;
    // Rounding stops at 4 places; a larger n is filled with zeros below, so 1.5 with n = 6 shows
    // six decimals, "500000".
    const Moneda r = Valor.round(qMin(n, 4));
    // Digits of the rounded amount, then the mask.
    const QString plain = r.abs().toString(qMin(n, 4));
    QString entero = plain.section(QLatin1Char('.'), 0, 0);
    QString decimales = plain.contains(QLatin1Char('.')) ? plain.section(QLatin1Char('.'), 1) : QString();
    while (decimales.size() < n)
        decimales += QLatin1Char('0');
    if (UsaMiles) {
        QString g;
        for (int i = 0; i < entero.size(); ++i) {
            // A separator goes in wherever a multiple of three digits remains: "1234567" gets one
            // at i = 1 (6 left) and at i = 4 (3 left), giving 1.234.567 with a point as separator.
            if (i > 0 && (entero.size() - i) % 3 == 0)
                g += platform::regional::thousandsSeparator();
            g += entero[i];
        }
        entero = g;
    }
    QString texto = entero;
    if (n > 0)
        texto += platform::regional::decimalSeparator() + decimales;
    // The sign is added after grouping, because the loop above must count digits only.
    if (r.isNegative())
        texto.prepend(QLatin1Char('-'));
    if (Ancho > 0)
        texto = LibFunciones::AjustarTexto(texto, qMin(Ancho, 25));
    return texto;
}

bool ArchivoLegible(const QString& Ruta)
{
    if (Ruta.isEmpty())
        return false;
    // A FIFO or a device is no file to read, and opening one could wait for ever.
    QFile f(Ruta);
    if (!platform::openRegularFile(f))
        return false;
    f.close();
    return true;
}

bool ExisteArchivo(const QString& Ruta)
{
    QString r = Ruta;
    // Quotes are dropped because a path may arrive already quoted for a command, and they are not
    // part of the file name.
    r.remove(QLatin1Char('"'));
    return ArchivoLegible(r);
}

void EsperaMilisegundos(int Milisegundos)
{
    if (Milisegundos <= 0)
        return;
    // On the application's main thread a local event loop runs until the timer ends it, so the
    // window stays alive. Other handlers can therefore run during the wait, and the caller must
    // expect state to change. Any other thread simply sleeps.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QTimer::singleShot(Milisegundos, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    QThread::msleep(ulong(Milisegundos));
}

bool AbrirDocumento(const QString& Ruta, bool Modo)
{
    QString r = Ruta;
    // A path with blanks is quoted so that it stays one piece; one that already contains a quote
    // is left alone.
    if (r.contains(QLatin1Char(' ')) && !r.contains(QLatin1Char('"')))
        r = QLatin1Char('"') + r + QLatin1Char('"');
    return LibSistema::AbrirConShell(0, QString(), r, QString(), QString(), Modo ? 6 : 1);
}

bool CopiaArchivo(const QString& Origen, const QString& Destino)
{
    if (!ExisteArchivo(Origen))
        return false;
    QFile in(Origen);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The same file under another name ("dir/./A", a link) would be emptied before it is read.
    struct stat so {}, sd {};
    // Device and inode together identify a file whatever its path. When Destino does not exist,
    // stat fails and the copy goes ahead. This must stay before the opening of Destino, which
    // truncates it.
    if (::fstat(in.handle(), &so) == 0 && ::stat(QFile::encodeName(Destino).constData(), &sd) == 0
        && so.st_dev == sd.st_dev && so.st_ino == sd.st_ino)
        return false;
    QFile out(Destino);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buf;
    while (!in.atEnd()) {
        // Blocks of 65536 bytes keep memory use flat for a file of any size.
        buf = in.read(1 << 16);
        if (buf.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(buf) != buf.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError)
        return false;
    // Closing flushes what is still buffered, so the error is read only afterwards; a full disk
    // may show up here.
    out.close();
    return out.error() == QFileDevice::NoError;
}

QString TextoBarraProgreso(double Porcentaje, const QString& Texto)
{
    // Rounding comes before the zero test, so 0.4 also prints no digits and 41.6 prints 42.
    const qint64 entero = qRound64(Porcentaje);
    const QString digitos = entero == 0 ? QString() : QString::number(entero);
    return Texto + QLatin1Char(' ') + digitos + QLatin1Char('%');
}

qint32 EjecutarYEsperar(const QString& Programa, const QStringList& Argumentos, qint32 Milisegundos)
{
    const platform::ProcessResult r = platform::runProcess(Programa, Argumentos, Milisegundos);
    // A failed start is told apart first, since there is then no exit code to return.
    if (!r.started)
        throw KtError(53, QStringLiteral("No se encontró el archivo: %1").arg(Programa), QString(),
                      QStringLiteral("EjecutarYEsperar"));
    if (r.timedOut)
        return -9999;
    return r.exitCode;
}
