/*
 * Runs the program's statements on SQL Server, Oracle or SQLite through ADO-like connections and
 * recordsets. Each DB_Dll owns a connection and the fields it is opened from; three shared
 * instances are made on first use. Text passes through the synonym and prefix rewriting, then on
 * Oracle through a translation, and is then executed. ejecutarConsulta for writes and
 * abrirRecordset for reads both recover a lost link with ReintentaConectar, which reopens from the
 * saved connection text, so the connection should be opened once before them. A link lost inside a
 * transaction is reopened, but the statement is not repeated.
 */
#include "data/DB_Dll.h"

#include "data/GlobalesDatos.h"
#include "data/ModErrores.h"
#include "data/ModGeneral.h"
#include "data/ModSqlLiterales.h"
#include "data/PasoConTratamiento.h"
#include "platform/core/Log.h"
#include "platform/sql/OracleDialect.h"
#include "platform/sql/SqlTokenizer.h"
#include "platform/text/Regional.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QFileInfo>
#include <cstdlib>

using namespace platform;
namespace ps = platform::sql;

// Key of the ta_usuarios lookup that sets gEsAdmin when a connection opens, so it must be set
// before OpenServerADODB is called with the admin check.
QString gUsuarioLogeado;
QString gClaveUsuario;
// Together with gEsAdmin it decides how table names are rewritten, and which memory of rewritten
// texts is used.
bool gConfidencialidad = false;
// Lets FechaServidor take the configured FECHAOPERHASTA when the database gives no date; it has no
// effect while gLeerCfg is unset.
bool gUtilizarFechaDia = false;
std::function<QString(const QString&, const QString&)> gLeerCfg;
// Left unset, it counts as a cancelled dialog: OpenServerADODB then clears gOpenFlag and returns.
std::function<bool(DB_Dll&)> gDialogoConexion;
// Receives the number of attempts, a text, a function that makes one attempt and a function that
// tells whether the connection is open. True means reconnected.
std::function<bool(int, const QString&, const std::function<bool()>&, const std::function<bool()>&)> gVentanaReconexion;
// A replacement may return instead of ending the process, so the code that calls terminar still
// has to finish with a usable result.
std::function<void()> gTerminarPrograma = [] {
    logLine(QStringLiteral("Fin del programa pedido tras perder la conexion con la base de datos."));
    // The connections are closed here: as statics they would be destroyed after Qt's SQL
    // globals and crash the exit.
    LiberarGDB();
    LiberarGDB2();
    LiberarGDB3();
    std::exit(3);
};

namespace {

// A value read from the database as the callers get it: a date (QDate or QDateTime) as a
// QDateTime, anything else as its text ("" for Null).
QVariant valorOTexto(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v;
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return LibFunciones::ValorNoNulo(v);
}

// MAX or MIN of a date column as a date: the embedded engine returns an aggregate as its
// stored text. An invalid QVariant when the column is no date or the value no date.
QVariant fechaDeColumna(Conexion& cn, const QString& tabla, const QString& campo, const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return valorOTexto(v);
    // Strips one pair of brackets around the whole name: [FECHA] becomes FECHA.
    auto nombre = [](QString n) {
        n = n.trimmed();
        if (n.startsWith(u'[') && n.endsWith(u']'))
            n = n.mid(1, n.size() - 2);
        return n;
    };
    // Asked before parsing, so that a code or number that merely reads like a date is not turned
    // into one.
    if (cn.tipoFechaColumna(nombre(tabla), nombre(campo)) == 0)
        return {};
    const QDateTime d = platform::regional::parseDateTime(v.toString());
    return d.isValid() ? QVariant(d) : QVariant();
}

std::unique_ptr<DB_Dll>& instancia(int n)
{
    // Indexes 0 to 2 stand for gDB, gDB2 and gDB3; there is no range check. The array is a
    // function static, so what is still held at exit is destroyed late, which the Liberar
    // functions avoid.
    static std::unique_ptr<DB_Dll> i[3];
    return i[n];
}

void terminar()
{
    if (gTerminarPrograma)
        gTerminarPrograma();
}

QString numeral(double d)
{
    // Fifteen significant digits keep 0.1 as 0.1 instead of showing its binary remainder. From
    // 1e15 upwards the format turns to an exponent, 1e+15.
    return QString::number(d, 'g', 15);
}

bool tieneTexto(const QString& s, const char* w)
{
    // Plain substring search: unlike palabraEnIdentificadores, it also finds the word inside
    // literals, comments and longer names.
    return s.contains(QLatin1String(w), Qt::CaseInsensitive);
}

// Identifier tokens only: words outside literals and comments.
bool palabraEnIdentificadores(const QString& sql, const QString& fragmento)
{
    if (!sql.contains(fragmento, Qt::CaseInsensitive))
        return false;  // no token can hold it then; spares the tokenizer on every statement
    // The fragment may be any part of an identifier: MV_ASIENTOS is also found in SS_MV_ASIENTOS,
    // and CREATE in a column named CREATED.
    for (const auto& t : ps::tokenize(sql))
        if ((t.kind == ps::TokenKind::Word || t.kind == ps::TokenKind::QuotedIdent)
            && t.text.contains(fragmento, Qt::CaseInsensitive))
            return true;
    return false;
}

// Removes every "@Admin_" prefix from identifiers.
QString quitarPrefijoAdmin(const QString& sql)
{
    if (!sql.contains(QLatin1String("@admin_"), Qt::CaseInsensitive))
        return sql;
    auto t = ps::tokenize(sql);
    bool cambio = false;
    for (auto& k : t) {
        // Only word tokens are edited, so the same characters inside a string literal stay as they
        // are. Without a change the original text is returned rather than the joined tokens.
        if (k.kind == ps::TokenKind::Word && k.text.contains(QLatin1String("@admin_"), Qt::CaseInsensitive)) {
            k.text.remove(QStringLiteral("@admin_"), Qt::CaseInsensitive);
            cambio = true;
        }
    }
    return cambio ? ps::join(t) : sql;
}

struct Sinonimo {
    const char* base;
    const char* sinonimo;
};
// The first entry must stay MA_CUENTAS: sustituirSinonimos treats that table by itself and runs
// through this array from index 1.
const Sinonimo kSinonimos[] = {
    {"MA_CUENTAS", "SS_MA_CUENTAS"},           {"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO"},
    {"MV_ASIENTOS", "SS_MV_ASIENTOS"},         {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS"},
    {"V_TA_CAJAS", "SS_V_TA_CAJAS"},           {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO"},
    {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO"},
};

// Replaces the word tokens naming `base` in the patterns of the synonym table:
// (blank|"(") T (blank|"."), "," T ".", and "{" T "." when `llave` is set.
void aplicarSinonimo(ps::Tokens& t, const QString& base, const QString& sinonimo, bool llave)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind != ps::TokenKind::Word || t[i].text.compare(base, Qt::CaseInsensitive) != 0)
            continue;
        // Each pattern needs a token on both sides, so a name that opens or closes the text is
        // left alone.
        if (i == 0 || i + 1 >= t.size())
            continue;
        // Only the characters touching the name count: the last one of the token before and the
        // first one of the token after. A line break or tab there is not the blank the patterns
        // ask for.
        const QChar antes = t[i - 1].text.isEmpty() ? QChar() : t[i - 1].text.back();
        const QChar despues = t[i + 1].text.isEmpty() ? QChar() : t[i + 1].text.front();
        const bool antesEspacio = t[i - 1].kind == ps::TokenKind::Space && antes == u' ';
        bool ok = false;
        // "FROM V_TA_CAJAS WHERE" and ", V_TA_CAJAS.x" are replaced; ", V_TA_CAJAS WHERE" is not,
        // because after a comma only the form with a dot is accepted.
        if ((antesEspacio || t[i - 1].isPunct(u"(")) && (despues == u' ' && t[i + 1].kind == ps::TokenKind::Space))
            ok = true;
        else if ((antesEspacio || t[i - 1].isPunct(u"(") || t[i - 1].isPunct(u",")) && t[i + 1].isPunct(u"."))
            ok = true;
        else if (llave && t[i - 1].isPunct(u"{") && t[i + 1].isPunct(u"."))
            ok = true;
        if (ok)
            t[i].text = sinonimo;
    }
}

}  // namespace

// ---------------------------------------------------------------- instances

DB_Dll& gDB()
{
    // The reference to the slot lets the first call fill it in place. The object made this way has
    // no open connection yet.
    auto& p = instancia(0);
    if (!p)
        p = std::make_unique<DB_Dll>();
    return *p;
}
DB_Dll& gDB2()
{
    auto& p = instancia(1);
    if (!p)
        p = std::make_unique<DB_Dll>();
    return *p;
}
DB_Dll& gDB3()
{
    auto& p = instancia(2);
    if (!p)
        p = std::make_unique<DB_Dll>();
    return *p;
}
// References obtained earlier from gDB dangle after this, and the next call of gDB makes a new,
// unconnected object. The same holds for the other two.
void LiberarGDB() { instancia(0).reset(); }
void LiberarGDB2() { instancia(1).reset(); }
void LiberarGDB3() { instancia(2).reset(); }

