/*
 * Computes the next ledger-entry number and answers questions about a single voucher from the
 * ledger tables. For numbering, a voucher type is first resolved to its register, then the highest
 * number under that register's stored forms gives the next one, which is checked against the
 * cost-centre entries. The numbering reads and the amount lookups take their lock hint from the
 * connection, so a caller that means to book the result must open its transaction before calling.
 * The lookups throw on failure, whereas the subdiary and next-number routines first pass errors
 * through the database object's error treatment.
 */
#include "accounting/ast.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/SentenciaParametros.h"
#include "platform/util/LibFunciones.h"

#include <limits>
#include <optional>

using namespace contable;

namespace {

// The answer for "no subdiary". Passed on as a register it trims to nothing, so RegistrosDe turns
// it into the empty and marker forms.
const QString kCuatroBlancos = QStringLiteral("    ");

// The register marker of entries without a subdiary: character 255 and "RS".
QString MarcaSinRegistro() { return QString(QChar(0xFF)) + QStringLiteral("RS"); }

// Voucher parts as they go into the lookups.
struct Claves {
    // Stored forms of the type, bound one by one to an IN list; the placeholders must be counted
    // from this list.
    QStringList tipos;
    QString sucursal;
};

Claves ClavesComprobante(const QString& TC, const QString& Sucursal)
{
    return {VariantesCodigo(LibFunciones::AlinearCodigo(TC.trimmed(), 4)), Sucursal.trimmed()};
}

// The highest entry number of one table for the month, period and register forms; one
// index seek per form.
std::optional<qint64> MaximoNumero(DB_Dll& db, const QString& tabla, int mes, int periodo, const QStringList& registros,
                                   const QString& hint)
{
    // Each register form adds one SELECT and three values, in the order of its placeholders; two
    // forms give two SELECTs and six values. The hint stands directly between table name and
    // WHERE, so it must bring its own blanks on both sides.
    QStringList partes;
    QVariantList valores;
    for (const QString& r : registros) {
        partes << QStringLiteral("SELECT MAX([NUMERO ASIENTO]) AS NRO FROM ") + tabla + hint
                      + QStringLiteral("WHERE MES_OPERATIVO = ? AND PERIODO = ? AND TIPO_REG = ?");
        valores << mes << periodo << r;
    }
    const QString sql = QStringLiteral("SELECT MAX(NRO) AS [NRO_ASIENTO] FROM (") + partes.join(QStringLiteral(" UNION ALL "))
                        + QStringLiteral(") T");
    const Conexion::Filas f = EjecutaConParametros(db, sql, valores);
    // MAX over no entries still returns a row, holding Null. That becomes "no maximum", which
    // callers can tell apart from a stored 0.
    if (f.filas.isEmpty() || f.filas.first().value(0).isNull())
        return std::nullopt;
    // A value that doesn't convert is an error, since toLongLong would otherwise yield 0 and
    // numbering would restart at 1.
    bool ok = false;
    const qint64 n = f.filas.first().value(0).toLongLong(&ok);
    if (!ok)
        throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("ProximoNumeroAsiento"));
    return n;
}

// The register's stored forms (blank: the entries with an empty TIPO_REG or the marker).
QStringList RegistrosDe(const QString& TipoReg)
{
    // Blank and missing registers share one sequence, so both of their forms are searched
    // together; a maximum taken from one alone could give a number the other already holds.
    const QString r = TipoReg.trimmed();
    return r.isEmpty() ? QStringList{MarcaSinRegistro(), QStringLiteral("")} : VariantesCodigo(r);
}

}  // namespace

