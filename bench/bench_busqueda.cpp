// The lookup box over 100,000 customers on the embedded engine: "ana lu" typed a key at a
// time, each search's time beside its goal (< 150 ms).
// Run by hand: bench_busqueda [folder for the database] (default: the temporary folder).
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "lookup_box/BusquedaCodigo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("KT_SOURCE_DIR"))
        qputenv("KT_SOURCE_DIR", KT_SOURCE_DIR);
    const QStringList args = app.arguments();
    QTemporaryDir dir(QDir(args.size() > 1 ? args.at(1) : QDir::tempPath()).filePath(QStringLiteral("bench-XXXXXX")));
    const QString base = QDir(dir.path()).filePath(QStringLiteral("clientes.db"));
    const QString esquema = CarpetaEsquema();
    QString error;
    if (!CrearBaseSqlite(base, {QDir(esquema).filePath(QStringLiteral("schema.sql"))}, &error)) {
        out << "base: " << error << Qt::endl;
        return 1;
    }
    const QString texto = QStringLiteral("Server=sqlite;Database=") + base;
    {
        Conexion cn;
        cn.Open(texto);
        const char* nombres[] = {"Ana", "Luis", "Mariana", "Lucia", "Pedro", "Juana", "Diego", "Laura"};
        const char* apellidos[] = {"Lucero", "Perez", "Gomez", "Lugano", "Fernandez", "Ruiz", "Luna", "Sosa"};
        cn.BeginTrans();
        QSqlQuery q(cn.baseQt());
        q.prepare(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, Dada_De_Baja, TipoVista) "
                                 "VALUES (?, ?, 0, 0, 'CL')"));
        for (int i = 0; i < 100000; ++i) {
            q.addBindValue(QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("%1 %2 %3").arg(QLatin1String(nombres[i % 8]),
                                                         QLatin1String(apellidos[(i / 8) % 8])).arg(i));
            q.exec();
        }
        cn.CommitTrans();
    }

    BusquedaCodigo caja;
    caja.setGConnString(texto);
    caja.BusquedaDisponible(QStringLiteral("VT_CLIENTES"));
    const QString escrito = QStringLiteral("ana lu");
    bool bien = true;
    for (int n = 1; n <= escrito.size(); ++n) {
        QElapsedTimer t;
        t.start();
        caja.TxtBusqueda->setText(escrito.left(n));
        const qint64 ms = t.elapsed();
        bien = bien && ms < 150;
        out << QStringLiteral("\"%1\": %2 ms (goal < 150 ms), %3 lines")
                   .arg(escrito.left(n))
                   .arg(ms)
                   .arg(caja.LstBusqueda->count())
            << Qt::endl;
    }
    out << (bien ? "all searches within the goal" : "some searches over the goal") << Qt::endl;
    return 0;
}