// The connection is shared so that RecorrerFilas can hold on to it for the length of a read.
DB_Dll::DB_Dll() : gCnn(std::make_shared<Conexion>()) {}
DB_Dll::~DB_Dll() = default;

// ---------------------------------------------------------------- connection

Dialecto DB_Dll::DialectoDeCampos() const
{
    // The server field alone picks the dialect: the word sqlite in any case, a # anywhere for
    // Oracle, anything else for SQL Server. The # test is repeated in ArmaConnString and the two
    // must agree.
    if (gServidor.trimmed().compare(u"sqlite", Qt::CaseInsensitive) == 0)
        return Dialecto::Sqlite;
    if (gServidor.contains(u'#'))
        return Dialecto::Oracle;
    return Dialecto::SqlServer;
}

QString DB_Dll::ArmaConnString() const
{
    if (gServidor.contains(u'#'))
        return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + gDBName + QStringLiteral(";User Id=")
               + gUsuario + QStringLiteral(";Password=") + gUserPassWord + QStringLiteral(";");
    QString s = QStringLiteral("PROVIDER=") + pSQLOLEDB() + QStringLiteral(";") + QStringLiteral("Server=") + gServidor
                + QStringLiteral(";") + QStringLiteral("Database =") + gDBName + QStringLiteral(";")
                + QStringLiteral("UId=") + gUsuario + QStringLiteral(";") + QStringLiteral("Pwd=") + gUserPassWord
                + QStringLiteral(";");
    if (!s.contains(QLatin1String("Connect Timeout="), Qt::CaseInsensitive))
        s += QStringLiteral("Connect Timeout=5;");
    s += gExtended;
    return s;
}

ParametrosConexion DB_Dll::ParametrosDeCampos() const
{
    ParametrosConexion p;
    p.dialecto = DialectoDeCampos();
    // Oracle is reached through gDBName, which ArmaConnString writes as the Data Source, so the
    // server stays empty.
    p.servidor = p.dialecto == Dialecto::Oracle ? QString() : gServidor.trimmed();
    p.baseDatos = p.dialecto == Dialecto::Sqlite ? gDBName.trimmed() : gDBName;
    p.usuario = gUsuario;
    p.clave = gUserPassWord;
    if (p.dialecto == Dialecto::SqlServer) {
        p.timeoutConexion = 5;
        const ParametrosConexion ext = ParametrosConexion::desdeTextoADO(QStringLiteral("X=;") + gExtended);
        p.extra = ext.extra;
        // Adds the pairs of gExtended that the parser did not put in extra, trimmed and without
        // repeats. "Encrypt=yes;;Connect Timeout=30" can add only Encrypt: the empty piece has no
        // name before an equals sign, and the timeout is fixed at 5 above.
        for (const QString& par : gExtended.split(u';')) {
            const int eq = par.indexOf(u'=');
            if (eq > 0 && par.left(eq).trimmed().compare(u"connect timeout", Qt::CaseInsensitive) != 0
                && !p.extra.contains({par.left(eq).trimmed(), par.mid(eq + 1).trimmed()}))
                p.extra.append({par.left(eq).trimmed(), par.mid(eq + 1).trimmed()});
        }
    }
    return p;
}

// The choice rests on the text being equal to the one built from the fields. A caller that adds
// even a suffix gets the plain parsed form, which is why ReintentaConectar does its own comparison
// first.
void DB_Dll::abrirConexion(const QString& texto)
{
    // A text built from the fields opens with the fields themselves, so a ";" typed into
    // a value is data, never another attribute.
    if (!connStringDeCampos_.isEmpty() && texto == connStringDeCampos_)
        gCnn->Open(texto, paramsDeCampos_);
    else
        gCnn->Open(texto);
}

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, int lCursor, const QString& ConnString, bool ValidaAdmin,
                             bool MuestraError)
{
    bool reintentado = false;
    // Set in advance; the paths below that end without an open connection have to clear it.
    gOpenFlag = true;
    if (gProveedor.isEmpty())
        gProveedor = QStringLiteral("SQLOLEDB");
    // The text and the parameters must be renewed together: abrirConexion recognises the text and
    // then opens with the parameters.
    auto construir = [&] {
        gConnString = ArmaConnString();
        connStringDeCampos_ = gConnString;
        paramsDeCampos_ = ParametrosDeCampos();
    };
    if (ConnString.trimmed().isEmpty())
        construir();
    else
        gConnString = ConnString;
    // The dialog gets this object and can change its fields, so the text is rebuilt afterwards.
    // That also replaces a ConnString the caller passed in.
    auto pedir = [&]() -> bool {
        const bool ok = gDialogoConexion && gDialogoConexion(*this);
        if (!ok) {
            gOpenFlag = false;
            return false;
        }
        gOpenFlag = true;
        construir();
        return true;
    };
    if (PideParametrosSQL && !pedir())
        return;

    // Once the open has succeeded, a new turn of the loop does not open again, and the catch block
    // can tell a failed open from a failed admin check.
    int paso = 0;  // 0 open, 1 admin check
    while (true) {
        try {
            if (paso == 0) {
                gCnn->ConnectionTimeout = 3;
                gCnn->CursorLocation = lCursor;
                abrirConexion(gConnString);
                paso = 1;
            }
            // Without the check the user counts as administrator, and SS_TSinonimos then leaves
            // the table names as written.
            if (!ValidaAdmin) {
                gEsAdmin = true;
                return;
            }
            // With a blank gDBName, or when TA_USUARIOS is not found, gEsAdmin keeps the value it
            // had before.
            if (!gDBName.trimmed().isEmpty()) {
                gCnn->setDefaultDatabase(gDBName);
                if (gDB().ExisteTablaDB(QStringLiteral("TA_USUARIOS"))) {
                    if (!MuestraError)
                        gEsAdmin = true;
                    else
                        gEsAdmin = NumeroInicial(DatosTabla(QStringLiteral("ta_usuarios"), gUsuarioLogeado,
                                                            QStringLiteral("Administrador"), QStringLiteral("nombre"),
                                                            8, QString(), true, false)
                                                     .toString())
                                   == 1;
                }
            }
            return;
        } catch (const KtError& e) {
            // A connection that is already open is closed and opened afresh, once; the flag keeps
            // a repeated error from looping for ever.
            if (e.number == ErrAdo::ObjectOpen && !reintentado) {
                reintentado = true;
                gCnn->Close();
                continue;
            }
            // In silent mode the caller learns of the failure from gOpenFlag alone.
            if (!MuestraError) {
                gOpenFlag = false;
                return;
            }
            if (gCnn->Errors.Count() > 0 && paso == 0) {
                // A reference into the error list, so the message has to be complete before
                // Errors.Clear below.
                const ErrorADO& er = gCnn->Errors.Item(0);
                const QString CR = QStringLiteral("\r"), CRLF = QStringLiteral("\r\n");
                // The embedded file has no server, instance or login to check, and a link refused
                // for its encryption has nothing wrong with them: their own reason only.
                const bool archivo = er.Source == QLatin1String("SQLite") || er.NativeError == Nativo::LinkNotEncrypted
                                     || er.NativeError == Nativo::CertificateRefused;
                const QString msg = archivo ? er.Description + CRLF + CRLF + QStringLiteral(" - Desea Intentarlo Nuevamente??? ")
                                            : QStringLiteral(" Estado de Sql: ") + er.SQLState + CR
                                    + QStringLiteral("Numero de Error: ") + QString::number(er.Number) + CR
                                    + QStringLiteral("Descripcion: ") + er.Description + CR
                                    + QStringLiteral("Codigo Nativo: ") + QString::number(er.NativeError) + CR + CRLF
                                    + QStringLiteral("Nombre de Proceso: ")
                                    + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + CR + CRLF
                                    + CRLF + QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + CRLF
                                    + QStringLiteral("2. Verifique el nombre del servidor, quizas necesite agregarle el "
                                                     "nombre de la instancia, por ejemplo : ")
                                    + gServidor + QStringLiteral("\\ORBEVIA") + CRLF
                                    + QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") + gUsuario
                                    + QStringLiteral(" existe") + CRLF + CRLF + CRLF
                                    + QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
                const int r = ui().messageBox(msg, vbYesNo | vbCritical, QStringLiteral(" Error de Conexion a Base de Datos"));
                if (r == vbYes) {
                    gCnn->Errors.Clear();
                    // Yes leads to the connection dialog, not straight to another attempt.
                    // Cancelling there ends the call with gOpenFlag already false.
                    if (!pedir())
                        return;
                    continue;
                }
                gOpenFlag = false;
                return;
            }
            // Reached when the list holds no error, or when the open worked and the admin check
            // failed. In the second case the connection is usable and gOpenFlag stays true.
            ui().messageBox(e.description, vbOKOnly, QString());
            if (paso == 0)
                gOpenFlag = false;  // the connection did not open: say so
            return;
        }
    }
}

