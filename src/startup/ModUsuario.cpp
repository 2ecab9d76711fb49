/*
 * Decides whether a name and password may use the system and leaves the result in shared state:
 * the accepted name in gUsuarioLogeado and, for a users-table row, the administrator flag in
 * gDB().gEsAdmin. Both acceptance routines share one row query and one final step for such rows,
 * which also writes out the warnings held back from refused logins. The record of the program
 * start belongs after them, because it takes the user from gUsuarioLogeado; it logs a KtError
 * instead of passing it on.
 */
#include "startup/ModUsuario.h"

#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/ModSentencias.h"
#include "platform/core/Log.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "platform/util/PasswordHash.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace {

// Adds the outer quotes itself, so callers pass bare text; the names and the LIKE pattern joined
// into this unit's SELECT texts go through here.
QString literal(const QString& texto)
{
    return QStringLiteral("'") + LibFunciones::TextoSQL(texto) + QStringLiteral("'");
}

QString consultaUsuario(const QString& Usuario)
{
    return QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = ") + literal(Usuario.trimmed())
           + QStringLiteral(" AND (SISTEMA = 'hx417tb' OR SISTEMA = 'ORBE')");
}

bool esLoginServicio(const QString& Usuario)
{
    // An empty configured user means there is no service login; without that test an empty name
    // would match an empty setting.
    const QString u = InstalacionConfig::UsuarioBase();
    return !u.isEmpty() && Usuario.compare(u, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Words are tried only after the number test fails: "-1" and "2" give true, "0.0" gives false,
// "Verdadero" gives true, and a text such as "S" throws instead of being taken as a plain user.
bool AdministradorComoBooleano(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return false;
    const QString t = LibFunciones::ValorNoNulo(valor).trimmed();
    if (t.isEmpty())
        return false;
    bool esNumero = false;
    const double n = t.toDouble(&esNumero);
    if (esNumero)
        return n != 0;
    if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t.compare(u"verdadero", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t.compare(u"falso", Qt::CaseInsensitive) == 0)
        return false;
    throw KtError(13, QStringLiteral("No coinciden los tipos"), QString(), QStringLiteral("UsuarioValido"));
}

namespace {
// Users met at a refused login whose stored password is no hash. Said at a wrong login, it
// would tell who exists (a missing user says nothing): said once someone logs in.
QStringList& sinHashPendientes()
{
    // One list for the whole run, so names met in several refused attempts wait here until
    // avisarSinHash logs and empties it.
    static QStringList l;
    return l;
}

void avisarSinHash()
{
    for (const QString& u : std::as_const(sinHashPendientes()))
        platform::logLine(
            QStringLiteral("UsuarioValido: la clave guardada del usuario %1 no es un hash; fijela con KTClaveUsuario").arg(u));
    sinHashPendientes().clear();
}

// The user of the row becomes the run's user, with its administrator flag.
bool aceptarUsuario(Recordset& rs, const QString& Usuario)
{
    // Converted before anything is assigned, because it can throw: an unreadable flag then leaves
    // gUsuarioLogeado and gEsAdmin as they were.
    const bool admin = AdministradorComoBooleano(rs.value(QStringLiteral("Administrador")));
    gUsuarioLogeado = Usuario;
    gDB().gEsAdmin = admin;
    avisarSinHash();
    return true;
}
}  // namespace

namespace {
// A refusal for a missing user (or one without a hash) costs what a wrong password costs:
// the time does not tell which users exist. The hash is written out, of the default cost,
// so that no refusal ever derives twice (building it would be a second derivation).
void verificarFicticio(const QString& Clave)
{
    static const QString ficticio =
        QStringLiteral("pbkdf2-sha256$210000$AQIDBAUGBwgJCgsMDQ4PEA==$UtwP1/Ae0jCz3ge25rrhhkcx8WJ9uwUvkB9Lab+8SHs=");
    // If the default iteration count changes, the build stops here until the hash text above is
    // rewritten with the new count; otherwise a missing user would be refused in a different time
    // than a wrong password.
    static_assert(PasswordHash::IteracionesPorDefecto == 210000, "the stand-in hash must cost what a stored one does");
    PasswordHash::verify(Clave, ficticio);
}
}  // namespace

bool UsuarioValido(const QString& Usuario, const QString& Clave)
{
    // The service login is tried before the users table, so it is accepted without a query; this
    // path leaves gEsAdmin untouched. The same name with another password goes on to the table
    // like any other user.
    if (esLoginServicio(Usuario) && SecretosIguales(Clave, InstalacionConfig::ClaveBase())) {
        gUsuarioLogeado = Usuario;
        avisarSinHash();
        return true;
    }
    Recordset rs;
    gDB().AbrirRecordset(consultaUsuario(Usuario), rs, gDB().gCnn.get(), adOpenForwardOnly, adLockReadOnly, -1, true);
    bool valido = false;
    if (!rs.Eof()) {
        rs.MoveFirst();
        const QString guardada = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("Password")));
        // Only a non-empty text that is no hash is noted, once per name without regard to case, so
        // three attempts as "Ana", "ana" and "ANA" give one warning.
        if (!guardada.isEmpty() && !PasswordHash::isHash(guardada)
            && !sinHashPendientes().contains(Usuario.trimmed(), Qt::CaseInsensitive))
            sinHashPendientes() << Usuario.trimmed();
        // Either branch derives exactly one hash: the stored one, or the fixed one, whose result
        // the comma expression drops in favour of false. A plain-text stored password therefore
        // never lets anyone in, even when it equals what was typed.
        if (PasswordHash::isHash(guardada) ? PasswordHash::verify(Clave, guardada) : (verificarFicticio(Clave), false))
            valido = aceptarUsuario(rs, Usuario);
    } else {
        verificarFicticio(Clave);
    }
    gDB().CierraRecordset(rs);
    return valido;
}

