// The duplicate test and compare-only mode.
#include "voucher_import/run/MotorImportacion.h"

#include "accounting/UtilContable.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "masterdata/ModDocumentos.h"
#include "platform/core/KtError.h"
#include "platform/text/Regional.h"
#include "platform/ui/PendingEvents.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/record/UtilColumnas.h"


namespace {

const Moneda kTolerancia = Moneda::fromUnits(1000);  // 0.1, inclusive

// A system amount in a report line: regional decimal separator, no grouping, no trailing zeros.
QString ImporteInforme(const Moneda& m)
{
    QString t = m.toString();
    t.replace(u'.', platform::regional::decimalSeparator());
    return t;
}

bool MismaCuenta(const QString& a, const QString& b)
{
    return !a.trimmed().isEmpty() && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The stored CUIT of an entry's first line, as compared: without the separators earlier
// versions kept.
const QString kCuitGuardado =
    QStringLiteral("REPLACE(REPLACE(REPLACE(COALESCE(MV_ASIENTOS.CabCUIT, ''), '-', ''), '.', ''), ' ', '')");

// The same in C++, of a line read.
QString DocumentoGuardado(Recordset& rs)
{
    return DocumentoNormalizado(LibFunciones::ValorSinNulo(rs.value(QStringLiteral("CabCUIT"))));
}

// The first line of the voucher's entry (type, branch, number and letter) that also meets
// `condicion` and, when given, `filtro` (decided here, alike on every engine: the lines of
// one voucher's key are few); served by the ledger's voucher index.
bool PrimeraLinea(const CpteImportado& c, const QString& condicion, const QVariantList& valores, Recordset& rs,
                  const std::function<bool(Recordset&)>& filtro = {})
{
    const QStringList tcs = contable::VariantesCodigo(LibFunciones::AlinearCodigo(c.TC.trimmed(), 4));
    QVariantList v;
    for (const QString& t : tcs)
        v << t;
    // Branch 0000 was stored empty by earlier versions for a number without a branch.
    const QString suc = c.Suc.trimmed();
    v << suc << (suc == u"0000" ? QString(QLatin1String("")) : suc) << c.Nro << c.Letra;
    v += valores;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("SELECT ") + (filtro ? QString() : QStringLiteral("TOP 1 "))
                                 + QStringLiteral("MV_ASIENTOS.liva_impnetograv, MV_ASIENTOS.LIVA_TOTAL, "
                                                  "MV_ASIENTOS.Liva_ImpIva, MV_ASIENTOS.Liva_ImpIva2, MV_ASIENTOS.Liva_ImpIva3, "
                                                  "MV_ASIENTOS.Liva_ImpIva4, MV_ASIENTOS.Importe, MV_ASIENTOS.CabCUIT, "
                                                  "MV_ASIENTOS.CUENTA FROM MV_ASIENTOS  with(nolock)  WHERE MV_ASIENTOS.TC IN (")
                                 + contable::Marcadores(int(tcs.size()))
                                 + QStringLiteral(") AND MV_ASIENTOS.SUCURSAL IN (?, ?) AND MV_ASIENTOS.NUMERO = ? AND "
                                                  "MV_ASIENTOS.LETRA = ? AND ")
                                 + condicion,
                             v, rs);
    if (!filtro)
        return !rs.Eof();
    for (; !rs.Eof(); rs.MoveNext())
        if (filtro(rs))
            return true;
    return false;
}

QString DeVista(const char* tipoVista)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM MA_CUENTAS  with(nolock)  WHERE MA_CUENTAS.CODIGO = MV_ASIENTOS.CUENTA "
                          "AND MA_CUENTAS.TipoVista = '")
           + QLatin1String(tipoVista) + QStringLiteral("')");
}

}  // namespace