void DB_Dll::OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD)
{
    if (gDBName.trimmed().isEmpty()) {
        const QString f = ui().openFileName(QStringLiteral("Buscar Base de Datos"),
                                            QStringLiteral("Base de Datos (*.db *.sqlite)"), QString());
        // Cancelling the file dialog leaves the object as it was.
        if (f.isEmpty())
            return;
        gDBName = f;
    }
    // The file is opened with the parameters in p; the text goes along with them and later serves
    // as the key by which abrirConexion and ReintentaConectar find those parameters.
    QString texto = ConnString;
    ParametrosConexion p;
    p.dialecto = Dialecto::Sqlite;
    p.servidor = QStringLiteral("sqlite");
    p.baseDatos = gDBName;
    if (texto.isEmpty())
        texto = QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";Data Source =") + gDBName
                + QStringLiteral(";") + CadenaID + QStringLiteral("=") + gUsuario + QStringLiteral(";") + CadenaPWD
                + QStringLiteral("=") + gUserPassWord + QStringLiteral(";") + gExtended;
    try {
        gCnn->Open(texto, p);
        // Kept only after a successful open, so a failure leaves the earlier connection data in
        // place. gOpenFlag is not touched here; AsegurarConexion sets it from the connection's
        // state.
        gConnString = texto;
        connStringDeCampos_ = texto;
        paramsDeCampos_ = p;
    } catch (const KtError& e) {
        ui().messageBox(QString::number(e.number) + QStringLiteral("  ") + e.description, vbOKOnly | vbCritical,
                        QString());
    }
}

bool DB_Dll::AsegurarConexion()
{
    bool terminado = false;
    const auto tratar = [&](const KtError& e, int, const QString& rutina) {
        qint32 numero = e.number;
        if (numero == ErrAdo::Command || numero == 0)
            numero = ErrAdo::Unspecified;  // a failed open is the providers' unspecified failure
        return tratarPerdidaConexion(e, numero, contadorAsegurarConexion_, rutina, terminado);
    };
    // The step is short enough to be run again whole: it opens only when the connection is not
    // open and then takes gOpenFlag from the real state. A lost link is handled by tratar, which
    // answers with a retry once the link is back.
    const Desenlace d = EjecutarPasoCon(tratar, QStringLiteral("AsegurarConexion"), 18, [&] {
        if (gCnn->State() != adStateOpen)
            abrirConexion(gConnString);
        gOpenFlag = gCnn->State() == adStateOpen;
    });
    if (d == Desenlace::Hecho)
        return gOpenFlag;
    // A step that was skipped or given up counts as no connection.
    if (!terminado)
        gOpenFlag = false;
    return false;
}

bool DB_Dll::ReintentaConectar()
{
    // Lowered first, so that each way out except a successful open leaves it false. The catch at
    // the end takes in every exception, which lets the error treatments call this without guarding
    // it.
    gOpenFlag = false;
    try {
        QString texto = gConnString;
        if (gCnn->State() != adStateClosed)
            gCnn->Close();
        // With no saved text, the connection's own is the last resort; if that is empty too there
        // is nothing to reopen.
        if (texto.isEmpty())
            texto = gCnn->ConnectionString();
        if (texto.isEmpty())
            return false;
        // Compared before the timeout is appended: the longer text would no longer equal
        // connStringDeCampos_, and the fields would be lost in favour of parsing.
        const bool deCampos = !connStringDeCampos_.isEmpty() && texto == connStringDeCampos_;
        if (!texto.contains(QLatin1String("Connect Timeout="), Qt::CaseInsensitive))
            texto += QStringLiteral(";Connect Timeout=5");
        // Nothing here puts the earlier limits back, so they remain on the connection after it is
        // reopened.
        gCnn->ConnectionTimeout = 5;
        gCnn->CommandTimeout = 10;
        if (deCampos) {
            ParametrosConexion p = paramsDeCampos_;
            if (p.dialecto != Dialecto::Sqlite)
                p.timeoutConexion = 5;
            gCnn->Open(texto, p);
        } else {
            gCnn->Open(texto);
        }
        gOpenFlag = gCnn->State() == adStateOpen;
        return gOpenFlag;
    } catch (...) {
        gOpenFlag = false;
        return false;
    }
}

// ---------------------------------------------------------------- literals

QString DB_Dll::SQLValue(const QVariant& valor, const QString& Tipo) { return ::SQLValue(valor, Tipo); }
// The leading :: picks the free function of the same name; without it each of these methods would
// call itself.
QString DB_Dll::SQLValue2(const QVariant& valor, const QString& Tipo) { return ::SQLValue2(valor, Tipo); }
bool DB_Dll::adodate(int q) { return ::adodate(q); }
bool DB_Dll::ADOText(int q) { return ::ADOText(q); }
bool DB_Dll::ADONumeric(int q) { return ::ADONumeric(q); }
bool DB_Dll::ADOCurrency(int q) { return ::ADOCurrency(q); }
bool DB_Dll::ADOBoolean(int q) { return ::ADOBoolean(q); }
QString DB_Dll::ADOComilla(int q) { return ::ADOComilla(q); }
QString DB_Dll::stSTF(QString& rsName, int rnPart) { return ::stSTF(rsName, rnPart); }
QString DB_Dll::AddBrackets(const QString& n) { return ::AddBrackets(n); }
QString DB_Dll::StripConnect(const QString& n) { return ::StripConnect(n); }
QString DB_Dll::StripBrackets(const QString& n) { return ::StripBrackets(n); }
QString DB_Dll::StripOwner(QString& n) { return ::StripOwner(n); }
QString DB_Dll::StripFileName(const QString& n) { return ::StripFileName(n); }

// ---------------------------------------------------------------- synonyms and schema

namespace {
// A text's treatment kept in `hechos` (the same few texts come for every row of an
// import); at most some hundreds of texts.
template <class F>
QString Recordado(QHash<QString, QString>& hechos, const QString& sql, F&& hacer)
{
    // The key is the exact text. What hacer does may therefore depend only on the text and on the
    // state that chose this map; any other input would return stale results.
    if (const auto it = hechos.constFind(sql); it != hechos.constEnd())
        return it.value();
    // Emptied whole rather than entry by entry. The test comes before the insertion, so the map
    // can reach 501 texts.
    if (hechos.size() > 500)
        hechos.clear();
    const QString r = hacer();
    hechos.insert(sql, r);
    return r;
}
}  // namespace

QString DB_Dll::SS_TSinonimos(const QString& sql)
{
    // One memory per user kind, looked up before the text is searched (that search cost more).
    return Recordado(sinonimosHechos_[gEsAdmin ? 2 : gConfidencialidad ? 1 : 0], sql, [&] {
        // An administrator's text without the prefix needs no rewriting and is returned as it
        // came. The three memories also mean that a change of gEsAdmin or gConfidencialidad needs
        // no clearing.
        return gEsAdmin && !sql.contains(QLatin1String("@admin_"), Qt::CaseInsensitive) ? sql : sustituirSinonimos(sql);
    });
}

QString DB_Dll::sustituirSinonimos(const QString& sql)
{
    if (gEsAdmin)
        return quitarPrefijoAdmin(sql);
    // Without gConfidencialidad, a statement that names MV_ASIENTOS keeps the base names of all
    // its tables and loses only the prefix. The match is by fragment, so a longer name containing
    // it counts too.
    if (palabraEnIdentificadores(sql, QStringLiteral("MV_ASIENTOS")) && !gConfidencialidad)
        return quitarPrefijoAdmin(sql);
    auto t = ps::tokenize(sql);
    // Done apart from the other tables because it alone accepts the form with an opening brace,
    // and because the next step may undo it.
    aplicarSinonimo(t, QStringLiteral("MA_CUENTAS"), QStringLiteral("SS_MA_CUENTAS"), true);
    bool conPrefijo = false;
    for (const auto& k : t)
        if (k.kind == ps::TokenKind::Word && k.text.contains(QLatin1String("@admin_"), Qt::CaseInsensitive))
            conPrefijo = true;
    // One prefix anywhere in the statement brings MA_CUENTAS back everywhere in it: the prefixed
    // name and the synonym, whether just put in or written by the caller, both return to the base
    // name.
    if (conPrefijo) {
        for (auto& k : t)
            if (k.kind == ps::TokenKind::Word
                && (k.text.compare(u"@Admin_MA_CUENTAS", Qt::CaseInsensitive) == 0
                    || k.text.compare(u"SS_MA_CUENTAS", Qt::CaseInsensitive) == 0))
                k.text = QStringLiteral("MA_CUENTAS");
    }
    // Starts at 1 because entry 0, MA_CUENTAS, was treated above and would otherwise be replaced
    // again after being restored.
    for (int i = 1; i < int(std::size(kSinonimos)); ++i)
        aplicarSinonimo(t, QLatin1String(kSinonimos[i].base), QLatin1String(kSinonimos[i].sinonimo), false);
    // The prefix must go last. While it is there, @Admin_MV_ASIENTOS does not equal MV_ASIENTOS
    // and escapes the replacement; removed earlier, the bare name would be replaced like any
    // other.
    return quitarPrefijoAdmin(ps::join(t));
}

