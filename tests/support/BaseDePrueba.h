#pragma once
// A fresh embedded database built from db/schema.sql in a temporary folder, with gDB
// opened on it; and a connection double that fails on demand.
#include "data/Conexion.h"

#include <QString>
#include <QTemporaryDir>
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

// A connection that works on a real embedded database but can be told to fail: the next
// statements lose the link (native 11 / ADO 3709), and the server can be "down" so that
// opening fails.
class ConexionDoble : public Conexion {
public:
    int fallarProximas = 0;       // statements that will fail with a lost link
    qint32 nativoFalla = Nativo::LinkLost;
    bool servidorCaido = false;   // opens fail while set
    int aperturas = 0;            // physical opens attempted
    int sentencias = 0;           // statements run (or attempted)

protected:
    void abrirFisico(const ParametrosConexion& p) override;
    Filas ejecutarUna(const QString& sql, const QVariantList& valores) override;
};

// Puts a ConexionDoble in place of the object's connection, opened on the same database.
ConexionDoble& PonerConexionDoble(DB_Dll& db);
