/*
 * Starts the program's session: reads the command line, opens the main database, checks the user
 * and records the result. OcultarClaveEnArgumentos has to run before other code needs the line, as
 * it saves the text that LineaComandoProceso later returns and then blanks the password in argv.
 * VerificaConexion takes that line through LeerLineaComando, opens the main and statistics
 * connections, and repeats its loop when the login dialog chooses another database. Results are
 * left in globals such as gUsuarioLogeado and gCaja; a start that cannot go on ends with a
 * FinPrograma exception.
 */
#include "startup/ModInicio.h"

#include "data/DB_Dll.h"
#include "data/ModAuditoria.h"
#include "data/ModErrores.h"
#include "platform/core/Log.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/ConfiguracionInicio.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModAcceso.h"
#include "startup/ModConsultas.h"
#include "startup/ModEstadisticas.h"
#include "startup/ModUsuario.h"

#include <QCoreApplication>
#include <cstring>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <exception>

using platform::ui;

// True only when the first login check passed through the installation password; VerificaConexion
// clears it before checking, and a later login through the dialog leaves it false.
bool gAccesoPorInstalacion = false;

namespace {

// Dropping "=" lets "@Server=PC1;" and "@Server PC1;" give the same value.
QString limpiarValor(const QString& v)
{
    return LibFunciones::QuitarCaracteres(v, QStringLiteral("=")).trimmed();
}

// The start-up notice window, closed on every way out.
class Cartel {
public:
    // Uses the installed window hook when there is one, otherwise the general progress window;
    // cerrar makes the same choice.
    void mostrar()
    {
        abierto_ = true;
        const QString titulo = QStringLiteral("Conectando Base de Datos");
        if (gCartelInicioMostrar)
            gCartelInicioMostrar(titulo, QStringLiteral("Iniciando Aplicacion"), LibSistema::NombreEjecutable(),
                                 QStringLiteral("Espere por favor"));
        else
            ui().progressShow({QStringLiteral("Iniciando Aplicacion"), LibSistema::NombreEjecutable(), QStringLiteral("Espere por favor")});
    }
    // The flag makes a second call harmless, so the notice can be closed before a message and
    // again by the destructor.
    void cerrar()
    {
        if (!abierto_)
            return;
        abierto_ = false;
        if (gCartelInicioCerrar)
            gCartelInicioCerrar();
        else
            ui().progressClose();
    }
    ~Cartel() { cerrar(); }

private:
    bool abierto_ = false;
};

// The audit row of a refused login attempt.
void registrarIntentoFallido()
{
    RegistraAccionComprobante(QString(), QString(), QStringLiteral("0"), true, false, false,
                              QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
}

// The audit row of a login accepted with the installation password (the suite's menu), so
// that it is told apart from one with the user's own password.
void registrarIngresoPorInstalacion()
{
    RegistraAccionComprobante(QString(), QString(), QStringLiteral("0"), true, false, false,
                              QStringLiteral("Inicio de sesion con la clave de la instalacion"), QString(), false);
}

// An unexpected error of the start-up: QZERR.LOG, standard error, and a message when a
// person is there to read it.
void reportarErrorInicio(const KtError& e)
{
    platform::logLine(QStringLiteral("VerificaConexion: ") + ErroresPrompt(e));
    // A failure to write the error log is itself only logged, so that the message below still
    // reaches the user.
    try {
        ErroresAgregarLinea(ErroresRutaLogGeneral(),
                            ErroresLineaLog(QDateTime::currentDateTime(), QStringLiteral("VerificaConexion"), e, 0,
                                            VarianteErrores::General));
    } catch (const KtError& otro) {
        platform::logLine(QStringLiteral("VerificaConexion: QZERR.LOG: ") + otro.description);
    }
    if (ui().interactive())
        ui().messageBox(ErroresPrompt(e), platform::vbOKOnly | platform::vbCritical,
                        QCoreApplication::applicationName());
}

}  // namespace

// Returns whether the word is in the line, not whether it had a value. For "@Server=PC1;" the word
// ends at 7 and the ";" is at 11, so the 4 characters "=PC1" are taken and cleaned to "PC1". When
// the word is absent, `valor` is left untouched.
bool LeerPalabraClave(const QString& linea, const QString& palabra, QString& valor, bool* sinSeparador)
{
    if (sinSeparador)
        *sinSeparador = false;
    // Takes the first occurrence, even as the beginning of a longer word, so the line has to give
    // @Usuario before @UsuarioLogeado.
    const int p = linea.indexOf(palabra, 0, Qt::CaseInsensitive);
    if (p < 0)
        return false;
    const int fin = p + int(palabra.size());
    const int pc = linea.indexOf(u';', p);
    if (pc < 0) {
        // The one word that may go without its ";": up to 19 characters after it are taken.
        if (palabra.compare(u"@ParametroAdicional", Qt::CaseInsensitive) == 0) {
            valor = limpiarValor(linea.mid(fin, 19));
            return true;
        }
        // For other words the text after them is not used: the caller's earlier value is kept,
        // only cleaned, and the missing separator is reported.
        if (sinSeparador)
            *sinSeparador = true;
        valor = limpiarValor(valor);
        return true;
    }
    valor = limpiarValor(linea.mid(fin, pc - fin));
    return true;
}

// Each field is searched on its own, so a missing word does not affect the rest. The previous user
// and till are passed in because a word without its separator keeps them.
LineaComandoLeida LeerLineaComando(const QString& linea, const QString& usuarioLogeadoPrevio, const QString& cajaPrevia)
{
    LineaComandoLeida l;
    bool falto = false;
    auto leer = [&](const char* palabra, QString& valor) {
        bool sin = false;
        const bool hay = LeerPalabraClave(linea, QString::fromLatin1(palabra), valor, &sin);
        falto = falto || sin;
        return hay;
    };
    leer("@ParametroAdicional", l.parametroAdicional);
    QString menu;
    leer("@Menu", menu);
    leer("@Server", l.servidor);
    leer("@DbName", l.baseDatos);
    leer("@Usuario", l.usuario);
    l.usuarioLogeado = usuarioLogeadoPrevio;
    // An absent or empty logged-in user falls back to the value of @Usuario.
    if (!leer("@UsuarioLogeado", l.usuarioLogeado) || l.usuarioLogeado.isEmpty())
        l.usuarioLogeado = l.usuario;
    l.hayClave = leer("@Password", l.clave);
    l.caja = cajaPrevia;
    // "1" is used only when the word is absent; one without ";" keeps the previous till.
    if (!leer("@Caja", l.caja))
        l.caja = QStringLiteral("1");
    l.faltoSeparador = falto;
    return l;
}

namespace {
QString& LineaGuardada()
{
    static QString l;
    return l;
}
bool& LineaFueGuardada()
{
    static bool b = false;
    return b;
}
}  // namespace

// The saved copy comes first because the process arguments may already have their password
// blanked. Otherwise the arguments are joined with single blanks, without the program name.
QString LineaComandoProceso()
{
    if (LineaFueGuardada())
        return LineaGuardada();
    return QCoreApplication::arguments().mid(1).join(u' ');
}

// Rebuilds the line from argv and saves it whole, then overwrites each password value in argv
// itself. It changes bytes in place and never the length, so the argument strings keep their ends.
void OcultarClaveEnArgumentos(int argc, char** argv)
{
    // The joined line as the parser sees it (decoded text), each character with the argument
    // and the bytes it came from, so that the very span the parser reads is blanked, whatever
    // the spelling ("@Password value;", "@Password\t=value;", "@Passwordvalue;", two arguments).
    struct Origen {
        int arg;     // 0: a joining blank
        int desde;   // first byte in argv[arg]
        int hasta;   // one past the last byte
    };
    QString linea;
    QList<Origen> origen;
    QByteArray crudo;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            linea += u' ';
            origen.append({0, 0, 0});
            crudo += ' ';
        }
        const int n = int(std::strlen(argv[i]));
        crudo.append(argv[i], n);
        const QString texto = QString::fromLocal8Bit(argv[i], n);
        // Bytes of each code point; an argument that is not clean text maps every character
        // to the whole argument (blanking more than needed, never less).
        QList<Origen> propio;
        int byte = 0;
        for (qsizetype k = 0; k < texto.size();) {
            // A surrogate pair is one code point, so both halves have to map to the same bytes;
            // encoding a half alone would give a wrong length.
            const qsizetype largo = (texto.at(k).isHighSurrogate() && k + 1 < texto.size()) ? 2 : 1;
            const int bytes = int(texto.mid(k, largo).toLocal8Bit().size());
            // In a UTF-8 locale "ñ" at byte 3 gives the range 3 to 5, so blanking that one
            // character writes two asterisks.
            for (qsizetype j = 0; j < largo; ++j)
                propio.append({i, byte, byte + bytes});
            byte += bytes;
            k += largo;
        }
        if (byte != n)
            for (Origen& o : propio)
                o = {i, 0, n};
        linea += texto;
        origen += propio;
    }
    // Has to come before the blanking below, or the parser would receive asterisks as the
    // password.
    LineaGuardada() = QString::fromLocal8Bit(crudo);
    LineaFueGuardada() = true;
    // Every "@Password" the parser could take (same search, same case rule): its value runs
    // from the end of the word to the next ";", or to the end of the line.
    static const QString kPalabra = QStringLiteral("@Password");
    qsizetype p = 0;
    while ((p = linea.indexOf(kPalabra, p, Qt::CaseInsensitive)) >= 0) {
        qsizetype q = p + kPalabra.size();
        for (; q < linea.size() && linea.at(q) != u';'; ++q) {
            const Origen& o = origen.at(q);
            // Joining blanks have argument 0 and no bytes in argv, so they are skipped.
            for (int b = o.desde; o.arg > 0 && b < o.hasta; ++b)
                argv[o.arg][b] = '*';
        }
        // Going on from the end of the value makes the search advance and finds further
        // occurrences.
        p = q;
    }
}

