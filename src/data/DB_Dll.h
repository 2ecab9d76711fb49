#pragma once
// The data-access object: one per database connection, its settings as public fields next
// to the connection `gCnn`, and the operations through which every module reaches the
// database. Statements are written in the suite's SQL Server dialect; the connection
// translates them for the engine it talks to.
#include "data/Conexion.h"
#include "data/Recordset.h"
#include "platform/core/KtError.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class DB_Dll {
public:
    DB_Dll();
    ~DB_Dll();
    DB_Dll(const DB_Dll&) = delete;
    DB_Dll& operator=(const DB_Dll&) = delete;

    // ---- public fields ----
    QVariant CmdDlg;            // unused on this platform (the file dialog goes through the seam)
    bool gOpenFlag = false;     // outcome of the last open, check or reconnection
    QVariant gIgnoraPassWord;
    std::shared_ptr<Conexion> gCnn;  // never null; tests may put a double in its place
    QVariant glrcs;
    QVariant gCursorLocation;
    QString gProveedor;
    QString gDsn;
    QString gServidor;          // "#" anywhere: Oracle; "sqlite" (any case): the embedded engine
    QString gDBName;            // database name, Oracle data source, or the embedded database file
    QString gUsuario;
    bool gEsAdmin = false;
    QString gUserPassWord;
    QString gConnString;        // the ADO-style text of the last open (never logged: holds the password)
    QString gExtended;
    QString gLogErr;
    bool ParametrosSQL = false;

    // ---- table lookups ----
    QVariant BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo, QString& Condicion);
    QVariant BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = QVariant(),
                         const QString& Condicion = QString());
    QVariant BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = QVariant(),
                         const QString& Condicion = QString());
    QVariant BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = 8,
                               const QString& Condicion = QString());
    bool ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo = QStringLiteral("Codigo"),
                         Recordset* LRCS = nullptr, const QVariant& Tipodato = 8, const QString& Condicion = QString(),
                         bool SoloLectura = false);
    bool ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo = QStringLiteral("Codigo"),
                       Recordset* LRCS = nullptr, const QVariant& Tipodato = 8, const QString& Condicion = QString(),
                       bool SoloLectura = true);
    // The same with a condition whose "?" marks take `ValoresCondicion`, bound.
    bool ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo, Recordset* LRCS,
                       const QVariant& Tipodato, const QString& Condicion, bool SoloLectura,
                       const QVariantList& ValoresCondicion);
    // The text of column CampoDevuelto of the first matching row; "" when none; a null
    // QVariant when the connection is not usable.
    QVariant DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                        const QString& Campo = QStringLiteral("Codigo"), QVariant Tipodato = 8,
                        const QString& Condicion = QString(), bool UsaTrim = true, bool IgnoraError = false);

    // ---- connection ----
    void OpenServerADODB(bool PideParametrosSQL, int lCursor, const QString& ConnString, bool ValidaAdmin,
                         bool MuestraError);
    // Opens a local database file (the embedded engine); asks for it when gDBName is empty.
    void OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD);
    bool AsegurarConexion();
    bool ReintentaConectar();
    QString pJETOLEDB40() const { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    QString pJETOLEDB35() const { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }
    QString pSQLOLEDB() const { return QStringLiteral("SQLOLEDB"); }
    // The ADO-style connection text built from the fields, piece by piece as the suite writes it.
    QString ArmaConnString() const;
    // The parameters the real connection is opened with, from the fields.
    ParametrosConexion ParametrosDeCampos() const;
    // The dialect of the fields: "#" in gServidor Oracle, "sqlite" the embedded engine.
    Dialecto DialectoDeCampos() const;

    // ---- literals, type tests and name helpers ----
    QString SQLValue(const QVariant& valor, const QString& Tipo = QStringLiteral("'"));
    QString SQLValue2(const QVariant& valor, const QString& Tipo = QStringLiteral("'"));
    bool adodate(int Qtype);
    bool ADOText(int Qtype);
    bool ADONumeric(int Qtype);
    bool ADOCurrency(int Qtype);
    bool ADOBoolean(int Qtype);
    QString ADOComilla(int Qtype);
    void QConsulta(const QVariant& = {}, const QVariant& = {}, const QVariant& = {}, const QVariant& = {},
                   const QVariant& = {}, const QVariant& = {}) {}
    void QGridConsulta(const QVariant& = {}, const QVariant& = {}, const QVariant& = {}, const QVariant& = {},
                       const QVariant& = {}) {}
    QString stSTF(QString& rsName, int rnPart);
    QString AddBrackets(const QString& rObjName);
    QString StripConnect(const QString& rsTblName);
    QString StripBrackets(const QString& rsObjName);
    QString StripOwner(QString& rsTblName);
    QString StripFileName(const QString& rsFileName);

    // ---- statements and recordsets ----
    // The caller's variable receives the pre-processed text. Success or failure is read
    // afterwards from gCnn->Errors (this object's own connection).
    void EjecutaConsultaSQL(QString& SentenciaSQL, qint32* RecordsAffected = nullptr, Recordset* LRCS = nullptr);
    void EjecutaConsultaSQL(const QString& SentenciaSQL, qint32* RecordsAffected = nullptr, Recordset* LRCS = nullptr);
    // One statement with `Valores` bound to its "?" marks, as Conexion::consultar binds them;
    // the text is pre-processed as above and failures are reported the same way.
    void EjecutaConsultaSQLConValores(const QString& SentenciaSQL, const QVariantList& Valores,
                                      qint32* RecordsAffected = nullptr);
    void EjecutaConsultaRSQL(QString& SentenciaSQL, qint32* RecordsAffected = nullptr, Recordset* LRCS = nullptr);
    void AbrirRecordset(QString& SentenciaSQL, Recordset& LRCS, Conexion* Conexionactiva = nullptr,
                        int CursorType = adOpenForwardOnly, int LockType = adLockReadOnly, int Options = -1,
                        bool ConvOracle = true);
    void AbrirRecordset(const QString& SentenciaSQL, Recordset& LRCS, Conexion* Conexionactiva = nullptr,
                        int CursorType = adOpenForwardOnly, int LockType = adLockReadOnly, int Options = -1,
                        bool ConvOracle = true);
    // The same with `Valores` bound to the "?" marks of the text, as Conexion::consultar
    // binds them; a failure is reported as above.
    void AbrirRecordset(const QString& SentenciaSQL, const QVariantList& Valores, Recordset& LRCS);
    // The same for a statement its caller can do without: one the server refuses is left in
    // gCnn->Errors, with no error dialog (a lost link is recovered as ever).
    void AbrirRecordsetSinAviso(const QString& SentenciaSQL, const QVariantList& Valores, Recordset& LRCS);
    // The rows of a statement read once forward and handed to `lector` without being kept,
    // the text prepared as AbrirRecordset prepares it (and written back); a failure is
    // reported as there.
    void RecorrerFilas(QString& SentenciaSQL, const QVariantList& Valores, Conexion::LectorFilas& lector);
    void CierraRecordset(Recordset& LrcsTemp);
    QString ORACLE_Dicc(const QString& valor);

    // ---- schema ----
    void AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                  const QVariant& ValorDefault = QVariant());
    bool ExisteTablaDB(const QString& Tabla);
    bool ExisteCampoDB(const QString& Tabla, const QString& Campo);
    bool VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo, bool PermiteNulos,
                    const QVariant& ValorDefault = QVariant());
    // Restricted synonyms for users who are not administrators, and the "@Admin_" prefix
    // removed; both act on identifiers only, never inside literals.
    QString SS_TSinonimos(const QString& sql);
    // A written statement as it is run: synonyms for a script that drops and creates
    // objects, the prefix removed from any other.
    QString textoEscrito(const QString& sql);

    // ---- errors ----
    QVariant ArchivoErrores() const { return gLogErr; }
    void setArchivoErrores(const QVariant& v) { gLogErr = v.toString(); }
    int TratamientoErrores(const KtError& CodErr, int Botones = 18, const QString& Rutina = QString());
    // TratamientoErrores as a step's treatment (EjecutarPasoCon, RutinaConTratamiento).
    std::function<int(const KtError&, int, const QString&)> tratamiento();

    // ---- connection-loss recovery (internal; public for the tests) ----
    // 0 ordinary error, 1 reconnected (retry), 2 close the program.
    int EvaluaPerdidaConexion(qint32 NumeroError, int& Contador, const QString& Rutina);
    // A statement failed with a lost link while a transaction was open (`nivelAntes` is
    // the level when it started; the level now counts too): the transaction went with the
    // link, so running the statement again would commit it on its own. Ends the level,
    // re-establishes the link for the next operation only and leaves the failure in
    // Errors. False, touching nothing, for any other failure.
    bool TransaccionPerdidaConEnlace(int nivelAntes);
    bool DialogoReconexion(int Intentos, const QString& Texto);
    QString DescartaSentenciaSQLServer(QString& sql);
    void EjecutaLoteOracle(QString& lote, qint32& filas);

