/*
 * Keeps the list of registered databases in a text file, tests and registers connections, and
 * writes a desktop launcher that starts the program on one of them. RegistrarConexion looks the
 * name up in the list, tries the installation's login through ExisteBaseDeDatos, then the typed
 * login, and appends an entry when one of them connects. Both tries use the shared gDB()
 * connection, so a connection open beforehand is lost. CrearAccesoDirecto builds its launcher from
 * ArgumentosAccesoDirecto and ContenidoAccesoDirecto. The lower routines raise KtError for file
 * trouble, and these two handle it step by step.
 */
#include "startup/ModBases.h"

#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "platform/core/Log.h"
#include "platform/os/Process.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModConsultas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using platform::ui;

namespace {
// An empty string means no override, here and in escritorioForzado. As function-local statics both
// are built at first use, whatever the order in which other globals are initialised.
QString& archivoBasesForzado()
{
    static QString s;
    return s;
}
QString& escritorioForzado()
{
    static QString s;
    return s;
}

// Cuts at the first colon after trimming and upper-casing: " srv01:1433" gives "SRV01". Text
// without a colon is kept whole.
QString servidorSinPuerto(const QString& servidor)
{
    const QString s = servidor.trimmed().toUpper();
    const int dp = s.indexOf(u':');
    return dp >= 0 ? s.left(dp) : s;
}

bool esSqlite(const QString& servidor)
{
    return servidor.trimmed().compare(u"sqlite", Qt::CaseInsensitive) == 0;
}
}  // namespace

QString ArchivoBases()
{
    if (!archivoBasesForzado().isEmpty())
        return archivoBasesForzado();
    return CarpetaDatosPrograma() + QStringLiteral("BASES.TXT");
}

void EstablecerArchivoBases(const QString& ruta)
{
    archivoBasesForzado() = ruta;
}

// Gives one record per non-blank line, in file order. A missing file yields an empty list, while
// one that exists but cannot be opened raises KtError 75, so a caller can tell the two apart.
QList<RegistroBase> LeerBases(const QString& ruta)
{
    QList<RegistroBase> lista;
    QFile f(ruta);
    if (!f.exists())
        return lista;
    if (!f.open(QIODevice::ReadOnly))
        throw KtError(75, QStringLiteral("No se puede leer %1: %2").arg(ruta, f.errorString()), QString(),
                      QStringLiteral("LeerBases"));
    QString texto = platform::fromWindows1252(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR must end a line too: AgregaConexionBases writes just that between an unfinished
    // last line and its new entry.
    texto.replace(u'\r', u'\n');
    for (const QString& linea : texto.split(u'\n')) {
        if (linea.trimmed().isEmpty())
            continue;
        QStringList c = linea.split(u',');
        // Blanks and tabs are removed from the front of a field but stay at its end, which is why
        // the look-ups trim again.
        for (QString& campo : c) {
            int i = 0;
            while (i < campo.size() && (campo[i] == u' ' || campo[i] == u'\t'))
                ++i;
            campo = campo.mid(i);
        }
        // Padding makes c[0] to c[4] valid for short lines: "V / S, ventas" yields "V / S",
        // "ventas" and three empty fields. Fields after the fifth are ignored.
        while (c.size() < 5)
            c.append(QString());
        lista.append({c[0], c[1], c[2], c[3], c[4]});
    }
    return lista;
}

// The first match in file order wins. The comparison respects case, which suits names from
// NombreEntradaBase because both of their parts are upper-cased. Errors of LeerBases pass through
// to the caller.
std::optional<RegistroBase> BuscarBase(const QString& ruta, const QString& nombre)
{
    const QString buscado = nombre.trimmed();
    for (const RegistroBase& r : LeerBases(ruta))
        if (r.nombre.trimmed() == buscado)
            return r;
    return std::nullopt;
}

// Builds the key under which a database is listed: "ventas" on "srv01:1433" becomes "VENTAS /
// SRV01". As the port is dropped, the same database name on two ports of one host shares a key.
QString NombreEntradaBase(const QString& baseDatos, const QString& servidor)
{
    return baseDatos.trimmed().toUpper() + QStringLiteral(" / ") + servidorSinPuerto(servidor);
}

// Adds one line at the end and leaves the others untouched. It does not look for duplicates, so
// the caller checks first, as RegistrarConexion does.
void AgregaConexionBases(const QString& Nombre, const QString& DBName, const QString& Usuario, const QString& Password,
                         const QString& Servidor, bool EsOracle)
{
    // The "#" in front is what PlataformaDeServidor and ExisteBaseDeDatos recognise as Oracle.
    const QString servidor = EsOracle ? QStringLiteral("#") + Servidor : Servidor;
    const QString ruta = ArchivoBases();
    QString ultimaLinea;
    {
        // Finds what follows the last CR LF: a file ending in CR LF leaves nothing, one whose last
        // entry has no line end leaves that entry and so needs a separator. The scope closes this
        // handle before the file is opened again for appending.
        QFile f(ruta);
        if (f.exists() && f.size() > 0 && f.open(QIODevice::ReadOnly)) {
            const QByteArray todo = f.readAll();
            const int p = todo.lastIndexOf("\r\n");
            ultimaLinea = platform::fromWindows1252(p >= 0 ? todo.mid(p + 2) : todo);
        }
    }
    const QString codificada = LibFunciones::CodificarClave(Password).trimmed();
    QByteArray salida;
    if (!ultimaLinea.trimmed().isEmpty())
        salida += '\r';
    // The order of the five fields must stay the one LeerBases splits by position. The password
    // goes in as coded by CodificarClave.
    salida += platform::toWindows1252(Nombre.trimmed() + u',' + DBName.trimmed() + u',' + Usuario.trimmed() + u','
                                      + codificada + u',' + servidor.trimmed());
    salida += "\r\n";
    QFile f(ruta);
    // A write that takes fewer bytes than given counts as a failure, like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(salida) != salida.size())
        throw KtError(75, QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString()), QString(),
                      QStringLiteral("AgregaConexionBases"));
}

