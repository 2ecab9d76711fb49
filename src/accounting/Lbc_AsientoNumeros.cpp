// The rules class: entry numbers and their written forms, account checks, fixed-asset
// codes and calendar helpers.
#include "accounting/Lbc_Asiento.h"
#include "accounting/Lbc_AsientoInterno.h"

#include "accounting/UtilContable.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <cmath>
#include <limits>

using namespace contable;
using namespace lbc;

qint32 Lbc_Asiento::UltimoNumeroAsiento(const QVariant& Mes, const std::optional<QVariant>& Tipo_Reg,
                                        const std::optional<QVariant>& Periodo)
{
    const QString rutina = QStringLiteral("UltimoNumeroAsiento");
    RutinaConTratamiento r(rutina);
    qint64 mes = 0, periodo = 0;
    if (!r.paso([&] {
            mes = EnteroDeValor(Mes, rutina);
            periodo = Periodo ? qint64(std::nearbyint(NumeroInicial(*Periodo))) : qint64(this->Periodo());
        }))
        return 0;
    const QString registro = Tipo_Reg ? Tipo_Reg->toString().trimmed() : QString();
    // Same maximum as the import's numbering; inside a write transaction the reads hold
    // their range until the commit, so no other writer can take the number.
    const qint64 n = NumeroLibreAsiento(int(mes), int(periodo), registro, SugerenciaBloqueo(gDB()),
                                        [&](const std::function<void()>& f) { return r.paso(f); });
    if (r.abandonada() || n < 1)
        return 0;
    if (n > std::numeric_limits<qint32>::max()) {
        EjecutarPaso(rutina, [] { throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("Lbc_Asiento")); });
        return 0;
    }
    return qint32(n);
}

QString Lbc_Asiento::FormatDisplayNroAsiento(const QVariant& NroAsiento, const QDate& fecha)
{
    bool ok = false;
    const double d = NroAsiento.toString().trimmed().toDouble(&ok);
    if (!ok || NroAsiento.isNull())
        throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("Lbc_Asiento"), QStringLiteral("FormatDisplayNroAsiento"));
    const double n = std::nearbyint(d);
    if (n < -2147483648.0 || n > 2147483647.0)
        throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("Lbc_Asiento"), QStringLiteral("FormatDisplayNroAsiento"));
    return FormatoCeros(fecha.month(), 2) + QStringLiteral("-") + FormatoCeros(qint64(n), 7);
}

QString Lbc_Asiento::FormatNroAsiento(const QString& Nro_Con_Formato)
{
    const qsizetype g = Nro_Con_Formato.indexOf(QLatin1Char('-'));
    return NumeroComoTexto(NumeroInicial(g < 0 ? Nro_Con_Formato : Nro_Con_Formato.mid(g + 1)));
}

QString Lbc_Asiento::FMTNroAsiento(const QString& NroAsiento)
{
    const QString sin = LibFunciones::QuitarCaracteres(NroAsiento, QStringLiteral("-")).trimmed();
    if (sin.size() <= 2)
        return NroAsiento;
    return sin.left(2).trimmed() + QStringLiteral("-")
           + FormatoCeros(qint64(NumeroInicial(sin.mid(2).trimmed())), 7);
}

QVariant Lbc_Asiento::EliminaCarNroAsiento(const QString& QueAsiento, const std::optional<int>& Tipo,
                                           const std::optional<QString>& Char)
{
    const QString sep = Char ? *Char : QStringLiteral("-");
    QString texto;
    if (!QueAsiento.isEmpty()) {
        const qsizetype p = sep.isEmpty() ? -1 : QueAsiento.indexOf(sep);
        texto = p < 0 ? QueAsiento
                      : NumeroComoTexto(NumeroInicial(QueAsiento.left(p)))
                            + NumeroComoTexto(NumeroInicial(QueAsiento.mid(p + sep.size())));
    }
    if (Tipo && (*Tipo == 3 || *Tipo == 2)) {
        bool ok = false;
        const qint64 n = texto.trimmed().toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("Lbc_Asiento"), QStringLiteral("EliminaCarNroAsiento"));
        return QVariant(qint32(n));
    }
    return texto;
}

bool Lbc_Asiento::CuentaImputable(const QString& Cuenta)
{
    bool resultado = false;
    EjecutarPaso(QStringLiteral("CuentaImputable"), [&] {
        const QString codigo = LibFunciones::QuitarCaracteres(Cuenta.trimmed(), QString(QChar(0)));
        const Conexion::Filas f = EjecutaConParametros(
            gDB(), QStringLiteral("SELECT TOP 1 Titulo FROM MA_CUENTAS WHERE CODIGO = ? AND DADA_DE_BAJA = 0 AND BLOQUEO = 0"),
            {codigo});
        resultado = !f.filas.isEmpty() && !Verdadero(f.filas.first().value(0));
    });
    return resultado;
}

