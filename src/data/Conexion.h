#pragma once
// The connection a DB_Dll holds in `gCnn`: what the callers use of an ADO connection
// (open/close/state, transactions, time-outs, default database, the error collection),
// over QSqlDatabase. It speaks the suite's SQL Server dialect whatever the engine: on the
// embedded SQLite engine every statement is translated, and a text holding several
// statements runs them one by one.
#include "platform/core/KtError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Recordset;

// The engine a connection talks to, decided once when it opens.
enum class Dialecto { SqlServer, Oracle, Sqlite };

// ADO object states and the error numbers the callers test.
enum : int { adStateClosed = 0, adStateOpen = 1 };
namespace ErrAdo {
constexpr qint32 Unspecified = qint32(0x80004005);   // providers' unspecified failure
constexpr qint32 Command = qint32(0x80040E14);       // a statement the server refused
constexpr qint32 AppDefined = qint32(0x80040001);    // first application-defined number
constexpr qint32 ObjectClosed = 3704;                // operation not allowed when closed
constexpr qint32 ObjectOpen = 3705;                  // operation not allowed when open
constexpr qint32 ConnectionUnusable = 3709;          // connection closed or invalid
constexpr qint32 BofEof = 3021;                      // no current record
constexpr qint32 ItemNotFound = 3265;                // no such field
constexpr qint32 NotAllowed = 3219;                  // not allowed in this context
constexpr qint32 OperationCancelled = 3712;          // the caller stopped the statement
}  // namespace ErrAdo

// SQL Server native numbers the callers test (the embedded engine's errors map to these).
namespace Nativo {
constexpr qint32 LinkLost = 11;
constexpr qint32 Truncation = 8152;
constexpr qint32 ConversionInt = 245;        // a value that is no whole number into an int column
constexpr qint32 ConversionNumeric = 8114;   // a value that is no number into a numeric column
constexpr qint32 Overflow = 8115;            // a number beyond the column's precision
constexpr qint32 DuplicateKey = 2627;
constexpr qint32 Constraint = 547;
constexpr qint32 NullNotAllowed = 515;
constexpr qint32 InvalidObject = 208;
constexpr qint32 InvalidColumn = 207;
constexpr qint32 Syntax = 102;
constexpr qint32 LockTimeout = 1222;
constexpr qint32 NoTransaction = 3902;
constexpr qint32 TransactionLost = 3998;  // the transaction went with a lost link
constexpr qint32 CannotOpenDatabase = 4060;
constexpr qint32 FileReplaced = 4061;     // the embedded database file at the path is another one
constexpr qint32 NotTranslated = 50000;   // a construct the embedded engine cannot answer as the server
constexpr qint32 LinkNotEncrypted = 50001;     // a link asked to be encrypted went on in the clear
constexpr qint32 CertificateRefused = 50002;   // the server's certificate did not pass the check
}  // namespace Nativo

// One entry of the connection's error collection.
struct ErrorADO {
    qint32 Number = 0;
    QString Description;
    QString SQLState;
    qint32 NativeError = 0;
    QString Source;
};

class ErroresADO {
public:
    int Count() const { return int(items_.size()); }
    const ErrorADO& Item(int i) const { return items_.at(i); }
    const ErrorADO& operator[](int i) const { return items_.at(i); }
    void Clear() { items_.clear(); }
    void Add(const ErrorADO& e) { items_.append(e); }
    const QList<ErrorADO>& items() const { return items_; }
    // The first error lost the link to the server.
    bool enlacePerdido() const { return !items_.isEmpty() && items_.first().NativeError == Nativo::LinkLost; }

private:
    QList<ErrorADO> items_;
};

// What a connection needs to open, taken from a DB_Dll's fields or read from an
// ADO-style connection text.
struct ParametrosConexion {
    Dialecto dialecto = Dialecto::SqlServer;
    QString servidor;     // SQL Server host (host, host\instance, host,port); "sqlite" for the embedded engine
    QString baseDatos;    // database name; the data source on Oracle; the file on SQLite
    QString usuario;
    QString clave;
    int timeoutConexion = 0;  // seconds; 0 leaves the driver's default
    QList<QPair<QString, QString>> extra;  // further attributes (gExtended)
    // A section of the FreeTDS configuration the connection writes for itself, named in
    // place of the server (see AtributosCifrado).
    QString seccionFreeTds;

    // Reads "key=value;" pairs (keys without case, blanks around them ignored; the first
    // occurrence of a key wins). Provider holding "Oracle" selects Oracle; Server "sqlite"
    // (any case) the embedded engine.
    static ParametrosConexion desdeTextoADO(const QString& texto);
    // The ODBC connection text for QODBC: every value in braces ("}" doubled), so a ";"
    // typed into a value cannot add attributes. Empty for SQLite.
    QString textoODBC() const;
};

