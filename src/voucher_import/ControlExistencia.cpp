// The duplicate test and compare-only mode.
#include "voucher_import/MotorImportacion.h"

#include "accounting/ast.h"
#include "platform/core/KtError.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <QCoreApplication>

namespace {

const Moneda kTolerancia = Moneda::fromUnits(1000);  // 0.1, inclusive

// A system amount in a report line: regional decimal separator, no grouping, no trailing zeros.
QString ImporteInforme(const Moneda& m)
{
    QString t = m.toString();
    t.replace(u'.', platform::regional::decimalSeparator());
    return t;
}

}  // namespace

// Looks the voucher up in the books, by VAT-book amounts for sales and by supplier account for
// purchases. A voucher found there is counted and always gives Omitir, even when its amounts
// differ: differences only go to the report. One not found gives Continuar, unless the
// compare-only mode holds it back.
ResultadoExistencia MotorImportacion::ControlarExistencia()
{
    // Lets pending window events run between vouchers, so the interface keeps responding during a
    // long import.
    QCoreApplication::processEvents();
    EstadoImportacion& e = estado_;
    const CpteImportado& c = cpte_;
    const QString nombre = LibFunciones::CortarTextoMaximo(c.Cuenta + u' ' + c.Razon.trimmed(), 50);
    const QString comprobante = c.Suc + c.Nro + c.Letra;
    const auto informar = [&](const QString& linea) { grabarInexistentes(linea, e.ArchivoInforme); };
    const auto yaExiste = [&] {
        ++e.YaExiste;
        e.TextoEstado = QStringLiteral("Comprobante existente, se omite");
        MostrarProgresoImportacion();
    };

    if (e.Ventas) {
        Moneda neto, total, iva;
        bool hallado = false, sinImportes = false;
        try {
            hallado = ImportesIvaCliente(c.TC, c.Suc, c.Nro, c.Letra, neto, total, iva);
        } catch (const KtError& err) {
            // A booked voucher whose line carries no VAT-book amounts (a ticket type): it
            // stands in the ledger all the same, and there is nothing to compare.
            if (err.number != 94)
                throw;
            // Both flags are set, because the voucher does exist; `neto`, `total` and `iva` hold
            // nothing to compare and are not read on this path.
            hallado = sinImportes = true;
        }
        if (hallado && sinImportes) {
            yaExiste();
            return ResultadoExistencia::Omitir;
        }
        if (hallado) {
            yaExiste();
            const Moneda netoArchivo = LibFunciones::TextoAMoneda(c.NetoGravado);
            const Moneda totalArchivo = LibFunciones::TextoAMoneda(c.Total);
            const Moneda ivaArchivo = LibFunciones::TextoAMoneda(c.Iva21);
            // The sign of the booked amounts is dropped, so a booked -121.00 agrees with 121.00 in
            // the file. Net, total and VAT must all be within the tolerance; a match writes no
            // line, unlike purchases, which report CORRECTO.
            const bool coincide = (neto.abs() - netoArchivo).abs() <= kTolerancia
                                  && (total.abs() - totalArchivo).abs() <= kTolerancia
                                  && (iva.abs() - ivaArchivo).abs() <= kTolerancia;
            if (!coincide)
                informar(QStringLiteral("DIFIERE TOTAL excel:") + c.Total + QStringLiteral(" registro: ")
                         + ImporteInforme(total) + u',' + nombre + QStringLiteral(", ") + c.TC + QStringLiteral(", ")
                         + comprobante + QStringLiteral(", ") + c.Fecha);
            // A separate test of the sign, which the comparison above ignores: a credit note
            // booked with a positive net is reported even when its amounts agree, so one voucher
            // can produce two lines.
            if (c.TC.trimmed().compare(QLatin1String("NC"), Qt::CaseInsensitive) == 0 && neto > Moneda())
                informar(QStringLiteral("DIFIERE TOTAL NC excel:") + c.Total + QStringLiteral(" registro: ")
                         + ImporteInforme(neto) + u',' + nombre + QStringLiteral(", ") + c.TC + QStringLiteral(", ")
                         + comprobante + QStringLiteral(", ") + c.Fecha);
            return ResultadoExistencia::Omitir;
        }
    } else {
        Moneda importe;
        if (ImporteCuentaProveedor(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, importe)) {
            yaExiste();
            const Moneda totalArchivo = LibFunciones::TextoAMoneda(c.Total);
            // Here both sides lose their sign, so only the size of the amounts counts.
            if ((importe.abs() - totalArchivo.abs()).abs() > kTolerancia)
                informar(QStringLiteral("DIFIERE TOTAL excel:") + c.Total + QStringLiteral(" registro: ")
                         + ImporteInforme(importe) + u',' + nombre + QStringLiteral(", ") + c.TC
                         + QStringLiteral(", ") + comprobante + QStringLiteral(", ") + c.Fecha);
            else
                informar(QStringLiteral("CORRECTO ,") + nombre + u',' + c.TC + u',' + comprobante + u',' + c.Fecha);
            return ResultadoExistencia::Omitir;
        }
    }

    // Reached only when neither lookup found the voucher, so each one adds to either YaExiste or
    // NoEncontrados, never to both.
    ++e.NoEncontrados;
    // Custom purchase files (kind 1) are written in both modes.
    if (SoloComparar() && (e.Ventas || e.ArcaRecibidos || e.ArcaEmitidos)) {
        // In compare-only mode this line is the whole result for a missing voucher: it is listed,
        // and Omitir keeps the caller from going on with it.
        informar(QStringLiteral("No registrado ,") + nombre + u',' + c.TC + u',' + comprobante + u',' + c.Fecha);
        return ResultadoExistencia::Omitir;
    }
    return ResultadoExistencia::Continuar;
}