bool DB_Dll::ExisteTablaDB(const QString& Tabla)
{
    bool existe = false;
    EjecutarPasoCon(tratamiento(), QStringLiteral("VerificaCampos"), 18, [&] {
        // Reset inside the step because the treatment may run the step a second time. If the step
        // is given up, the answer is false.
        existe = false;
        for (const QString& n : gCnn->tablas())
            if (n.trimmed().compare(Tabla.trimmed(), Qt::CaseInsensitive) == 0)
                existe = true;
    });
    return existe;
}

bool DB_Dll::ExisteCampoDB(const QString& Tabla, const QString& Campo)
{
    // On Oracle each field is reported as present, going by the connection of gDB and not of this
    // object. VerCampoDB therefore adds no columns there.
    if (gDB().gCnn->esOracle() || tieneTexto(gDB().gProveedor, "ORACLE"))
        return true;
    bool existe = false;
    EjecutarPasoCon(tratamiento(), QStringLiteral("VerificaCampos"), 18, [&] {
        existe = false;
        for (const QString& c : gCnn->columnas(Tabla.trimmed()))
            if (c.trimmed().compare(Campo.trimmed(), Qt::CaseInsensitive) == 0)
                existe = true;
    });
    return existe;
}

void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                      const QVariant& ValorDefault)
{
    // For table T, field C, type INT, no nulls and default 0 the text ends up as ALTER TABLE dbo.T
    // ADD C INT Not Null CONSTRAINT DF_T_C DEFAULT (0). The default is written as it comes, so a
    // text default must bring its own quotes.
    QString s = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo + QStringLiteral(" ") + Tipo
                + (PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null "));
    if (ValorDefault.isValid())
        s += QStringLiteral(" CONSTRAINT DF_") + Tabla.trimmed() + QStringLiteral("_") + Campo.trimmed()
             + QStringLiteral(" DEFAULT (") + ValorDefault.toString() + QStringLiteral(")");
    try {
        EjecutaConsultaSQL(s);
    } catch (const KtError& e) {
        TratamientoErrores(e, 18, QStringLiteral("errAddField"));
    }
}

bool DB_Dll::VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                        bool PermiteNulos, const QVariant& ValorDefault)
{
    // Adds the field only when the table exists, the field does not and Agregar is set. The result
    // is true in each case and does not tell whether anything was added.
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}

int DB_Dll::TratamientoErrores(const KtError& CodErr, int Botones, const QString& Rutina)
{
    return TratamientoErroresClase(CodErr, Botones, Rutina, gLogErr);
}

TratamientoErroresFn DB_Dll::tratamiento()
{
    // The returned function holds this object's address and must not be kept longer than the
    // object.
    return [this](const KtError& e, int botones, const QString& rutina) { return TratamientoErrores(e, botones, rutina); };
}

// ---------------------------------------------------------------- statements

QString DB_Dll::ORACLE_Dicc(const QString& valor)
{
    if (!gCnn->esOracle())
        return valor;
    return ps::oracle::rewriteStatement(valor);
}

QString DB_Dll::DescartaSentenciaSQLServer(QString& sql)
{
    // One match empties the whole text, in the caller's variable as well as in the result. IF NOT
    // EXIST also covers IF NOT EXISTS.
    if (tieneTexto(sql, "SET NOCOUNT") || tieneTexto(sql, "IF NOT EXIST"))
        sql.clear();
    return sql;
}

// Splits the batch into steps and runs them in order, turning the transaction words into calls on
// the connection. The caller's text is consumed: it is empty after the plan is made. An error in a
// step leaves by exception, with the earlier steps already run.
void DB_Dll::EjecutaLoteOracle(QString& lote, qint32& filas)
{
    const auto pasos = ps::oracle::planBatch(lote);
    lote.clear();
    gCnn->Errors.Clear();
    for (const auto& p : pasos) {
        switch (p.kind) {
        case ps::oracle::BatchStep::Begin: gCnn->BeginTrans(); break;
        case ps::oracle::BatchStep::Commit: gCnn->CommitTrans(); break;
        case ps::oracle::BatchStep::Rollback: gCnn->RollbackTrans(); break;
        case ps::oracle::BatchStep::Statement: {
            if (p.sql.trimmed().isEmpty())
                break;
            qint32 n = 0;
            gCnn->Execute(p.sql, &n);
            // Adds to whatever the caller's counter held; it is not set to zero here.
            filas += n;
            break;
        }
        }
    }
    // the provider's "no result" notice (its ADO number, not a server error) alone
    if (gCnn->Errors.Count() == 1 && gCnn->Errors.Item(0).Number == 265929)
        gCnn->Errors.Clear();
}

namespace {
// The pre-processing of written statements: the prefix goes; only a script that drops and
// creates objects (and holds no DELETE and no prefix) takes the restricted synonyms.
bool usaSinonimos(const QString& sql)
{
    // Matched by fragment among identifiers only, so CREATE inside a literal does not count while
    // a column called CREATED does.
    const bool create = palabraEnIdentificadores(sql, QStringLiteral("CREATE"));
    const bool drop = palabraEnIdentificadores(sql, QStringLiteral("DROP"));
    if (!(create && drop))
        return false;
    if (palabraEnIdentificadores(sql, QStringLiteral("DELETE")))
        return false;
    return !palabraEnIdentificadores(sql, QStringLiteral("@ADMIN_"));
}
}  // namespace

void DB_Dll::EjecutaConsultaSQL(const QString& SentenciaSQL, qint32* RecordsAffected, Recordset* LRCS)
{
    // The copy protects the caller's text. The overload with a plain reference hands back the
    // rewritten statement instead.
    QString s = SentenciaSQL;
    EjecutaConsultaSQL(s, RecordsAffected, LRCS);
}

void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, qint32* RecordsAffected, Recordset* LRCS)
{
    ejecutarConsulta(SentenciaSQL, nullptr, RecordsAffected, LRCS);
}

void DB_Dll::EjecutaConsultaSQLConValores(const QString& SentenciaSQL, const QVariantList& Valores,
                                          qint32* RecordsAffected)
{
    QString s = SentenciaSQL;
    ejecutarConsulta(s, &Valores, RecordsAffected, nullptr);
}

QString DB_Dll::textoEscrito(const QString& sql)
{
    // When the synonyms apply, SS_TSinonimos keeps its own memory; the two sets of maps are
    // separate, so the nested insertion does not disturb this one.
    return Recordado(escritosHechos_[gEsAdmin ? 2 : gConfidencialidad ? 1 : 0], sql,
                     [&] { return usaSinonimos(sql) ? SS_TSinonimos(sql) : quitarPrefijoAdmin(sql); });
}

// A KtError from the statement is not passed on as an exception: the method returns normally and
// leaves the reason in gCnn->Errors. Callers that need to know whether the statement ran must look
// there.
void DB_Dll::ejecutarConsulta(QString& SentenciaSQL, const QVariantList* Valores, qint32* RecordsAffected,
                              Recordset* LRCS)
{
    SentenciaSQL = textoEscrito(SentenciaSQL);
    qint32 dummy = 0;
    qint32& afectadas = RecordsAffected ? *RecordsAffected : dummy;
    int contador = 0;
    // A plain text search, so a table with TRANS in its name also counts. Such a statement is not
    // run again after an error.
    const bool transaccional = tieneTexto(SentenciaSQL, "TRANS");
    // Read before the statement runs, because the loss of the link may already have changed the
    // level when the error is caught.
    const int nivelAntes = gCnn->nivelTransaccion();
    while (true) {
        try {
            if (Valores) {
                // One statement with its values bound (no batch, no transaction words).
                afectadas = gCnn->consultar(gCnn->esOracle() ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL, *Valores).afectadas;
                return;
            }
            if (gCnn->esOracle()) {
                EjecutaLoteOracle(SentenciaSQL, afectadas);
                return;
            }
            gCnn->Execute(SentenciaSQL, &afectadas, LRCS);
            return;
        } catch (const KtError& e) {
            ErroresADO& E = gCnn->Errors;  // this object's own connection
            // Callers read the list, so an error that left no entry there gets one built from the
            // exception.
            if (E.Count() == 0)
                E.Add({e.number, e.description, QString(), 0, e.source});
            if (TransaccionPerdidaConEnlace(nivelAntes))
                return;
            if (transaccional)
                return;
            if (!E.enlacePerdido())
                return;  // 8152 included: the caller sees the truncation
            // Copied, not referenced: reconnecting works on the same connection and may change its
            // error list.
            const ErrorADO perdido = E.Item(0);
            // Lost link: reconnect and run the statement again, at most three times.
            bool reconectado = false;
            while (!reconectado) {
                if (ReintentaConectar()) {
                    reconectado = true;
                    break;
                }
                // Two failed attempts pass in silence; from the third on, each failure asks the
                // user. On No the original error is put back, for a gTerminarPrograma that
                // returns.
                ++contador;
                if (contador >= 3) {
                    if (!preguntarPerdidaConexion()) {
                        terminar();
                        gCnn->Errors.Add(perdido);
                        return;
                    }
                }
            }
            // Failed reconnections and lost runs share this counter. If each reconnection works at
            // once, run 1 is lost and it becomes 1, run 2 is lost and it becomes 2, run 3 is lost
            // and it becomes 3: given up. The statement is thus sent three times at most.
            ++contador;
            if (contador >= 3) {
                // Given up: the statement did not run, and the caller must see it.
                gCnn->Errors.Clear();
                gCnn->Errors.Add({perdido.Number,
                                  QStringLiteral("Se perdio la conexion con la base de datos: la sentencia no se ejecuto."),
                                  perdido.SQLState, Nativo::LinkLost, perdido.Source});
                return;
            }
        }
    }
}