// Tests by really opening and closing the shared gDB() connection, so whatever was open before is
// closed even when the answer is false. A KtError while opening becomes false and its reason is
// not passed on.
bool ExisteBaseDeDatos(const QString& Servidor, const QString& Dbname, const QString& Usuario, const QString& Password,
                       const QString& Proveedor)
{
    DB_Dll& db = gDB();
    if (db.gOpenFlag) {
        // An error while closing the old connection must not stop the test of the new one.
        try {
            db.gCnn->Close();
        } catch (const KtError&) {
        }
    }
    const QString texto = QStringLiteral("PROVIDER=") + Proveedor + QStringLiteral(";") + QStringLiteral("Server=")
                          + Servidor + QStringLiteral(";") + QStringLiteral("Database =") + Dbname + QStringLiteral(";")
                          + QStringLiteral("UId=") + Usuario + QStringLiteral(";") + QStringLiteral("Pwd=") + Password
                          + QStringLiteral(";");
    ParametrosConexion p;
    if (esSqlite(Servidor)) {
        // A test must not leave a new empty database file behind.
        if (!QFileInfo(Dbname).isFile())
            return false;
        p.dialecto = Dialecto::Sqlite;
        p.servidor = QStringLiteral("sqlite");
    } else if (Servidor.contains(u'#') || Proveedor.contains(u"Oracle", Qt::CaseInsensitive)) {
        p.dialecto = Dialecto::Oracle;
    } else {
        p.dialecto = Dialecto::SqlServer;
        p.servidor = Servidor;
    }
    p.baseDatos = Dbname;
    p.usuario = Usuario;
    p.clave = Password;
    try {
        db.gCnn->Open(texto, p);
        db.gCnn->Close();
        return true;
    } catch (const KtError&) {
        return false;
    }
}

// Tries "ODBC" and then "ODBC.exe" in the program folder and starts the first that is an
// executable file, without waiting for it. False means that neither qualifies or that the start
// failed.
bool IniciarAyudanteOdbc(const QString& servidor, const QString& baseDatos)
{
    const QString carpeta = LibSistema::CarpetaPrograma();
    for (const QString& nombre : {QStringLiteral("ODBC"), QStringLiteral("ODBC.exe")}) {
        const QFileInfo fi(carpeta + nombre);
        if (fi.isFile() && fi.isExecutable())
            return QProcess::startDetached(fi.absoluteFilePath(),
                                           {QStringLiteral("Server=") + servidor + QStringLiteral(";DB=") + baseDatos
                                            + QStringLiteral(";")});
    }
    return false;
}

