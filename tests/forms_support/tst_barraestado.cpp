// The status bar: panels, texts, the cash register created when missing, widths.
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/Recordset.h"
#include "forms_support/BarraEstado.h"
#include "forms_support/ModBarraEstado.h"
#include "startup/Globales.h"
#include "support/BaseDePrueba.h"

#include <QLabel>
#include <QtTest>

namespace {
// Looks a panel up by its key; the tests also use the overload that takes its number, counted from
// 1. The result is used at once, so the key must exist.
QString Panel(const BarraEstado& b, const char* clave) { return b.Panel(QLatin1String(clave))->text(); }

// Counts the registers, to tell whether filling the bar inserted a row or used the one already
// there.
int Cajas()
{
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM V_TA_CAJAS"), rs);
    return rs.value(0).toInt();
}
}  // namespace

class TstBarraEstado : public QObject {
    Q_OBJECT
private slots:
    // The VERSION panel shows the application version, so it is set before any bar is filled.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("2.5.17")); }

    void firstCallFillsAndCreatesTheRegister()
    {
        BaseDePrueba base;
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // With no register set, filling the bar must choose "1", write it back to gCaja and insert
        // its row.
        gCaja.clear();
        gUsuarioLogeado = QStringLiteral("ANA");
        BarraEstado b;
        InicializaBarraEstado(&b, QString());
        QCOMPARE(gCaja, QStringLiteral("1"));
        QCOMPARE(Panel(b, "SERVER"), QStringLiteral("Srv: sqlite"));
        QCOMPARE(Panel(b, "BASEDEDATOS"), QStringLiteral("Db: ") + gDB().gDBName);
        QCOMPARE(Panel(b, "USUARIO"), QStringLiteral("Uid: ANA"));
        QCOMPARE(Panel(b, "CAJA"), QStringLiteral("1 CAJA 1"));
        QCOMPARE(Panel(b, "VERSION"), QStringLiteral("V.2.5.17"));
        for (const char* k : {"SERVER", "BASEDEDATOS", "USUARIO", "CAJA"})
            QCOMPARE(b.Panel(QLatin1String(k))->toolTip(), Panel(b, k));
        QCOMPARE(b.Panel(6)->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT IdCajas, Descripcion FROM V_TA_CAJAS"), rs);
        // The key is stored padded on the left to four characters, "   1", while gCaja and the
        // panel use the plain "1".
        QCOMPARE(rs.value(0).toString(), QStringLiteral("   1"));
        QCOMPARE(rs.value(1).toString(), QStringLiteral("CAJA 1"));

        // A second call only changes the message.
        gDB().gServidor = QStringLiteral("otro");
        // The server name was changed just before, so a second call that filled all panels again
        // would show "Srv: otro".
        InicializaBarraEstado(&b, QStringLiteral("Importando"));
        QCOMPARE(Panel(b, "MENSAJE"), QStringLiteral("Importando"));
        QCOMPARE(Panel(b, "SERVER"), QStringLiteral("Srv: sqlite"));
        // The user is a global and outlives the test database, so it is cleared for the tests that
        // follow.
        gUsuarioLogeado.clear();
    }

    void existingRegisterIsShownNotInserted()
    {
        BaseDePrueba base;
        QVERIFY2(base.ok(), qPrintable(base.error()));
        gDB().EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES ('   7', 'Caja O''Neil')"));
        gCaja = QStringLiteral("7");
        gUsuarioLogeado.clear();
        BarraEstado b;
        InicializaBarraEstado(&b, QString());
        // Still one row: "7" was matched with the padded key "   7". A lookup without the padding
        // would miss it and insert another.
        QCOMPARE(Cajas(), 1);
        QCOMPARE(Panel(b, "CAJA"), QStringLiteral("7 Caja O'Neil"));
        // With nobody logged in, the panel falls back to the database user.
        QCOMPARE(Panel(b, "USUARIO"), QStringLiteral("Uid: ") + gDB().gUsuario);
    }

    void registerWithApostropheIsCreatedSafely()
    {
        BaseDePrueba base;
        QVERIFY2(base.ok(), qPrintable(base.error()));
        gCaja = QStringLiteral("9'");
        BarraEstado b;
        InicializaBarraEstado(&b, QString());
        QCOMPARE(Cajas(), 1);
        // The apostrophe is part of both the key and the description. Put unescaped into the SQL
        // text it would end the literal early, so it must come back unchanged here.
        QCOMPARE(Panel(b, "CAJA"), QStringLiteral("9' CAJA 9'"));
        gCaja = QStringLiteral("1");
    }

    void widthsFollowTheBar()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        BarraEstado b;
        InicializaBarraEstado(&b, QString());
        // Shares of the bar's width for panels 1 to 7, adding up to 1. At 800 pixels the first
        // should be about 40 wide and the last about 240; the 12 pixels of tolerance absorb
        // borders and rounding.
        const double partes[7] = {0.05, 0.15, 0.15, 0.15, 0.10, 0.10, 0.30};
        for (int ancho : {800, 1600}) {
            b.resize(ancho, 24);
            b.show();
            QCoreApplication::processEvents();
            for (int i = 1; i <= 7; ++i)
                QVERIFY2(qAbs(b.Panel(i)->width() - partes[i - 1] * ancho) <= 12,
                         qPrintable(QStringLiteral("panel %1: %2 of %3").arg(i).arg(b.Panel(i)->width()).arg(ancho)));
        }
        // Narrower than the date's share: the date stays whole.
        b.resize(500, 24);
        QCoreApplication::processEvents();
        QLabel* fecha = b.Panel(6);
        // At 500 pixels the date's share of 0.10 would be only 50, so its panel must take more
        // than that when the text needs it.
        QVERIFY(fecha->contentsRect().width() >= fecha->fontMetrics().horizontalAdvance(fecha->text()));
    }
};

QTEST_MAIN(TstBarraEstado)
#include "tst_barraestado.moc"
