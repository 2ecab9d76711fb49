/*
 * Opens the two statistics connections and keeps their settings and passwords in order.
 * VerificaConexionQZ comes first, because it needs the main connection's server and opens the
 * database from which the remote settings are then read. ConexionBaseRemota runs its work through
 * paso, which offers a retry on errors, and abrirRemota fills and opens gDB2. A successful
 * connection from the settings leaves its values in the four remote globals, while gTimeOut
 * carries the time-out to the callers.
 */
#include "startup/ModEstadisticas.h"

#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "platform/core/Log.h"
#include "platform/text/Regional.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModInicio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

// Set together by ConexionBaseRemota, and only after a connection taken from the settings has
// fully succeeded; a call with explicit values leaves them as they were.
QString gServidorRemoto;
QString gBaseRemota;
QString gUsuarioRemoto;
QString gClaveRemota;

namespace {

QString inst(const char* seccion, const char* clave)
{
    return InstalacionConfig::Valor(QString::fromLatin1(seccion), QString::fromLatin1(clave));
}

// A switch that is missing or empty counts as on; only "no", "0" or "false" turn it off, in either
// letter case.
bool interruptorActivo(const char* clave)
{
    const QString v = inst("Remoto", clave);
    if (v.isEmpty())
        return true;
    return !(v.compare(u"no", Qt::CaseInsensitive) == 0 || v == u"0" || v.compare(u"false", Qt::CaseInsensitive) == 0);
}

// Runs one step of ConexionBaseRemota: 3704 goes on, another error is offered for a
// retry; false means the routine gives up.
template <typename F>
bool paso(F&& f)
{
    // The step is run again from its beginning on every retry, so what it does has to bear
    // repeating.
    for (;;) {
        try {
            f();
            return true;
        } catch (const KtError& e) {
            // The object was already closed, which counts as done: the step is not repeated and
            // the caller goes on.
            if (e.number == ErrAdo::ObjectClosed)
                return true;
            if (TratamientoErroresGeneral(e, platform::vbRetryCancel, QStringLiteral("Conexion Base Remota"))
                == platform::vbRetry)
                continue;
            return false;
        }
    }
}

// An error while closing is dropped, since the connection is about to be replaced. The open flag
// is not reset here.
void cerrarSiAbierta(DB_Dll& db)
{
    if (db.gOpenFlag) {
        try {
            db.gCnn->Close();
        } catch (const KtError&) {
        }
    }
}

// Writes to the main database, not to the remote one, so it also works when the remote server
// could not be reached. An empty code means no terminal is to be marked. The detection time is
// stored only when the terminal is marked as disconnected, and comes from FechaServidor rather
// than from this machine's clock here.
void marcarTerminal(const QString& CodigoTpv, bool conectado)
{
    if (CodigoTpv.isEmpty())
        return;
    DB_Dll& db = gDB();
    const QString codigo = db.SQLValue(LibFunciones::AlinearCodigo(CodigoTpv, 4));
    QString sql = conectado ? QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 1 WHERE CODIGO = ") + codigo
                            : QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = ")
                                  + db.SQLValue(platform::regional::formatDateTime(FechaServidor()))
                                  + QStringLiteral(" WHERE CODIGO = ") + codigo;
    db.EjecutaConsultaSQL(sql);
}

// Returns false both for a link the settings forbid and for an open that leaves the flag down; a
// KtError passes through to the paso around the call, which may offer a retry.
bool abrirRemota(const QString& servidor, const QString& base, const QString& usuario, const QString& clave)
{
    DB_Dll& r = gDB2();
    r.gProveedor = gDB().pSQLOLEDB();
    r.gServidor = ObtieneIP(servidor.trimmed());
    r.gDBName = base.trimmed();
    r.gUsuario = usuario.trimmed();
    r.gUserPassWord = clave.trimmed();
    QString motivo;
    const std::optional<QString> cifrado =
        AtributosCifrado(controladorOdbcSqlServer(), interruptorActivo("Cifrado"), interruptorActivo("ValidarCertificado"),
                         &motivo, inst("Remoto", "ConfianzaTLS"));
    if (!cifrado) {
        // Not a failed open: a link this installation's settings forbid, said with the
        // setting to change.
        const QString aviso = QStringLiteral("No se abre el enlace con el servidor de estadisticas %1: %2. Revise "
                                             "[Remoto] Cifrado, ValidarCertificado y ConfianzaTLS en %3.")
                                  .arg(r.gServidor, motivo, InstalacionConfig::Archivo());
        platform::logLine(QStringLiteral("ConexionBaseRemota: ") + aviso);
        platform::ui().timedNotice(aviso, platform::vbExclamation, QStringLiteral("Estadisticas"), 5);
        return false;
    }
    // The attributes have to be in place before the open, because they are part of what the
    // connection is opened with.
    r.gExtended = *cifrado;
    QCoreApplication::processEvents();
    r.OpenServerADODB(false, 3, QString(), true, false);
    return r.gOpenFlag;
}

}  // namespace