void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, qint32* RecordsAffected, Recordset* LRCS)
{
    // From here on the caller's variable holds the rewritten statement.
    SentenciaSQL = textoEscrito(SentenciaSQL);
    qint32 dummy = 0;
    qint32& afectadas = RecordsAffected ? *RecordsAffected : dummy;
    try {
        if (gCnn->esOracle()) {
            EjecutaLoteOracle(SentenciaSQL, afectadas);
            return;
        }
        if (!AsegurarConexion()) {
            ui().messageBox(QStringLiteral("No hay conexión con el servidor. Intentá de nuevo en unos segundos."),
                            vbExclamation, QString());
            return;
        }
        gCnn->Execute(SentenciaSQL, &afectadas, LRCS);
    } catch (const KtError& e) {
        // An error with one of these numbers ends the call without a message, and so does any
        // error of a statement whose text contains TRANS. Unlike ejecutarConsulta, this routine
        // does not run the statement a second time.
        static const qint32 silenciosos[] = {ErrAdo::Unspecified, ErrAdo::Command, qint32(0x80040E37),
                                             qint32(0x80040E2F)};
        if (std::find(std::begin(silenciosos), std::end(silenciosos), e.number) == std::end(silenciosos)
            && !tieneTexto(SentenciaSQL, "TRANS"))
            ui().messageBox(e.description, vbCritical, QStringLiteral("Aviso al operador!!!"));
    }
}

void DB_Dll::CierraRecordset(Recordset& LrcsTemp)
{
    // The test lets callers use this on a recordset that was never opened or is already closed.
    if (LrcsTemp.State() != adStateClosed)
        LrcsTemp.Close();
}

void DB_Dll::AbrirRecordset(const QString& SentenciaSQL, Recordset& LRCS, Conexion* Conexionactiva, int CursorType,
                            int LockType, int Options, bool ConvOracle)
{
    QString s = SentenciaSQL;
    AbrirRecordset(s, LRCS, Conexionactiva, CursorType, LockType, Options, ConvOracle);
}

void DB_Dll::AbrirRecordset(QString& SentenciaSQL, Recordset& LRCS, Conexion* Conexionactiva, int CursorType,
                            int LockType, int Options, bool ConvOracle)
{
    abrirRecordset(SentenciaSQL, nullptr, LRCS, Conexionactiva, CursorType, LockType, Options, ConvOracle);
}

void DB_Dll::AbrirRecordset(const QString& SentenciaSQL, const QVariantList& Valores, Recordset& LRCS)
{
    // The values go to abrirRecordset by address; a null pointer there means a statement without
    // bound values, which is different from an empty list.
    QString s = SentenciaSQL;
    abrirRecordset(s, &Valores, LRCS, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true);
}

void DB_Dll::RecorrerFilas(QString& SentenciaSQL, const QVariantList& Valores, Conexion::LectorFilas& lector)
{
    // This holder keeps the connection alive for the whole read. It is declared before quitar and
    // so destroyed after it, which leaves the raw pointer in quitar valid when the reader is taken
    // off.
    std::shared_ptr<Conexion> cn = gCnn;
    struct Quitar {
        Conexion* c;
        ~Quitar() { c->lectorFilas = nullptr; }
    } quitar{cn.get()};
    // Counted, so that a read done again after a lost link hands no row over twice.
    qint64 entregadas = 0;
    Conexion::LectorFilas contado;
    contado.campos = lector.campos;
    // Wraps the caller's function to count the rows. A reader without a row function accepts them
    // all; false from the caller is passed on to stop the read.
    contado.fila = [&](const QVariantList& f) {
        ++entregadas;
        return !lector.fila || lector.fila(f);
    };
    // Set only for this call: quitar takes it off on each way out, exceptions included. Otherwise
    // the connection would keep a pointer to a local object.
    cn->lectorFilas = &contado;
    Recordset rs;
    abrirRecordset(SentenciaSQL, &Valores, rs, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true);
    // Rows kept in rs: the link dropped during the read and, once reconnected, the
    // statement was read again whole. Before the first row the read goes on from there;
    // after it the rows are not handed over again and the read ends as failed.
    if (!rs.isOpen() || rs.Eof())
        return;
    // Nothing was handed over yet, so the rows kept in rs can be given from the first one without
    // repeating any. The caller can stop here too by returning false.
    if (entregadas == 0) {
        for (; !rs.Eof(); rs.MoveNext()) {
            QVariantList f;
            for (int i = 0; i < rs.FieldCount(); ++i)
                f << rs.value(i);
            if (lector.fila && !lector.fila(f))
                break;
        }
        return;
    }
    const QString texto = QStringLiteral("Se perdió la conexión con la base de datos mientras se leían las filas: "
                                         "la lectura quedó incompleta.");
    logLine(QStringLiteral("RecorrerFilas: %1 (%2 filas entregadas)").arg(texto).arg(entregadas));
    // The list is replaced by one clear entry. 08S01 is the standard SQLSTATE for a communication
    // link failure, and LinkLost is the mark the rest of the class tests for.
    gCnn->Errors.Clear();
    gCnn->Errors.Add({ErrAdo::Unspecified, texto, QStringLiteral("08S01"), Nativo::LinkLost, QStringLiteral("DB_Dll")});
    ui().messageBox(texto, vbExclamation, QStringLiteral("Aviso al Usuario"));
}

void DB_Dll::abrirRecordset(QString& SentenciaSQL, const QVariantList* Valores, Recordset& LRCS,
                            Conexion* Conexionactiva, int CursorType, int LockType, int Options, bool ConvOracle)
{
    // Each entry runs as a step of its own, so a retry repeats only the step that failed. The
    // order matters: the recordset is closed before its cursor location changes, and the
    // connection is made sure of before the statement is opened.
    const std::function<void()> pasos[] = {
        [&] { CierraRecordset(LRCS); },
        [&] { LRCS.CursorLocation = adUseClient; },
        [&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); },
        [&] {
            // Raised as an error so that the treatment decides what happens, instead of the open
            // going ahead on a closed connection.
            if (!AsegurarConexion())
                throw KtError(ErrAdo::AppDefined, QStringLiteral("No hay conexión con la base de datos."),
                              QStringLiteral("DB_Dll"), QStringLiteral("AbrirRecordset"));
        },
        [&] {
            // Another connection can be given for the read, but the recovery below still looks at
            // this object's own gCnn.
            Conexion& cn = Conexionactiva ? *Conexionactiva : *gCnn;
            const QString texto = (cn.esOracle() && ConvOracle) ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL;
            if (Valores) {
                // With bound values the rows are fetched first and the recordset is then filled
                // from them, so CursorType, LockType and Options play no part in this branch.
                const Conexion::Filas f = cn.consultar(texto, *Valores);
                LRCS.abrirConFilas(f.nombres, f.filas, f.tipos);
            } else {
                LRCS.Open(texto, cn, CursorType, LockType, Options);
            }
        },
        [] { QCoreApplication::processEvents(); },
    };
    bool terminado = false;
    const int nivelAntes = gCnn->nivelTransaccion();
    const auto tratar = [&](const KtError& e, int, const QString& rutina) {
        // A read the caller stopped itself is no failure to report.
        if (e.number == ErrAdo::OperationCancelled)
            return int(vbAbort);
        // Inside a transaction a lost link is not recovered by reading again: the
        // transaction is gone and its caller must see it.
        if (TransaccionPerdidaConEnlace(nivelAntes))
            return int(vbAbort);
        qint32 numero = e.number;
        // A statement the link lost shows as the unusable connection.
        if (!gCnn->Errors.items().isEmpty() && gCnn->Errors.Item(0).NativeError == Nativo::LinkLost)
            numero = ErrAdo::ConnectionUnusable;
        return tratarPerdidaConexion(e, numero, contadorAbrirRecordset_, rutina, terminado);
    };
    // Giving up is not reported by exception or result: LRCS may be left closed, so callers must
    // test isOpen before reading it.
    for (const auto& p : pasos)
        if (EjecutarPasoCon(tratar, QStringLiteral("AbrirRecordset"), 18, p) == Desenlace::Abandonado)
            return;
    // Reached only when no step was abandoned. It ends the run of consecutive reconnections that
    // EvaluaPerdidaConexion limits.
    reconexionesSeguidas_ = 0;
}

