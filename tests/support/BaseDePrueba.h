#pragma once
// A fresh embedded database built from db/schema.sql in a temporary folder, with gDB
// opened on it; a test class that gets one for every test function; a connection double
// that fails on demand; and the small helpers the database tests share.
#include "data/Conexion.h"

#include <QObject>
#include <QPair>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

class DB_Dll;

class BaseDePrueba {
public:
    // Creates the database (schema, plus db/demo.sql when `demo`) and opens gDB on it
    // (administrator unless `admin` is false). Check ok() before use.
    explicit BaseDePrueba(bool demo = false, bool admin = true);
    ~BaseDePrueba();  // releases gDB
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString archivo() const { return archivo_; }

private:
    QTemporaryDir dir_;
    QString archivo_;
    QString error_;
    bool ok_ = false;
};

// Base of a test class whose every test function runs on a fresh demo database: the
// database is built before each function (then prepararBase runs) and released after it.
class PruebaSobreBaseDemo : public QObject {
    Q_OBJECT
protected:
    // What the class adds to every fresh database (rows, run-wide values).
    virtual void prepararBase() {}
    std::unique_ptr<BaseDePrueba> base_;

private slots:
    void init();
    void cleanup();
};

// A statement run on gDB's connection as written (test rows); a failure throws.
void Ejecutar(const QString& sql);
// The first column of the first row a query on gDB returns; Null when it returns none.
QVariant Valor(const QString& sql);
// Rows of a query on gDB as "a|b|c" texts, each field trimmed.
QStringList FilasTexto(const QString& sql, const QVariantList& valores = {});
// The same, with number columns written as amounts ("15125.04").
QStringList FilasConImportes(const QString& sql, const QVariantList& valores = {});
// The ledger's lines in their order, each "account side amount".
QStringList LineasDelLibroDiario();
// Runs the statements on another connection to the database file, as another program
// would (with the suite's collations); the first refusal's words, or "" when all ran.
QString EjecutarEnOtraConexion(const QString& archivo, const QStringList& sentencias);

// The integrity check of the database file, read by a connection of its own: "ok" or the
// engine's first complaint.
QString IntegridadDe(const QString& archivo);

// Books `filas` rows of TA_CONDIVA ("<prefijo>000", "<prefijo>001"...) on `archivo` from
// another process, one transaction each, folding the log into the file afterwards when
// `puntoDeControl`; that program's exit status (0 all booked), or -1 when it did not end.
int AltasEnOtroProceso(const QString& archivo, int filas, const QString& prefijo, bool puntoDeControl = false);

// A connection that works on a real embedded database but can be told to fail: the next
// statements lose the link (native 11 / ADO 3709), and the server can be "down" so that
// opening fails; the engine can refuse the commit of the next transactions. It can also
// pose as a SQL Server or an Oracle connection: statements then reach it in that dialect,
// are recorded as sent and run translated (Oracle's ROWNUM limits, TO_CHAR, TO_NUMBER and
// NVL as Oracle reads them; a quoted name that is no column is refused, as Oracle does).
class ConexionDoble : public Conexion {
public:
    int fallarProximas = 0;       // statements that will fail with a lost link
    qint32 nativoFalla = Nativo::LinkLost;
    int lanzarProximas = 0;       // statements that throw a foreign exception (no provider error)
    int correctasAntes = 0;       // statements that still run before those failures begin
    int rechazarConfirmaciones = 0;  // commits of an open transaction the engine will refuse
    bool servidorCaido = false;   // opens fail while set
    // The next statements each run a computation of some seconds on the engine first (a long
    // search); one that a wait stops fails as the engine reports it.
    int sentenciasLentas = 0;
    int lentasDetenidas = 0;      // of those, the ones a wait stopped
    int aperturas = 0;            // physical opens attempted
    int sentencias = 0;           // statements run (or attempted)
    QStringList enviadas;         // statement texts as they reached the connection

    // Reopens the double on `archivo` as a SQL Server connection.
    void abrirComoSqlServer(const QString& archivo);
    // Reopens the double on `archivo` as an Oracle connection.
    void abrirComoOracle(const QString& archivo);

protected:
    void abrirFisico(const ParametrosConexion& p) override;
    Filas ejecutarUna(const QString& sql, const QVariantList& valores) override;

private:
    QHash<QString, int> fechas_;  // "TABLE.COLUMN" -> date kind, for dates sent as server texts
};

// Puts a ConexionDoble in place of the object's connection, opened on the same database.
ConexionDoble& PonerConexionDoble(DB_Dll& db);

// A connection posing as SQL Server whose procedure calls (EXEC) run as their embedded
// stand-ins, as the server would run its own; it keeps each call with its bound values.
class ConexionServidor : public ConexionDoble {
public:
    QList<QPair<QString, QVariantList>> llamadas;

protected:
    Filas ejecutarUna(const QString& sql, const QVariantList& valores) override;
};