// ODBC driver names (settings; defaults "FreeTDS" and "Oracle", or the environment
// variables KT_ODBC_DRIVER_SQLSERVER / KT_ODBC_DRIVER_ORACLE).
QString controladorOdbcSqlServer();
void setControladorOdbcSqlServer(const QString& nombre);
QString controladorOdbcOracle();
void setControladorOdbcOracle(const QString& nombre);

// The ODBC attributes that ask the SQL Server driver `controlador` for an encrypted link
// (required: a server that cannot encrypt gets no login), the server's certificate checked
// when `validar` is on; with `cifrado` off, the attribute that turns encryption off ("" for
// a driver this program does not know). Unchecked, encryption keeps the link from being
// read on the way, not from a stand-in server. FreeTDS checks a certificate only for a
// server section of its configuration: with `validar` on the connection writes one of its
// own, with the authorities of `confianza` (a PEM file; empty: the system's) and the check
// of the server's host name, and the attributes carry that file as "ConfianzaTLS", which
// never reaches the driver. None (with *motivo saying why) when the driver cannot be asked
// for that link: an unknown driver whenever `cifrado` is on, a `confianza` that is no
// readable file given by its absolute path.
std::optional<QString> AtributosCifrado(const QString& controlador, bool cifrado, bool validar,
                                        QString* motivo = nullptr, const QString& confianza = QString());

// What every SQL Server link that names no encryption attribute (Encrypt, Encryption) gets:
// the policy's attributes, or no link at all (the policy answering none, with its reason).
// Until the installation sets it, encryption is required and the certificate unchecked.
using PoliticaCifrado = std::function<std::optional<QString>(QString* motivo)>;
void setPoliticaCifradoSqlServer(PoliticaCifrado politica);

// Registers the suite's text collations on an open SQLite connection: KT_CI (case
// ignored, accents significant, trailing blanks ignored, leading blanks significant) and
// KT_CI_AI (accents ignored too); and the functions translated statements use: the
// server's LIKE in place of SQLite's and kt_to_int / kt_to_numeric. False when the handle
// is not SQLite's.
bool registrarColaciones(QSqlDatabase& db);

class Conexion;

// The large page cache for as long as it lives (see Conexion::cacheDeImportacion).
class CacheDeImportacion {
public:
    explicit CacheDeImportacion(std::shared_ptr<Conexion> c);
    ~CacheDeImportacion();
    CacheDeImportacion(const CacheDeImportacion&) = delete;
    CacheDeImportacion& operator=(const CacheDeImportacion&) = delete;

private:
    std::shared_ptr<Conexion> c_;
};

class Conexion {
public:
    Conexion();
    virtual ~Conexion();
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    // ---- ADO surface ----
    ErroresADO Errors;
    int ConnectionTimeout = 15;  // seconds
    int CommandTimeout = 30;     // seconds
    int CursorLocation = 3;
    int IsolationLevel = 4096;
    // The connection text of the last Open, as the caller gave it.
    QString ConnectionString() const { return connectionString_; }

    // A resting connection (reposarSiInactiva) counts as open.
    int State() const;
    bool isOpen() const { return State() == adStateOpen; }
    // Opens with an ADO-style text read by ParametrosConexion::desdeTextoADO, or with
    // the given parameters (the text is then only remembered). Throws KtError on failure
    // after filling Errors (3705 when already open).
    void Open(const QString& texto);
    void Open(const QString& texto, const ParametrosConexion& parametros);
    void Close();

    // Runs a statement text of the suite's dialect; several statements in one text run
    // in order. Errors go to the collection and a KtError is thrown, as ADO raises.
    // `rs`, when given, receives the rows of the last statement that returned rows.
    void Execute(const QString& sql, qint32* filasAfectadas = nullptr, Recordset* rs = nullptr);

    // Transactions of the connection (nest like SQL Server's BEGIN TRANSACTION count).
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // Ends a transaction still open or lost, as after a failure inside it (a refused commit
    // may have ended it already); throws as RollbackTrans does.
    void RollbackSiAbierta();
    int nivelTransaccion() const { return nivelTransaccion_; }
    // On the embedded engine, a mark of what other connections have committed: it changes
    // whenever any other connection (of this or another process) commits, or this one is
    // opened again. -1 where the engine cannot tell (servers) or the read failed.
    qint64 marcaDeCambios();
    // A lost link took the open transaction along. Until the caller ends it (RollbackTrans
    // ends it quietly, CommitTrans refuses), every statement fails: run on their own, the
    // rest of the transaction's writes would commit one by one.
    void perderTransaccion();
    bool transaccionPerdida() const { return transaccionPerdida_; }
    // The embedded database file changed under a run: the file at the path is no longer the
    // one opened (deleted, moved, another put in its place) or its content was rewritten in
    // place (a backup copied over it). Seen before a transaction's start, before and after
    // its commit, and around any statement outside a transaction that writes or follows an
    // idle spell. The transaction was undone; what was committed stays with the file it went
    // to (the log is folded into the file opened, wherever it is now, once no other process
    // uses it; the log of a file rewritten in place goes, its content being gone); nothing
    // more is written and the connection does not open again until a new run takes it or it
    // rests. Outside a run, with nothing half done, the connection just opens the file now at
    // the path.
    bool archivoReemplazado() const { return archivoReemplazado_; }