bool Lbc_Asiento::ExisteCuentas(const QString& Valor_Buscado, QVariant* Tipo, QVariant* NombreLeido, QVariant* BiendeUso,
                                QVariant* Ajustable)
{
    bool resultado = false;
    EjecutarPaso(QStringLiteral("ExisteCuentas"), [&] {
        const Conexion::Filas f = EjecutaConParametros(
            gDB(),
            QStringLiteral("SELECT TOP 1 DADA_DE_BAJA, BLOQUEO, Titulo, Descripcion, BIENES, Ajuste FROM MA_CUENTAS WHERE Codigo = ?"),
            {Valor_Buscado.trimmed()});
        if (f.filas.isEmpty())
            return;
        const QVariantList& fila = f.filas.first();
        const auto esUno = [](const QVariant& v) { return !v.isNull() && NumeroInicial(v) == 1.0; };
        if (esUno(fila.value(0)) || esUno(fila.value(1)))
            return;
        resultado = true;
        if (Tipo)
            *Tipo = fila.value(2);
        if (NombreLeido)
            *NombreLeido = fila.value(3);
        if (BiendeUso)
            *BiendeUso = fila.value(4);
        if (Ajustable)
            *Ajustable = fila.value(5);
    });
    return resultado;
}

bool Lbc_Asiento::ExisteDatosAdicionales(const QString& Valor_Buscado, Recordset& LRsTmp)
{
    bool resultado = false;
    if (LRsTmp.isOpen())
        LRsTmp.Close();
    EjecutarPaso(QStringLiteral("ExisteDatosAdicionales"), [&] {
        AbrirRecordsetParametros(gDB(), QStringLiteral("SELECT TOP 1 * FROM MA_CUENTASADIC WHERE Codigo = ?"),
                                 {Valor_Buscado.trimmed()}, LRsTmp);
        resultado = !LRsTmp.Eof();
    });
    if (LRsTmp.isOpen())
        LRsTmp.Close();
    return resultado;
}

namespace {

// The maximum plus one as text, "1" when there is none.
QString SiguienteDe(const Conexion::Filas& f)
{
    if (f.filas.isEmpty() || f.filas.first().value(0).isNull())
        return QStringLiteral("1");
    return NumeroComoTexto(NumeroInicial(f.filas.first().value(0)) + 1);
}

}  // namespace

QString Lbc_Asiento::UltimoIDBienDeUso()
{
    QString resultado;
    EjecutarPaso(QStringLiteral("UltimoIdBienDeUso"), [&] {
        DB_Dll& db = gDB();
        resultado = SiguienteDe(EjecutaConParametros(
            db, QStringLiteral("SELECT MAX(CODIGO) AS [ELCODIGO] FROM MA_BIENES") + SugerenciaBloqueo(db), {}));
    });
    return resultado;
}

QString Lbc_Asiento::UltimoIDNovedadBienDeUso(const QString& CodigoBien)
{
    const QString rutina = QStringLiteral("UltimoIdNovedadBienDeUso");
    QString resultado;
    EjecutarPaso(rutina, [&] {
        DB_Dll& db = gDB();
        resultado = SiguienteDe(EjecutaConParametros(
            db, QStringLiteral("SELECT MAX(ID) AS [ELID] FROM MA_BIENES_novedades") + SugerenciaBloqueo(db)
                    + QStringLiteral(" WHERE CODIGO = ?"),
            {EnteroDeTexto(CodigoBien, rutina)}));
    });
    return resultado;
}

qint16 Lbc_Asiento::CalculoDV(const QVariant& Cuenta)
{
    if (Cuenta.isNull() || !Cuenta.isValid())
        throw KtError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Lbc_Asiento"), QStringLiteral("CalculoDV"));
    const QString c = Cuenta.toString();
    int s = 0;
    int w = 9;
    for (const QChar ch : c) {
        if (w == -1)
            w = 9;
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            s += w * (ch.unicode() - '0');
        if (s > 32767)
            throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("Lbc_Asiento"), QStringLiteral("CalculoDV"));
        w -= 2;
    }
    while (s > 99)
        s /= 10;
    return qint16(s);
}

qint16 Lbc_Asiento::UltimoDiaMes(const QString& Mes, const QString& Anio)
{
    // Month and year must form a date with some day: a bad argument is an error, never a
    // countdown without end.
    bool okMes = false, okAnio = false;
    const int mes = Mes.trimmed().toInt(&okMes);
    int anio = Anio.trimmed().toInt(&okAnio);
    if (!okMes || !okAnio || mes < 1 || mes > 12 || anio < 0 || anio > 9999)
        throw KtError(13, QStringLiteral("Type mismatch: %1/%2 no es un mes").arg(Mes, Anio), QStringLiteral("Lbc_Asiento"),
                      QStringLiteral("UltimoDiaMes"));
    // Two-digit years as every date of the program reads them.
    if (Anio.trimmed().size() <= 2)
        anio = platform::regional::fullYear(anio);
    for (int d = 31; d >= 28; --d)
        if (QDate::isValid(anio, mes, d))
            return qint16(d);
    throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("Lbc_Asiento"), QStringLiteral("UltimoDiaMes"));
}