QString MotorImportacion::DetalleMovimiento(const QString& descripcion, const QString& cuenta)
{
    if (!descripcion.isEmpty())
        return DetalleAsiento(descripcion);
    return DetalleAsiento(gDB()
                              .DatosTabla(QStringLiteral("MA_CUENTAS"), cuenta, QStringLiteral("DESCRIPCION"),
                                          QStringLiteral("Codigo"), 8, QString(), true, false)
                              .toString());
}

QString MotorImportacion::DetalleComparable(const QString& detalle)
{
    return detalle.simplified().toUpper();
}

qint64 MotorImportacion::MovimientosRegistrados(const QString& cuenta, const QDate& fecha, const QString& detalle,
                                                const QString& tc, const Moneda& importe, const QString& reserva,
                                                bool devolucion, const QString& moneda, const Moneda& cotizacion)
{
    // Served by the index on (CUENTA, Fecha); the type in every form the ledger may hold it.
    const QStringList tcs = contable::VariantesCodigo(tc.trimmed());
    QVariantList valores{cuenta, fecha};
    for (const QString& t : tcs)
        valores << t;
    // A foreign movement stands in its currency, or, booked by an earlier version, in pesos
    // under its currency's code: either is the movement.
    QString importes = QStringLiteral("Importe = ?");
    valores << importe.toDouble();
    if (!moneda.trimmed().isEmpty() && cotizacion > Moneda()) {
        importes = QStringLiteral("(Importe = ? OR Importe = ?)");
        valores << (importe * cotizacion).roundHalfUp(2).toDouble();
    }
    valores << QString(reserva).remove(u'\'') << (devolucion ? QStringLiteral("H") : QStringLiteral("D"));
    const QString sql = QStringLiteral("SELECT Detalle FROM MV_ASIENTOS WITH(NOLOCK) WHERE CUENTA = ? AND Fecha = ? "
                                       "AND TC IN (")
                        + contable::Marcadores(int(tcs.size())) + QStringLiteral(") AND ") + importes
                        + QStringLiteral(" AND Cpte_Origen = ? AND [DEBE-HABER] = ?");
    // The detail as the export writes it from one day to the next: case and runs of blanks
    // do not tell two movements apart.
    const QString buscado = DetalleComparable(detalle);
    Recordset rs;
    AbrirRecordsetParametros(gDB(), sql, valores, rs);
    qint64 n = 0;
    for (; !rs.Eof(); rs.MoveNext())
        if (DetalleComparable(rs.texto(QStringLiteral("Detalle"))) == buscado)
            ++n;
    return n;
}