// ---------------------------------------------------------------- connection-loss recovery

bool DB_Dll::TransaccionPerdidaConEnlace(int nivelAntes)
{
    // Either level is enough. The earlier one covers a transaction whose level was already dropped
    // with the link, the present one a transaction begun by the failing statement itself.
    if (!gCnn->Errors.enlacePerdido() || (nivelAntes == 0 && gCnn->nivelTransaccion() == 0))
        return false;
    logLine(QStringLiteral("Se perdio la conexion con una transaccion abierta: la transaccion se descarta."));
    // Closing and reopening may change the list, so the errors are copied first and put back at
    // the end for the caller to see.
    const QList<ErrorADO> errores = gCnn->Errors.items();
    gCnn->perderTransaccion();
    gCnn->Close();  // whatever the engine still holds of the transaction goes too
    // The result is not needed: the reopened link serves later statements, while the restored
    // errors tell the caller that this transaction is gone.
    ReintentaConectar();
    gCnn->Errors.Clear();
    for (const ErrorADO& e : errores)
        gCnn->Errors.Add(e);
    return true;
}

int DB_Dll::tratarPerdidaConexion(const KtError& e, qint32 numero, int& contador, const QString& rutina,
                                  bool& terminado)
{
    // Turns the verdict into a dialog answer: 1 runs the step again, 2 ends the program and gives
    // the step up, 0 shows the ordinary error dialog. numero can differ from e.number because the
    // callers first translate errors that mean a lost link.
    const int r = EvaluaPerdidaConexion(numero, contador, rutina);
    if (r == 1)
        return vbRetry;
    if (r == 2) {
        terminado = true;
        terminar();
        return vbAbort;
    }
    return LibFunciones::DialogoError(e, rutina);
}

int DB_Dll::EvaluaPerdidaConexion(qint32 NumeroError, int& Contador, const QString& Rutina)
{
    // Returns 0 when the error is not treated as a lost link, 1 when the link is back and the step
    // may be repeated, 2 when the program is to end.
    if (NumeroError != ErrAdo::ObjectClosed && NumeroError != ErrAdo::ConnectionUnusable
        && NumeroError != ErrAdo::Unspecified)
        return 0;
    constexpr int kReconexionesSeguidas = 10;  // the reconnection dialog's count
    // Counts reconnections that worked although the reads went on failing. Without this limit a
    // link that reopens and then breaks on each statement would be retried for ever.
    const bool agotadas = reconexionesSeguidas_ >= kReconexionesSeguidas;
    if (agotadas) {
        const QString causa = gCnn->Errors.items().isEmpty() ? QString() : gCnn->Errors.Item(0).Description;
        logLine(QStringLiteral("%1: la base de datos %2 (%3) sigue fallando tras %4 reconexiones: %5")
                    .arg(Rutina, gDBName, gServidor)
                    .arg(kReconexionesSeguidas)
                    .arg(causa));
        reconexionesSeguidas_ = 0;
        // With nobody to ask, the run ends. With a user, the quick attempt below is skipped and
        // the question comes next.
        if (!ui().interactive())
            return 2;
    }
    // One quick attempt per call, and only while Contador is below 2. If it fails, the same call
    // goes on to the question; if it works, Contador returns to 0 and the step is repeated after a
    // pause of 200 ms.
    if (!agotadas && Contador < 2) {
        ++Contador;
        if (ReintentaConectar()) {
            ++reconexionesSeguidas_;
            QThread::msleep(200);
            Contador = 0;
            return 1;
        }
    }
    // While the question is on screen another database call of this object can end up here. It
    // gets 0, and so the ordinary error dialog, instead of a second copy of the question.
    if (preguntaEnPantalla_)
        return 0;
    if (!ui().interactive()) {
        // Nobody to ask: one cycle of attempts, then the answer No, so the run ends.
        logLine(QStringLiteral("%1: se perdio la conexion con el servidor (%2)").arg(Rutina, gDB().gServidor));
        if (DialogoReconexion(10, Rutina)) {
            Contador = 0;
            return 1;
        }
        logLine(QStringLiteral("%1: no se pudo reconectar; respuesta No, el programa termina").arg(Rutina));
        return 2;
    }
    preguntaEnPantalla_ = true;
    const QString CRLF = QStringLiteral("\r\n");
    const int r = ui().messageBox(QStringLiteral("SE PERDIÓ LA CONEXION CON EL SERVIDOR. (") + gDB().gServidor
                                      + QStringLiteral(") ") + CRLF + CRLF
                                      + QStringLiteral("¿Querés que intentemos reconectar (Sí) ") + CRLF
                                      + QStringLiteral("o cerrar la aplicación (No)?"),
                                  vbYesNo | vbCritical, QStringLiteral("Conexión a la base de datos"));
    preguntaEnPantalla_ = false;
    if (r != vbYes)
        return 2;
    // After a Yes there is one cycle of ten attempts. If it fails, the answer is 2 without asking
    // again.
    if (DialogoReconexion(10, Rutina)) {
        Contador = 0;
        return 1;
    }
    return 2;
}

bool DB_Dll::DialogoReconexion(int Intentos, const QString& Texto)
{
    // A window only where a person can see it: an interactive seam and an application with widgets.
    const QCoreApplication* app = QCoreApplication::instance();
    // The class is tested by name, so this code needs no GUI header. The window gets two functions
    // bound to this object, one that tries and one that reads gOpenFlag, and must not keep them
    // after it returns.
    if (gVentanaReconexion && platform::ui().interactive() && app && app->inherits("QGuiApplication"))
        return gVentanaReconexion(Intentos, Texto, [this] { return ReintentaConectar(); }, [this] { return gOpenFlag; });
    // Unattended: one cycle of attempts, no window.
    platform::logLine(QStringLiteral("Conexion perdida (%1): %2 intentos de reconexion").arg(Texto).arg(Intentos));
    for (int i = 1; i <= Intentos; ++i) {
        if (ReintentaConectar())
            return true;
        // Pending events are served between attempts, so other code of the program may run here.
        platform::waitServingEvents(500);
    }
    return false;
}

// ---------------------------------------------------------------- lookups

bool DB_Dll::preguntarPerdidaConexion()
{
    const QString CR = QStringLiteral("\r\n");
    const QString msg = CR + CR + CR + QStringLiteral("Se perdio la conexion con la base de datos ") + gDBName + CR
                        + QStringLiteral(" Servidor ") + gServidor + CR + CR
                        + QStringLiteral("Elija SI para reintentar conectarse") + CR
                        + QStringLiteral("Elija NO para cerrar la aplicacion") + CR + CR + CR;
    return ui().messageBox(msg, vbYesNo | vbCritical, QStringLiteral("AVISO AL OPERADOR")) == vbYes;
}

namespace {
// The key comparison of the lookups for a kind other than text.
QString comparacionNoTexto(const QString& Campo, const QString& valor, int kind, bool datosTabla)
{
    // A value that starts with a quote is taken as a finished literal. Anything else goes through
    // FechaSQL, and a text that function refuses is quoted as it stands, so the statement stays
    // well formed.
    if (kind == 7) {
        // a real date literal: the value given (already an SQL literal or a date text)
        QString v = valor.trimmed();
        if (!v.startsWith(u'\'')) {
            try {
                v = LibFunciones::FechaSQL(v);
            } catch (const KtError&) {
                v = ps::quoteString(v);
            }
        }
        return Campo + QStringLiteral(" = ") + v + QStringLiteral(" ");
    }
    // The value is turned into a number and written back as digits, so none of the original text
    // enters the statement.
    if (kind == 3 || kind == 4 || kind == 5)
        return Campo + QStringLiteral(" = ") + numeral(NumeroInicial(valor));
    Q_UNUSED(datosTabla);
    // For the remaining kinds the value is written as it comes and must already be a complete SQL
    // operand.
    return Campo + QStringLiteral(" = ") + valor;
}

bool condicionTieneWhere(const QString& c)
{
    // The word is recognised only with a blank on both sides. For "a=1" the callers put WHERE in
    // front; " WHERE a=1" is used as it is.
    return c.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive);
}