    // A statement outside a transaction that comes this long after the last one checks the
    // file first, as one that writes always does.
    static constexpr int kInactividadMs = 1000;
    // Closes the embedded database while nothing uses it (no transaction, no run holding the
    // connection, no statement in progress, whoever began it, the open's own upgrade
    // included) and it has been idle for `inactivaMs`: no log or shared index of it stays
    // beside the file between runs. The next use opens it again, on the file then at the
    // path. True when it was closed.
    bool reposarSiInactiva(int inactivaMs);

    // An import touches the same index pages for every voucher, spread over the whole
    // ledger: while one runs, the embedded engine keeps a page cache of this many KiB
    // (outside a run, the engine's own 2 MB, so browsing a large table stays small).
    static constexpr int kCacheImportacionKiB = 65536;
    // Opens or closes one import's hold on the large page cache (holds nest).
    void cacheDeImportacion(bool tomar);

    // On a server, makes `nombre` the database the statements run in.
    void setDefaultDatabase(const QString& nombre);

    Dialecto dialecto() const { return parametros_.dialecto; }
    bool esOracle() const { return dialecto() == Dialecto::Oracle; }
    bool esSqlite() const { return dialecto() == Dialecto::Sqlite; }
    const ParametrosConexion& parametros() const { return parametros_; }

    // Names of the tables of the connected database (the provider's table list).
    virtual QStringList tablas();
    // Names of the columns of a table.
    virtual QStringList columnas(const QString& tabla);

    // ---- used by Recordset and by the tests' doubles ----
    struct Filas {
        QStringList nombres;
        QList<QVariantList> filas;
        QList<int> tipos;  // each field's ADO type (0 unknown)
        bool tieneFilas = false;
        qint32 afectadas = 0;
    };
    // While set, the rows of a statement are handed over one at a time instead of being
    // kept (`fila` returning false ends the read); the fields' names, ADO types and
    // defined sizes (0 unknown) come first.
    struct LectorFilas {
        std::function<void(const QStringList&, const QList<int>&, const QList<int>&)> campos;
        std::function<bool(const QVariantList&)> fila;
    };
    LectorFilas* lectorFilas = nullptr;

    // Runs one text (translated, split) and returns the rows of the last statement that
    // returned rows. Throws KtError after filling Errors.
    virtual Filas consultar(const QString& sql);
    // Runs one statement with `valores` bound to its "?" marks, in order. On the embedded
    // engine the text is translated and a QDate or QDateTime is bound as the ISO text of the
    // column its mark meets ('yyyy-MM-dd' for a DATE column, 'yyyy-MM-dd hh:mm:ss' for any
    // other): the schema's checks accept no other form. Elsewhere the driver binds dates. An
    // empty text is bound as '' (Qt would bind a null one as NULL). Throws as consultar.
    Filas consultar(const QString& sql, const QVariantList& valores);

    // The date kind of a column on the embedded engine: 0 none, 1 DATE, 2 DATETIME.
    int tipoFechaColumna(const QString& tabla, const QString& columna);
    // Its declared kind: 0 unknown, 1 DATE, 2 DATETIME, 3 a text, 4 a number (what the
    // translation needs to join texts and convert texts compared with numbers).
    int tipoColumna(const QString& tabla, const QString& columna);

    // The Qt connection; a resting one is opened again first.
    QSqlDatabase baseQt() const;

    // Runs a statement already in the embedded engine's words, prepared once for the
    // connection and bound with `valores`; false, with the engine's words and result code,
    // when the engine refuses it (Errors is left as it was).
    bool ejecutarPreparada(const QString& sqlTraducido, const QVariantList& valores, QString* error, int* codigo);