QString ObtieneTipoRegCont(const QString& TC, bool* leida)
{
    // Set to false up front, so that every early exit after an ignored read, and every throw,
    // leaves it false.
    if (leida)
        *leida = false;
    DB_Dll& db = gDB();
    const QString rutina = QStringLiteral("ObtieneTipoRegCont$");
    const TratamientoErroresFn tratar = db.tratamiento();
    const QStringList tipos = VariantesCodigo(LibFunciones::AlinearCodigo(TC.trimmed(), 4));

    QVariant subdiario;
    bool hayFila = false;
    // "Ignore" on a failed read counts as no subdiary; "leave" reaches the caller.
    if (PasoOFalla(tratar, rutina, [&] {
            Recordset rs;
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT TOP 1 Subdiario FROM MA_SUBDIARIOSCOMPROBANTES  with(nolock)  "
                                                    "WHERE TC IN (")
                                         + Marcadores(int(tipos.size())) + QStringLiteral(")"),
                                     ComoValores(tipos), rs);
            // The row is copied out inside the step because the recordset ends with it; a retry
            // runs the whole step again with a new one.
            hayFila = !rs.Eof();
            if (hayFila)
                subdiario = rs.value(QStringLiteral("Subdiario"));
        }) != Desenlace::Hecho)
        return kCuatroBlancos;
    // No row and a Null subdiary are real answers from the table, so the result counts as read
    // even though it is blank.
    if (!hayFila || subdiario.isNull()) {
        if (leida)
            *leida = true;
        return kCuatroBlancos;
    }

    // The assignment may name a subdiary that is no longer in the master table; such a code must
    // not become a register, so it is looked up with the value exactly as stored.
    bool existe = false;
    if (PasoOFalla(tratar, rutina, [&] {
            Recordset rs;
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT TOP 1 CODIGO FROM MA_SUBDIARIOS  with(nolock)  WHERE CODIGO = ?"),
                                     {subdiario.toString()}, rs);
            existe = !rs.Eof();
        }) != Desenlace::Hecho)
        return kCuatroBlancos;
    if (leida)
        *leida = true;
    return existe ? LibFunciones::NuloAVacio(subdiario).toString() : kCuatroBlancos;
}

qint64 NumeroLibreAsiento(int MesOperativo, int Periodo, const QString& TipoReg, const QString& hint,
                          const std::function<bool(const std::function<void()>&)>& paso)
{
    DB_Dll& db = gDB();
    const QStringList registros = RegistrosDe(TipoReg);

    // With 41 as the ledger's highest number, n becomes 42; with no entries it stays 1.
    qint64 n = 1;
    if (!paso([&] {
            const auto max = MaximoNumero(db, QStringLiteral("@ADMIN_MV_ASIENTOS"), MesOperativo, Periodo, registros, hint);
            n = max ? *max + 1 : 1;
        }))
        return 0;

    if (!paso([&] {
            // Cost-centre entries share the sequence; N taken there moves past their maximum.
            QVariantList valores{MesOperativo, Periodo};
            // The order must follow the placeholders: month, period, the register forms, then the
            // number.
            valores += ComoValores(registros);
            valores << n;
            const Conexion::Filas f = EjecutaConParametros(
                db,
                QStringLiteral("SELECT TOP 1 [NUMERO ASIENTO] AS [NRO_ASIENTO] FROM @ADMIN_MV_ASIENTOSCCOSTO") + hint
                    + QStringLiteral("WHERE MES_OPERATIVO = ? AND PERIODO = ? AND TIPO_REG IN (")
                    + Marcadores(int(registros.size())) + QStringLiteral(") AND [NUMERO ASIENTO] = ?"),
                valores);
            // Only a clash moves the number. If n is 42 and the cost centres hold 42 with a
            // maximum of 57, the result is 58; if they hold 57 but not 42, it stays 42. After a
            // move the number is still past the ledger's maximum, because it only grew.
            if (!f.filas.isEmpty() && !f.filas.first().value(0).isNull()) {
                // n is changed only after this read has succeeded, so a repeated step tests the
                // same number again.
                const auto max =
                    MaximoNumero(db, QStringLiteral("@ADMIN_MV_ASIENTOSCCOSTO"), MesOperativo, Periodo, registros, hint);
                if (max)
                    n = *max + 1;
            }
        }))
        return 0;
    return n;
}

