// The lookup box over 120,000 customers on the embedded engine. Each text is typed a key at a
// time, as a user types it: the keys themselves (goal < 150 ms each, the search waits for a
// pause) and then the search the pause starts (goal < 150 ms), for a common prefix, a rare
// text, a missing one, a text with accents (one customer in a hundred has them), words of
// single "_" (each blank is a "%") and repeated letters. Then the same on the file as a build
// before the name index left it, opened again (the open upgrades it). Last, the run viewer's
// search over all pages of 10,000 control rows with such texts (goal < 150 ms each).
// Run by hand: bench_busqueda [folder for the database] (default: the temporary folder).
#include "BaseDeBench.h"
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "grid/QzDbGrid.h"
#include "lookup_box/BusquedaCodigo.h"
#include "platform/ui/UserInteraction.h"
#include "wizard/FrmControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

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
        for (int i = 0; i < 120000; ++i) {
            q.addBindValue(QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0')));
            if (i % 100 == 91)
                q.addBindValue(QStringLiteral("Joaqu\u00edn Ib\u00e1\u00f1ez %1").arg(i));
            else
                q.addBindValue(QStringLiteral("%1 %2 %3").arg(QLatin1String(nombres[i % 8]),
                                                             QLatin1String(apellidos[(i / 8) % 8])).arg(i));
            q.exec();
        }
        cn.CommitTrans();
    }

    bool bien = true;
    const auto pausa = [&] {
        // Let the pause in typing pass, as a user's would.
        QElapsedTimer e;
        e.start();
        while (e.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    const auto medir = [&] {
        BusquedaCodigo caja;
        caja.setGConnString(texto);
        QElapsedTimer apertura;
        apertura.start();
        caja.BusquedaDisponible(QStringLiteral("VT_CLIENTES"));
        out << QStringLiteral("box opened in %1 ms").arg(apertura.elapsed()) << Qt::endl;
        caja.show();
        for (const QString& escrito : {QStringLiteral("ana lu"), QStringLiteral("zq"), QStringLiteral("Laura Lugano 99999"),
                                       QStringLiteral("Pedro Luna 123456"), QStringLiteral("Joaqu\u00edn Ib\u00e1\u00f1ez 99991"),
                                       QStringLiteral("ib\u00c1\u00d1ez 1"), QStringLiteral("_ _ _ _ _ _ z"),
                                       QStringLiteral("_ _ _ _ _ _ _ _ z"), QStringLiteral("_ _ _ _ _ _ _ _ _ _ _ _ z"),
                                       QStringLiteral("a a a a a a a a a a"), QStringLiteral("aaaaaaaaaaaa"),
                                       QStringLiteral("l u l u l u l u q")}) {
            caja.TxtBusqueda->clear();
            pausa();
            qint64 peorTecla = 0;
            for (const QChar ch : escrito) {
                QElapsedTimer t;
                t.start();
                QKeyEvent pulsa(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QKeyEvent suelta(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(caja.TxtBusqueda, &pulsa);
                QCoreApplication::sendEvent(caja.TxtBusqueda, &suelta);
                QCoreApplication::processEvents();
                peorTecla = std::max(peorTecla, t.elapsed());
            }
            // The search the pause starts, timed alone.
            QElapsedTimer t;
            t.start();
            caja.BuscarPendiente();
            const qint64 busqueda = t.elapsed();
            bien = bien && peorTecla < 150 && busqueda < 150;
            out << QStringLiteral("\"%1\": slowest key %2 ms (goal < 150 ms); search after the pause %3 ms (goal < 150 ms), "
                                  "%4 lines")
                       .arg(escrito)
                       .arg(peorTecla)
                       .arg(busqueda)
                       .arg(caja.LstBusqueda->count())
                << Qt::endl;
        }
    };
    out << "-- file as made today" << Qt::endl;
    medir();
    {
        // As a build before the name index and the schema version left the file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("anterior"));
        db.setDatabaseName(base);
        db.open();
        registrarColaciones(db);
        QSqlQuery(db).exec(QStringLiteral("DROP INDEX IX_MA_CUENTAS_TIPOVISTA_DESC"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 0"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("anterior"));
    out << "-- file made before the name index, upgraded by the box's open" << Qt::endl;
    medir();
    {
        // The run viewer's search over all pages (the box's words as the user types them).
        platform::ScopedScript guion;
        QString error;
        if (!LlenarControl(base, 10000, 1, QStringLiteral("ERROR - CUIT INVALIDO"),
                           QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA"), out)
            || !AbrirGDB(base)) {
            out << "no control rows" << Qt::endl;
            return 1;
        }
        out << "-- the run viewer's search over 10,000 control rows" << Qt::endl;
        FrmControl f;
        f.Cargar(QStringLiteral("1"));
        grid::QzDbGrid& g = *f.QzDbGrid1;
        for (const QString& texto : {QStringLiteral("%_%_%_%_%_z"), QStringLiteral("%_%_%_%_%_%_%_z"),
                                     QStringLiteral("_______"), QStringLiteral("%1%1%1%1%1%1%1%9"),
                                     QStringLiteral("CLIENTE 77"), QStringLiteral("%E%E%E%E%E%E%E%E%Z")}) {
            g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
            g.txtBuscar()->setText(texto);
            QElapsedTimer t;
            t.start();
            g.BuscarEnGrilla();
            const qint64 ms = t.elapsed();
            bien = bien && ms < 150;
            // The text may hold "%1": it is written as it is, not through arg().
            out << QLatin1Char('"') << texto << QStringLiteral("\": %1 ms (goal < 150 ms), %2 rows").arg(ms).arg(g.TotalRegistros())
                << Qt::endl;
        }
        LiberarGDB();
    }
    out << (bien ? "all figures within their goals" : "some figures over their goals") << Qt::endl;
    return 0;
}
