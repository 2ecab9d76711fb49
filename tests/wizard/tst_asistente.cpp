// The import wizard driven offscreen on the demo database.
#include "support/BaseDePrueba.h"

#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "forms_support/ModParametrosForm.h"
#include "platform/ui/UserInteraction.h"
#include "forms_support/WidgetInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "wizard/InformesTransmision.h"
#include "wizard/frmKTImportarComprobantes.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads account box i as the user sees it. Importar's options show which box is which for the ones
// tested by position: box 0 becomes ctaCompra, box 1 ctaIva and box 4 ctaDescuentos, on the sales
// side as well as the purchase side.
QString Cuenta(frmKTImportarComprobantes& f, int i)
{
    return f.txtCuentasCpra[i]->text();
}

// Column 3 of the format grid holds the explanation of a field. Row 0 is the heading, filled with
// ordinary items, so field n sits in row n. A cell without an item reads as an empty string, the
// same as a cell with empty text.
QString Detalle(frmKTImportarComprobantes& f, int fila)
{
    const QTableWidgetItem* it = f.MSFlexGrid1->item(fila, 3);
    return it ? it->text() : QString();
}

QString Celda(frmKTImportarComprobantes& f, int fila, int col)
{
    const QTableWidgetItem* it = f.MSFlexGrid1->item(fila, col);
    return it ? it->text() : QString();
}

// Replaces whatever the file held, and the data is on disk when the function returns because QFile
// closes in its destructor. The function has to stay void, since a failing QVERIFY does a plain
// return. That return leaves only this helper: the calling test goes on, with the failure already
// recorded.
void Escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// "Importar" on `ruta` (the box as it is when empty): the options the engine got. With
// `correr` the real engine runs; otherwise nothing is read or booked.
OpcionesImportacion Importar(frmKTImportarComprobantes& f, const QString& ruta = QString(), bool correr = false)
{
    OpcionesImportacion o;
    // The hook refers to local variables and stays in the form after the return. A test that
    // presses Importar a second time should come through this helper again, or set a hook of its
    // own, as salirDuranteImportacion does.
    f.Arranque().correrMotor = [&](MotorImportacion& m) {
        // Copied before the engine runs, so what a test compares is the input of the run and
        // nothing the run may change.
        o = m.Opciones();
        return correr ? m.ControlImportacion() : ResultadoImportacion{};
    };
    if (!ruta.isEmpty())
        f.txtruta->setText(ruta);
    // click() runs the handler before it returns, so o is filled by the next line.
    f.cmdImportar->click();
    return o;
}

// A reader that hands every line to the test and books nothing.
class LectorQueSale : public LectorComprobantes {
public:
    // Keeps a reference to the engine, not a copy, so a reader must not be used after its engine
    // is gone. The tests register it on the same engine they pass in.
    LectorQueSale(MotorImportacion& m, std::function<void(MotorImportacion&)> f) : m_(m), f_(std::move(f)) {}
    LecturaComprobante leer(const QString&, FuenteLineas&, const ContextoLectura&) override
    {
        // The callback runs in the middle of the import, once for each call of the reader. That
        // lets a test read the current line number or press a button of the form while the run is
        // still on the stack.
        f_(m_);
        return LecturaComprobante::Nada();
    }

private:
    MotorImportacion& m_;
    std::function<void(MotorImportacion&)> f_;
};

}  // namespace

// Most tests build their own form, click its controls and then compare the widgets, the options
// handed to the engine or the rows in the database. A ScopedScript stands in for the user:
// messages, notices, opened files and forms are recorded under a kind and read back with ofKind.
// Two hooks cut the form loose from the rest, correrMotor around the engine and alMostrarControl
// for the viewer after a run. Functions ending in _data supply the rows for the test of the same
// name. What passes from one form to the next goes through the .PRM file of saved values.
class TstAsistente : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir temporal_;

    // Removes the saved form values from both folders the tests write them to. Without this, the
    // kind and accounts left by one test's "Salir" would be loaded by the next Cargar. A file that
    // is not there is no error: the result of remove is ignored.
    void prepararBase() override
    {
        gUsuarioLogeado = QStringLiteral("DEMO");
        QDir(LibSistema::CarpetaTemporal()).remove(QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"));
        QDir(LibSistema::CarpetaConfiguracion()).remove(QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"));
    }

    // Puts a row in the run register without running an import, so a test can choose its own run
    // number. The path goes into the SQL text as it is and therefore must not contain a single
    // quote.
    static void Transmision(int nro, const QString& archivo)
    {
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Responsable_Recepcion, "
                                "Ubicacion_Archivo, observaciones) VALUES ('R', %1, '2026-12-17 10:00:00', 'DEMO', '%2', "
                                "'Archivo de Ventas personalizado')")
                     .arg(nro)
                     .arg(archivo));
    }