// False means that the connection is already listed or that the server could not be opened. True
// can also follow a step whose error was shown, because such errors do not end the registration.
bool RegistrarConexion(DatosRegistro& d)
{
    const QString nombre = NombreEntradaBase(d.baseDatos, d.servidor);
    std::optional<RegistroBase> r;
    try {
        r = BuscarBase(ArchivoBases(), nombre);
    } catch (const KtError& e) {
        // As the dialog's own look-up: shown, and taken as not registered.
        TratamientoErroresGeneral(e, 18, QStringLiteral("DatosBase"));
    }
    // A listed entry with a blank server field does not count as registered.
    if (r && !r->servidor.trimmed().isEmpty()) {
        ui().messageBox(QStringLiteral("La conexion que intenta registrar ya existe "), platform::vbInformation,
                        QStringLiteral("Atencion"));
        return false;
    }
    // These error numbers pass without a word; any other is reported and the registration
    // goes on with the helper, the closing and the refill.
    auto paso = [](auto&& f) -> bool {
        try {
            f();
            return true;
        } catch (const KtError& e) {
            // The cast wraps 0x80070420 to -2147023840, the form a signed 32-bit number gives it;
            // without it the comparison with a negative number would not be between equal types.
            if (e.number == 3704 || e.number == 1056 || e.number == 440 || e.number == 20480
                || e.number == qint32(0x80070420))
                return true;
            ui().messageBox(QStringLiteral("SQL Server start failed.  ") + QStringLiteral("\r")
                                + QStringLiteral("SQL-DMO error:  ") + QString::number(e.number) + QStringLiteral(" ")
                                + e.description,
                            platform::vbOKOnly, QCoreApplication::applicationName());
            return false;
        }
    };
    // Text that converts to zero gives "1433"; "1500" comes back as "1500".
    const Moneda puerto = LibFunciones::TextoAMoneda(d.textoPuerto);
    d.valorPuerto = puerto.isZero() ? QStringLiteral("1433") : QString::number(puerto.toDouble());
    d.servidor = d.servidor.trimmed();
    d.usuario = d.usuario.trimmed();
    d.clave = d.clave.trimmed();
    d.baseDatos = d.baseDatos.trimmed();

    // The entry stores this login on both paths, also when the connection was opened with the
    // typed one.
    const QString usuarioBase = InstalacionConfig::UsuarioBase();
    const QString claveBase = InstalacionConfig::ClaveBase();
    // Database names compare without case on the servers; a file name of the embedded
    // engine does not.
    const QString baseParaPrueba = esSqlite(d.servidor) ? d.baseDatos : d.baseDatos.toUpper();
    // Starts true because an exception inside the step skips the assignment from gOpenFlag. Only
    // an open that returns without a connection therefore ends the registration below.
    bool conectado = true;
    paso([&] {
        // On success ExisteBaseDeDatos has closed the connection again, and the typed login is not
        // needed.
        if (ExisteBaseDeDatos(d.servidor, baseParaPrueba, usuarioBase, claveBase, QStringLiteral("SQLOLEDB"))) {
            AgregaConexionBases(nombre, d.baseDatos, usuarioBase, claveBase, d.servidor, false);
            return;
        }
        DB_Dll& db = gDB();
        if (db.gOpenFlag) {
            try {
                db.gCnn->Close();
            } catch (const KtError&) {
            }
        }
        // On this path the typed login serves as the server login.
        db.gServidor = d.servidor;
        db.gUsuario = d.usuario;
        db.gUserPassWord = d.clave;
        db.gDBName = d.baseDatos;
        // The outcome is read from gOpenFlag right after. The server, login and database assigned
        // above are not put back here, even when the open fails.
        db.OpenServerADODB(false, 3, QString(), true, true);
        conectado = db.gOpenFlag;
        if (conectado)
            AgregaConexionBases(nombre, d.baseDatos, usuarioBase, claveBase, d.servidor, false);
    });
    if (!conectado) {
        ui().messageBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + d.servidor
                            + QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                        platform::vbInformation, QStringLiteral("AVISO AL OPERADOR"));
        return false;
    }
    // The helper's result is ignored: an installation without the program registers all the same.
    paso([&] { IniciarAyudanteOdbc(d.servidor, d.baseDatos); });
    // Needed for the connection that OpenServerADODB leaves open; it goes through paso so that an
    // error in closing cannot undo a finished registration.
    paso([&] { gDB().gCnn->Close(); });
    return true;
}

