#include "support/BaseDePrueba.h"

#include "data/CrearBase.h"
#include "data/DB_Dll.h"

#include <QDir>
#include <QtTest>

BaseDePrueba::BaseDePrueba(bool demo, bool admin)
{
    archivo_ = dir_.filePath(QStringLiteral("prueba.db"));
    const QString db = CarpetaEsquema();
    QStringList scripts{QDir(db).filePath(QStringLiteral("schema.sql"))};
    if (demo)
        scripts << QDir(db).filePath(QStringLiteral("demo.sql"));
    if (!CrearBaseSqlite(archivo_, scripts, &error_))
        return;
    LiberarGDB();
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo_;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = admin;
    ok_ = g.gOpenFlag && g.gCnn->isOpen();
    if (!ok_)
        error_ = QStringLiteral("gDB no abrio %1").arg(archivo_);
}

BaseDePrueba::~BaseDePrueba()
{
    LiberarGDB();
}

void PruebaSobreBaseDemo::init()
{
    base_ = std::make_unique<BaseDePrueba>(true);
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    prepararBase();
}

void PruebaSobreBaseDemo::cleanup()
{
    base_.reset();
}

void Ejecutar(const QString& sql)
{
    gDB().gCnn->Execute(sql);
}

QVariant Valor(const QString& sql)
{
    Recordset rs;
    gDB().AbrirRecordset(sql, rs);
    return rs.Eof() ? QVariant() : rs.value(0);
}

void ConexionDoble::abrirFisico(const ParametrosConexion& p)
{
    ++aperturas;
    if (servidorCaido)
        fallar({ErrAdo::Unspecified, QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or "
                                                    "access denied."),
                QStringLiteral("08001"), 17, QStringLiteral("Doble")},
               QStringLiteral("Open"));
    Conexion::abrirFisico(p);
}

Conexion::Filas ConexionDoble::ejecutarUna(const QString& sql, const QVariantList& valores)
{
    ++sentencias;
    if (fallarProximas > 0) {
        --fallarProximas;
        const bool enlace = nativoFalla == Nativo::LinkLost;
        fallar({enlace ? ErrAdo::Unspecified : ErrAdo::Command,
                enlace ? QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]General network error.")
                       : QStringLiteral("String or binary data would be truncated."),
                enlace ? QStringLiteral("08S01") : QStringLiteral("22001"), nativoFalla, QStringLiteral("Doble")},
               QStringLiteral("Execute"));
    }
    return Conexion::ejecutarUna(sql, valores);
}

ConexionDoble& PonerConexionDoble(DB_Dll& db)
{
    auto d = std::make_shared<ConexionDoble>();
    db.gCnn->Close();
    db.gCnn = d;
    db.ReintentaConectar();
    return *d;
}