// Reads an optional sign, digits and one decimal part, and ignores what follows: "44,5 seg" gives
// 44.5 and so 44, "45.5" gives 46, "abc" gives 0 and "40000" gives -1.
int TimeOutDeTexto(const QString& texto)
{
    const QString t = texto.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const int inicioDigitos = i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
    }
    if (i == inicioDigitos)
        return 0;
    QString num = t.left(i);
    num.replace(u',', u'.');
    bool ok = false;
    const double v = num.toDouble(&ok);
    if (!ok)
        return 0;
    const double r = std::nearbyint(v);  // half to even under the default rounding mode
    if (r < -32768 || r > 32767)
        return -1;
    return int(r);
}

std::optional<QString> AtributosCifradoBase(const QString& controlador, QString* motivo)
{
    // Same off words as interruptorActivo, but the result for an empty value is chosen per switch:
    // encryption defaults to on, certificate checking to off.
    const auto activo = [](const char* clave, bool porOmision) {
        const QString v = inst("BaseDeDatos", clave);
        if (v.isEmpty())
            return porOmision;
        return !(v.compare(u"no", Qt::CaseInsensitive) == 0 || v == u"0" || v.compare(u"false", Qt::CaseInsensitive) == 0);
    };
    const std::optional<QString> a = AtributosCifrado(controlador, activo("Cifrado", true),
                                                      activo("ValidarCertificado", false), motivo,
                                                      inst("BaseDeDatos", "ConfianzaTLS"));
    // The reason is shown to the user, so it has to name the section these switches were read
    // from.
    if (!a && motivo)
        motivo->replace(QStringLiteral("[Remoto]"), QStringLiteral("[BaseDeDatos]"));
    return a;
}

namespace {

// A site-key encryption's shape (version 1, nonce, tag; base64): such a text that does not
// decode was made under another key and is not a password in the clear.
bool pareceCifrada(const QString& t)
{
    // Strict decoding rejects texts with characters outside base64. The shortest accepted content
    // is 1 + 12 + 16 = 29 bytes, and its first byte must be 1.
    const auto b = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return b && b.decoded.size() >= 1 + 12 + 16 && static_cast<unsigned char>(b.decoded.at(0)) == 1;
}

}  // namespace

// Tries to decode first and only then decides what a failure means. When the text looks encrypted
// or the site key is unusable, it is returned as stored and not written back, since encrypting it
// again would bury the original under a second layer.
QString ClaveRemotaDeConfiguracion(const QString& clave, const QString& guardada)
{
    const QString t = guardada.trimmed();
    if (t.isEmpty())
        return QString();
    try {
        return LibFunciones::DecodificarClave(t);
    } catch (const KtError& e) {
        // 5: not this site's encryption; any other number: the site key itself is unusable.
        if (e.number != 5 || pareceCifrada(t))
            return t;
    }
    // Written in the clear by another program: taken as it is, and stored encrypted.
    bool grabada = false;
    try {
        // A failed write does not stop the connection: the password is still returned, and the log
        // names the setting but not its value.
        grabada = GrabaCfgQZ(clave, LibFunciones::CodificarClave(t), QString(), false, QStringLiteral("DATOS"), true);
    } catch (const KtError&) {
    }
    if (!grabada)
        platform::logLine(QStringLiteral("ConexionBaseRemota: la clave de %1 sigue sin cifrar en la configuracion")
                              .arg(clave.trimmed().toUpper()));
    return t;
}

void VerificaConexionQZ()
{
    // Set before anything can fail or return, so every early way out leaves a usable time-out.
    gTimeOut = 45;
    DB_Dll& e = gDB3();
    cerrarSiAbierta(e);
    e.gOpenFlag = false;
    e.gProveedor = gDB().pSQLOLEDB();
    e.gServidor = gDB().gServidor;
    QString base = inst("Estadisticas", "Base");
    e.gUsuario = inst("Estadisticas", "Usuario");
    e.gUserPassWord = inst("Estadisticas", "Clave");
    // Most installations have no statistics database: nothing to open, nothing to say.
    if (base.isEmpty())
        return;
    // With this server name the database is a file path. A relative one is resolved against the
    // main file's folder: "est.db" beside "/datos/main.db" becomes "/datos/est.db".
    if (e.gServidor.trimmed().compare(u"sqlite", Qt::CaseInsensitive) == 0) {
        // The statistics database is a second file, found beside the main one.
        if (QDir::isRelativePath(base))
            base = QFileInfo(gDB().gDBName.trimmed()).absoluteDir().filePath(base);
        // Checked beforehand, so that a missing file is logged and no open is attempted.
        if (!QFileInfo::exists(base)) {
            platform::logLine(QStringLiteral("VerificaConexionQZ: no existe la base de estadisticas %1").arg(base));
            return;
        }
    }
    e.gDBName = base;
    try {
        e.OpenServerADODB(false, 3, QString(), true, false);
        if (e.gOpenFlag) {
            e.gCnn->setDefaultDatabase(base);
            // -1 keeps the 45 set above. 0 is stored back as a number, and the last check of the
            // function then turns gTimeOut into 45 again.
            const int t = TimeOutDeTexto(CfgQZ(QStringLiteral("TimeOut")));
            if (t >= 0) {
                gTimeOut = qint16(t);
                if (t == 0)
                    GrabaCfgQZ(QStringLiteral("TimeOut"), 0, QString(), false, QStringLiteral("BaseDeDatos"), true);
            }
        }
    } catch (const KtError& err) {
        platform::logLine(QStringLiteral("VerificaConexionQZ: %1").arg(err.description));
    }
    if (gTimeOut <= 0)
        gTimeOut = 45;
}

