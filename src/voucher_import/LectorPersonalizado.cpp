// The reader of the custom sales and purchase files.
#include "voucher_import/LectorPersonalizado.h"

#include "platform/core/KtError.h"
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
    const auto malformada = [&](const QString& motivo) {
        // A voucher left out is a difference too: the run must not end saying there is none.
        e.hayCtaInexistenteEnRun = true;
        motor.grabarInexistentes(QStringLiteral("Linea %1 con formato incorrecto (%2), no se importo")
                                     .arg(e.Linea)
                                     .arg(motivo),
                                 e.ArchivoInforme);
        return ResultadoLectura::Omitir;
    };

    if (campos.size() < kCamposMinimos || !EsFecha(campos.at(kPosFecha)))
        return ResultadoLectura::Omitir;
    if (campos.size() < kCamposDocumentados)
        return malformada(QStringLiteral("%1 campos, se esperan %2").arg(campos.size()).arg(kCamposDocumentados));

    // The voucher is read into locals first: a line rejected half-way leaves the record,
    // and the type the next line may carry over, as they were.
    const QString fecha = t(kPosFecha);
    QString cuit = t(2);
    QString letra = t(7);
    const QString vencimiento = t(18);
    e.TextoEstado = QStringLiteral("Procesando...") + fecha + u' ' + cuit;
    motor.MostrarProgresoImportacion();

    if (!LibFunciones::EstaEnLista(letra, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                            QStringLiteral("M"), QStringLiteral("X")}))
        letra = QStringLiteral("A");

    // Branch and number from "Nro Factura" as it stands in the file.
    const QString n = campos.at(6);
    QString suc, nro;
    if (n.contains(u'-')) {
        // Split at the hyphen whatever the lengths: "0001-1234" is branch 1, number 1234.
        const qsizetype guion = n.indexOf(u'-');
        suc = Cortar(FormatoCeros(n.left(guion).trimmed(), 4), 4);
        nro = Cortar(FormatoCeros(n.mid(guion + 1).trimmed(), 8), 8);
        static const QRegularExpression digitos(QStringLiteral("^\\d+$"));
        if (n.trimmed().size() <= 11 && (!digitos.match(suc).hasMatch() || !digitos.match(nro).hasMatch()))
            return malformada(QStringLiteral("Nro Factura no es un numero: ") + n.trimmed());
    } else if (n.size() > 11) {
        suc = QStringLiteral("0000");
        nro = FormatoCeros(Cortar(n.trimmed(), 8), 8);
    } else {
        nro = Cortar(FormatoCeros(n.trimmed(), 8), 8);
    }
    if (campos.size() > 19 && !t(19).isEmpty())
        suc = Cortar(FormatoCeros(t(19), 4), 4);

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

    const QString razon = Cortar(t(1), 50);
    const QString total = t(16);
    if (total.isEmpty())
        return ResultadoLectura::Omitir;
    // An amount that holds no number would be booked as 0; one too large for an amount
    // leaves this line only.
    Moneda importeTotal;
    for (const ColumnaImporte& col : kImportes) {
        const QString v = t(col.posicion);
        bool esNumero = false;
        try {
            const Moneda m = v.isEmpty() ? Moneda() : LibFunciones::TextoAMoneda(v, &esNumero);
            if (col.posicion == 16)
                importeTotal = m;
        } catch (const KtError&) {
            return malformada(QStringLiteral("%1 fuera de rango: %2").arg(QLatin1String(col.titulo), v));
        }
        if (!v.isEmpty() && !esNumero)
            return malformada(QStringLiteral("%1 no es un importe: %2").arg(QLatin1String(col.titulo), v));
    }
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
    // A type of the other side would be booked with this side's rules.
    static const QStringList kTiposVentas{QStringLiteral("FC"), QStringLiteral("NC"), QStringLiteral("ND")};
    static const QStringList kTiposCompras{QStringLiteral("FCC"), QStringLiteral("NCC"), QStringLiteral("NDC")};
    if (LibFunciones::EstaEnLista(tipo.trimmed().toUpper(), e.Ventas ? kTiposCompras : kTiposVentas))
        return malformada(QStringLiteral("tipo %1 de %2 en un archivo de %3")
                              .arg(tipo.trimmed(), e.Ventas ? QStringLiteral("compras") : QStringLiteral("ventas"),
                                   e.Ventas ? QStringLiteral("ventas") : QStringLiteral("compras")));
    const auto importe = [&](int p) {
        const QString v = t(p);
        return invertir && LibFunciones::TextoAMoneda(v).isNegative() ? LibFunciones::TextoAMoneda(v).abs().toString() : v;
    };

    // From here on the line is a voucher.
    c.Fecha = fecha;
    c.FechaTexto = fecha;
    c.Cuit = cuit;
    c.Letra = letra;
    c.Vencimiento = vencimiento;
    c.Suc = suc;
    c.Nro = nro;
    c.Razon = razon;
    c.Total = importe(16);
    c.NetoGravado = importe(9);
    c.NoGravado = importe(10);
    c.TC = tipo;
    c.Alicuota21 = QStringLiteral("21");
    c.Iva21 = importe(11);
    c.Alicuota105 = QStringLiteral("10.5");
    c.Iva105 = importe(12);
    // The entry reads the perceptions from the line itself.
    if (invertir)
        for (int p : {13, 14})
            e.Campos[p] = importe(p);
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
    motor.GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.Fecha, c.Total, e.NroTransmision, c.Razon);
    if (e.hayCtaInexistente)
        return ResultadoLectura::Omitir;

    c.CuentaContrapartida = t(4);
    c.TipoDocumento = c.Letra.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 ? QStringLiteral("   1") : QStringLiteral("   3");
    return ResultadoLectura::Listo;
}