bool MotorImportacion::BuscarComprobanteRegistrado(ComprobanteRegistrado& hallado)
{
    const EstadoImportacion& e = estado_;
    const CpteImportado& c = cpte_;
    hallado = ComprobanteRegistrado();
    // The document as the ledger keeps it.
    const QString cuit = TextoComoSeGuarda(DocumentoNormalizado(c.Cuit));
    const bool generico = EsDocumentoGenerico(cuit);
    const bool ventas = EsDeVentas(e.Tipo);
    const QString cuentaVarios = ventas ? e.CuentaConsumidorFinal : e.CuentaProveedoresVarios;
    // On the sundry accounts many counterparts share the account: there the CUIT is part of
    // the voucher's key. A line stored without one (or with a generic one) names nobody and
    // does not tell vouchers apart.
    const auto mismoDocumento = [&cuit](Recordset& r) {
        const QString guardado = DocumentoGuardado(r);
        return guardado.compare(cuit, Qt::CaseInsensitive) == 0 || EsDocumentoGenerico(guardado);
    };
    Recordset rs;
    const auto leer = [&](const char* campo) { return rs.value(QLatin1String(campo)); };

    if (e.Tipo == TipoImportacion::PxSolCaja) {
        // A movement has no number of its own until it is booked: the same movement is the
        // same counter account, date, detail, amount, reservation and side, and the file's
        // n-th such movement is booked when the ledger holds n of them.
        hallado.existe = MovimientosRegistrados(c.CuentaContrapartida, c.Fecha, DetalleMovimiento(c.Razon, c.Cuenta),
                                                c.TC, c.Total, c.Reserva, c.EsDevolucion, c.CodigoMoneda, c.Cotizacion)
                         >= c.Ocurrencia;
        return hallado.existe;
    }

    if (ventas) {
        // A sales number is the company's own: the same type, branch, number and letter on any
        // customer account is the same sale, whatever document the file gives its customer.
        if (PrimeraLinea(c, DeVista("CL"), {}, rs)) {
            hallado.existe = true;
            hallado.documento = LibFunciones::ValorSinNulo(leer("CabCUIT")).trimmed();
            const QVariant neto = leer("liva_impnetograv"), total = leer("LIVA_TOTAL");
            // A voucher whose line carries no VAT-book amounts (a ticket type) stands in the
            // ledger all the same, with nothing to compare.
            hallado.conImportes = !neto.isNull() && !total.isNull();
            if (hallado.conImportes) {
                hallado.neto = Moneda::fromVariant(neto);
                hallado.total = Moneda::fromVariant(total);
                for (const char* iva : {"Liva_ImpIva", "Liva_ImpIva2", "Liva_ImpIva3", "Liva_ImpIva4"})
                    if (!leer(iva).isNull())
                        hallado.iva += Moneda::fromVariant(leer(iva));
            }
            return true;
        }
    } else {
        // The supplier's line on `cuenta` (or of the CUIT on any account); `filtro` adds the
        // CUIT to the key.
        const auto proveedor = [&](const QString& cuenta, const std::function<bool(Recordset&)>& filtro) {
            QString condicion = DeVista("PR");
            QVariantList valores;
            if (!cuenta.isEmpty()) {
                condicion += QStringLiteral(" AND MV_ASIENTOS.CUENTA = ?");
                valores << TextoComoSeGuarda(cuenta);
            } else {
                condicion += QStringLiteral(" AND ") + kCuitGuardado + QStringLiteral(" = ?");
                valores << cuit;
            }
            if (!PrimeraLinea(c, condicion, valores, rs, filtro))
                return false;
            if (leer("Importe").isNull())
                throw KtError(94, QStringLiteral("Invalid use of Null (Importe)"), QStringLiteral("ControlarExistencia"));
            hallado.existe = hallado.conImportes = true;
            hallado.total = Moneda::fromVariant(leer("Importe"));
            return true;
        };
        const bool enVarios = MismaCuenta(c.Cuenta, cuentaVarios);
        if (proveedor(c.Cuenta, enVarios && !generico ? std::function<bool(Recordset&)>(mismoDocumento) : nullptr))
            return true;
        // Booked under another account of the same CUIT: on the sundry account before its
        // supplier existed, or under a twin account another import created meanwhile.
        if (!generico && proveedor(QString(), nullptr))
            return true;
    }

    // A zero total writes no customer or supplier line: the entry's first line tells whether
    // it is booked. A sale by its key alone; a purchase by the CUIT that line keeps, or, for a
    // type whose lines keep no header (no CUIT), by the entry's counter account.
    if (c.Total.isZero()) {
        std::function<bool(Recordset&)> delProveedor;
        if (!ventas)
            delProveedor = [&cuit, contrapartida = ContrapartidaDelComprobante().trimmed()](Recordset& r) {
                const QString guardado = DocumentoGuardado(r);
                return guardado.compare(cuit, Qt::CaseInsensitive) == 0
                       || (guardado.isEmpty()
                           && LibFunciones::ValorSinNulo(r.value(QStringLiteral("CUENTA"))).trimmed().compare(
                                  contrapartida, Qt::CaseInsensitive)
                                  == 0);
            };
        if (PrimeraLinea(c, QStringLiteral("MV_ASIENTOS.Secuencia = 1"), {}, rs, delProveedor)) {
            hallado.existe = true;
            return true;
        }
    }
    return false;
}

