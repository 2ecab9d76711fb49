// The reader of the custom sales and purchase files.
#include "voucher_import/LectorPersonalizado.h"

#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/LineReader.h"
#include "platform/text/Regional.h"
#include "platform/text/Windows1252.h"
#include "platform/util/LibFunciones.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int kCamposMinimos = 10;      // fewer: not a voucher line
constexpr int kCamposDocumentados = 19; // positions 0 to 18
constexpr int kPosFecha = 8;

bool EsFecha(const QString& texto)
{
    return platform::regional::parseDate(texto.trimmed()).isValid();
}

// A line the layout treats as a voucher: enough fields and a date where the date goes.
bool EsLineaComprobante(const QStringList& campos)
{
    return campos.size() >= kCamposMinimos && EsFecha(campos.at(kPosFecha));
}

// The title row of a tax-site list ("Fecha de Emisión", "Tipo de Comprobante"...) or of a
// hotel-system export (first column "ID" or "ID de Cuenta"): a file of another import kind.
bool EsCabeceraDeOtroTipo(const QString& linea)
{
    const QChar sep = linea.contains(u'|') ? u'|' : u'\t';
    QStringList campos = linea.split(sep);
    for (QString& c : campos) {
        c = c.trimmed();
        if (c.size() >= 2 && c.startsWith(u'"') && c.endsWith(u'"'))
            c = c.mid(1, c.size() - 2).trimmed();
    }
    const QString primero = campos.value(0);
    if (primero.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
        || primero.compare(QLatin1String("ID de Cuenta"), Qt::CaseInsensitive) == 0)
        return true;
    return primero.startsWith(QLatin1String("Fecha de Emisi"), Qt::CaseInsensitive)
           && campos.contains(QLatin1String("Tipo de Comprobante"), Qt::CaseInsensitive);
}

QString Cortar(const QString& texto, int largo)
{
    return LibFunciones::CortarTextoMaximo(texto, largo);
}

// The amounts read from the line, by position, with their titles for the report.
struct ColumnaImporte {
    int posicion;
    const char* titulo;
};
const ColumnaImporte kImportes[] = {
    {9, "Imp. Gravado"},    {10, "Imp. No Gravado"}, {11, "Imp. Iva 21"}, {12, "Imp. Iva 10.5"},
    {13, "Percepcion IVA"}, {14, "Percepcion IIBB"}, {16, "Total"},
};

// Whether a line that is no voucher by its date, length or total still holds one: a voucher
// number (where the layout has it, or as branch-number anywhere when columns moved) and an
// amount (among the amount columns, or any field written with decimals). Title rows, notes
// and blank lines hold neither and are passed over.
bool PareceComprobante(const QStringList& campos)
{
    const auto conDigito = [](const QString& v) {
        return std::any_of(v.cbegin(), v.cend(), [](QChar ch) { return ch.isDigit(); });
    };
    const auto esNumeroConGuion = [](const QString& v) {
        const qsizetype g = v.indexOf(u'-');
        if (g <= 0 || g == v.size() - 1 || v.indexOf(u'-', g + 1) >= 0 || g > 5 || v.size() - g - 1 > 8)
            return false;
        return std::all_of(v.cbegin(), v.cend(), [](QChar ch) { return ch.isDigit() || ch == u'-'; });
    };
    bool numero = campos.size() > 6 && conDigito(campos.at(6).trimmed());
    bool importe = false;
    for (qsizetype p = 0; p < campos.size(); ++p) {
        const QString v = campos.at(p).trimmed();
        if (v.isEmpty())
            continue;
        numero = numero || esNumeroConGuion(v);
        const bool columnaDeImporte = p >= 9 && p <= 16;
        if (!columnaDeImporte && !v.contains(u',') && !v.contains(u'.'))
            continue;
        const platform::AmountStatus s = platform::readAmount(v, platform::AmountPolicy::CustomFile).status;
        importe = importe || s == platform::AmountStatus::Ok || s == platform::AmountStatus::Ambiguous
                  || s == platform::AmountStatus::OutOfRange;
    }
    return numero && importe;
}