private:
    void abrirConexion(const QString& texto);
    bool preguntarPerdidaConexion();  // the "AVISO AL OPERADOR" question; true for Yes
    int tratarErrorDeLookup(const KtError& e, int& contador, bool esDatosTabla);
    // A lost connection re-established or the program ended (`terminado`), else the error
    // dialog; answered as an error treatment.
    int tratarPerdidaConexion(const KtError& e, qint32 numero, int& contador, const QString& rutina, bool& terminado);
    void abrirRecordset(QString& SentenciaSQL, const QVariantList* Valores, Recordset& LRCS, Conexion* Conexionactiva,
                        int CursorType, int LockType, int Options, bool ConvOracle);
    void ejecutarConsulta(QString& SentenciaSQL, const QVariantList* Valores, qint32* RecordsAffected, Recordset* LRCS);
    QString sustituirSinonimos(const QString& sql);
    bool leerSoloColumna(const QString& sql, const QString& columna, const QVariantList& valores, Recordset& rs);

    int contadorAbrirRecordset_ = 0;
    bool rechazoAlLlamador_ = false;  // AbrirRecordsetSinAviso: a refused statement is the caller's
    int contadorAsegurarConexion_ = 0;
    // Reconnections since the last statement that ran: a link that comes back only to fail
    // the same statement again is given up after as many as the reconnection dialog tries.
    int reconexionesSeguidas_ = 0;
    bool preguntaEnPantalla_ = false;
    QHash<QString, QString> sinonimosHechos_[3];  // SS_TSinonimos by user kind, then text
    QHash<QString, QString> escritosHechos_[3];   // textoEscrito the same way
    QString connStringDeCampos_;      // gConnString as built from the fields
    ParametrosConexion paramsDeCampos_;
};

