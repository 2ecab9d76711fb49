/*
 * Reads from the database the numbering defaults of a voucher and keeps the fiscal period that the
 * other methods of the class filter by. DatosComprobante looks for a series in the business unit
 * first, falls back to any unit, and then fills its results one guarded step at a time. Besides
 * its reference parameters it sets the global gTalonario, so its effect outlives the call. Periodo
 * goes to the configuration only while the object holds no period.
 */
#include "accounting/Lbc_Asiento.h"

#include "accounting/GlobalesContables.h"
#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/ModErrores.h"
#include "data/SentenciaParametros.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"

#include <cmath>

using namespace contable;

// The value is stored only after it passes the check, so a failed read leaves the object without a
// period and the next call reads the setting again. A period given through setPeriodo wins over
// the setting.
qint16 Lbc_Asiento::Periodo()
{
    if (!periodo_) {
        const QString valor = Cfg(QStringLiteral("PERIODO")).trimmed();
        bool ok = false;
        const int p = valor.toInt(&ok);
        if (!ok || p < -32768 || p > 32767)
            throw KtError(13, QStringLiteral("Type mismatch: PERIODO ('%1') no es un período").arg(valor),
                          QStringLiteral("Lbc_Asiento"), QStringLiteral("Periodo"));
        periodo_ = qint16(p);
    }
    return *periodo_;
}

void Lbc_Asiento::DatosComprobante(const QString& TC, QString& Suc, QString& Nro, QString& L, const QString& Uneg)
{
    // 1. The letter is checked as given, untrimmed.
    if (L.isEmpty() || !QStringLiteral("ABCXEMR").contains(L, Qt::CaseInsensitive))
        return;

    DB_Dll& db = gDB();
    const QString rutina = QStringLiteral("DatosComprobante");
    const QStringList tipos = VariantesCodigo(LibFunciones::AlinearCodigo(TC.trimmed(), 4));
    QVariantList valoresTipo;
    for (const QString& t : tipos)
        valoresTipo << t;
    // The type markers come first and the unit marker after them, so the values are appended in
    // that same order.
    const QString base = QStringLiteral("SELECT TOP 1 * FROM V_TA_CPTE") + SugerenciaBloqueo(db)
                         + QStringLiteral("WHERE CODIGO IN (") + Marcadores(int(tipos.size()))
                         + QStringLiteral(")");

    // 2-6. The first series of the unit, else of any unit.
    Recordset rs;
    bool hayFila = false;
    const auto leer = [&](bool conUnidad) {
        QVariantList valores = valoresTipo;
        QString sql = base;
        if (conUnidad) {
            sql += QStringLiteral(" AND UNEGOCIO = ?");
            valores << LibFunciones::AlinearCodigo(Uneg, 4);
        }
        AbrirRecordsetParametros(db, sql + QStringLiteral(" ORDER BY TALONARIO ASC"), valores, rs);
        hayFila = !rs.Eof();
    };
    if (EjecutarPaso(rutina, [&] { leer(!Uneg.isEmpty()); }) != Desenlace::Hecho)
        return;
    if (!hayFila && !Uneg.isEmpty() && EjecutarPaso(rutina, [&] { leer(false); }) != Desenlace::Hecho)
        return;
    if (!hayFila) {
        Suc.clear();
        Nro.clear();
        L.clear();
        gTalonario = 0;
        return;
    }

    // 7. From the chosen series.
    const QString t = L.trimmed();
    RutinaConTratamiento r(rutina);
    r.paso([&] {
        Suc = FormatoCeros(qint64(std::nearbyint(NumeroInicial(rs.value(ColumnaLetra(t, "_SUC_DEFAULT"))))), 4);
    });
    r.paso([&] {
        Nro = FormatoCeros(qint64(std::nearbyint(NumeroInicial(rs.value(ColumnaLetra(t, "_ULTIMO_NRO"))))), 8);
    });
    // Leaving here keeps L as the caller passed it and gTalonario unchanged, although Suc may
    // already be assigned.
    if (r.abandonada())
        return;
    L = t;
    r.paso([&] {
        const double d = std::nearbyint(NumeroInicial(rs.value(QStringLiteral("talonario"))));
        // Checked before the narrowing: 32767 fits, 32768 raises error 6.
        if (d < -32768.0 || d > 32767.0)
            throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("Lbc_Asiento"), QStringLiteral("DatosComprobante"));
        gTalonario = qint16(d);
    });
}