// The voucher types a custom file of each side books: those the entry has rules for and the
// tax site's types of that side.
bool EsTipoDelLado(const QString& tipo, bool ventas)
{
    static const QStringList kVentas{QStringLiteral("FC"),  QStringLiteral("NC"),   QStringLiteral("ND"),
                                     QStringLiteral("FP"),  QStringLiteral("NCFP"), QStringLiteral("CB"),
                                     QStringLiteral("CBCT"), QStringLiteral("CBFP"), QStringLiteral("RCV"),
                                     QStringLiteral("OSF"), QStringLiteral("OSC"),  QStringLiteral("OSD"),
                                     QStringLiteral("CVLP"), QStringLiteral("LQV")};
    static const QStringList kCompras{QStringLiteral("FCC"),  QStringLiteral("NCC"),  QStringLiteral("NDC"),
                                      QStringLiteral("NCCP"), QStringLiteral("FPC"),  QStringLiteral("PG"),
                                      QStringLiteral("OPG"),  QStringLiteral("RC"),   QStringLiteral("OSFC"),
                                      QStringLiteral("OSCC"), QStringLiteral("OSDC"), QStringLiteral("CCLP"),
                                      QStringLiteral("LQC")};
    return (ventas ? kVentas : kCompras).contains(tipo.trimmed(), Qt::CaseInsensitive);
}

}  // namespace

QString LectorPersonalizado::FormatoCeros(const QString& texto, int digitos)
{
    // Digits alone, the usual branch or number, need no pattern.
    if (!texto.isEmpty() && std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        qsizetype i = 0;
        while (i < texto.size() - 1 && texto[i] == u'0')
            ++i;
        const QStringView cifras = QStringView(texto).mid(i);
        return cifras.size() < digitos ? QString(digitos - cifras.size(), u'0').append(cifras) : cifras.toString();
    }
    static const QRegularExpression entero(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    static const QRegularExpression decimal(QStringLiteral("^\\s*([+-]?)(\\d*)[.,](\\d+)\\s*$"));
    QString signo, parteEntera;
    if (const auto m = entero.match(texto); m.hasMatch()) {
        signo = m.captured(1);
        parteEntera = m.captured(2);
    } else if (const auto d = decimal.match(texto); d.hasMatch()) {
        signo = d.captured(1);
        parteEntera = d.captured(2).isEmpty() ? QStringLiteral("0") : d.captured(2);
        // a half and more goes up, as the pattern formatting rounds
        if (d.captured(3).at(0) >= u'5') {
            int k = int(parteEntera.size()) - 1;
            while (k >= 0 && parteEntera[k] == u'9')
                parteEntera[k--] = u'0';
            if (k < 0)
                parteEntera.prepend(u'1');
            else
                parteEntera[k] = QChar(parteEntera[k].unicode() + 1);
        }
    } else {
        return texto;
    }
    int i = 0;
    while (i < parteEntera.size() - 1 && parteEntera[i] == u'0')
        ++i;
    parteEntera = parteEntera.mid(i);
    if (parteEntera == u"0")
        signo.clear();
    if (signo == u"+")
        signo.clear();
    if (parteEntera.size() < digitos)
        parteEntera.prepend(QString(digitos - parteEntera.size(), u'0'));
    return signo + parteEntera;
}

bool LectorPersonalizado::verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje)
{
    const auto juzgar = [&](const QStringList& campos) {
        if (campos.size() >= kCamposDocumentados)
            return true;
        if (mensaje)
            *mensaje = QStringLiteral("El archivo seleccionado no tiene el formato correcto.");
        return false;
    };
    const QStringList campos = primeraLinea.split(u'\t');
    if (EsCabeceraDeOtroTipo(primeraLinea))
        return juzgar({});
    if (EsLineaComprobante(campos))
        return juzgar(campos);
    // A title row or a note comes first: the first voucher line decides. A file without
    // any is no file of this layout.
    platform::LineReader lineas;
    if (motor.Estado().ArchivoTrabajo.isEmpty() || !lineas.open(motor.Estado().ArchivoTrabajo))
        return true;
    platform::LineReader::Line l;
    while (lineas.next(l)) {
        if (l.tooLong)
            continue;
        const QStringList c = l.text.split(u'\t');
        if (EsLineaComprobante(c))
            return juzgar(c);
    }
    return juzgar({});
}