// The three program-wide instances, created on first use.
DB_Dll& gDB();
DB_Dll& gDB2();
DB_Dll& gDB3();
// Releases an instance; the next use creates a new, empty object. Nothing in the program
// releases gDB while it runs (a closing grid leaves it connected); tests start afresh so.
void LiberarGDB();
void LiberarGDB2();
void LiberarGDB3();

// How the program ends when the user chooses to close it after a lost connection (the
// start-up may install its own, which closes files first). Default: log and exit(1).
extern std::function<void()> gTerminarPrograma;

// The connection dialog `frmAcceso` as OpenServerADODB uses it: fills gDBName, gServidor,
// gUsuario, gUserPassWord and gProveedor of the object and returns true when accepted.
// Installed by the start-up; unset, the dialog counts as cancelled.
extern std::function<bool(DB_Dll&)> gDialogoConexion;

// The reconnection window `frmReconectar` (of the forms layer, installed at start-up in
// interactive runs): shows it while `Reintentar` tries to reconnect, `Intentos` times a
// cycle, until `Conectado` holds or the user closes the system; returns whether connected.
// Unset, or with nobody to watch, DialogoReconexion runs one cycle without a window.
extern std::function<bool(int Intentos, const QString& Texto, const std::function<bool()>& Reintentar,
                          const std::function<bool()>& Conectado)>
    gVentanaReconexion;

// Server date and time ("select getDate()" on gDB), to the second. When the query
// fails or returns no row: the date of FECHAOPERHASTA when UTILIZARFECHADIA says so and
// it reads as a date, else the machine's date and time (logged).
QDateTime FechaServidor();

// Oracle's rewrite for the program-start record's SELECT TOP 1 (gDB's connection decides).
QString AdaptaSqlOracle(const QString& sql);