// Opens a recordset of a lookup with its key value bound (none when the caller wrote the
// whole condition); keeps its own cursor and lock types when given -1.
void abrirLookup(Recordset& rs, const QString& sql, const QVariantList& valores, Conexion& cn, int cursor, int bloqueo)
{
    if (valores.isEmpty()) {
        rs.Open(sql, cn, cursor, bloqueo);
        return;
    }
    // The branch with values does not go through Open, so the refusal that ADO gives for an open
    // recordset is raised here by hand.
    if (rs.State() != adStateClosed)
        throw KtError(ErrAdo::ObjectOpen, QStringLiteral("Operation is not allowed when the object is open."),
                      QStringLiteral("ADODB.Recordset"), QStringLiteral("Open"));
    if (cursor >= 0)
        rs.CursorType = cursor;
    if (bloqueo >= 0)
        rs.LockType = bloqueo;
    const Conexion::Filas f = cn.consultar(sql, valores);
    rs.abrirConFilas(f.nombres, f.filas, f.tipos);
}

// Opens the caller's recordset of a lookup; true when the statement found a row.
bool abrirRecordsetDeLookup(Recordset& rs, const QString& sql, const QVariantList& valores, Conexion& cn,
                            bool SoloLectura)
{
    // The caller's recordset may still hold an earlier lookup, and abrirLookup refuses one that is
    // open.
    if (rs.State() != adStateClosed)
        rs.Close();
    abrirLookup(rs, sql, valores, cn, SoloLectura ? adOpenForwardOnly : -1, SoloLectura ? adLockReadOnly : -1);
    // Right after opening, being before the first row means that there are no rows.
    return !rs.Bof();
}
}  // namespace

// The error flow of the key lookups, answered as an error treatment: a lost link is
// re-established (at most three times, asking after that), any other error is shown.
int DB_Dll::tratarErrorDeLookup(const KtError& e, int& contador, bool esDatosTabla)
{
    // contador belongs to the caller and spans the whole lookup. The first two restorations of the
    // link answer Retry, and the third leaves the loop and shows the error, so a statement that
    // breaks the link each time does not repeat for ever.
    if (gCnn->Errors.Count() > 0 && gCnn->Errors.Item(0).NativeError == Nativo::LinkLost) {
        while (true) {
            ReintentaConectar();
            if (gOpenFlag) {
                ++contador;
                if (contador < 3)
                    return vbRetry;
                break;  // the third restoration: show the error
            }
            // The two kinds of lookup count differently. The existence checks try a second time at
            // once and then ask, without counting failures. DatosTabla counts its failures and
            // asks from the third on.
            if (!esDatosTabla) {
                ReintentaConectar();
                if (gOpenFlag) {
                    ++contador;
                    if (contador < 3)
                        return vbRetry;
                    break;
                }
            } else {
                ++contador;
                if (contador < 3)
                    continue;
            }
            if (!preguntarPerdidaConexion()) {
                terminar();
                return vbAbort;
            }
        }
    }
    // The button pressed is itself the answer to the step: give it up, run it again or skip it.
    return ui().messageBox(e.description, vbAbortRetryIgnore | vbCritical, QStringLiteral("Aviso al Operador"));
}

bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo, Recordset* LRCS,
                           const QVariant& Tipodato, const QString& Condicion, bool SoloLectura)
{
    return ExisteEnTabla(Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura, QVariantList());
}

bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo, Recordset* LRCS,
                           const QVariant& Tipodato, const QString& Condicion, bool SoloLectura,
                           const QVariantList& ValoresCondicion)
{
    // A single quote is accepted as another way of saying text, kind 8. A value that is no number
    // becomes 0 and is handled as an operand written as it comes.
    const int kind = Tipodato.toString() == u"'" ? 8 : Tipodato.toInt();
    QString s;
    // A text key is bound, never written into the statement: the text is then the same for
    // every key, and the connection translates and prepares it once.
    QVariantList valores;
    // A condition replaces the key test altogether: ValorBuscado and Campo are then not used, and
    // the bound values are those of the condition.
    if (!Condicion.isEmpty()) {
        valores = ValoresCondicion;
        s = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock) ")
            + (condicionTieneWhere(Condicion) ? QStringLiteral(" ") : QStringLiteral(" WHERE ")) + Condicion;
    } else if (kind == 8) {
        s = QStringLiteral("SELECT TOP 1  * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + Campo
            + QStringLiteral(")) =?");
        valores << ValorBuscado.trimmed();
    } else {
        s = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ")
            + comparacionNoTexto(Campo, ValorBuscado, kind, false);
    }
    bool resultado = false;
    int contador = 0;
    // All the steps share one contador, so link losses add up over the whole call.
    const auto paso = [&](const std::function<void()>& f) {
        return EjecutarPasoCon([&](const KtError& e, int, const QString&) { return tratarErrorDeLookup(e, contador, false); },
                               QStringLiteral("ExisteEnTabla"), 18, f);
    };
    if (paso([&] { s = SS_TSinonimos(s); }) == Desenlace::Abandonado)
        return resultado;
    if (LRCS) {
        // the caller's recordset; only when that step is skipped does the plain check run
        const Desenlace d = paso([&] { resultado = abrirRecordsetDeLookup(*LRCS, s, valores, *gCnn, SoloLectura); });
        if (d != Desenlace::Omitido)
            return resultado;
    }
    paso([&] {
        Recordset rs;
        abrirLookup(rs, ORACLE_Dicc(s), valores, *gCnn, adOpenForwardOnly, adLockReadOnly);
        // The step sets the result itself; if it is given up, resultado keeps the false it started
        // with.
        resultado = !rs.Bof();
        rs.Close();
    });
    return resultado;
}

// Differs from ExisteEnTabla in three ways: no TOP 1, so the caller's recordset receives each
// matching row; a text key is compared without trimming either side; and the table names are not
// passed through the synonyms.
bool DB_Dll::ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo, Recordset* LRCS,
                             const QVariant& Tipodato, const QString& Condicion, bool SoloLectura)
{
    const int kind = Tipodato.toString() == u"'" ? 8 : Tipodato.toInt();
    QString s;
    QVariantList valores;  // the text key, bound
    if (!Condicion.isEmpty()) {
        s = QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)  ")
            + (condicionTieneWhere(Condicion) ? QStringLiteral(" ") : QStringLiteral(" WHERE ")) + Condicion;
    } else if (kind == 8) {
        s = QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)   WHERE ") + Campo + QStringLiteral(" =?");
        valores << ValorBuscado;
    } else {
        s = QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)   WHERE ")
            + comparacionNoTexto(Campo, ValorBuscado, kind, false);
    }
    bool resultado = false;
    int contador = 0;
    EjecutarPasoCon([&](const KtError& e, int, const QString&) { return tratarErrorDeLookup(e, contador, false); },
                    QStringLiteral("ExisteEnTablaST"), 18, [&] {
                        if (LRCS) {
                            resultado = abrirRecordsetDeLookup(*LRCS, s, valores, *gCnn, SoloLectura);
                            return;
                        }
                        Recordset rs;
                        abrirLookup(rs, s, valores, *gCnn, adOpenForwardOnly, adLockReadOnly);
                        resultado = !rs.Bof();
                        rs.Close();
                    });
    return resultado;
}

// Three results have to be told apart: the value, as text or as a QDateTime; an empty text when no
// row matches; and an invalid QVariant when there was no connection.
QVariant DB_Dll::DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                            const QString& Campo, QVariant Tipodato, const QString& Condicion, bool UsaTrim,
                            bool IgnoraError)
{
    if (Tipodato.toString() == u"'")
        Tipodato = 8;
    const int kind = Tipodato.toInt();
    QString s = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla;
    QVariantList valores;  // the text key, bound
    if (kind == 8) {
        if (UsaTrim)
            s += QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + Campo + QStringLiteral(")) =? ");
        else
            s += QStringLiteral(" with(nolock)  WHERE ") + Campo + QStringLiteral(" =? ");
        valores << (UsaTrim ? ValorBuscado.trimmed() : ValorBuscado);
    } else {
        s += QStringLiteral(" with(nolock)  WHERE ") + comparacionNoTexto(Campo, ValorBuscado, kind, true);
        if (kind != 7 && kind != 3 && kind != 4 && kind != 5)
            s += QStringLiteral(" ");
    }
    // Here the condition is joined to the key test with AND and must not carry its own WHERE,
    // unlike in ExisteEnTabla, where it takes the place of the key.
    if (!Condicion.trimmed().isEmpty())
        s += QStringLiteral(" AND ") + Condicion;
    else
        s += Condicion;

    QVariant resultado;
    int contador = 0;
    bool sinConexion = false;
    Recordset rs;
    const std::function<void()> pasos[] = {
        [&] {
            // The short form is tried first. When it declines, rs has not been filled and the full
            // statement below does the work.
            if (leerSoloColumna(s, CampoDevuelto, valores, rs)) {
                sinConexion = !gOpenFlag;
                return;
            }
            // Rewrites, checks the connection and opens by itself, because abrirRecordset would
            // bring its own treatment, which can show dialogs.
            if (IgnoraError) {
                s = SS_TSinonimos(s);
                if (!AsegurarConexion()) {
                    sinConexion = true;
                    return;
                }
                abrirLookup(rs, ORACLE_Dicc(s), valores, *gCnn, adOpenForwardOnly, adLockReadOnly);
            } else if (valores.isEmpty()) {
                AbrirRecordset(s, rs, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true);
            } else {
                abrirRecordset(s, &valores, rs, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true);
            }
            sinConexion = !gOpenFlag;
        },
        [&] {
            // An abandoned read can leave rs closed without an error reaching this point, hence
            // the test before touching the rows.
            if (rs.isOpen() && !rs.Bof())
                resultado = valorOTexto(rs.value(CampoDevuelto));
            else
                resultado = QString();
        },
        [&] { CierraRecordset(rs); },
    };
    // IgnoraError: no dialog at all, any failure is the empty text.
    const auto tratar = [&](const KtError& e, int, const QString&) {
        return IgnoraError ? int(vbAbort) : tratarErrorDeLookup(e, contador, true);
    };
    for (const auto& p : pasos) {
        if (EjecutarPasoCon(tratar, QStringLiteral("DatosTabla"), 18, p) == Desenlace::Abandonado)
            return IgnoraError ? QVariant(QString()) : resultado;
        // Tested after each step, so a lookup without a connection stops before its missing row is
        // taken for an empty value.
        if (sinConexion)
            return {};
    }
    return resultado;
}

