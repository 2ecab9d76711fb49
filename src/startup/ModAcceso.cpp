/*
 * Asks for the connection data and carries the answer to the run-wide login values and to the
 * data-access object. InstalarDialogoConexion sets a callback that fills a DatosAcceso from the
 * DB_Dll object, runs PedirAcceso and copies the accepted values back. PedirAcceso asks the
 * user-interaction seam first and the installed form second.
 */
#include "startup/ModAcceso.h"

#include "data/DB_Dll.h"
#include "platform/core/Log.h"
#include "platform/ui/UserInteraction.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"

std::function<void(DatosAcceso&, int)> gFormularioAcceso;
std::function<void(QWidget*)> gAplicarEstiloFormInicio;
std::function<void(const QString&, const QString&, const QString&, const QString&)> gCartelInicioMostrar;
std::function<void()> gCartelInicioCerrar;

int PlataformaDeServidor(const QString& servidor)
{
    if (servidor.trimmed().compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0)
        return 2;
    return servidor.contains(u'#') ? 1 : 0;
}

bool PedirAcceso(DatosAcceso& d)
{
    // The platform shown is the connection's own, not SQL Server for every server.
    const int plataforma = d.CboPlataformaDB != 0 ? d.CboPlataformaDB : PlataformaDeServidor(d.TxtServidor);
    // The password is not among the values shown; an accepted answer without one sets it to empty
    // instead of keeping the old one.
    QVariantMap mostrado{{QStringLiteral("TxtDbName"), d.TxtDbName},
                         {QStringLiteral("TxtServidor"), d.TxtServidor},
                         {QStringLiteral("TxtUserId"), d.TxtUserId},
                         {QStringLiteral("CboPlataformaDB"), plataforma}};
    if (const auto r = platform::ui().formAnswer(QStringLiteral("frmAcceso"), mostrado)) {
        // An answer that lacks "Aceptar" converts to false and so counts as cancelled.
        d.Aceptar = r->value(QStringLiteral("Aceptar")).toBool();
        if (!d.Aceptar)
            return false;
        // Boxes missing from the answer keep the value they went in with.
        d.TxtDbName = r->value(QStringLiteral("TxtDbName"), d.TxtDbName).toString();
        d.TxtServidor = r->value(QStringLiteral("TxtServidor"), d.TxtServidor).toString();
        d.TxtUserId = r->value(QStringLiteral("TxtUserId"), d.TxtUserId).toString();
        d.TxtUserPassword = r->value(QStringLiteral("TxtUserPassword"), QString()).toString();
        d.CboPlataformaDB = r->value(QStringLiteral("CboPlataformaDB"), plataforma).toInt();
    } else if (gFormularioAcceso) {
        gFormularioAcceso(d, plataforma);
        if (!d.Aceptar)
            return false;
    } else {
        platform::logLine(QStringLiteral("Formulario frmAcceso cancelado: no hay ventana"));
        d.Aceptar = false;
        return false;
    }
    // Reached on acceptance alone, so a cancelled dialog leaves the previous login in place.
    gUsuarioLogeado = d.TxtUserId;
    gClaveUsuario = d.TxtUserPassword;
    return true;
}

void InstalarDialogoConexion()
{
    gDialogoConexion = [](DB_Dll& db) -> bool {
        // Platform 0 lets PedirAcceso derive it from the server text: "#ora1" is shown as 1,
        // "srv01" as 0.
        DatosAcceso d{db.gDBName, db.gServidor, gUsuarioLogeado, gClaveUsuario, 0, false};
        if (!PedirAcceso(d))
            return false;
        db.gDBName = d.TxtDbName;
        db.gServidor = d.TxtServidor;
        // The typed user identifies the person in gUsuarioLogeado; the server login comes from the
        // installation settings.
        db.gUsuario = InstalacionConfig::UsuarioBase();
        db.gUserPassWord = InstalacionConfig::ClaveBase();
        if (d.CboPlataformaDB == 2) {
            // the embedded file: its server text names it already
        } else if (d.CboPlataformaDB == 1) {
            db.gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
            // The mark keeps the server text naming Oracle for later checks: "ora1" becomes
            // "#ora1", and "#ora1" stays as it is.
            if (!db.gServidor.contains(u'#'))
                db.gServidor.prepend(u'#');
        } else {
            db.gProveedor = QStringLiteral("SQLOLEDB");
        }
        return true;
    };
}