qint32 ProximoNumeroAsiento(int MesOperativo, int Periodo, const QString& TipoReg)
{
    DB_Dll& db = gDB();
    const QString rutina = QStringLiteral("ProximoNumeroAsiento");
    // Only a retry recovers: a number computed past a failed read could be taken already.
    const TratamientoErroresFn tratar = [](const KtError& e, int botones, const QString& r) {
        // Any answer but retry is turned into abort, which makes PasoOFalla throw; "ignore"
        // therefore can't let numbering go on with the initial 1.
        const int respuesta = gDB().TratamientoErrores(e, botones, r);
        return respuesta == platform::vbRetry ? respuesta : int(platform::vbAbort);
    };
    const qint64 n = NumeroLibreAsiento(MesOperativo, Periodo, TipoReg, SugerenciaLectura(db),
                                        [&](const std::function<void()>& f) {
                                            // Failure leaves by exception, so the step can report
                                            // true and the 0 result for a stopped routine doesn't
                                            // arise from here.
                                            PasoOFalla(tratar, rutina, f);
                                            return true;
                                        });

    // The sum is done in 64 bits and narrowed only after this test. A maximum of 2147483647 gives
    // 2147483648, which is refused instead of wrapping to a negative number; a result below 1,
    // from negative stored numbers, is refused too.
    if (n < 1 || n > std::numeric_limits<qint32>::max()) {
        const KtError e(6, QStringLiteral("Overflow"), QStringLiteral("ProximoNumeroAsiento"), rutina);
        // The answer is not used: the error is shown once and thrown whatever the user chooses, as
        // reading again would not change the range.
        gDB().TratamientoErrores(e, 18, rutina);
        throw e;
    }
    return qint32(n);
}

qint64 TechoNumeroCentrosCosto(int MesOperativo, int Periodo, const QString& TipoReg)
{
    DB_Dll& db = gDB();
    // Runs without the error treatment, so a failed read reaches the caller as an exception and is
    // not mistaken for the 0 of an empty table.
    return MaximoNumero(db, QStringLiteral("@ADMIN_MV_ASIENTOSCCOSTO"), MesOperativo, Periodo, RegistrosDe(TipoReg),
                        SugerenciaLectura(db))
        .value_or(0);
}

bool ImportesIvaCliente(const QString& TC, const QString& Sucursal, const QString& Numero, const QString& Letra,
                        Moneda& ImpNeto, Moneda& ImpTotal, Moneda& ImpIva)
{
    ImpNeto = Moneda();
    const Claves c = ClavesComprobante(TC, Sucursal);
    QVariantList valores = ComoValores(c.tipos);
    // Bound after the type forms, in placeholder order. The branch is trimmed, while number and
    // letter are compared as the caller passed them.
    valores << c.sucursal << Numero << Letra;
    Recordset rs;
    AbrirRecordsetParametros(
        gDB(),
        // The customer test is a lookup per line, so the voucher's own lines drive the
        // query and the number of customers does not matter. Inside a write transaction the
        // range read stays locked until the commit, so a second run cannot book it meanwhile.
        QStringLiteral("SELECT TOP 1 MV_ASIENTOS.liva_impnetograv, MV_ASIENTOS.LIVA_TOTAL, MV_ASIENTOS.Liva_ImpIva, "
                       "MV_ASIENTOS.Liva_ImpIva2 FROM MV_ASIENTOS ")
            + SugerenciaLectura(gDB()) + QStringLiteral(" WHERE MV_ASIENTOS.TC IN (")
            + Marcadores(int(c.tipos.size()))
            + QStringLiteral(") AND MV_ASIENTOS.SUCURSAL = ? AND MV_ASIENTOS.NUMERO = ? AND MV_ASIENTOS.LETRA = ? "
                             "AND EXISTS (SELECT 1 FROM MA_CUENTAS  with(nolock)  WHERE MA_CUENTAS.CODIGO = "
                             "MV_ASIENTOS.CUENTA AND MA_CUENTAS.TipoVista = 'CL')"),
        valores, rs);
    // On false ImpNeto is already 0, but ImpTotal and ImpIva keep whatever the caller had in them.
    if (rs.Eof())
        return false;
    // Net and total must be present: a Null stops the lookup with an error instead of passing as a
    // zero amount.
    const auto moneda = [&](const char* campo) {
        const QVariant v = rs.value(QLatin1String(campo));
        if (v.isNull())
            throw KtError(94, QStringLiteral("Invalid use of Null (%1)").arg(QLatin1String(campo)),
                          QStringLiteral("ImportesIvaCliente"));
        return Moneda::fromVariant(v);
    };
    // The two tax columns may each be Null: 21.00 and Null add up to 21.00.
    const auto monedaONulo = [&](const char* campo) {
        const QVariant v = rs.value(QLatin1String(campo));
        return v.isNull() ? Moneda() : Moneda::fromVariant(v);
    };
    ImpNeto = moneda("liva_impnetograv");
    ImpTotal = moneda("LIVA_TOTAL");
    ImpIva = monedaONulo("Liva_ImpIva2") + monedaONulo("Liva_ImpIva");
    return true;
}