// Keeps what stands between the first "/" and the next ":": "VENTAS / SRV1:1433" gives " SRV1"
// with its leading blank, and "SRV1" comes back unchanged.
QString ObtieneIP(const QString& Servidor)
{
    QString s = Servidor;
    const int barra = s.indexOf(u'/');
    if (barra >= 0)
        s = s.mid(barra + 1);
    const int dp = s.indexOf(u':');
    if (dp >= 0)
        s = s.left(dp);
    return s;
}

QString ConnStringOracleInicio(const QString& baseDatos, const QString& usuario, const QString& clave)
{
    return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + baseDatos + QStringLiteral(";User Id=") + usuario
           + QStringLiteral(";Password=") + clave + QStringLiteral(";");
}

// Keeps the server as the command line gave it, with any "#" or port, since VerificaConexion
// changes its own copy.
QString& ServidorArranque()
{
    static QString s;
    return s;
}

// `clave` is assigned only when decoding succeeds. Every failure returns false and, except for an
// unset variable, leaves a log line with the path but not the content.
bool ClaveDeArchivoTarea(QString& clave)
{
    const QString ruta = qEnvironmentVariable("KT_ARCHIVO_CLAVE");
    if (ruta.isEmpty())
        return false;
    QString motivo;
    // The protection check comes before the file is opened, so a file that fails it is never read.
    if (!InstalacionConfig::ArchivoProtegido(ruta, &motivo)) {
        platform::logLine(QStringLiteral("KT_ARCHIVO_CLAVE: no se usa %1 (%2)").arg(ruta, motivo));
        return false;
    }
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        platform::logLine(QStringLiteral("KT_ARCHIVO_CLAVE: no se puede leer %1").arg(ruta));
        return false;
    }
    try {
        clave = LibFunciones::DecodificarClave(QString::fromUtf8(f.readAll()).trimmed());
        return true;
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("KT_ARCHIVO_CLAVE: %1 no se pudo descifrar (error %2)").arg(ruta).arg(e.number));
        return false;
    }
}