// True says that the program was started, not that it succeeded: its exit code is not examined
// here. ErrDevuelto is written on failure and otherwise keeps its content.
bool EjecutarCmdRegDB(const QString& Programa, const QStringList& Argumentos, QString& ErrDevuelto)
{
    const platform::ProcessResult r = platform::runProcess(Programa, Argumentos, -1);
    if (!r.started) {
        ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- desktop shortcut

QString CarpetaEscritorio()
{
    if (!escritorioForzado().isEmpty())
        return escritorioForzado();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void EstablecerCarpetaEscritorio(const QString& carpeta)
{
    escritorioForzado() = carpeta;
}

// Builds the whole command line as one string, which the launcher passes as a single argument.
// "srv01", "ventas" and "ana" give " ; @server=srv01; @dbname=ventas; @usuario=ana; ..." with
// @Password left empty, so no password reaches the desktop file.
QString ArgumentosAccesoDirecto(const QString& servidor, const QString& baseDatos, const QString& usuario)
{
    return QStringLiteral(" ; @server=") + servidor + QStringLiteral("; @dbname=") + baseDatos
           + QStringLiteral("; @usuario=") + usuario
           + QStringLiteral("; @Password=; @ParametroAdicional=; orbe@ ; @UsuarioLogeado = ; @Caja=;");
}

namespace {
// A value of the string type of a desktop file.
QString escaparValorDesktop(const QString& v)
{
    // Goes character by character, so a backslash added here is not escaped a second time.
    QString r;
    for (const QChar c : v) {
        if (c == u'\\')
            r += QStringLiteral("\\\\");
        else if (c == u'\n')
            r += QStringLiteral("\\n");
        else if (c == u'\t')
            r += QStringLiteral("\\t");
        else if (c == u'\r')
            r += QStringLiteral("\\r");
        else
            r += c;
    }
    return r;
}

// One argument of an Exec key, quoted; "%" doubled so it is never a field code.
QString citarArgumento(const QString& a)
{
    QString r = QStringLiteral("\"");
    for (const QChar c : a) {
        // These four characters keep a special meaning inside double quotes and need a backslash:
        // a$b becomes "a\$b" with its quotes.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            r += u'\\';
        if (c == u'%')
            r += u'%';
        r += c;
    }
    return r + u'"';
}
}  // namespace

// Quotes the program path as well, so a folder name with blanks stays one word. The result still
// needs the string escaping that ContenidoAccesoDirecto applies.
QString LineaExecDesktop(const QString& programa, const QStringList& argumentos)
{
    QStringList partes{citarArgumento(programa)};
    for (const QString& a : argumentos)
        partes.append(citarArgumento(a));
    return partes.join(u' ');
}

// The Exec value is escaped twice, quoting first and string escaping second, because a desktop
// undoes them in the reverse order. The argument a$b is quoted as "a\$b" and stored as "a\\$b".
QString ContenidoAccesoDirecto(const QString& nombre, const QString& programa, const QStringList& argumentos)
{
    return QStringLiteral("[Desktop Entry]\n") + QStringLiteral("Type=Application\n") + QStringLiteral("Name=")
           + escaparValorDesktop(nombre) + QStringLiteral("\n") + QStringLiteral("Exec=")
           + escaparValorDesktop(LineaExecDesktop(programa, argumentos)) + QStringLiteral("\n")
           + QStringLiteral("Icon=application-x-executable\n") + QStringLiteral("Terminal=false\n");
}

void CrearAccesoDirecto(const QString& servidor, const QString& baseDatos, const QString& usuario)
{
    // Turns a KtError into a message and a false result, which keeps the success message below
    // from being shown.
    auto paso = [](auto&& f) {
        try {
            f();
            return true;
        } catch (const KtError& e) {
            ui().messageBox(QStringLiteral("Se ha producido un error: ") + e.description, platform::vbCritical,
                            QStringLiteral("Error"));
            return false;
        }
    };
    // The name serves as file name and as visible label, so it must not be empty.
    QString nombre = QCoreApplication::applicationName().trimmed();
    if (nombre.isEmpty())
        nombre = LibSistema::NombreEjecutable();
    const QString enlace = CarpetaEscritorio() + QStringLiteral("/") + nombre + QStringLiteral(".desktop");
    const QString destino = QCoreApplication::applicationFilePath();
    // An existing launcher is left as it is, even if it points to another server or database.
    if (QFileInfo::exists(enlace)) {
        ui().messageBox(QStringLiteral("El acceso directo ya existe."), platform::vbInformation,
                        QStringLiteral("Acceso Directo"));
        return;
    }
    const bool creado = paso([&] {
        // The result is not checked, since a folder that cannot be made shows up as a failed open
        // below.
        QDir().mkpath(CarpetaEscritorio());
        QFile f(enlace);
        const QByteArray datos =
            ContenidoAccesoDirecto(nombre, destino, {ArgumentosAccesoDirecto(servidor, baseDatos, usuario)}).toUtf8();
        // NewOnly refuses a file that appeared after the check above, so nothing is overwritten.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw KtError(75, f.errorString(), QString(), QStringLiteral("CmdLineaComando_Click"));
        // The flush brings out errors that buffered writing would hold back until the close.
        if (f.write(datos) != datos.size() || !f.flush()) {
            // Kept before remove(), which resets the error text. Removing the partial file lets a
            // later attempt get past the existence check.
            const QString motivo = f.errorString();
            f.remove();
            throw KtError(75, motivo, QString(), QStringLiteral("CmdLineaComando_Click"));
        }
        f.close();
        // Desktops start only launchers marked executable.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                         | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    });
    if (!creado)
        return;
    ui().messageBox(QStringLiteral("Acceso directo creado correctamente en el escritorio."), platform::vbInformation,
                    QStringLiteral("Acceso Directo"));
}
