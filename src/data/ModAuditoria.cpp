#include "data/ModAuditoria.h"

#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/GlobalesProceso.h"
#include "data/ModSentencias.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"

#include <functional>

namespace {

QString citado(const QString& v)
{
    return gDB().SQLValue(QVariant(v.isNull() ? QStringLiteral("") : v), QStringLiteral("'"));
}

}  // namespace

void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, QString& IdComplemento, bool EsAlta,
                               bool EsModificacion, bool EsBaja, const QString& Texto, const QString& Cuenta,
                               bool EsError)
{
    Q_UNUSED(EsBaja);
    if (IdComplemento.isEmpty())
        IdComplemento = QStringLiteral("0");

    const QString complemento = IdComplemento;
    const std::function<QString()> valores[] = {
        [&] { return citado(LibFunciones::AlinearCodigo(TC.trimmed())); },
        [&] { return citado(IdComprobante); },
        [&] {
            bool ok = false;
            const qint64 n = complemento.trimmed().toLongLong(&ok);
            if (!ok)
                throw KtError(13, QStringLiteral("Type mismatch"));
            return QString::number(n);
        },
        [&] {
            return QString(EsError ? QStringLiteral("'ER'")
                           : EsAlta ? QStringLiteral("'A'")
                           : EsModificacion ? QStringLiteral("'M'")
                                            : QStringLiteral("'B'"));
        },
        [&] { return citado(platform::regional::formatDateTime(FechaServidor())); },
        [&] { return citado(gUsuarioLogeado); },
        [&] { return citado(LibSistema::NombreMaquina()); },
        [&] { return citado(LibFunciones::CortarTextoMaximo(Texto, 255).trimmed()); },
        [&] {
            return citado(LibFunciones::CortarTextoMaximo(LibSistema::NombreEjecutable().trimmed() + QLatin1Char(' ')
                                                              + gParametroAdicional, 255));
        },
        [&] { return citado(LibFunciones::CortarTextoMaximo(gProcesoLote.trimmed(), 25).trimmed()); },
        [&] { return citado(LibFunciones::CortarTextoMaximo(Cuenta.trimmed(), 15).trimmed()); },
    };
    static const char* const columnas[] = {"TC",         "IdComprobante", "IdComplemento", "Tipo_accion",
                                           "FECHAHORA",  "Usuario",       "PC",            "SYSTEMUSER",
                                           "Proceso",    "ProcesoLote",   "Cuenta"};

    // A step that fails leaves its pair empty; the statement then fails and writes nothing.
    gCamposValores = ListaCamposValores(11);
    for (int i = 0; i < 11; ++i) {
        try {
            gCamposValores[i].Campo = QLatin1String(columnas[i]);
            gCamposValores[i].Valor = valores[i]();
        } catch (...) {
        }
    }
    QString sql = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
    ArmaValoresInsert(sql, gCamposValores, true);
    try {
        gDB().EjecutaConsultaSQL(sql);
    } catch (...) {
    }
}

void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, const QString& IdComplemento,
                               bool EsAlta, bool EsModificacion, bool EsBaja, const QString& Texto,
                               const QString& Cuenta, bool EsError)
{
    QString c = IdComplemento;
    RegistraAccionComprobante(TC, IdComprobante, c, EsAlta, EsModificacion, EsBaja, Texto, Cuenta, EsError);
}