// On the embedded engine the row's one column is asked for, not all of them: the statement
// stays the same for every key and the engine and the driver describe one column, not the
// table's every column, on each call. Anything but a plain column name, or any failure (a
// column the table lacks included), leaves the lookup to the statement as written, with
// its own treatment; false then.
bool DB_Dll::leerSoloColumna(const QString& sql, const QString& columna, const QVariantList& valores, Recordset& rs)
{
    // Must match, blank included, the start that DatosTabla writes. If the two drift apart the
    // shortcut simply stops being used, with no error to show it.
    static const QString todas = QStringLiteral("SELECT TOP 1 * ");
    if (!gCnn->esSqlite() || !gOpenFlag || !gCnn->isOpen() || !sql.startsWith(todas) || columna.isEmpty())
        return false;
    // The name goes into the statement without quotes, so only ASCII letters, underscores and,
    // after the first position, digits are let through.
    for (int i = 0; i < columna.size(); ++i) {
        const QChar c = columna.at(i);
        if (!(c == u'_' || (c.unicode() < 128 && (c.isLetter() || (i > 0 && c.isDigit())))))
            return false;
    }
    // For column Nombre, "SELECT TOP 1 * FROM T WHERE ..." becomes "SELECT TOP 1 Nombre FROM T
    // WHERE ...". The rest is kept, so the bound values still line up.
    const QString texto = SS_TSinonimos(QStringLiteral("SELECT TOP 1 ") + columna + QLatin1Char(' ') + sql.mid(todas.size()));
    try {
        const Conexion::Filas f = valores.isEmpty() ? gCnn->consultar(texto) : gCnn->consultar(texto, valores);
        if (rs.isOpen())
            rs.Close();
        rs.abrirConFilas(f.nombres, f.filas, f.tipos);
    } catch (const KtError&) {
        // The error is not shown here: false sends DatosTabla to the full statement, which meets
        // the same error again if it is a real one and treats it.
        return false;
    }
    // Pending events are served as at the end of abrirRecordset, so both ways of reading behave
    // alike.
    QCoreApplication::processEvents();
    return true;
}

QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                             const QString& Condicion)
{
    // The copy keeps the caller's condition unchanged; the overload with a plain reference may
    // extend it.
    QString c = Condicion;
    return BuscaMaximo(QueTabla, QueCampo, Tipo, c);
}

QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo, QString& Condicion)
{
    bool extendida = false;
    while (true) {
        QString s = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
        if (!Condicion.isNull() && !Condicion.trimmed().isEmpty())
            s += QStringLiteral(" WHERE ") + Condicion.trimmed();
        Recordset rs;
        // Opened directly, without the step treatment: a KtError goes to the caller and a lost
        // link is not recovered here.
        rs.Open(s, *gCnn, adOpenForwardOnly, adLockReadOnly);
        if (rs.Bof())
            return {};
        // MAX gives one row even for an empty table, holding NULL. That is no date, so it goes on
        // as empty text.
        const QVariant valor = rs.value(QStringLiteral("MAYOR"));
        if (const QVariant fecha = fechaDeColumna(*gCnn, QueTabla, QueCampo, valor); fecha.isValid())
            return fecha;
        const QString mayor = LibFunciones::ValorNoNulo(valor);
        // Article codes that begin with a zero are left out, once: a second pass is enough
        // for the code column, and another column must not loop.
        if (!extendida && QueTabla.compare(u"V_MA_ARTICULOS", Qt::CaseInsensitive) == 0
            && mayor.trimmed().startsWith(u'0')) {
            // If the highest code is 0950, the filter is added and the query runs again; whatever
            // the second pass finds is returned. The filter stays in Condicion, so the caller's
            // variable shows it afterwards.
            extendida = true;
            if (Condicion.trimmed().isEmpty())
                Condicion = QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'");
            else
                Condicion += QStringLiteral(" and substring(ltrim(idarticulo),1,1)<>'0'");
            continue;
        }
        // For kind 7 a value that could not be read as a date is returned as its text; for any
        // other kind it becomes a number.
        if (Tipo.isValid() && Tipo.toInt() == 7)
            return mayor;
        return NumeroInicial(mayor);
    }
}

// Counterpart of BuscaMaximo without its special cases: the type argument is ignored and codes
// that begin with zero are not filtered. Dates come back as dates, anything else as a number.
QVariant DB_Dll::BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const QVariant&, const QString& Condicion)
{
    QString s = QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") + QueTabla
                + QStringLiteral("  with(nolock) ");
    if (!Condicion.isNull() && !Condicion.trimmed().isEmpty())
        s += QStringLiteral(" WHERE ") + Condicion.trimmed();
    Recordset rs;
    rs.Open(s, *gCnn, adOpenForwardOnly, adLockReadOnly);
    if (rs.Bof())
        return {};
    const QVariant valor = rs.value(QStringLiteral("MENOR"));
    if (const QVariant fecha = fechaDeColumna(*gCnn, QueTabla, QueCampo, valor); fecha.isValid())
        return fecha;
    return NumeroInicial(LibFunciones::ValorNoNulo(valor));
}

QVariant DB_Dll::BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const QVariant&,
                                   const QString& Condicion)
{
    // On a text column MAX compares character by character, where '9' is greater than '10'. The
    // codes need one common width for this to be the highest number. Dates are not treated apart,
    // unlike in BuscaMaximo.
    QString s = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    if (!Condicion.trimmed().isEmpty())
        s += QStringLiteral(" WHERE ") + Condicion;
    Recordset rs;
    rs.Open(s, *gCnn, adOpenForwardOnly, adLockReadOnly);
    if (rs.Bof())
        return {};
    return NumeroInicial(LibFunciones::ValorNoNulo(rs.value(QStringLiteral("MAYOR"))));
}

// ---------------------------------------------------------------- module routines

QDateTime FechaServidor()
{
    // Tries three sources in order: the database, the configured date if gUtilizarFechaDia allows
    // it, and this machine's clock. A KtError is logged and leads to the next source, so the
    // caller gets a date in each case.
    QDateTime resultado;
    try {
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("select  getDate() as fecha"), rs, nullptr, adOpenForwardOnly,
                             adLockReadOnly, -1, true);
        if (rs.isOpen() && !rs.Bof()) {
            const QVariant v = rs.value(QStringLiteral("fecha"));
            // A connection may deliver the date as text instead of a date value, and that text is
            // then parsed.
            QDateTime d = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                              : platform::regional::parseDateTime(v.toString());
            if (d.isValid()) {
                const QTime t = d.time();
                // Cuts the fraction of a second: 10:15:30.740 becomes 10:15:30. The clock of this
                // machine is cut the same way below.
                resultado = QDateTime(d.date(), QTime(t.hour(), t.minute(), t.second()));
            }
        }
        if (rs.isOpen())
            rs.Close();
    } catch (const KtError& e) {
        logLine(QStringLiteral("FechaServidor: %1").arg(e.description));
    }
    if (resultado.isValid())
        return resultado;
    if (gUtilizarFechaDia && gLeerCfg) {
        const QDateTime d =
            platform::regional::parseDateTime(gLeerCfg(QStringLiteral("FECHAOPERHASTA"), QStringLiteral("DATOS")));
        if (d.isValid())
            return d;
    }
    const QDateTime ahora = QDateTime::currentDateTime();
    logLine(QStringLiteral("FechaServidor: sin fecha del servidor; se usa la de esta maquina"));
    return QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second()));
}

QString AdaptaSqlOracle(const QString& sql)
{
    // Decided by the connection of gDB, even when the text is meant for gDB2 or gDB3.
    if (!gDB().gCnn->esOracle())
        return sql;
    return ps::oracle::adaptSelect(sql);
}