    // Stand-ins for the server's stored procedures on the embedded engine ("EXEC name
    // args"), registered by name without case. Arguments come unquoted.
    using Procedimiento = std::function<Filas(Conexion&, const QStringList& args)>;
    static void registrarProcedimiento(const QString& nombre, Procedimiento p);
    // The stand-in registered under the name (empty when none). "EXEC name ?, ..." run with
    // bound values through consultar reaches it with the values in place of the marks: a
    // date as 'yyyy-MM-dd' (with ' hh:mm:ss' for a date-time), a null as ''.
    static Procedimiento procedimientoRegistrado(const QString& nombre);

protected:
    // The physical steps, overridden by tests' doubles to fail on demand.
    virtual void abrirFisico(const ParametrosConexion& p);
    virtual void cerrarFisico();
    virtual bool abiertaFisica() const;
    // One translated statement, with its values bound when there are any; rows when it
    // returns some.
    virtual Filas ejecutarUna(const QString& sqlTraducido, const QVariantList& valores);
    // The embedded engine's run of one statement, on its own handle.
    Filas ejecutarSqlite(const QString& sqlTraducido, const QVariantList& valores);

    // Fills Errors with the error and throws it.
    [[noreturn]] void fallar(const ErrorADO& e, const QString& rutina = QString());
    static ErrorADO errorDeQt(const QString& texto, const QString& nativo, const QString& sqlState, int codigoSqlite,
                              Dialecto d);

private:
    Filas ejecutarTexto(const QString& sql);
    void exigirAbierta();  // throws 3709 when the connection is closed
    void exigirTraducible(const QString& construccion);  // throws when a construct is named
    void exigirTransaccionViva();  // throws 3998 while a lost transaction is not ended
    void ejecutarControl(const QString& palabra);
    void cargarTiposFecha();
    // Translations and prepared statements of this connection, by their text.
    struct Memoria;
    struct Preparada;
    // The kept statement of `sql`, or a new one (kept when none was).
    std::shared_ptr<Preparada> preparadaGuardada(const QString& sql);
    std::shared_ptr<Memoria> memoria_;
    Memoria& memoria();
    void olvidarSentencias();

    QString connectionString_;
    QString nombreConexion_;
    ParametrosConexion parametros_;
    int nivelTransaccion_ = 0;
    qint64 aperturasFisicas_ = 0;  // physical opens of this object, for marcaDeCambios
    bool transaccionPerdida_ = false;
    // The opened file's identity (device, inode), to tell it from another put at its path.
    quint64 dispositivo_ = 0;
    quint64 nodo_ = 0;
    QString rutaArchivo_;
    QString actualizacionIntentada_;  // the file whose upgrade this connection has run, whatever came of it
    bool archivoReemplazado_ = false;
    int importacionesEnCache_ = 0;
    void aplicarCache();
    // What became of the embedded file since the connection last looked at it.
    enum class CambioArchivo { Ninguno, Movido, Reescrito };
    CambioArchivo revisarArchivo();
    // The stamp the program's last write left on the file, as against the file (no verdict
    // while a fold runs longer than a look waits).
    enum class Sello { Ninguno, Coincide, Difiere, SinVeredicto };
    // The file's first 100 bytes, a mark of the log's checkpoints, the file's length and
    // time of change (-1 unknown), and its stamp, as they stand.
    bool leerArchivo(QByteArray& cabecera, quint64& marcaLog, qint64& longitud, qint64& modificado, Sello& sello);
    void recordarArchivo();
    // Before a statement or a transaction's step (`siempre`: not only after an idle spell).
    void vigilarArchivo(bool siempre);
    // After a commit of the connection (of a transaction or of a statement on its own).
    void trasConfirmar();
    // A change seen: the file let go; outside a run, with nothing half done, the file now at
    // the path opened. True when the caller must stop.
    bool atenderCambio(CambioArchivo cambio);
    [[noreturn]] void fallarArchivoCambiado();
    // Lets go of a file that changed under the connection (see archivoReemplazado).
    void soltarArchivo(CambioArchivo cambio);
    bool otroProcesoEnElLog() const;
    // A statement in progress or a transaction open on the engine's handle, begun by any code.
    bool ocupadaEnElMotor() const;
    void reabrirSiReposa();
    QSqlDatabase baseAbierta() const;  // the Qt connection as it stands, never reopened
    QByteArray cabecera_;   // the file's header as last seen
    quint64 marcaLog_ = 0;  // the log's checkpoints as last seen
    qint64 longitud_ = -1;  // the file's length as last seen
    qint64 modificado_ = -1;  // its time of change (ns) as last seen
    bool conSello_ = false;  // it had the stamp of the program's writes when last seen
    CambioArchivo cambioArchivo_ = CambioArchivo::Ninguno;  // what made the run stop
    bool escrituraSuelta_ = false;  // the statement just run committed a write on its own
    bool modoWal_ = false;
    quint64 dispositivoIndice_ = 0;  // the log's shared index, whose locks tell other processes
    quint64 nodoIndice_ = 0;
    QElapsedTimer actividad_;  // since the last statement ended
    int sentenciasEnCurso_ = 0;
    bool enReposo_ = false;
    bool tiposFechaCargados_ = false;
    QHash<QString, QHash<QString, int>> tiposFecha_;  // table (upper) -> column (upper) -> kind
};
