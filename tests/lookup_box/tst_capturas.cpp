// Pictures of the lookup box for a person to look at: list mode after a search and
// calendar mode. Set KT_CAPTURAS to a folder (run under a display server to see the real
// windows).
#include "data/DB_Dll.h"
#include "lookup_box/BusquedaCodigo.h"
#include "support/BaseDePrueba.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {
QString Carpeta() { return qEnvironmentVariable("KT_CAPTURAS"); }

// A small host form: a caption and the box under it.
struct Anfitrion {
    QWidget form;
    BusquedaCodigo* caja;
    Anfitrion()
    {
        form.setWindowTitle(QStringLiteral("Clientes"));
        auto* l = new QVBoxLayout(&form);
        l->addWidget(new QLabel(QStringLiteral("Cliente:")));
        caja = new BusquedaCodigo;
        l->addWidget(caja);
        l->addStretch();
    }
};
}  // namespace

class TstCapturas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (Carpeta().isEmpty())
            QSKIP("KT_CAPTURAS no indicado");
    }

    void capturas()
    {
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        const char* nombres[] = {"Ana Lucia Perez", "Anahi Lucero", "Banco Lugano SA", "Luciana Anaya", "Mariana Lucchesi"};
        int i = 0;
        for (const char* n : nombres)
            Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, Dada_De_Baja, TipoVista) "
                                    "VALUES ('%1', '%2', 0, 0, 'CL')")
                         .arg(QStringLiteral("1.1.%1").arg(++i, 2, 10, QLatin1Char('0')), QLatin1String(n)));
        {
            Anfitrion a;
            a.caja->setGConnString(QStringLiteral("Server=sqlite;Database=") + base.archivo());
            a.caja->BusquedaDisponible(QStringLiteral("VT_CLIENTES"));
            a.form.resize(320, 320);
            a.form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&a.form));
            QTest::keyClicks(a.caja->TxtBusqueda, QStringLiteral("an"));
            QTRY_VERIFY(a.caja->LstBusqueda->count() > 0);  // the search waits for a pause in typing
            a.caja->LstBusqueda->setCurrentRow(0);
            a.caja->LstBusqueda->setFocus();
            QTest::qWait(200);
            a.form.grab().save(Carpeta() + QStringLiteral("/busqueda_lista.png"));
        }
        {
            Anfitrion a;
            a.caja->Buscar = QStringLiteral("05/03/2024");
            a.caja->BusquedaDisponible(QStringLiteral("FECHA"));
            a.form.resize(320, 320);
            a.form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&a.form));
            QTest::qWait(200);
            a.form.grab().save(Carpeta() + QStringLiteral("/busqueda_calendario.png"));
        }
    }
};

QTEST_MAIN(TstCapturas)
#include "tst_capturas.moc"