// With a server given, tries just those values and marks the terminal by the outcome. Without one,
// tries the main and then the alternate settings and marks no terminal. An error whose retry is
// declined ends the call at once, without going on to the alternate set.
bool ConexionBaseRemota(QString& Servidor, QString& Base, QString& Usuario, QString& Clave, QString& CodigoTpv,
                        QString& Puerto, bool MuestraError)
{
    Q_UNUSED(MuestraError);
    if (Puerto.trimmed() == u"3306")
        return false;
    DB_Dll& r = gDB2();
    if (!paso([&] { cerrarSiAbierta(r); }))
        return false;

    if (!Servidor.isEmpty()) {
        bool abierta = false;
        if (!paso([&] { abierta = abrirRemota(Servidor, Base, Usuario, Clave); }))
            return false;
        if (!abierta) {
            // The outcome of the marking is ignored, because the call fails either way.
            paso([&] { marcarTerminal(CodigoTpv, false); });
            return false;
        }
        if (!paso([&] {
                r.gCnn->setDefaultDatabase(r.gDBName);
                r.gCnn->CommandTimeout = 360;
                marcarTerminal(CodigoTpv, true);
            }))
            return false;
        return true;
    }

    // The installation file has to name a remote server even when the stored settings already hold
    // one.
    if (inst("Remoto", "Servidor").isEmpty()) {
        platform::logLine(QStringLiteral("ConexionBaseRemota: la instalacion no nombra el servidor remoto"));
        return false;
    }
    // The first pass reads the plain setting names and the second the same names with "1" added,
    // such as "grServer1".
    for (int intento = 0; intento < 2; ++intento) {
        const QString suf = intento == 0 ? QString() : QStringLiteral("1");
        QString srv, db, us, cl;
        // A stored value wins over the installation's. When there is none, the default is saved
        // under the setting, so later runs find it there.
        auto leer = [&](const QString& clave, const QString& porDefecto, bool esClave) -> QString {
            QString v = CfgQZ(clave + suf);
            if (!v.trimmed().isEmpty())
                return esClave ? ClaveRemotaDeConfiguracion(clave + suf, v) : v;
            if (!porDefecto.isEmpty())
                // Passwords never go to the settings in the clear.
                GrabaCfgQZ(clave + suf, esClave ? LibFunciones::CodificarClave(porDefecto) : porDefecto, QString(),
                           false, QStringLiteral("DATOS"), true);
            return porDefecto;
        };
        const bool ok = paso([&] {
            srv = CfgQZ(QStringLiteral("grServer") + suf);
            if (intento == 0) {
                // A stored host equal to a retired one is replaced and saved, ignoring letter
                // case. This is done for the main set only, and only when a replacement is
                // configured.
                const QString nuevo = inst("Remoto", "HostReemplazo");
                const QString s = srv.trimmed();
                for (const char* k : {"HostRetirado1", "HostRetirado2"}) {
                    const QString viejo = inst("Remoto", k);
                    if (!viejo.isEmpty() && !nuevo.isEmpty() && s.compare(viejo, Qt::CaseInsensitive) == 0) {
                        srv = nuevo;
                        GrabaCfgQZ(QStringLiteral("grServer"), srv, QString(), false, QStringLiteral("DATOS"), true);
                    }
                }
            }
            if (srv.trimmed().isEmpty()) {
                srv = inst("Remoto", intento == 0 ? "Servidor" : "ServidorAlternativo");
                if (!srv.isEmpty())
                    GrabaCfgQZ(QStringLiteral("grServer") + suf, srv, QString(), false, QStringLiteral("DATOS"), true);
            }
            db = leer(QStringLiteral("grdbname"), inst("Remoto", "Base"), false);
            us = leer(QStringLiteral("gruser"), inst("Remoto", "Usuario"), false);
            cl = leer(QStringLiteral("grpass"), inst("Remoto", "Clave"), true);
        });
        if (!ok)
            return false;
        // A set without a server is passed over and is not an error.
        if (srv.trimmed().isEmpty())
            continue;
        bool abierta = false;
        if (!paso([&] {
                // The short time-out applies while connecting; 360 replaces it once the link is
                // open.
                r.gCnn->CommandTimeout = gTimeOut;
                abierta = abrirRemota(srv, db, us, cl);
            }))
            return false;
        // An open that fails without an error, or is forbidden by the settings, leads to the next
        // set.
        if (!abierta)
            continue;
        if (!paso([&] {
                r.gCnn->setDefaultDatabase(r.gDBName);
                r.gCnn->CommandTimeout = 360;
            }))
            return false;
        gServidorRemoto = srv;
        gBaseRemota = db;
        gUsuarioRemoto = us;
        gClaveRemota = cl;
        return true;
    }
    return false;
}
