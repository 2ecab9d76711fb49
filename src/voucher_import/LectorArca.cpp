// The reader of the tax site's voucher lists (kinds 2 and 3).
#include "voucher_import/LectorArca.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <QRegularExpression>

namespace {

struct FilaTipo {
    const char* codigos[2];
    const char* ventas;
    const char* compras;
    const char* letra;
};

// The first matching row wins; "195" stands last.
const FilaTipo kTipos[] = {
    {{"1", "01"}, "FC", "FCC", "A"},       {{"2", "02"}, "ND", "NDC", "A"},
    {{"3", "03"}, "NC", "NCC", "A"},       {{"4", "004"}, "RCV", "RC", "A"},
    {{"6", "06"}, "FC", "FCC", "B"},       {{"7", "07"}, "ND", "NDC", "B"},
    {{"8", "08"}, "NC", "NCC", "B"},       {{"9", "009"}, "RCV", "RC", "B"},
    {{"11", "011"}, "FC", "FCC", "C"},     {{"12", "012"}, "ND", "NDC", "C"},
    {{"13", "013"}, "NC", "NCC", "C"},     {{"15", "015"}, "RCV", "RC", "C"},
    {{"51", "051"}, "OSF", "OSFC", "A"},   {{"52", "052"}, "OSC", "OSCC", "A"},
    {{"53", "053"}, "OSD", "OSDC", "A"},   {{"54", "054"}, "RCV", "RC", "M"},
    {{"60", "060"}, "CVLP", "CCLP", "A"},  {{"61", "061"}, "CVLP", "CCLP", "B"},
    {{"63", "063"}, "LQV", "LQC", "A"},    {{"64", "064"}, "LQV", "LQC", "B"},
    {{"195", nullptr}, "FC", "FCC", "T"},
};

// Positions of the amounts in each layout; -1: not in the layout.
struct Posiciones {
    int neto, noGravado, iva21, iva105, iva27, exento, total, percepcion;
};
constexpr Posiciones kEmitidos17{11, 12, 15, -1, -1, -1, 16, -1};
constexpr Posiciones kEmitidosAncho{22, 23, 18, 16, 20, 24, 27, -1};
constexpr Posiciones kRecibidos{24, 25, 20, 18, 22, 26, 29, 27};

const QString kFormatoIncorrecto = QStringLiteral("El archivo seleccionado no tiene el formato correcto.");

bool SoloDigitos(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

// A numeric text as a whole number of at least `ancho` digits; any other text as it is.
QString FormatoCerosTexto(const QString& t, int ancho)
{
    return SoloDigitos(t) ? t.rightJustified(ancho, QLatin1Char('0')) : t;
}

// A 14-digit code or an 11-digit document re-saved by a spreadsheet ("2,01235E+10").
bool NotacionCientifica(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+([.,]\\d+)?[eE][+-]?\\d+$"));
    return re.match(t).hasMatch();
}

// An amount cell: empty counts 0; anything else must be a plain number ("21701,36",
// "42877.78", "-5"), never a word nor a scientific form.
bool ImporteValido(const QString& t)
{
    if (t.isEmpty())
        return true;
    for (QChar c : t)
        if (c.isLetter())
            return false;
    bool esNumero = false;
    LibFunciones::TextoAMoneda(t, &esNumero);
    return esNumero;
}

}  // namespace

QString obtenerTCSegunTipo(const QString& tipo, QString& letra, bool Ventas)
{
    const qsizetype guion = tipo.indexOf(QLatin1Char('-'));
    const QString codigo = (guion >= 0 ? tipo.left(guion) : tipo).trimmed();
    for (const FilaTipo& f : kTipos) {
        for (const char* c : f.codigos) {
            if (c && codigo.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) {
                letra = QString::fromLatin1(f.letra);
                return QString::fromLatin1(Ventas ? f.ventas : f.compras);
            }
        }
    }
    return QString();
}

QString CuentaAsientoVtas(const QString& Tco, const QString& Suc, const QString& Nro, const QString& Letra)
{
    // The import writes the type trimmed, the suite right-aligned: ask for every form.
    const QStringList tcs = contable::VariantesCodigo(Tco);
    QVariantList valores;
    for (const QString& t : tcs)
        valores << t;
    valores << Suc.trimmed() << Nro << Letra;
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 CUENTA FROM MV_ASIENTOS  with(nolock)   WHERE TC IN (")
                             + contable::Marcadores(int(tcs.size()))
                             + QStringLiteral(") AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ? and secuencia = 1"),
                         valores, rs);
    if (!rs.isOpen() || rs.Eof())
        return QString();
    return rs.texto(QStringLiteral("CUENTA"));
}

int LectorArca::AnchoFormato(const QStringList& campos, bool emitidos)
{
    const int n = int(campos.size());
    const QList<int> anchos = emitidos ? QList<int>{kCamposEmitidosAncho, kCamposEmitidos} : QList<int>{kCamposRecibidos};
    for (int a : anchos) {
        if (n < a)
            continue;
        // Empty cells past the layout (a spreadsheet's stray column) do not change it.
        bool vacias = true;
        for (int i = a; i < n && vacias; ++i)
            vacias = campos.at(i).trimmed().isEmpty();
        if (vacias)
            return a;
    }
    return 0;
}

QString LectorArca::MotivoFormato(const QStringList& campos, bool emitidos)
{
    if (AnchoFormato(campos, emitidos) > 0)
        return QString();
    const int n = int(campos.size());
    const int esperado = !emitidos ? kCamposRecibidos : (n > kCamposEmitidos ? kCamposEmitidosAncho : kCamposEmitidos);
    return QStringLiteral("%1 columnas de %2").arg(n).arg(esperado);
}

bool LectorArca::verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje)
{
    const QStringList campos = primeraLinea.split(QLatin1Char('\t'));
    bool ok = MotivoFormato(campos, emitidos_).isEmpty();
    // A title row names the other party: the issuer in the received list ("Emisor"), the
    // receiver only in the issued one ("Receptor").
    if (ok && campos.first().contains(QLatin1String("fecha"), Qt::CaseInsensitive)) {
        const bool emisor = primeraLinea.contains(QLatin1String("Emisor"), Qt::CaseInsensitive);
        const bool receptor = primeraLinea.contains(QLatin1String("Receptor"), Qt::CaseInsensitive);
        ok = emitidos_ ? receptor && !emisor : emisor;
    }
    if (ok)
        return true;
    if (mensaje)
        *mensaje = kFormatoIncorrecto;
    return false;
}