ResultadoExistencia MotorImportacion::ControlarExistencia()
{
    platform::processPendingEvents();
    // The test before the write: what other connections had committed when it began.
    Conexion& cn = *gDB().gCnn;
    if (cn.nivelTransaccion() == 0)
        marcaAntesDelControl_ = SoloComparar() ? -1 : cn.marcaDeCambios();
    ComprobanteRegistrado r;
    if (BuscarComprobanteRegistrado(r) || (SoloComparar() && PrevistoEnLaCorrida(r))) {
        InformarRegistrado(r);
        return ResultadoExistencia::Omitir;
    }
    sinHallarEnControl_ = true;
    // Compare-only writes nothing, whatever the kind: the run goes on to the entry's checks
    // and lists the voucher only when they pass (InformarNoRegistrado).
    return ResultadoExistencia::Continuar;
}

void MotorImportacion::InformarRegistrado(const ComprobanteRegistrado& r)
{
    EstadoImportacion& e = estado_;
    const CpteImportado& c = cpte_;
    Informar(ResultadoComprobante::Existente, QString());
    e.TextoEstado = QStringLiteral("Comprobante existente, se omite");
    MostrarProgresoImportacion();
    // A movement's control row (its reader's) says the books have it, in every run.
    if (e.Tipo == TipoImportacion::PxSolCaja)
        MarcarControlDelComprobante(QStringLiteral("EXISTE EN SISTEMA"));
    if (!r.conImportes)
        return;
    const QString nombre = LibFunciones::CortarTextoMaximo(c.Cuenta + u' ' + c.Razon.trimmed(), 50);
    const QString cola = u',' + nombre + QStringLiteral(", ") + c.TC + QStringLiteral(", ") + c.Suc + c.Nro + c.Letra
                         + QStringLiteral(", ") + c.FechaTexto();
    const auto difiere = [&](const QString& que, const QString& registro) {
        Informar(ResultadoComprobante::Difiere, QStringLiteral("DIFIERE ") + que + QStringLiteral(" registro: ") + registro + cola);
    };
    const QString totalTexto = QStringLiteral("excel:") + (c.TotalTexto.isEmpty() ? c.Total.toString() : c.TotalTexto);
    if (EsDeVentas(e.Tipo)) {
        // Like with like: amounts without their sign (a credit note's book amounts are
        // negative), the VAT of every rate against the book's VAT columns.
        const Moneda ivaArchivo = c.Iva21 + c.Iva105 + c.Iva27 + c.Iva4;
        const bool coincide = (r.neto.abs() - c.NetoGravado.abs()).abs() <= kTolerancia
                              && (r.total.abs() - c.Total.abs()).abs() <= kTolerancia
                              && (r.iva.abs() - ivaArchivo.abs()).abs() <= kTolerancia;
        // The same number met with another document is the same sale told otherwise.
        const QString docArchivo = DigitosDocumento(c.Cuit), docRegistro = DigitosDocumento(r.documento);
        if (!EsDocumentoGenerico(c.Cuit) && !EsDocumentoGenerico(r.documento) && docArchivo != docRegistro)
            difiere(QStringLiteral("DOCUMENTO excel:") + c.Cuit.trimmed(), r.documento);
        if (!coincide)
            difiere(QStringLiteral("TOTAL ") + totalTexto, ImporteInforme(r.total));
        const std::optional<TipoComprobante> clase = BuscarTipo(c.TC);
        if (clase && clase->clase == ClaseComprobante::NotaCredito && !clase->sinCabecera && r.neto > Moneda())
            difiere(QStringLiteral("TOTAL NC ") + totalTexto, ImporteInforme(r.neto));
    } else if ((r.total.abs() - c.Total.abs()).abs() > kTolerancia) {
        difiere(QStringLiteral("TOTAL ") + totalTexto, ImporteInforme(r.total));
    } else {
        Informar(ResultadoComprobante::Aviso,
                 QStringLiteral("CORRECTO ,") + nombre + u',' + c.TC + u',' + c.Suc + c.Nro + c.Letra + u',' + c.FechaTexto());
    }
}