// Returns only with an open connection and an accepted user; every other way out is a FinPrograma.
// `ConnString` may be filled in here for an Oracle server and is then handed to the open.
void VerificaConexion(bool UltimoValor, const QString& LineaComando, QString& ConnString, int CursorLocation)
{
    Q_UNUSED(UltimoValor);
    Cartel cartel;
    try {
        InstalacionConfig::Aplicar();
        if (!gDialogoConexion)
            InstalarDialogoConexion();
        cartel.mostrar();
        const QString carpeta = LibFunciones::AgregarBarra(LibSistema::CarpetaPrograma());
        gColorFondo = 0xFFFFFF;
        gColorLetra = 0;
        const QString linea = LineaComando.isEmpty() ? LineaComandoProceso() : LineaComando;

        DB_Dll& db = gDB();
        QString servidor, base, usuario;
        bool porInstalacion = false;
        // With a connection already open the command line is not parsed, and the current user and
        // password globals are checked as they are.
        bool abrir = !db.gOpenFlag;
        if (abrir) {
            LineaComandoLeida l = LeerLineaComando(linea, gUsuarioLogeado, gCaja);
            // A scheduled task carries no password: it names a private file instead.
            if (!l.hayClave)
                l.hayClave = ClaveDeArchivoTarea(l.clave);
            ServidorArranque() = l.servidor;
            if (l.faltoSeparador)
                cartel.cerrar();
            gParametroAdicional = l.parametroAdicional;
            servidor = l.servidor;
            base = l.baseDatos;
            usuario = l.usuario;
            gUsuarioLogeado = l.usuarioLogeado;
            gCaja = l.caja;
            if (l.hayClave) {
                // The suite's menu passes the installation password: the named user is then
                // accepted without a password of its own (never decoded from the table).
                porInstalacion = SecretosIguales(l.clave, InstalacionConfig::ClaveBase());
                gClaveUsuario = porInstalacion ? QString() : l.clave;
            }
            // The "#" is removed because the rest is used as the server name. The connection text
            // takes l.clave, since gClaveUsuario may have just been emptied, and a text given by
            // the caller is kept.
            if (!servidor.trimmed().isEmpty() && servidor.trimmed().startsWith(u'#')) {
                servidor = servidor.trimmed().mid(1);
                if (ConnString.isEmpty())
                    ConnString = ConnStringOracleInicio(base, usuario, l.clave);
            }
        }

        gAccesoPorInstalacion = false;
        bool primeraVez = true;
        bool porDialogo = false;
        // Each pass opens when needed, prepares the database and checks the user. It is repeated
        // only when the dialog accepts a user but names another database or server.
        for (;;) {
            if (abrir) {
                db.gDBName = base;
                // The link itself uses the installation's login; the person's name and password
                // are checked separately by UsuarioValido.
                db.gUsuario = InstalacionConfig::UsuarioBase();
                db.gUserPassWord = InstalacionConfig::ClaveBase();
                db.gServidor = ObtieneIP(servidor);
                if (db.DialectoDeCampos() == Dialecto::SqlServer) {
                    // Encryption and the server's certificate, as the installation asks.
                    QString motivo;
                    const std::optional<QString> cifrado = AtributosCifradoBase(controladorOdbcSqlServer(), &motivo);
                    if (!cifrado) {
                        ui().messageBox(QStringLiteral("No se puede abrir un enlace cifrado con la base de datos: ")
                                            + motivo,
                                        platform::vbCritical, QStringLiteral("Atencion!"));
                        throw FinPrograma{FinPrograma::SinConexion};
                    }
                    db.gExtended = *cifrado;
                }
                // Without a server or a user there is nothing complete to open with, so the open
                // is told to ask.
                const bool pide = servidor.trimmed().isEmpty() || usuario.trimmed().isEmpty();
                db.OpenServerADODB(pide, CursorLocation, ConnString, true, true);
                if (!db.gOpenFlag)
                    throw FinPrograma{FinPrograma::SinConexion};
                // Needs the main connection's server, and has to come before the next line because
                // it sets gTimeOut.
                VerificaConexionQZ();
                db.gCnn->CommandTimeout = gTimeOut;
                db.gCnn->IsolationLevel = 256;
            }
            // An already open connection is skipped only once; a return to the loop has to open
            // the newly chosen database.
            abrir = true;

            if (!db.gDBName.isEmpty()) {
                db.gCnn->setDefaultDatabase(db.gDBName);
                LibConsultas::CadenaConexion(db.gConnString);
                LibConsultas::Habilitada(true);
                LibConsultas::ArchivoConsultas(CarpetaDatosPrograma() + QStringLiteral("consultas.qzt"));
                // Defaults are written only when the file is missing, as a second run would append
                // them again. A failure here is logged and the start goes on.
                if (!QFileInfo::exists(LibConsultas::ArchivoConsultas())) {
                    try {
                        CreaConsultasPredeterminadas();
                    } catch (const KtError& e) {
                        platform::logLine(QStringLiteral("CreaConsultasPredeterminadas: ") + e.description);
                    }
                }
                db.gCnn->setDefaultDatabase(db.gDBName);
                CfgMasUsadas(carpeta);
            }

            bool valido;
            // The installation password counts only for the first check; after a refusal the
            // user's own password is needed.
            if (primeraVez && porInstalacion) {
                valido = UsuarioValidoPorInstalacion(gUsuarioLogeado);
                gAccesoPorInstalacion = valido;
            } else {
                valido = UsuarioValido(gUsuarioLogeado, gClaveUsuario);
            }
            primeraVez = false;
            if (valido)
                break;
            // The refusal of the given login is recorded too, whether or not a person is
            // there to try again.
            registrarIntentoFallido();

            ui().messageBox(QStringLiteral("El usuario o clave en la base de datos es incorrecto!") + QStringLiteral("\r\n")
                                + QStringLiteral("Intentelo nuevamente"),
                            platform::vbCritical, QStringLiteral("Atencion!"));
            bool aceptado = false, reentrar = false;
            // Three tries at most. The loop ends early when the user is accepted, or when the
            // connection has to be opened again; cancelling the dialog ends the program.
            for (int intento = 1; intento <= 3 && !aceptado && !reentrar; ++intento) {
                DatosAcceso d{db.gDBName, db.gServidor, gUsuarioLogeado, gClaveUsuario, 0, false};
                if (!PedirAcceso(d))
                    throw FinPrograma{FinPrograma::Cancelado};
                if (UsuarioValido(gUsuarioLogeado, gClaveUsuario)) {
                    porDialogo = true;
                    // The password was checked in the database now open. If the dialog named
                    // another one, the outer loop opens that and checks the user there too.
                    if (d.TxtDbName.compare(db.gDBName, Qt::CaseInsensitive) == 0
                        && d.TxtServidor.compare(db.gServidor, Qt::CaseInsensitive) == 0) {
                        aceptado = true;
                    } else {
                        base = d.TxtDbName;
                        servidor = d.TxtServidor;
                        reentrar = true;
                    }
                    continue;
                }
                ui().messageBox(QStringLiteral("Usuario o Clave incorrecta"), platform::vbInformation,
                                QStringLiteral("Atencion"));
                registrarIntentoFallido();
            }
            if (aceptado)
                break;
            if (reentrar)
                continue;
            ui().messageBox(QStringLiteral("Demasiados intentos para iniciar sesion!") + QStringLiteral("\r\n")
                                + QStringLiteral("Comuniquese con el administrador de sistemas"),
                            platform::vbCritical, QStringLiteral("Atencion!"));
            throw FinPrograma{FinPrograma::DemasiadosIntentos};
        }

        // The business unit is the accepted user's, not the one first named.
        if (porDialogo)
            CargaUnidadNegocioUsuario(gUsuarioLogeado);
        // A login through the dialog was made with the user's own password, so it gets no
        // installation row.
        if (gAccesoPorInstalacion && !porDialogo)
            registrarIngresoPorInstalacion();
        RegistraIngresoTarea(QString());
        cartel.cerrar();
    } catch (const FinPrograma&) {
        // An intended end passes on with its own reason; the handlers below turn unexpected errors
        // into ErrorInesperado.
        cartel.cerrar();
        throw;
    } catch (const KtError& e) {
        // The notice is closed before the report, which may show a message box.
        cartel.cerrar();
        reportarErrorInicio(e);
        throw FinPrograma{FinPrograma::ErrorInesperado};
    } catch (const std::exception& e) {
        cartel.cerrar();
        reportarErrorInicio(KtError(0, QString::fromLocal8Bit(e.what()), QString(), QStringLiteral("VerificaConexion")));
        throw FinPrograma{FinPrograma::ErrorInesperado};
    }
}