private slots:
    // Qt Test calls this once, before the first test. Temporary and configuration folders are
    // redirected here so that no form reads or overwrites the values of the person running the
    // tests. The config folder is only named, not created: a test that writes there itself makes
    // it first.
    void initTestCase()
    {
        QVERIFY(temporal_.isValid());
        LibSistema::EstablecerBaseTemporal(temporal_.path());
        qputenv("XDG_CONFIG_HOME", temporal_.filePath(QStringLiteral("config")).toUtf8());
    }

    // Each kind shows its side's accounts: purchases take no discount account, the hotel
    // kinds are sales (their format grid stays as it was); what the user typed for a kind
    // comes back with it.
    void tipos()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        // A child widget reports isVisible() only while its window is shown, so the form must be
        // on screen before the visibility checks below mean anything.
        f.show();
        f.optOpcion[0]->click();
        QCOMPARE(Cuenta(f, 0), QStringLiteral("411010001"));
        QCOMPARE(Cuenta(f, 4), QStringLiteral("411010001"));
        QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Ventas"));
        QVERIFY(f.cmdVerEjemplo->isVisible());
        QCOMPARE(Detalle(f, 5), QStringLiteral("Si no se informa se toma como imputacion la cuenta de ventas."));

        f.optOpcion[1]->click();
        QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
        QCOMPARE(Cuenta(f, 1), QStringLiteral("113010001"));
        // Box 4 held 411010001 a moment ago under kind 0. It has to be emptied on the switch, or a
        // sales account would go into a purchase run as its discount account.
        QCOMPARE(Cuenta(f, 4), QString());
        QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Compra"));
        QVERIFY(f.Label6->text().contains(QStringLiteral("motivo de compras 1")));
        QVERIFY(f.cmdVerEjemplo->isVisible());
        // Row 18 differs by side: FCC for purchases, FC for sales. The loop below uses this row to
        // tell which side the grid was last built for.
        QCOMPARE(Detalle(f, 18), QStringLiteral("Si no se informa se toma FCC"));

        // Any text will do here, since switching kinds does not check that the account exists. It
        // must be put away when kind 1 is left and must not show up under kinds 4 and 5.
        f.txtCuentasCpra[0]->setText(QStringLiteral("propia"));
        for (int k : {4, 5}) {
            f.optOpcion[k]->click();
            QCOMPARE(Cuenta(f, 0), QStringLiteral("411010001"));
            QCOMPARE(Cuenta(f, 1), QStringLiteral("213010001"));
            QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Ventas"));
            QVERIFY(f.Label6->text().contains(QStringLiteral("motivo de ventas 1")));
            // Still the purchase text, although the accounts are now those of sales: the hotel
            // kinds do not rebuild the grid, so it stays as kind 1 left it. A rebuild for sales
            // would show FC here.
            QCOMPARE(Detalle(f, 18), QStringLiteral("Si no se informa se toma FCC"));
            QVERIFY(!f.cmdVerEjemplo->isVisible());
            QVERIFY(!f.frmtapar->isVisible());
            QVERIFY(!f.TxtMes->isVisible());
        }
        f.optOpcion[1]->click();
        // Box 0 brings back the typed text while box 1, which was not touched, shows the default,
        // so typed values are kept box by box and not as a whole set.
        QCOMPARE(Cuenta(f, 0), QStringLiteral("propia"));
        QCOMPARE(Cuenta(f, 1), QStringLiteral("113010001"));

        // Motive 1 without a row: nothing of the other side stays in the boxes.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_INPUT_VENTAS"));
        // The form comes from kind 1 with "propia" and 113010001 in its boxes. With no sales row
        // to read, all five must end empty instead of keeping those two.
        f.optOpcion[0]->click();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Cuenta(f, i), QString());
        QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Ventas"));
    }

    // From each purchase kind to each sales kind, then booking: the page shows the sales
    // accounts and the run books on them, never on a purchase account.
    void deCompraAVenta_data()
    {
        QTest::addColumn<int>("compra");
        QTest::addColumn<int>("venta");
        QTest::addColumn<QString>("muestra");
        const std::pair<int, const char*> ventas[] = {{0, "personalizado_ventas_demo.txt"},
                                                      {3, "arca_emitidos_demo.csv"},
                                                      {4, "pxsol_ventas_demo.txt"},
                                                      {5, "pxsol_caja_demo.txt"}};
        // Two purchase kinds times four sales kinds give eight rows, named like "1 to 0". The
        // values streamed into a row must have exactly the types given to addColumn, hence the
        // conversion of the sample name to QString.
        for (int compra : {1, 2})
            for (const auto& [venta, muestra] : ventas)
                QTest::addRow("%d to %d", compra, venta) << compra << venta << QString::fromLatin1(muestra);
    }
    void deCompraAVenta()
    {
        QFETCH(int, compra);
        QFETCH(int, venta);
        QFETCH(QString, muestra);
        // The expected accounts are read from the demo database instead of being written out, so
        // all five boxes can be compared, including those whose value no other test spells out.
        const auto ventas = CuentasMotivo1(true);
        QVERIFY(ventas);
        platform::ScopedScript s;
        s->setInteractive(false);
        frmKTImportarComprobantes f;
        f.Cargar();
        f.alMostrarControl = {};
        f.show();
        f.optOpcion[compra]->click();
        QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Compra"));
        QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
        QCOMPARE(Cuenta(f, 1), QStringLiteral("113010001"));
        f.optOpcion[venta]->click();
        QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Ventas"));
        // CamposCuentas pairs each box with a pointer to a member of the accounts record, so .*
        // picks the field that belongs to box i. The order of that table must match the order of
        // the boxes.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Cuenta(f, i), (*ventas).*CamposCuentas[i].second);

        // Counts the booked lines on the two purchase accounts shown above. TRIM makes codes
        // stored with padding match as well.
        const auto enCompras = [] {
            return Valor(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE TRIM(CUENTA) IN ('511010001', "
                                        "'113010001')"))
                .toInt();
        };
        // Taken before the run because the demo data may already hold lines on these accounts. The
        // test asks for no increase, not for zero.
        const int antes = enCompras();
        const int lineas = Valor(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")).toInt();
        f.Command1->click();
        // Chooses booking; without this click the run only compares and MV_ASIENTOS would not
        // grow. The test named importar shows the link, as the same click gives soloComparar
        // false.
        f.OptAfip[1]->click();
        // Passing true lets the real engine read the sample and book it. KT_SOURCE_DIR has to be
        // set in the environment, otherwise the path begins at /samples and the file is not found.
        const OpcionesImportacion o =
            Importar(f, QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/") + muestra, true);
        QCOMPARE(NumeroDeTipo(o.tipo), venta);
        QCOMPARE(o.ctaCompra, Cuenta(f, 0));
        QCOMPARE(o.ctaIva, Cuenta(f, 1));
        QCOMPARE(o.ctaDescuentos, Cuenta(f, 4));
        // Proves that something was booked. Without it the next check would also pass for a run
        // that refused the file, because then no account gets any line. The status text is printed
        // on failure, as it carries the form's reason.
        QVERIFY2(Valor(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")).toInt() > lineas, qPrintable(f.lblStatus->text()));
        // With the purchase accounts still in the options, each voucher booked on them would raise
        // this count.
        QCOMPARE(enCompras(), antes);
    }

    // What the user types for a kind is that kind's: switching in any order brings each
    // kind its own, "Salir" keeps them and the next start restores them; a box equal to the
    // default, or emptied, follows motive 1 again. The run gets what the page shows.
    void cuentasPropias()
    {
        platform::ScopedScript s;
        {
            // Lives in its own block so that it is destroyed before the second form is built. The
            // second one can then get the accounts only from the saved file.
            frmKTImportarComprobantes f;
            f.Cargar();
            f.show();
            f.optOpcion[4]->click();
            QCOMPARE(Cuenta(f, 0), QStringLiteral("411010001"));
            // Two boxes of kind 4 are changed and box 1 is left alone, so the return to this kind
            // has to mix typed values with a default: 411010002, 213010001 and 411010003.
            f.txtCuentasCpra[0]->setText(QStringLiteral("411010002"));
            f.txtCuentasCpra[4]->setText(QStringLiteral("411010003"));
            f.optOpcion[2]->click();
            QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
            QCOMPARE(Cuenta(f, 4), QString());
            f.txtCuentasCpra[1]->setText(QStringLiteral("113010002"));
            // Kind 3 is on the sales side like kind 4, yet must show plain defaults. Accounts kept
            // per side instead of per kind would bring up 411010002 here.
            f.optOpcion[3]->click();
            QCOMPARE(Cuenta(f, 0), QStringLiteral("411010001"));
            QCOMPARE(Cuenta(f, 4), QStringLiteral("411010001"));
            f.optOpcion[4]->click();
            QCOMPARE(Cuenta(f, 0), QStringLiteral("411010002"));
            QCOMPARE(Cuenta(f, 1), QStringLiteral("213010001"));
            QCOMPARE(Cuenta(f, 4), QStringLiteral("411010003"));
            // Emptied: the default comes back for that box.
            f.txtCuentasCpra[4]->clear();
            // Leaving kind 4 makes the form take in the emptied box. The effect is checked after
            // the reload, where box 4 reads 411010001 and not the earlier 411010003.
            f.optOpcion[2]->click();
            QCOMPARE(Cuenta(f, 1), QStringLiteral("113010002"));
            f.CmdSalir->click();
        }
        // Saved with the kind last shown (2); each kind's own come back with it.
        frmKTImportarComprobantes f;
        f.Cargar();
        QVERIFY(f.optOpcion[2]->isChecked());
        QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Compra"));
        QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
        QCOMPARE(Cuenta(f, 1), QStringLiteral("113010002"));
        f.optOpcion[4]->click();
        QCOMPARE(Cuenta(f, 0), QStringLiteral("411010002"));
        QCOMPARE(Cuenta(f, 4), QStringLiteral("411010001"));
        // Kind 1 shares the purchase defaults with kind 2 but must not show the 113010002 typed
        // there, and this must hold after a reload too.
        f.optOpcion[1]->click();
        QCOMPARE(Cuenta(f, 1), QStringLiteral("113010001"));
        f.optOpcion[4]->click();
        // The engine does not run in this call, so the file need not exist. Only the options
        // matter: one typed account and two defaults, just as the page shows them.
        const OpcionesImportacion o = Importar(f, QStringLiteral("/tmp/hotel.txt"));
        QCOMPARE(o.tipo, TipoImportacion::PxSolVentas);
        QCOMPARE(o.ctaCompra, QStringLiteral("411010002"));
        QCOMPARE(o.ctaIva, QStringLiteral("213010001"));
        QCOMPARE(o.ctaDescuentos, QStringLiteral("411010001"));
    }

    // A file an earlier wizard saved with a hotel kind and the purchase accounts it had
    // left in the boxes: the hotel kind comes back with the sales accounts.
    void guardadoAnteriorConCuentasDeCompra()
    {
        // Built by hand to hold a kind and bare account boxes, with nothing that says which kind
        // the accounts were typed for. The form has to recognise them as the purchase defaults and
        // drop them.
        QByteArray prm = forms::RegistroPrm(QStringLiteral("optOpcion4"), QStringLiteral("Verdadero"));
        for (const auto& [i, c] : {std::pair{0, "511010001"}, std::pair{1, "113010001"}})
            prm += forms::RegistroPrm(QStringLiteral("txtCuentasCpra%1").arg(i), QLatin1String(c));
        // The configuration folder lies under a path that initTestCase only named, and opening a
        // file for writing does not create missing folders.
        QDir().mkpath(LibSistema::CarpetaConfiguracion());
        Escribir(LibSistema::CarpetaConfiguracion() + QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"),
                 prm);
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.Cargar();
        QVERIFY(f.optOpcion[4]->isChecked());
        QCOMPARE(f.frameCuentas->title(), QStringLiteral("Cuentas de Ventas"));
        QCOMPARE(Cuenta(f, 0), QStringLiteral("411010001"));
        QCOMPARE(Cuenta(f, 1), QStringLiteral("213010001"));
    }

    // The tax-site kinds: period boxes filled once, help panel over the grid.
    void tiposArca()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.show();
        const QDate hoy = FechaServidor().date();
        f.optOpcion[3]->click();
        QVERIFY(f.TxtMes->isVisible() && f.TxtAnio->isVisible() && f.frmtapar->isVisible());
        QVERIFY(f.Frame2->isVisible() && f.Frame3->isVisible());
        QVERIFY(!f.cmdVerEjemplo->isVisible());
        // QString::number adds no leading zero, so the box must read 2 for February and not 02.
        QCOMPARE(f.TxtMes->text(), QString::number(hoy.month()));
        QCOMPARE(f.TxtAnio->text(), QString::number(hoy.year()));
        QCOMPARE(Cuenta(f, 0), QStringLiteral("411010001"));
        // Typed by the user under kind 3. Moving to kind 2, which shows the same period boxes,
        // must not fill in the current month again.
        f.TxtMes->setText(QStringLiteral("2"));
        f.optOpcion[2]->click();
        QCOMPARE(f.TxtMes->text(), QStringLiteral("2"));
        QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
        f.optOpcion[0]->click();
        QVERIFY(!f.TxtMes->isVisible() && !f.frmtapar->isVisible() && !f.Frame2->isVisible());
    }

    void formato_data()
    {
        QTest::addColumn<bool>("compras");
        // A grid row, counted with the heading as row 0. The rows that depend on the side are
        // tested with a text for that side: row 5 names the purchase account, row 17 gives NC or
        // NCC, and row 18 is FC for sales.
        QTest::addColumn<int>("fila");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("obligatorio");
        QTest::addColumn<QString>("detalle");
        QTest::newRow("cabecera") << false << 0 << "Campo" << "Obligatorio" << "Detalle";
        QTest::newRow("cuenta") << true << 1 << "Cuenta" << "NO" << "Si no se informa, se toma el CUIT como referencia";
        QTest::newRow("cuit") << false << 3 << "CUIT" << "SI" << "";
        QTest::newRow("imputacion compras") << true << 5 << "Imputacion" << "NO"
                                            << "Si no se informa se toma como imputacion la cuenta de compras.";
        QTest::newRow("nro factura") << false << 7 << "Nro Factura" << "SI" << "Formato : Sucursal-Numero, sin letra.";
        QTest::newRow("total ventas") << false << 17 << "Total" << "SI" << "Si es negativo, entonces TC = NC";
        QTest::newRow("total compras") << true << 17 << "Total" << "SI" << "Si es negativo, entonces TC = NCC";
        QTest::newRow("tc ventas") << false << 18 << "TC" << "NO" << "Si no se informa se toma FC";
        QTest::newRow("vencimiento") << true << 19 << "Vencimiento" << "NO" << "";
        // The last row is blank, which makes 21 rows: the heading, 19 fields and this one.
        QTest::newRow("vacia") << true << 20 << "" << "" << "";
    }
    void formato()
    {
        QFETCH(bool, compras);
        QFETCH(int, fila);
        QFETCH(QString, campo);
        QFETCH(QString, obligatorio);
        QFETCH(QString, detalle);
        frmKTImportarComprobantes f;
        // Builds the grid for the other side first, then for the wanted one. Texts left from the
        // first call or rows added on top of it would show in the checks below, where the count
        // must still be 21.
        f.armaFormato(!compras);
        f.armaFormato(compras);
        QCOMPARE(f.MSFlexGrid1->rowCount(), 21);
        QCOMPARE(f.MSFlexGrid1->columnCount(), 4);
        QCOMPARE(Celda(f, fila, 1), campo);
        QCOMPARE(Celda(f, fila, 2), obligatorio);
        QCOMPARE(Detalle(f, fila), detalle);
    }

    // The note beside the creation box says what the ticked box does: missing customers and
    // suppliers are created; only lines without a CUIT take the fallback accounts.
    void notaDelAltaDeCuentas()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.show();
        // The note sits on this page, and widgets on a hidden page are not visible. On another
        // page the first check would pass without saying anything about the note.
        f.SSTab1->setCurrentIndex(1);
        QVERIFY(!f.lblaviso->isVisible());
        // click() is used instead of setChecked because it also sends the clicked signal, as a
        // user's click does.
        f.chkExistencia->click();
        QVERIFY(f.lblaviso->isVisible());
        QCOMPARE(f.lblaviso->text(),
                 QStringLiteral("Los clientes y proveedores que no existan se daran de alta. Solo las lineas sin CUIT se "
                                "tomaran con la cuenta Consumidor Final o Proveedores varios, segun corresponda"));
        f.chkExistencia->click();
        QVERIFY(!f.lblaviso->isVisible());
    }

    // The block: the notice waits for the user, the box ends cleared.
    void bloqueo()
    {
        // Written in lower case, and as "NO" in capitals further down. The block has to take
        // effect with this spelling too.
        GrabaDfg(QStringLiteral("BloquearAltaCLPRImportacionCPTe"), QStringLiteral("si"));
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.show();
        f.SSTab1->setCurrentIndex(1);
        f.chkExistencia->click();
        QVERIFY(!f.chkExistencia->isChecked());
        // The box is unticked but not disabled, so the user can try again once the block is
        // lifted. The end of this test does exactly that on the same form.
        QVERIFY(f.chkExistencia->isEnabled());
        QVERIFY(!f.lblaviso->isVisible());
        const auto avisos = s->ofKind(QStringLiteral("notice"));
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos[0].text, TextoOpcionBloqueada());
        QCOMPARE(avisos[0].title, QStringLiteral("Aviso al operador"));

        // Saved ticked: cleared on loading, with the tooltip.
        QByteArray prm = forms::RegistroPrm(QStringLiteral("chkExistencia"), QStringLiteral("1"));
        Escribir(LibSistema::CarpetaTemporal() + QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"), prm);
        frmKTImportarComprobantes g;
        g.Cargar();
        QVERIFY(!g.chkExistencia->isChecked());
        QCOMPARE(g.chkExistencia->toolTip(), TextoOpcionBloqueada());
        // The script has been recording since the start: one notice from the click on f and one
        // from loading g make two.
        QCOMPARE(s->ofKind(QStringLiteral("notice")).size(), 2);

        // The form f was built while the block was on. That its next click now succeeds shows the
        // setting is read at the click and not kept from construction.
        GrabaDfg(QStringLiteral("BloquearAltaCLPRImportacionCPTe"), QStringLiteral("NO"));
        f.chkExistencia->click();
        QVERIFY(f.chkExistencia->isChecked());
        QVERIFY(f.lblaviso->isVisible());
    }

    // "Ver Detalle": the run number from the item, however long; a blank item is refused.
    void verDetalle()
    {
        // Both rows are inserted before the form exists. The list puts the higher number first, so
        // 12345678 becomes item 0 and 58 item 1.
        Transmision(58, QStringLiteral("/tmp/a.txt"));
        Transmision(12345678, QStringLiteral("/tmp/b.txt"));
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.show();
        f.SSTab1->setCurrentIndex(2);
        QCOMPARE(f.LstImportacion->count(), 2);
        QVERIFY(f.LstImportacion->item(0)->text().startsWith(QStringLiteral("12345678 ")));
        // The number is padded to eight characters and followed by a space: 58 takes six blanks
        // plus that one, while 12345678 fills the field. Reading fewer characters than the field
        // holds would cut the long number short.
        QVERIFY(f.LstImportacion->item(1)->text().startsWith(QStringLiteral("58       ")));

        f.LstImportacion->setCurrentRow(1);
        f.CmdDetalle->click();
        f.LstImportacion->setCurrentRow(0);
        f.CmdDetalle->click();
        const auto formas = s->ofKind(QStringLiteral("form"));
        QCOMPARE(formas.size(), 2);
        QCOMPARE(formas[0].title, QStringLiteral("FrmControl"));
        // The viewer is not opened for real. The script records its name and the values passed to
        // it, in the order of the clicks, so the first entry belongs to run 58.
        QCOMPARE(formas[0].answer.toMap().value(QStringLiteral("NroTrans")).toString(), QStringLiteral("58"));
        QCOMPARE(formas[1].answer.toMap().value(QStringLiteral("NroTrans")).toString(), QStringLiteral("12345678"));

        // Giving the list as parent appends the item, which lands in row 2 behind the two real
        // runs. It begins with blanks and holds no number.
        new QListWidgetItem(QStringLiteral("     sin numero"), f.LstImportacion);
        f.LstImportacion->setCurrentRow(2);
        f.CmdDetalle->click();
        // Row -1 means nothing is selected. It must give the same message as the blank item, which
        // makes two messages and no further form.
        f.LstImportacion->setCurrentRow(-1);
        f.CmdDetalle->click();
        const auto mensajes = s->ofKind(QStringLiteral("message"));
        QCOMPARE(mensajes.size(), 2);
        QCOMPARE(mensajes[0].text, QStringLiteral("elija una importacion de archivos"));
        QCOMPARE(s->ofKind(QStringLiteral("form")).size(), 2);
    }

    // Orders mode: no first page, no unit list, "Importar" runs the orders import.
    void pedidos()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f(ModoArranque::Pedidos);
        f.Cargar();
        f.show();
        QVERIFY(!f.SSTab1->isTabEnabled(0));
        QCOMPARE(f.SSTab1->currentIndex(), 1);
        QVERIFY(!f.Command2->isEnabled());
        QVERIFY(f.optOpcion[6]->isChecked());
        QVERIFY(f.Arranque().ImpBrumas);
        // The casts give the braced list one common element type, since the widgets are of
        // different classes. On failure the object name tells which of them was visible.
        for (QWidget* w : {static_cast<QWidget*>(f.Frame1), static_cast<QWidget*>(f.frameCuentas),
                           static_cast<QWidget*>(f.cboUnegocio), static_cast<QWidget*>(f.Label11),
                           static_cast<QWidget*>(f.chkExistencia), static_cast<QWidget*>(f.lblaviso)})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        // Cargar fills this list in the normal mode, two entries in the test named carga, but must
        // leave it alone here.
        QCOMPARE(f.cboUnegocio->count(), 0);
        // Also guards the loop above: these controls being visible shows that the page itself is
        // on screen, so the others are hidden on their own account.
        QVERIFY(f.txtruta->isVisible() && f.cmdImportar->isVisible());
        const OpcionesImportacion o = Importar(f, QStringLiteral("/tmp/pedidos.txt"));
        QCOMPARE(o.tipo, TipoImportacion::Pedidos);
        QVERIFY(o.ImpBrumas);
        QCOMPARE(o.ruta, QStringLiteral("/tmp/pedidos.txt"));
    }

    // The wizard's load: the saved kind runs its handler again, the unit list is filled.
    void carga()
    {
        // The file holds an account that kind 1 would not propose. Because loading runs the
        // handler of the kind again, the box must end with 511010001 and not with "vieja".
        QByteArray prm = forms::RegistroPrm(QStringLiteral("optOpcion1"), QStringLiteral("Verdadero")) +
                         forms::RegistroPrm(QStringLiteral("txtCuentasCpra0"), QStringLiteral("vieja"));
        Escribir(LibSistema::CarpetaTemporal() + QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"), prm);
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.Cargar();
        QVERIFY(f.optOpcion[1]->isChecked());
        QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
        QCOMPARE(f.SSTab1->currentIndex(), 0);
        QCOMPARE(f.cboUnegocio->count(), 2);
        QCOMPARE(f.cboUnegocio->currentIndex(), 0);
        QCOMPARE(f.cboUnegocio->itemText(1), QStringLiteral("   1 CASA CENTRAL"));
    }

    // The saved business unit, kind and path come back; a value a control refuses (a unit
    // no longer in the list) skips that control only.
    void restaurarGuardados_data()
    {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<int>("esperada");
        // The list has two entries, at 0 and 1. A saved "1" selects the second, while a saved "5"
        // finds nothing and the choice stays at 0.
        QTest::newRow("the user's unit") << "1" << 1;
        QTest::newRow("a unit no longer listed") << "5" << 0;
    }
    void restaurarGuardados()
    {
        QFETCH(QString, unidad);
        QFETCH(int, esperada);
        // The unit is the first record on purpose: when it is refused, the kind and the path come
        // after it and must still be restored.
        const QByteArray prm = forms::RegistroPrm(QStringLiteral("cboUnegocio"), unidad)
                               + forms::RegistroPrm(QStringLiteral("optOpcion1"), QStringLiteral("Verdadero"))
                               + forms::RegistroPrm(QStringLiteral("txtruta"), QStringLiteral("/tmp/compras.txt"));
        Escribir(LibSistema::CarpetaTemporal() + QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"), prm);
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.Cargar();
        QCOMPARE(f.cboUnegocio->currentIndex(), esperada);
        QVERIFY(f.optOpcion[1]->isChecked());
        QCOMPARE(f.txtruta->text(), QStringLiteral("/tmp/compras.txt"));
        QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
    }

    // "Importar" with no kind chosen says so and runs nothing.
    void importarSinTipo()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.show();
        // An exclusive group does not let its checked button be unchecked, so exclusivity goes off
        // first for each button. Without that, one kind could stay chosen and the message would
        // not appear. std::as_const keeps the range loop from detaching the container.
        for (QRadioButton* o : std::as_const(f.optOpcion)) {
            o->setAutoExclusive(false);
            o->setChecked(false);
        }
        f.txtruta->setText(QStringLiteral("/tmp/no.txt"));
        QTest::mouseClick(f.cmdImportar, Qt::LeftButton);
        const auto m = s->ofKind(QStringLiteral("message"));
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].text, QStringLiteral("Seleccione el tipo de importacion"));
        // No register row may exist after the refusal, which also relies on the demo database
        // starting without any.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")).toInt(), 0);
    }

    // "Salir" saves the values, without the tax password.
    void salir()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.show();
        f.optOpcion[1]->click();
        f.OptAfip[1]->click();
        f.txtruta->setText(QStringLiteral("/tmp/compras.xls"));
        f.txtArcaClave->setText(QStringLiteral("secreta"));
        f.CmdSalir->click();
        QVERIFY(!f.isVisible());
        // The password is wiped from the box too, not just left out of the file, because the form
        // object still exists after the window closes.
        QVERIFY(f.txtArcaClave->text().isEmpty());
        const auto v = LeerParametrosForm(QLatin1String(NombreFormularioImportacion));
        // The keys are looked up in lower case, though the .PRM files written by hand in other
        // tests use names such as optOpcion1. LeerParametrosForm returns them in that form.
        QCOMPARE(v.value(QStringLiteral("optopcion1")), QStringLiteral("Verdadero"));
        QCOMPARE(v.value(QStringLiteral("optafip1")), QStringLiteral("Verdadero"));
        QCOMPARE(v.value(QStringLiteral("txtruta")), QStringLiteral("/tmp/compras.xls"));
        QCOMPARE(v.value(QStringLiteral("txtcuentascpra0")), QStringLiteral("511010001"));
        // Asks that the key be absent, which is stricter than an empty value: no record at all may
        // be written for this box.
        QVERIFY(!v.contains(QStringLiteral("txtarcaclave")));
        // Reads the same saved values as the import would take them: optOpcion1 becomes the
        // purchase kind and optAfip1 turns comparing only off.
        const ValoresGuardados g = LeerValoresGuardados(v);
        QCOMPARE(g.tipo, TipoImportacion::ComprasPersonalizado);
        QVERIFY(!g.soloComparar);

        // Loaded again: the values come back, the tax-site column list whole.
        frmKTImportarComprobantes g2;
        g2.Cargar();
        QVERIFY(g2.optOpcion[1]->isChecked() && g2.OptAfip[1]->isChecked());
        QCOMPARE(g2.txtruta->text(), QStringLiteral("/tmp/compras.xls"));
        // The text runs over several lines. Finding its last two after the reload shows that the
        // line breaks were kept and that it was not cut at the first one.
        QVERIFY(g2.Text1->toPlainText().endsWith(QStringLiteral("P-IVA\nQ-Imp. Total")));
    }

    // "Archivo Modelo": a missing model is reported; the copy goes to a writable folder
    // and is opened; a same-named copy the user changed is kept.
    void archivoModelo()
    {
        QTemporaryDir programa, documentos;
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.CarpetaModelo = programa.path();
        f.CarpetaCopias = documentos.path();
        // The folder for the model is still empty, so this first call must end in the message.
        // Nothing may be opened, which is why the later count of opened files is 1.
        f.cmdVerEjemplo_Click();
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
        QCOMPARE(s->ofKind(QStringLiteral("message"))[0].text,
                 QStringLiteral("No existe el archivo. Solicitelo al encargado de sistemas"));

        const QString modelo = programa.filePath(QStringLiteral("MODELO_IMPORTACION_COMPROBANTES.xls"));
        Escribir(modelo, "modelo");
        f.cmdVerEjemplo_Click();
        const auto abiertos = s->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        // Only the start and end of the name are checked, because the part between them comes from
        // the clock.
        QVERIFY(abiertos[0].text.startsWith(documentos.filePath(QStringLiteral("IMPORTACION_COMPROBANTES"))));
        QVERIFY(abiertos[0].text.endsWith(QStringLiteral(".xls")));

        // A fixed time makes the name predictable: 9:05:07 gives 090507, each part with two
        // digits.
        const QDateTime momento(QDate(2026, 12, 17), QTime(9, 5, 7));
        const QString primera = frmKTImportarComprobantes::CopiarModelo(modelo, documentos.path(), momento);
        QCOMPARE(primera, documentos.filePath(QStringLiteral("IMPORTACION_COMPROBANTES090507.xls")));
        // Same moment and same content as the copy already there, so that file is used again and
        // no second one is made.
        QCOMPARE(frmKTImportarComprobantes::CopiarModelo(modelo, documentos.path(), momento), primera);
        // Now the name is taken by a file that differs from the model. The new copy must move on
        // to the suffix _2, and the read below checks that the user's text was left as it was.
        Escribir(primera, "editada por el usuario");
        QCOMPARE(frmKTImportarComprobantes::CopiarModelo(modelo, documentos.path(), momento),
                 documentos.filePath(QStringLiteral("IMPORTACION_COMPROBANTES090507_2.xls")));
        QFile e(primera);
        QVERIFY(e.open(QIODevice::ReadOnly));
        QCOMPARE(e.readAll(), QByteArray("editada por el usuario"));

        QString error;
        // The target folder does not exist. The failure shows as an empty path, with the reason in
        // the last argument.
        QVERIFY(frmKTImportarComprobantes::CopiarModelo(modelo, documentos.filePath(QStringLiteral("no/esta")), momento,
                                                        &error)
                    .isEmpty());
        QVERIFY(error.startsWith(QStringLiteral("No se pudo copiar el archivo modelo")));
    }

    // Without a folder set, the copy goes to the documents folder the desktop names (XDG
    // user dirs), else to the home folder: never to the temporary folder, which is emptied.
    void archivoModeloEnDocumentos_data()
    {
        QTest::addColumn<QString>("userDirs");  // XDG_DOCUMENTS_DIR in user-dirs.dirs, "" none
        QTest::addColumn<bool>("crearDocumentos");
        QTest::addColumn<QString>("esperada");  // relative to the home folder
        QTest::newRow("~/Documents missing: the home folder") << "" << false << "";
        QTest::newRow("~/Documents") << "" << true << "Documents";
        QTest::newRow("the desktop's own name") << "$HOME/Documentos" << true << "Documentos";
        QTest::newRow("named but missing: the home folder") << "$HOME/Documentos" << false << "";
    }
    void archivoModeloEnDocumentos()
    {
        QFETCH(QString, userDirs);
        QFETCH(bool, crearDocumentos);
        QFETCH(QString, esperada);
        QTemporaryDir programa, casa;
        const QByteArray homeAntes = qgetenv("HOME"), configAntes = qgetenv("XDG_CONFIG_HOME");
        // A failing check returns from the test at once, so the old environment is put back by a
        // guard and not by lines at the end. Later tests in this process would otherwise look for
        // their folders under a deleted home.
        const auto restaurar = qScopeGuard([&] {
            qputenv("HOME", homeAntes);
            // qgetenv gives an empty result for a variable that is unset as well as for an empty
            // one, so an empty value is restored by unsetting it.
            if (configAntes.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", configAntes);
        });
        // Both variables must change before the form looks for the documents folder, since Qt
        // finds it through HOME and the user-dirs.dirs file in the configuration folder.
        qputenv("HOME", casa.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", casa.filePath(QStringLiteral(".config")).toUtf8());
        if (!userDirs.isEmpty()) {
            QVERIFY(QDir().mkpath(casa.filePath(QStringLiteral(".config"))));
            Escribir(casa.filePath(QStringLiteral(".config/user-dirs.dirs")),
                     "XDG_DOCUMENTS_DIR=\"" + userDirs.toUtf8() + "\"\n");
        }
        // An empty expectation stands for the home folder itself. In the last row the desktop
        // names ~/Documentos but nothing creates it, so the copy has to land in the home folder.
        const QString carpeta = esperada.isEmpty() ? casa.path() : casa.filePath(esperada);
        if (crearDocumentos)
            QVERIFY(QDir().mkpath(carpeta));
        Escribir(programa.filePath(QStringLiteral("MODELO_IMPORTACION_COMPROBANTES.xls")), "modelo");
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.CarpetaModelo = programa.path();
        f.cmdVerEjemplo_Click();
        const auto abiertos = s->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        // Both sides go through absolutePath, so a difference in how the same folder is written
        // does not fail the test.
        QCOMPARE(QFileInfo(abiertos[0].text).absolutePath(), QDir(carpeta).absolutePath());
        // Catches a folder that already ends in a slash being joined to the name with another one,
        // which comparing folders would not show.
        QVERIFY2(!abiertos[0].text.contains(QStringLiteral("//")), qPrintable(abiertos[0].text));
        QVERIFY(QFileInfo::exists(abiertos[0].text));
    }

    // "Importar" hands the form's values to the engine.
    void importar()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.Cargar();
        f.optOpcion[0]->click();
        f.OptAfip[1]->click();
        f.txtruta->setText(QStringLiteral("/tmp/ventas.txt"));
        f.cboUnegocio->setCurrentIndex(1);
        // No path is passed, so the helper leaves the one typed above in the box.
        const OpcionesImportacion o = Importar(f);
        QCOMPARE(o.tipo, TipoImportacion::VentasPersonalizado);
        QVERIFY(!o.soloComparar);
        QCOMPARE(o.ruta, QStringLiteral("/tmp/ventas.txt"));
        // The same unit reaches the engine twice: as the whole text of the entry and as its first
        // four characters, "   1", with the leading blanks kept.
        QCOMPARE(o.unegocioCombo, QStringLiteral("   1 CASA CENTRAL"));
        QCOMPARE(o.unegocioForm, QStringLiteral("   1"));
        QCOMPARE(o.ctaCompra, QStringLiteral("411010001"));
        QVERIFY(!o.ImpBrumas);
    }

    // After a run its report stays one click away, and the register row knows it; a start
    // refused next (an empty file, a missing default account) clears the last run's counts
    // from the status line, says why there and takes no run number.
    void estadoEInformeEntreCorridas()
    {
        const QString ventas = QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/personalizado_ventas_demo.txt");
        const QString vacio = temporal_.filePath(QStringLiteral("vacio.txt"));
        Escribir(vacio, QByteArray());
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.Cargar();
        QString visor;
        // Stands in for the viewer and keeps the run number it would get, which is used below to
        // find the report the way the viewer does.
        f.alMostrarControl = [&](const QString& nro) { visor = nro; };
        f.show();
        f.optOpcion[0]->click();
        f.txtruta->setText(ventas);
        QVERIFY(!f.cmdVerInforme->isEnabled());
        // No click on OptAfip[1] came before, so this run only compares. Its counts appear in the
        // status line here and in the register row checked at the end.
        f.cmdImportar->click();
        QVERIFY2(f.lblStatus->text().contains(QStringLiteral("No encontrados: 5")), qPrintable(f.lblStatus->text()));
        const QString informe = f.InformeUltimaCorrida();
        QVERIFY(QFileInfo::exists(informe));
        QVERIFY(f.cmdVerInforme->isEnabled());
        QVERIFY(f.lblStatus->toolTip().contains(informe));
        // The viewer of that run finds the report by its number.
        QCOMPARE(InformeDeTransmision(visor), informe);
        // Empties the record so that the counts and indexes below start from zero for each step.
        s->clear();
        f.cmdVerInforme->click();
        QCOMPARE(s->ofKind(QStringLiteral("open")).value(0).text, informe);
        // The reference for both refusals that follow. It is compared once, after the second, so a
        // number taken by either of them would show.
        const int corridas = Valor(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")).toInt();

        // An empty file: one message with one button; nothing of the last run stays shown.
        s->clear();
        f.txtruta->setText(vacio);
        f.cmdImportar->click();
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
        QCOMPARE(s->ofKind(QStringLiteral("message"))[0].text, QStringLiteral("El archivo esta vacio"));
        QCOMPARE(f.lblStatus->text(), QStringLiteral("El archivo esta vacio"));
        QVERIFY(!f.cmdVerInforme->isEnabled());
        QVERIFY(f.lblStatus->toolTip().isEmpty());

        // A default account that does not exist: refused before the run number is taken.
        s->clear();
        f.txtruta->setText(ventas);
        f.txtCuentasCpra[0]->setText(QStringLiteral("999"));
        f.cmdImportar->click();
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
        QVERIFY(f.lblStatus->text().startsWith(QStringLiteral("No existe la cuenta de Ventas")));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")).toInt(), corridas);
        f.SSTab1->setCurrentIndex(2);
        // Entering the page lists one entry per run in the register; the two refused starts must
        // not appear. Item 0 is the newest run, so it is the one that read the sample.
        QCOMPARE(f.LstImportacion->count(), corridas);
        QVERIFY2(f.LstImportacion->item(0)->text().contains(QStringLiteral(" / Lineas: 6, solo comparo (no grabo nada), 5 no registrados / ")),
                 qPrintable(f.LstImportacion->item(0)->text()));
    }

    // "Salir" during a run asks; Yes stops the run after the voucher being read, writes its
    // counts and closes the window once the run has ended; No lets it go on. The window is
    // never hidden while the run goes on.
    void salirDuranteImportacion_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::newRow("si") << int(platform::vbYes);
        QTest::newRow("no") << int(platform::vbNo);
    }
    void salirDuranteImportacion()
    {
        QFETCH(int, respuesta);
        const bool detener = respuesta == platform::vbYes;
        const QString ruta = temporal_.filePath(QStringLiteral("ventas.dat"));
        // Four short lines are enough, since the reader registered below ignores their content and
        // only the line numbers count.
        Escribir(ruta, "1\r\n2\r\n3\r\n4\r\n");
        platform::ScopedScript s;
        // The answer has to be waiting before the run starts, because the question comes up inside
        // the click on Importar.
        s->push(respuesta);
        frmKTImportarComprobantes f;
        f.Cargar();
        f.alMostrarControl = {};
        f.show();
        f.optOpcion[0]->click();
        f.OptAfip[1]->click();
        f.txtruta->setText(ruta);
        QList<qint64> leidas;
        QList<bool> visible;
        ResultadoImportacion r;
        f.Arranque().correrMotor = [&](MotorImportacion& m) {
            // Takes the place of the normal reader for this kind. The form is therefore driven
            // from inside the engine's loop while nothing is booked.
            m.RegistrarLector(TipoImportacion::VentasPersonalizado, std::make_shared<LectorQueSale>(m, [&](MotorImportacion& mm) {
                leidas << mm.Estado().Linea;
                if (mm.Estado().Linea == 2)
                    f.CmdSalir->click();
                // Noted after the click has been answered, so a window that hid itself straight
                // away would put a false in the list.
                visible << f.isVisible();
            }));
            // Kept outside the hook as well, because the form uses up the returned value and the
            // checks below need the end state, the run number and the report path.
            r = m.ControlImportacion();
            return r;
        };
        f.cmdImportar->click();
        const auto preguntas = s->ofKind(QStringLiteral("message"));
        QCOMPARE(preguntas.size(), 1);
        QVERIFY(preguntas[0].text.startsWith(QStringLiteral("Hay una importacion en curso.")));
        QVERIFY(!visible.contains(false));
        if (detener) {
            QCOMPARE(r.fin, FinImportacion::DetenidaPorUsuario);
            QCOMPARE(leidas, (QList<qint64>{1, 2}));
            // The report says the run was stopped, and where; the register keeps no counts.
            QVERIFY(Valor(QStringLiteral("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Transmision = %1")
                              .arg(r.NroTransmision))
                        .isNull());
            QFile informe(r.ArchivoInforme);
            QVERIFY(informe.open(QIODevice::ReadOnly));
            QVERIFY(informe.readAll().endsWith("Importacion detenida por el usuario despues de la linea 2 de 4\r\n"));
            // The click on Importar has returned, so the run is over. Together with the visibility
            // list this shows that the window closed after the run and not during it.
            QVERIFY(!f.isVisible());
        } else {
            QCOMPARE(r.fin, FinImportacion::Finalizada);
            QCOMPARE(leidas, (QList<qint64>{1, 2, 3, 4}));
            QVERIFY(f.isVisible());
        }
    }

    // Qt's own dialogs and buttons speak Spanish, as main() installs them.
    void traduccionesQt()
    {
        // The installed translators belong to the whole application, so they stay in force for the
        // tests that run after this one.
        QVERIFY2(platform::installSpanishQtTranslations(), "qt6-translations-l10n is not installed");
        QDialogButtonBox b(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(b.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(b.button(QDialogButtonBox::Open)->text(), QStringLiteral("Abrir"));
    }

    // Pictures of the pages for looking at (KT_CAPTURAS names the folder).
    void capturas()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS is not set");
        QDir().mkpath(carpeta);
        platform::ScopedScript s;
        s->setInteractive(false);
        // The short wait lets pending layout and painting happen, otherwise the picture could show
        // the page before the change. A failing save leaves only this lambda, and the test goes
        // on.
        auto guardar = [&](QWidget& w, const char* nombre) {
            QTest::qWait(50);
            QVERIFY(w.grab().save(QDir(carpeta).filePath(QString::fromLatin1(nombre))));
        };
        {
            frmKTImportarComprobantes f;
            f.Cargar();
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            f.optOpcion[0]->click();
            guardar(f, "asistente_tipo_personalizado.png");
            f.optOpcion[3]->click();
            guardar(f, "asistente_tipo_arca.png");
            // A hotel kind after a purchase kind: its page shows the sales accounts.
            f.optOpcion[2]->click();
            f.optOpcion[4]->click();
            f.Command1->click();
            guardar(f, "asistente_cuentas_hotel.png");
            f.Command2->click();
            f.optOpcion[0]->click();
            f.Command1->click();
            f.txtruta->setText(QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) +
                               QStringLiteral("/samples/personalizado_ventas_demo.txt"));
            f.OptAfip[1]->click();
            f.chkExistencia->click();
            guardar(f, "asistente_archivo.png");
            // Clears the viewer hook after Cargar and before the import, so the picture after it
            // shows the wizard itself.
            f.alMostrarControl = {};
            f.cmdImportar->click();
            guardar(f, "asistente_archivo_importado.png");
            f.SSTab1->setCurrentIndex(2);
            if (f.LstImportacion->count() > 0)
                f.LstImportacion->setCurrentRow(0);
            guardar(f, "asistente_control.png");
        }
        {
            // A run under way, "Salir" asked in the real message box (answered Si), and the
            // window after the run stopped, just before it closes.
            const QString ruta = temporal_.filePath(QStringLiteral("largo.dat"));
            QByteArray lineas;
            for (int i = 1; i <= 40; ++i)
                lineas += QByteArray::number(i) + "\r\n";
            Escribir(ruta, lineas);
            frmKTImportarComprobantes f;
            f.Cargar();
            f.alMostrarControl = {};
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            f.optOpcion[0]->click();
            f.Command1->click();
            f.OptAfip[1]->click();
            f.txtruta->setText(ruta);
            // Replaces the script with real message boxes from here on. A question now blocks
            // until a button is pressed, so the code below has to answer it itself.
            platform::setUserInteraction(std::make_shared<platform::WidgetInteraction>());
            f.Arranque().correrMotor = [&](MotorImportacion& m) {
                m.RegistrarLector(TipoImportacion::VentasPersonalizado, std::make_shared<LectorQueSale>(m, [&](MotorImportacion& mm) {
                    mm.Estado().TextoEstado = QStringLiteral("Comprobante existente, se omite");
                    mm.MostrarProgresoImportacion();
                    if (mm.Estado().Linea != 12)
                        return;
                    guardar(f, "asistente_en_curso.png");
                    // The timer must be set before "Salir" is clicked. That click opens a modal
                    // box and does not return until it is answered, so only the event loop of the
                    // box can run this code, 300 ms later.
                    QTimer::singleShot(300, [&] {
                        QWidget* caja = QApplication::activeModalWidget();
                        QVERIFY(caja);
                        QVERIFY(caja->grab().save(QDir(carpeta).filePath(QStringLiteral("asistente_salir_pregunta.png"))));
                        // The button is found by its Spanish label. If no label matched, nothing
                        // would be pressed and the click on "Salir" would not return.
                        for (QPushButton* b : caja->findChildren<QPushButton*>())
                            if (b->text() == QString::fromUtf8("S\u00ed"))
                                b->click();
                    });
                    f.CmdSalir->click();
                }));
                const ResultadoImportacion r = m.ControlImportacion();
                // The engine has ended but the hook has not returned yet, and the form closes only
                // after that. It is the one moment when the stopped run can be pictured.
                guardar(f, "asistente_detenido.png");
                return r;
            };
            f.cmdImportar->click();
            QVERIFY(!f.isVisible());
        }
        {
            frmKTImportarComprobantes f(ModoArranque::Pedidos);
            f.Cargar();
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            guardar(f, "asistente_pedidos.png");
        }
    }

    // A wizard left open after a run lets go of the database: nothing of it stays beside the
    // file, a backup restored meanwhile with mv serves another process whole, and the
    // wizard's next use works on the restored file.
    void inactivoSueltaLaBase()
    {
        platform::ScopedScript s;
        const QString ruta = base_->archivo();
        const QString copia = ruta + QStringLiteral(".respaldo");
        // The copy is made before the row Z1 is written. The absence of that row later tells the
        // restored file from the old one.
        QVERIFY(QFile::copy(ruta, copia));
        frmKTImportarComprobantes f;
        f.show();
        f.optOpcion[0]->click();
        Ejecutar(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('Z1', 'de una corrida')"));
        // SQLite keeps this file beside the database while a connection in WAL mode is open. Its
        // presence shows that the wizard's process is holding the database, so its disappearance
        // below means something.
        QVERIFY(QFile::exists(ruta + QStringLiteral("-wal")));
        // Waits up to ten seconds with the event loop running, which the form needs in order to
        // notice it is idle. SQLite removes the -wal file when the last connection closes cleanly.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(ruta + QStringLiteral("-wal")), 10000);
        // QFile::rename does not overwrite an existing file, so the system call is used. It puts
        // the copy in place of the database in one step, as mv does within one file system.
        QVERIFY(::rename(QFile::encodeName(copia).constData(), QFile::encodeName(ruta).constData()) == 0);
        // Another process adds ten rows to the restored file, with codes that begin with H. A log
        // left over from the old database could spoil this step, and the integrity check after it
        // would tell.
        QCOMPARE(AltasEnOtroProceso(ruta, 10, QStringLiteral("H")), 0);
        QCOMPARE(IntegridadDe(ruta), QStringLiteral("ok"));
        f.optOpcion[1]->click();
        QCOMPARE(Cuenta(f, 0), QStringLiteral("511010001"));
        // The wizard must see the ten rows written by the other process and none with Z. Still
        // holding the replaced file, it would find the opposite: no H rows and Z1 present.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'H%'")).toInt(), 10);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'Z%'")).toInt(), 0);
    }
};

// Supplies main with a QApplication, which the widgets need. The generated moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstAsistente)
#include "tst_asistente.moc"
