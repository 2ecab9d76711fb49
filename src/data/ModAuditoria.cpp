/*
 * Writes one audit row per call to V_MV_CPTEACCIONES and provides a clock based on the server's
 * time. Each column's value comes from its own function; the ones that succeed are bound to "?"
 * marks in the insert that ArmaValoresInsert completes from the shared gCamposValores. Errors
 * thrown while computing a value or running the insert are swallowed, so they do not interrupt the
 * operation being audited.
 */
#include "data/ModAuditoria.h"

#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/GlobalesProceso.h"
#include "data/ModSentencias.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"

#include <functional>

// Asks FechaServidor only on the first call and then adds the time elapsed since, sparing a query
// per reading. The first answer stays as the base for this object's life, even if it was
// FechaServidor's fallback.
QDateTime RelojServidor::ahora()
{
    if (!base_.isValid()) {
        base_ = FechaServidor();
        desde_.start();
    }
    const QDateTime t = base_.addMSecs(desde_.elapsed());
    // Drops the milliseconds: a base of 10:00:00 plus 2700 ms gives 10:00:02.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, QString& IdComplemento, bool EsAlta,
                               bool EsModificacion, bool EsBaja, const QString& Texto, const QString& Cuenta,
                               bool EsError, const QDateTime& FechaHora)
{
    // Neither changes while the program runs: read once, not for every row.
    static const QString maquina = LibSistema::NombreMaquina();
    static const QString ejecutable = LibSistema::NombreEjecutable().trimmed();
    Q_UNUSED(EsBaja);
    // Written through the reference, so the caller's variable also becomes "0".
    if (IdComplemento.isEmpty())
        IdComplemento = QStringLiteral("0");

    const QString complemento = IdComplemento;
    // Functions rather than values, so that each runs inside the loop's try and one failure does
    // not stop the others. Their order must match `columnas`.
    const std::function<QVariant()> valores[] = {
        [&] { return QVariant(LibFunciones::AlinearCodigo(TC.trimmed())); },
        [&] { return QVariant(IdComprobante); },
        [&] {
            bool ok = false;
            const qint64 n = complemento.trimmed().toLongLong(&ok);
            // Text such as "12a" ends here; the loop catches the error and marks the row
            // incomplete.
            if (!ok)
                throw KtError(13, QStringLiteral("Type mismatch"));
            return QVariant(n);
        },
        [&] {
            // The first true flag wins: an error on a new voucher gives "ER", not "A". With none
            // of the three set the action is "B", which is why EsBaja is not consulted.
            return QVariant(EsError ? QStringLiteral("ER")
                            : EsAlta ? QStringLiteral("A")
                            : EsModificacion ? QStringLiteral("M")
                                             : QStringLiteral("B"));
        },
        [&] { return QVariant(FechaHora.isValid() ? FechaHora : FechaServidor()); },
        [&] { return QVariant(gUsuarioLogeado); },
        [&] { return QVariant(maquina); },
        [&] { return QVariant(LibFunciones::CortarTextoMaximo(Texto, 255).trimmed()); },
        [&] {
            return QVariant(LibFunciones::CortarTextoMaximo(ejecutable + QLatin1Char(' ')
                                                                + gParametroAdicional, 255));
        },
        [&] { return QVariant(LibFunciones::CortarTextoMaximo(gProcesoLote.trimmed(), 25).trimmed()); },
        [&] { return QVariant(LibFunciones::CortarTextoMaximo(Cuenta.trimmed(), 15).trimmed()); },
    };
    static const char* const columnas[] = {"TC",         "IdComprobante", "IdComplemento", "Tipo_accion",
                                           "FECHAHORA",  "Usuario",       "PC",            "SYSTEMUSER",
                                           "Proceso",    "ProcesoLote",   "Cuenta"};

    // The values are bound: the statement's text is the same for every row, so the
    // connection translates and prepares it once. A step that fails leaves its pair empty;
    // the statement then fails and writes nothing.
    gCamposValores = ListaCamposValores(11);
    QVariantList ligados;
    bool completos = true;
    for (int i = 0; i < 11; ++i) {
        gCamposValores[i].Campo = QLatin1String(columnas[i]);
        try {
            // Computed before the mark is set, so a throw adds neither a bound value nor a "?",
            // and the two stay in step.
            const QVariant v = valores[i]();
            ligados << v;
            gCamposValores[i].Valor = QStringLiteral("?");
        } catch (...) {
            completos = false;
        }
    }
    QString sql = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
    ArmaValoresInsert(sql, gCamposValores, true);
    try {
        if (completos)
            gDB().EjecutaConsultaSQLConValores(sql, ligados);
        else
            gDB().EjecutaConsultaSQL(sql);
    } catch (...) {
    }
}

void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, const QString& IdComplemento,
                               bool EsAlta, bool EsModificacion, bool EsBaja, const QString& Texto,
                               const QString& Cuenta, bool EsError, const QDateTime& FechaHora)
{
    // A local copy takes the "0" default, leaving the caller's text as it was.
    QString c = IdComplemento;
    RegistraAccionComprobante(TC, IdComprobante, c, EsAlta, EsModificacion, EsBaja, Texto, Cuenta, EsError, FechaHora);
}