namespace {

// The key a compare-only run keeps its vouchers by: type, branch (0000 as stored empty),
// number and letter, as the ledger compares them.
QString ClavePrevista(const CpteImportado& c)
{
    const QString suc = c.Suc.trimmed();
    return QStringList{c.TC.trimmed(), suc == u"0000" ? QString() : suc, c.Nro.trimmed(), c.Letra.trimmed()}
        .join(QChar(0x1f))
        .toUpper();
}

}  // namespace

QList<EstadoImportacion::ComprobantePrevisto> MotorImportacion::PrevistosDelComprobante() const
{
    return estado_.Previstos.values(ClavePrevista(cpte_));
}

bool MotorImportacion::PrevistoEnLaCorrida(ComprobanteRegistrado& hallado) const
{
    // The test BuscarComprobanteRegistrado makes of the ledger, made of the run's own
    // vouchers. A cash movement is told by how many of its kind the file holds: never here.
    const EstadoImportacion& e = estado_;
    const CpteImportado& c = cpte_;
    if (e.Tipo == TipoImportacion::PxSolCaja)
        return false;
    const bool ventas = EsDeVentas(e.Tipo);
    const QString cuit = TextoComoSeGuarda(DocumentoNormalizado(c.Cuit));
    const bool generico = EsDocumentoGenerico(cuit);
    const bool enVarios = MismaCuenta(c.Cuenta, ventas ? e.CuentaConsumidorFinal : e.CuentaProveedoresVarios);
    for (const EstadoImportacion::ComprobantePrevisto& p : PrevistosDelComprobante()) {
        const bool mismoDocumento = p.documento.compare(cuit, Qt::CaseInsensitive) == 0;
        const bool mismo = ventas || (!cuentaPorCrear_ && MismaCuenta(p.cuenta, c.Cuenta)
                                      && (!enVarios || generico || mismoDocumento || EsDocumentoGenerico(p.documento)))
                           || (!generico && mismoDocumento);
        if (mismo) {
            hallado = p.registrado;
            return true;
        }
    }
    return false;
}

void MotorImportacion::RecordarPrevisto()
{
    // What booking would have left in the ledger: the book's amounts with the type's sign.
    const CpteImportado& c = cpte_;
    const std::optional<TipoComprobante> tipo = BuscarTipo(c.TC);
    const bool nc = tipo && tipo->signoLibro() < 0;
    const auto libro = [nc](const Moneda& m) { return nc && m > Moneda() ? -m : m; };
    EstadoImportacion::ComprobantePrevisto p;
    p.cuenta = cuentaPorCrear_ ? QString() : c.Cuenta.trimmed();
    p.documento = TextoComoSeGuarda(DocumentoNormalizado(c.Cuit));
    p.registrado.existe = p.registrado.previsto = true;
    p.registrado.conImportes = !EsTipoSinCabecera(c.TC);
    p.registrado.neto = libro(c.NetoGravado);
    p.registrado.iva = libro(c.Iva21 + c.Iva105 + c.Iva27 + c.Iva4);
    p.registrado.total = EsDeVentas(estado_.Tipo) ? libro(c.Total) : c.Total.abs();
    p.registrado.documento = c.Cuit;
    estado_.Previstos.insert(ClavePrevista(c), p);
}

void MotorImportacion::InformarNoRegistrado()
{
    const CpteImportado& c = cpte_;
    const QString nombre = LibFunciones::CortarTextoMaximo(c.Cuenta + u' ' + c.Razon.trimmed(), 50);
    Informar(ResultadoComprobante::NoRegistrado, QStringLiteral("No registrado ,") + nombre + u',' + c.TC + u','
                                                     + c.Suc + c.Nro + c.Letra + u',' + c.FechaTexto());
    RecordarPrevisto();
}
