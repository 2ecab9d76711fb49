/*
 * Finds the fiscal period of a date, resolves accounts, customers and suppliers by code, optional
 * code or document number, and checks tax numbers. The account lookups try one form of the key
 * after another and stop at the first hit. Values are bound as parameters, while table and column
 * names are joined into the SQL and so come from literals or a fixed list. ExisteCliPro can also
 * write, marking an account as a customer before it searches the view again.
 */
#include "masterdata/ModGlobal.h"

#include "masterdata/ast.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/ModSqlLiterales.h"
#include "data/SentenciaParametros.h"
#include "platform/core/KtError.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "startup/Globales.h"

#include <cmath>

qint16 PeriodoDeFecha(const QString& Fecha)
{
    const QDate d = platform::regional::parseDate(Fecha);
    if (!d.isValid())
        throw KtError(13, QStringLiteral("No coinciden los tipos"), QStringLiteral("ModGlobal"),
                      QStringLiteral("PeriodoDeFecha"));
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("Select * from MV_EJERCICIOS  with(nolock)  where [FECHA DESDE] <= ? and "
                                        "[FECHA HASTA] >= ?"),
                         {d, d}, rs);
    // Stays 1 when no exercise holds the date.
    qint16 resultado = 1;
    if (!rs.Bof()) {
        const QVariant v = rs.value(QStringLiteral("Periodo"));
        if (v.isNull())
            throw KtError(94, QStringLiteral("Uso no válido de Null"), QStringLiteral("ModGlobal"),
                          QStringLiteral("PeriodoDeFecha"));
        // Rounds to the nearest whole number, halves to the even one in the default rounding mode
        // (2.5 gives 2, 3.5 gives 4). The range is tested before the cast, because converting a
        // double that does not fit in qint16 is undefined.
        const double n = std::nearbyint(NumeroInicial(v.toString()));
        if (n > 32767 || n < -32768)
            throw KtError(6, QStringLiteral("Desbordamiento"), QStringLiteral("ModGlobal"),
                          QStringLiteral("PeriodoDeFecha"));
        resultado = qint16(n);
    }
    gDB().CierraRecordset(rs);
    return resultado;
}

namespace {

// The tables a lookup may name; the name goes into the statement, so only these pass.
QString tablaDeCuentas(const QString& tabla)
{
    static const char* const kTablas[] = {"VT_CLIENTES", "VT_PROVEEDORES", "MA_CUENTAS", "MA_CUENTASSUC"};
    const QString t = tabla.trimmed();
    // Returns the list's own spelling, not the caller's, so the later comparisons with upper-case
    // names hold for "vt_clientes" too.
    for (const char* k : kTablas)
        if (t.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(k);
    throw KtError(5, QStringLiteral("Llamada a procedimiento o argumento no válidos: tabla ") + tabla,
                  QStringLiteral("ModGlobal"), QStringLiteral("ExisteCliPro"));
}

// The table and column are pasted into the statement, so callers must pass literals or a name from
// tablaDeCuentas. After a hit rs stands on the first row, ready to be read.
bool buscarPor(Recordset& rs, const QString& tabla, const QString& columna, const QString& valor)
{
    gDB().AbrirRecordset(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WITH (NOLOCK) WHERE ") + columna
                             + QStringLiteral(" = ?"),
                         {valor}, rs);
    return !rs.Bof();
}

}  // namespace

bool ExisteCliPro(const QString& Tabla, QString& Codigo, Recordset* Rs, bool SoloLectura, qint32 Sucursal)
{
    Q_UNUSED(SoloLectura);  // every recordset here is a client-side copy of the rows
    Recordset local;
    Recordset& rs = Rs ? *Rs : local;
    const QString codigo = Codigo.trimmed();
    // A branch search ends here whatever it finds: Tabla is not looked at and the optional code is
    // not tried.
    if (Sucursal >= 1) {
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM ma_cuentassuc WITH (NOLOCK) WHERE CODIGO = ? AND SUCURSAL = ?"),
                             {codigo, Sucursal}, rs);
        return !rs.Bof();
    }
    QString tabla = tablaDeCuentas(Tabla);
    // Without a branch number the branch table is replaced by the chart of accounts.
    if (tabla == u"MA_CUENTASSUC")
        tabla = QStringLiteral("MA_CUENTAS");
    if (buscarPor(rs, tabla, QStringLiteral("CODIGO"), codigo))
        return true;
    bool resultado = false;
    const QString titulo = gTituloClientes.trimmed();
    // Only a customer lookup gets this second chance, and only for a code longer than three
    // characters that shares the title's first three: with a title starting "112", "112050"
    // qualifies and "113050" does not.
    if (codigo.size() > 3 && tabla == u"VT_CLIENTES"
        && Codigo.left(3).compare(titulo.left(3), Qt::CaseInsensitive) == 0) {
        if (buscarPor(rs, QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), codigo)) {
            bool marcada = true;
            try {
                EjecutaSentenciaParametros(gDB(), QStringLiteral("UPDATE MA_CUENTAS SET TIPOVISTA = 'CL' WHERE CODIGO = ?"),
                                           {Codigo});
            } catch (const KtError&) {
                marcada = false;  // the failure stays in the connection's Errors
            }
            // The view is queried again instead of trusting the chart's row, so the result is True
            // only if the marked account now shows as a customer.
            if (marcada)
                resultado = buscarPor(rs, tabla, QStringLiteral("CODIGO"), codigo);
        }
    }
    // The caller's Codigo is replaced by the account's real code, so that later statements keyed
    // on CODIGO find it.
    if (!resultado && buscarPor(rs, tabla, QStringLiteral("CODIGOOPCIONAL"), codigo)) {
        resultado = true;
        Codigo = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("codigo")));
    }
    return resultado;
}