ResultadoLectura LectorPersonalizado::LeerFilaPersonalizada(MotorImportacion& motor)
{
    EstadoImportacion& e = motor.Estado();
    CpteImportado& c = motor.Cpte();
    const QStringList& campos = e.Campos;
    const auto t = [&](int p) { return p < campos.size() ? campos.at(p).trimmed() : QString(); };
    const auto malformada = [&](const QString& motivo) { return motor.RechazarLinea(motivo); };

    // A line that is no voucher (blank, a title row, a note) is passed over; one that holds a
    // voucher number and amounts is a voucher the file got wrong, and is reported.
    const bool conFecha = campos.size() >= kCamposMinimos && EsFecha(campos.at(kPosFecha));
    if (!conFecha || campos.size() < kCamposDocumentados || t(16).isEmpty()) {
        if (!PareceComprobante(campos))
            return ResultadoLectura::Omitir;
        if (campos.size() < kCamposDocumentados)
            return malformada(QStringLiteral("%1 campos, se esperan %2").arg(campos.size()).arg(kCamposDocumentados));
        if (!conFecha)
            return malformada(!t(kPosFecha).isEmpty() ? QStringLiteral("fecha \"%1\"").arg(t(kPosFecha))
                                                      : QStringLiteral("sin fecha"));
        return malformada(QStringLiteral("Total vacio"));
    }

    // The voucher is read into locals first: a line rejected half-way leaves the record as
    // it was.
    const QString textoFecha = t(kPosFecha);
    const QDate fecha = platform::regional::parseDate(textoFecha);
    QString cuit = t(2);
    QString letra = t(7);
    const QDate vencimiento = t(18).isEmpty() ? QDate() : platform::regional::parseDate(t(18));
    e.TextoEstado = QStringLiteral("Procesando...") + textoFecha + u' ' + cuit;
    motor.MostrarProgresoImportacion();

    if (!LibFunciones::EstaEnLista(letra, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                            QStringLiteral("M"), QStringLiteral("X")}))
        letra = QStringLiteral("A");

    // Branch and number from "Nro Factura".
    QString suc, nro;
    const QString n = campos.at(6).trimmed();
    if (!n.isEmpty()) {
        const platform::VoucherNumberReading v = platform::splitVoucherNumber(n);
        switch (v.status) {
        case platform::VoucherNumberStatus::Ok:
        case platform::VoucherNumberStatus::Empty:
            break;
        case platform::VoucherNumberStatus::NotDigits:
            return malformada(QStringLiteral("Nro Factura no es un numero: ") + n);
        case platform::VoucherNumberStatus::BranchTooLong:
            return malformada(QStringLiteral("Nro Factura con sucursal de mas de 4 digitos: ") + n);
        case platform::VoucherNumberStatus::NumberTooLong:
            return malformada(QStringLiteral("Nro Factura con numero de mas de 8 digitos: ") + n);
        }
        suc = v.branch;
        nro = v.number;
        // A number padded with zeros to a few more digits names no branch.
        if (!n.contains(u'-') && n.size() <= 11 && suc == u"0000")
            suc.clear();
    }
    if (campos.size() > 19 && !t(19).isEmpty()) {
        const platform::VoucherNumberReading b = platform::readPointOfSale(t(19));
        if (!b.ok())
            return malformada(QStringLiteral("Sucursal ") + b.reason);
        suc = b.branch;
    }

    // The combined field: type, a blank, branch, a separator, number and letter.
    QString tipo;
    if (campos.size() > 21 && t(21).size() >= 15) {
        const QString combinado = campos.at(21);
        const qsizetype p = combinado.indexOf(u' ') + 1;
        if (p == 0)
            return malformada(QStringLiteral("campo combinado sin blanco: ") + t(21));
        if (p <= 5) {
            tipo = combinado.left(p).trimmed();
            const QString resto = combinado.mid(p - 1).trimmed();
            suc = resto.mid(0, 4).trimmed();
            nro = resto.mid(5, 8).trimmed();
            letra = resto.right(1).trimmed();
        }
    }

    if (nro.isEmpty())
        return malformada(QStringLiteral("sin Nro Factura"));

    const QString razon = Cortar(t(1), 50);
    // Every amount is read by the one reader of file amounts; one that holds no number, one
    // too large, or one whose point may be a thousands point leaves this line only.
    Moneda importes[std::size(kImportes)];
    for (size_t i = 0; i < std::size(kImportes); ++i) {
        const ColumnaImporte& col = kImportes[i];
        const QString v = t(col.posicion);
        const platform::AmountReading a = platform::readAmount(v, platform::AmountPolicy::CustomFile);
        switch (a.status) {
        case platform::AmountStatus::Ok:
        case platform::AmountStatus::Empty:
            importes[i] = a.value;
            break;
        case platform::AmountStatus::OutOfRange:
            return malformada(QStringLiteral("%1 fuera de rango: %2").arg(QLatin1String(col.titulo), v));
        case platform::AmountStatus::Ambiguous:
            return malformada(QStringLiteral("%1 ambiguo: %2 (punto de miles o decimal)").arg(QLatin1String(col.titulo), v));
        case platform::AmountStatus::NotANumber:
            return malformada(QStringLiteral("%1 no es un importe: %2").arg(QLatin1String(col.titulo), v));
        }
    }
    const auto importe = [&](int posicion) {
        for (size_t i = 0; i < std::size(kImportes); ++i)
            if (kImportes[i].posicion == posicion)
                return importes[i];
        return Moneda();
    };
    const Moneda importeTotal = importe(16);
    if (!t(17).isEmpty())
        tipo = t(17);
    cuit.remove(u'-');

    // A line without a type is the side's invoice; a negative invoice is the side's credit
    // note, with its amounts as they stand on one. The line before never decides.
    const QString factura = e.Ventas ? QStringLiteral("FC") : QStringLiteral("FCC");
    if (tipo.trimmed().isEmpty())
        tipo = factura;
    bool invertir = false;
    if (importeTotal.isNegative() && tipo.trimmed().compare(factura, Qt::CaseInsensitive) == 0) {
        tipo = e.Ventas ? QStringLiteral("NC") : QStringLiteral("NCC");
        invertir = true;
    }
    // Only the file side's own types are booked: another side's type, or a type of another
    // module (an order), would be booked with this side's rules.
    if (EsTipoDelLado(tipo, !e.Ventas))
        return malformada(QStringLiteral("tipo %1 de %2 en un archivo de %3")
                              .arg(tipo.trimmed(), e.Ventas ? QStringLiteral("compras") : QStringLiteral("ventas"),
                                   e.Ventas ? QStringLiteral("ventas") : QStringLiteral("compras")));
    if (!EsTipoDelLado(tipo, e.Ventas))
        return malformada(QStringLiteral("tipo %1 no es de un archivo de %2")
                              .arg(tipo.trimmed(), e.Ventas ? QStringLiteral("ventas") : QStringLiteral("compras")));
    const auto valor = [&](int p) {
        const Moneda m = importe(p);
        return invertir && m.isNegative() ? m.abs() : m;
    };

    // From here on the line is a voucher.
    c.LineaArchivo = e.Linea;
    c.FechaComprobante = fecha;
    c.Fecha = platform::regional::formatDate(fecha);
    c.FechaTexto = c.Fecha;
    c.Cuit = cuit;
    c.Letra = letra;
    // A due date that is no date stays as written: the write refuses it.
    c.Vencimiento = vencimiento.isValid() ? platform::regional::formatDate(vencimiento) : t(18);
    c.Suc = suc;
    c.Nro = nro;
    c.Razon = razon;
    c.Total = valor(16);
    c.TotalTexto = invertir ? c.Total.toString() : t(16);
    c.NetoGravado = valor(9);
    c.NoGravado = valor(10);
    c.Exento = Moneda();
    c.TC = tipo;
    c.Alicuota21 = QStringLiteral("21");
    c.Iva21 = valor(11);
    c.Alicuota105 = QStringLiteral("10.5");
    c.Iva105 = valor(12);
    c.Iva27 = c.Iva4 = Moneda();
    c.Alicuota27.clear();
    c.Alicuota4.clear();
    c.PercepcionIva = valor(13);
    c.PercepcionIibb = valor(14);
    c.Reintegro = Moneda();
    c.CAE.clear();
    c.TipoDocArca.clear();
    c.TipoCpteElectronico.clear();
    c.CodigoMoneda.clear();
    c.Cotizacion = Moneda();
    c.NumeradoPorSerie = false;
    c.Cuenta = t(0);
    const QString tc = c.TC.trimmed();
    if (tc.compare(QLatin1String("FP"), Qt::CaseInsensitive) == 0
        || (tc.compare(QLatin1String("NCFP"), Qt::CaseInsensitive) == 0 && c.Cuit.isEmpty()))
        c.Cuit = QStringLiteral("1");

    // A CUIT "1", "0" or "." that is not found takes the side's fallback account inside
    // VerificarCuenta, and an account it cannot resolve is reported there: a second
    // resolution could only give the same answer.
    motor.VerificarCuenta(c.Cuenta, c.Cuit, c.Razon, t(3), e.TablaActiva, e.Ventas, motor.Opciones().altaCuentaAuto,
                          e.hayCtaInexistente);
    motor.GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.Fecha, c.Total.toString(), e.NroTransmision, c.Razon);
    if (e.hayCtaInexistente)
        return ResultadoLectura::Omitir;

    c.CuentaContrapartida = t(4);
    c.TipoDocumento = c.Letra.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 ? QStringLiteral("   1") : QStringLiteral("   3");
    return ResultadoLectura::Listo;
}