bool ImporteCuentaProveedor(const QString& Cuenta, const QString& TC, const QString& Sucursal, const QString& Numero,
                            const QString& Letra, Moneda& Importe)
{
    Importe = Moneda();
    const Claves c = ClavesComprobante(TC, Sucursal);
    QVariantList valores = ComoValores(c.tipos);
    // The account goes last because its condition closes the WHERE clause.
    valores << c.sucursal << Numero << Letra << Cuenta;
    Recordset rs;
    AbrirRecordsetParametros(
        gDB(),
        QStringLiteral("SELECT TOP 1 MV_ASIENTOS.Importe FROM MV_ASIENTOS ") + SugerenciaLectura(gDB())
            + QStringLiteral(" INNER JOIN MA_CUENTAS ON "
                             " MV_ASIENTOS.CUENTA = MA_CUENTAS.CODIGO "
                             " WHERE MA_CUENTAS.TipoVista = 'PR' AND  MV_ASIENTOS.TC IN (")
            + Marcadores(int(c.tipos.size()))
            + QStringLiteral(") AND MV_ASIENTOS.SUCURSAL = ? AND MV_ASIENTOS.NUMERO = ? AND MV_ASIENTOS.LETRA = ? "
                             "AND MV_ASIENTOS.CUENTA = ?"),
        valores, rs);
    if (rs.Eof())
        return false;
    // A Null amount throws, so false keeps the single meaning that no line was found.
    const QVariant v = rs.value(QStringLiteral("Importe"));
    if (v.isNull())
        throw KtError(94, QStringLiteral("Invalid use of Null (Importe)"), QStringLiteral("ImporteCuentaProveedor"));
    Importe = Moneda::fromVariant(v);
    return true;
}

bool ExisteCuentaEnComprobante(const QString& Cuenta, const QString& TC, const QString& Sucursal,
                               const QString& Numero, const QString& Letra)
{
    const Claves c = ClavesComprobante(TC, Sucursal);
    QVariantList valores = ComoValores(c.tipos);
    // This table is searched by one joined key, so the parts are trimmed before joining: "0001",
    // "00000123" and "A" give "000100000123A". A blank left inside would make the key differ.
    valores << (c.sucursal + Numero.trimmed() + Letra.trimmed()) << Cuenta;
    Recordset rs;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("SELECT TOP 1 TC FROM c_mv_cpte ") + SugerenciaLectura(gDB())
                                 + QStringLiteral("  WHERE  TC IN (")
                                 + Marcadores(int(c.tipos.size()))
                                 + QStringLiteral(") AND idcomprobAnte = ? AND CUENTA = ?"),
                             valores, rs);
    return !rs.Eof();
}

QString FormatoNumeroComprobante(QString Sucursal, QString Numero, QString Letra)
{
    // The widths are minimums: branch 12, number 4567 and letter B give "0012-00004567B", while a
    // branch of 12345 keeps its five digits and makes the text longer.
    return FormatoCeros(qint64(NumeroInicial(Sucursal)), 4) + QStringLiteral("-")
           + FormatoCeros(qint64(NumeroInicial(Numero)), 8) + LibFunciones::AjustarAncho(Letra, 1);
}