QString BuscaCodigoPorDocumento(QString& Documento, bool EsCliente)
{
    const QString vista = EsCliente ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
    // Writes codigo only on a hit, so the attempts below can share one variable.
    auto buscar = [&vista](const QString& candidato, QString& codigo) {
        Recordset rs;
        // The view starts from every account of its side; the document's own index picks
        // the accounts first, so the lookup costs the same however many accounts there are.
        gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 * FROM ") + vista
                                 + QStringLiteral(" WITH (NOLOCK) WHERE CODIGO IN (SELECT CODIGO FROM MA_CUENTASADIC "
                                                  "WITH (NOLOCK) WHERE LTRIM(RTRIM(NUMERO_DOCUMENTO)) = ?) AND "
                                                  "LTRIM(RTRIM(NUMERO_DOCUMENTO)) = ?"),
                             {candidato.trimmed(), candidato.trimmed()}, rs);
        if (rs.Bof())
            return false;
        codigo = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("codigo")));
        return true;
    };
    QString codigo;
    if (buscar(Documento, codigo))
        return codigo;
    const QString limpio = LibFunciones::QuitarCaracteres(Documento, QStringLiteral("-/\\. "));
    if (buscar(limpio, codigo))
        return codigo;
    Documento = limpio.trimmed();
    if (Documento.size() > 6) {
        // Five queries at most, one per separator, for numbers stored with their punctuation.
        // "30709876542" splits into "30", "70987654" and "2" and is tried as "30-70987654-2", then
        // "30/70987654/2" and so on. The size test above leaves shorter documents unsplit.
        for (QChar sep : {u'-', u'/', u'\\', u'.', u' '}) {
            const QString candidato = Documento.left(2) + sep + Documento.mid(2, Documento.size() - 3) + sep
                                      + Documento.right(1);
            if (buscar(candidato, codigo))
                return codigo;
        }
    }
    return {};
}

bool ExisteCuenta(QString& Codigo, Recordset* Rs, bool SoloLectura, bool& PorCodigoOpcional)
{
    Q_UNUSED(SoloLectura);
    Recordset local;
    Recordset& rs = Rs ? *Rs : local;
    const QString primera = PorCodigoOpcional ? QStringLiteral("CODIGOOPCIONAL") : QStringLiteral("CODIGO");
    if (buscarPor(rs, QStringLiteral("MA_CUENTAS"), primera, Codigo)) {
        Codigo = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("codigo")));
        return true;
    }
    // A hit here is on CODIGO itself, so Codigo stays as received and the flag stays True.
    if (PorCodigoOpcional)
        return buscarPor(rs, QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), Codigo);
    if (buscarPor(rs, QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGOOPCIONAL"), Codigo)) {
        PorCodigoOpcional = true;
        Codigo = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("codigo")));
        return true;
    }
    return false;
}

bool ExisteCuenta(QString& Codigo, Recordset* Rs, bool SoloLectura)
{
    bool porOpcional = false;
    return ExisteCuenta(Codigo, Rs, SoloLectura, porOpcional);
}

bool EsTipoDocumentoCuit(const QString& TipoDoc)
{
    // Served by the index of the trimmed code.
    Recordset rs;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("SELECT TOP 1 Descripcion FROM TA_TIPODOCUMENTO  with(nolock)  WHERE "
                                            "LTRIM(RTRIM(Codigo)) = ?"),
                             {TipoDoc.trimmed()}, rs);
    // An unknown type gives an empty text that matches no spelling, so ValidaCuit then accepts any
    // number for it.
    const QString d = rs.Bof() ? QString() : LibFunciones::ValorNoNulo(rs.value(0)).trimmed().toUpper();
    static const char* const kFormas[] = {"CUIT.", "CUIT", "C.U.I.T.", "C.U.I.T", "CUIL.", "CUIL", "C.U.I.L.", "C.U.I.L"};
    for (const char* f : kFormas)
        if (d == QLatin1String(f))
            return true;
    return false;
}

bool DigitoVerificadorCuit(const QString& Numero)
{
    const QString limpio = LibFunciones::QuitarCaracteres(LibFunciones::QuitarCaracteres(Numero, "-", "/", "."), " ");
    // One weight per digit, left to right. For "30709876542" the products
    // 15+0+21+0+63+48+35+24+15+8+2 add up to 231, which is 21 times 11, so it passes; ending in 3
    // it would give 232 and fail.
    static const char kPesos[] = "54327654321";
    int suma = 0;
    int posicion = 0;
    for (QChar c : limpio) {
        if (c < u'0' || c > u'9')
            continue;
        // Keeps the index inside the eleven weights when there are more digits; a character that
        // is not a digit was skipped above and uses up no weight.
        if (posicion < 11)
            suma += (c.unicode() - u'0') * (kPesos[posicion] - '0');
        ++posicion;
    }
    return limpio.size() > 10 && limpio.size() < 14 && suma % 11 == 0;
}

bool ValidaCuit(const QString& Numero, const QString& TipoDoc)
{
    // The type is asked first, so a number of another type is accepted without computing the sum.
    return !EsTipoDocumentoCuit(TipoDoc) || DigitoVerificadorCuit(Numero);
}