bool UsuarioValidoPorInstalacion(const QString& Usuario)
{
    // Any row of the name, whatever its program family, means the users table decides.
    Recordset todas;
    gDB().AbrirRecordset(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ") + literal(Usuario),
                         todas, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true);
    const bool hayFila = !todas.Eof();
    gDB().CierraRecordset(todas);
    // The service name is accepted without a row only when the table has none for it. If its rows
    // all belong to another program family, the query below finds nothing and the user is refused.
    if (!hayFila) {
        if (!esLoginServicio(Usuario))
            return false;
        gUsuarioLogeado = Usuario;
        avisarSinHash();
        return true;
    }
    Recordset rs;
    gDB().AbrirRecordset(consultaUsuario(Usuario), rs, gDB().gCnn.get(), adOpenForwardOnly, adLockReadOnly, -1, true);
    bool valido = false;
    if (!rs.Eof()) {
        rs.MoveFirst();
        valido = aceptarUsuario(rs, Usuario);
    }
    gDB().CierraRecordset(rs);
    return valido;
}

void RegistraIngresoTarea(const QString& Tarea)
{
    const QString programa = Tarea.isEmpty() ? LibSistema::NombreEjecutable() : Tarea;
    // Must come before the task query, which filters on this name; the assignment stays in force
    // for the rest of the run.
    if (gUsuarioLogeado.isEmpty())
        gUsuarioLogeado = gDB().gUsuario;

    // The executable's name stands as the task when the query finds no menu entry or fails.
    QString tarea = LibSistema::NombreEjecutable();
    try {
        Recordset rs;
        gDB().AbrirRecordset(
            QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre ")
                + QStringLiteral(" FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave ")
                + QStringLiteral(" WHERE TA_TAREAS.USUARIO = ") + literal(gUsuarioLogeado)
                + QStringLiteral(" AND TA_MENU.Proceso LIKE ") + literal(QStringLiteral("%") + programa + QStringLiteral("%")),
            rs, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true);
        if (!rs.Eof())
            tarea = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("Nombre")));
        gDB().CierraRecordset(rs);
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("RegistraIngresoTarea: %1").arg(e.description));
    }
    // Reads nothing from the row: a failure to open the table is logged, and the insert below is
    // tried all the same.
    try {
        Recordset rs;
        gDB().AbrirRecordset(AdaptaSqlOracle(QStringLiteral("Select TOP 1 * from Control_Acceso  with(nolock) ")), rs);
        gDB().CierraRecordset(rs);
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("RegistraIngresoTarea: %1").arg(e.description));
    }
    try {
        const QString ingreso = QDateTime::currentDateTime().toString(FormatoFecha()) + QStringLiteral(" ")
                                + QDateTime::currentDateTime().toString(FormatoHora());
        AgregaCampoValor(QStringLiteral("Maquina"), LibSistema::NombreMaquina().trimmed().toUpper(), QStringLiteral("'"), true);
        // Usuario is stored trimmed and in capitals, NombreUsuario as it was typed: "ana" gives
        // "ANA" in the first and "ana" in the second.
        AgregaCampoValor(QStringLiteral("Usuario"), gUsuarioLogeado.trimmed().toUpper(), QStringLiteral("'"), false);
        AgregaCampoValor(QStringLiteral("Formulario"), programa.trimmed().toUpper(), QStringLiteral("'"), false);
        AgregaCampoValor(QStringLiteral("Tarea"), tarea.trimmed().toUpper(), QStringLiteral("'"), false);
        AgregaCampoValor(QStringLiteral("Ingreso"), ingreso, QStringLiteral("'"), false);
        AgregaCampoValor(QStringLiteral("NombreUsuario"), gUsuarioLogeado, QStringLiteral("'"), false);
        QStringList sentencias;
        ArmaSentenciaSQL(gCamposValores, sentencias, QStringLiteral("Control_Acceso"));
        bool hayError = false;
        qint32 nativo = 0;
        QString ejecutado, textoError;
        GActualizarDatoScript(sentencias, hayError, nativo, false, false, ejecutado, textoError, true);
        // A failed insert can show up as this flag or as a KtError; both end in the log, so the
        // start-up goes on.
        if (hayError)
            platform::logLine(QStringLiteral("RegistraIngresoTarea: no se registro el ingreso"));
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("RegistraIngresoTarea: %1").arg(e.description));
    }
}