ResultadoLectura LectorArca::leer(MotorImportacion& motor)
{
    EstadoImportacion& e = motor.Estado();
    CpteImportado& c = motor.Cpte();
    const QStringList& campos = e.Campos;
    const auto pos = [&](int p) { return campos.at(p).trimmed(); };
    const auto rechazar = [&](const QString& motivo) {
        motor.grabarInexistentes(QStringLiteral("Linea %1 con formato incorrecto (%2), no se importo").arg(e.Linea).arg(motivo),
                                 e.ArchivoInforme);
        return ResultadoLectura::Omitir;
    };

    // A missing position is never read as empty: a short line is reported and skipped.
    if (campos.size() < kCamposEmitidos)
        return rechazar(MotivoFormato(campos, emitidos_));

    const QString textoFecha = pos(0);
    c.FechaTexto = textoFecha;
    if (textoFecha.isEmpty() || textoFecha.contains(QLatin1String("fecha"), Qt::CaseInsensitive))
        return ResultadoLectura::Omitir;

    const QString motivo = MotivoFormato(campos, emitidos_);
    if (!motivo.isEmpty())
        return rechazar(motivo);
    const QDate fecha = platform::regional::parseDate(textoFecha);
    if (!fecha.isValid())
        return rechazar(QStringLiteral("fecha ") + textoFecha);
    c.Fecha = platform::regional::formatDate(fecha);
    c.FechaTexto = c.Fecha;
    c.Vencimiento = c.Fecha;

    c.Letra.clear();
    c.TC = obtenerTCSegunTipo(pos(1), c.Letra, e.Ventas);
    if (c.TC.trimmed().isEmpty()) {
        motor.grabarInexistentes(QStringLiteral("Tipo de comprobante AFIP no reconocido (") + pos(1)
                                     + QStringLiteral("), no se importo,") + LibFunciones::CortarTextoMaximo(pos(8), 50)
                                     + QStringLiteral(",,,") + c.Fecha,
                                 e.ArchivoInforme);
        return ResultadoLectura::Omitir;
    }

    if (NotacionCientifica(pos(5)))
        return rechazar(QStringLiteral("CAE en notacion cientifica ") + pos(5));
    if (NotacionCientifica(pos(7)))
        return rechazar(QStringLiteral("documento en notacion cientifica ") + pos(7));

    const Posiciones& p = !emitidos_                                              ? kRecibidos
                          : AnchoFormato(campos, emitidos_) == kCamposEmitidos ? kEmitidos17
                                                                                : kEmitidosAncho;
    const bool letraC = c.Letra.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
    // Positions read for this voucher: letter C reads only the total.
    QList<int> leidas{p.total, p.percepcion};
    if (!letraC)
        leidas << p.neto << p.noGravado << p.iva21 << p.iva105 << p.iva27 << p.exento;
    for (int q : leidas)
        if (q >= 0 && !ImporteValido(pos(q)))
            return rechazar(QStringLiteral("importe de la columna %1: %2").arg(q + 1).arg(pos(q)));
    const auto importe = [&](int q) {
        if (q < 0)
            return QString();
        const QString t = pos(q);
        return t.isEmpty() ? QStringLiteral("0") : t;
    };

    // Branch: a five-digit point of sale drops its first digit (00003 -> 0003, 00003-1 -> 0003).
    const QString celdaSuc = campos.at(2);
    const QString sucursal = celdaSuc.trimmed();
    if (sucursal.size() > 4) {
        const qsizetype guion = celdaSuc.indexOf(QLatin1Char('-'));
        c.Suc = guion > 0 ? celdaSuc.mid(1, guion - 1) : celdaSuc.mid(1);
    } else {
        c.Suc = FormatoCerosTexto(sucursal, 4);
    }
    c.Nro = FormatoCerosTexto(pos(3), 8);
    // Kept whole, but no table holds more: reported instead of failing at the write.
    if (c.Suc.size() > 4)
        return rechazar(QStringLiteral("punto de venta de mas de 4 digitos: ") + c.Suc);
    if (c.Nro.size() > 8)
        return rechazar(QStringLiteral("numero de mas de 8 digitos: ") + c.Nro);
    c.CAE = pos(5);
    c.TipoDocArca = pos(6);
    static const QStringList kSinCuit{QStringLiteral("99"), QString(), QStringLiteral("DNI"), QStringLiteral("96")};
    c.TipoDocumento = LibFunciones::ValorEnLista(c.TipoDocArca, kSinCuit) || c.TipoDocArca.isEmpty()
                          ? QStringLiteral("   3")
                          : QStringLiteral("   1");
    c.Cuit = pos(7);
    // Values are bound downstream: the name stays as the file gives it (O'NEIL).
    c.Razon = LibFunciones::CortarTextoMaximo(pos(8), 50).trimmed();

    c.Total = importe(p.total);
    c.Alicuota105.clear();
    c.Alicuota27.clear();
    if (letraC) {
        c.NetoGravado = c.NoGravado = c.Iva21 = c.Iva105 = c.Iva27 = c.Exento = QStringLiteral("0");
        c.Alicuota21 = QStringLiteral("0");
    } else {
        c.NetoGravado = importe(p.neto);
        c.NoGravado = importe(p.noGravado);
        c.Iva21 = importe(p.iva21);
        c.Iva105 = importe(p.iva105);
        c.Iva27 = importe(p.iva27);
        c.Exento = importe(p.exento);
        // The 17-field list's one VAT amount is taken at the general rate.
        c.Alicuota21 = QStringLiteral("21");
        if (p.iva105 >= 0) {
            c.Alicuota105 = QStringLiteral("10.5");
            c.Alicuota27 = QStringLiteral("27");
        }
    }

    e.TextoEstado = QStringLiteral("Procesando...") + c.Fecha + QLatin1Char(' ') + c.Cuit + QLatin1Char(' ') + c.TC
                    + QLatin1Char(' ') + c.Suc + c.Nro + c.Letra;
    motor.MostrarProgresoImportacion();

    c.Cuenta.clear();
    e.hayCtaInexistente = false;
    if (e.Ventas)
        c.Cuenta = CuentaAsientoVtas(c.TC, c.Suc, c.Nro, c.Letra);
    if (c.Cuenta.isEmpty()) {
        if (c.Cuit == QLatin1String("1") || c.Cuit == QLatin1String("0") || c.Cuit == QLatin1String(".")) {
            c.Cuenta = e.Ventas ? e.CuentaConsumidorFinal : e.CuentaProveedoresVarios;
        } else {
            QString cuenta;
            c.Cuenta = motor.VerificarCuenta(cuenta, c.Cuit, c.Razon, QStringLiteral("."), e.TablaActiva, e.Ventas,
                                             e.AltaCuentaAuto, e.hayCtaInexistente);
            if (e.hayCtaInexistente)
                e.hayCtaInexistenteEnRun = true;
        }
    }

    motor.GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.Fecha, c.Total, e.NroTransmision, c.Razon);
    c.CuentaContrapartida.clear();
    // No voucher is booked on an empty account: it keeps its control row and is skipped.
    if (c.Cuenta.trimmed().isEmpty())
        return ResultadoLectura::Omitir;
    return ResultadoLectura::Listo;
}
