// Saved form control values: the .PRM layout byte for byte, the restore, the form's place.
#include "forms_support/ModParametrosForm.h"
#include "platform/util/LibSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {
QString Largo300()
{
    QString s;
    for (int i = 0; i < 300; ++i)
        s.append(QChar(u'a' + i % 26));
    return s;
}

// The sample form; its fields are filled by Llenar().
struct FormPrueba {
    QWidget form;
    QLineEdit* archivo;
    QLineEdit* campos0;
    QLineEdit* campos2;
    QLineEdit* clave;
    QCheckBox* existencia;
    QCheckBox* gris;
    QRadioButton* opcion0;
    QRadioButton* opcion1;
    QComboBox* modo;
    QLineEdit* largo;
    QLineEdit* nombreLargo;
    FormPrueba()
    {
        form.setObjectName(QStringLiteral("frmPrueba"));
        auto* lay = new QVBoxLayout(&form);
        auto nueva = [&](const char* nombre) {
            auto* e = new QLineEdit(&form);
            e->setObjectName(QLatin1String(nombre));
            lay->addWidget(e);
            return e;
        };
        archivo = nueva("txtArchivo");
        campos0 = nueva("txtfields");
        campos0->setProperty("Index", 0);
        campos2 = nueva("txtfields");
        campos2->setProperty("Index", 2);
        clave = nueva("txtArcaClave");
        clave->setEchoMode(QLineEdit::Password);
        existencia = new QCheckBox(&form);
        existencia->setObjectName(QStringLiteral("chkExistencia"));
        gris = new QCheckBox(&form);
        gris->setObjectName(QStringLiteral("chkGris"));
        gris->setTristate(true);
        opcion0 = new QRadioButton(&form);
        opcion0->setObjectName(QStringLiteral("optOpcion"));
        opcion0->setProperty("Index", 0);
        opcion1 = new QRadioButton(&form);
        opcion1->setObjectName(QStringLiteral("optOpcion"));
        opcion1->setProperty("Index", 1);
        modo = new QComboBox(&form);
        modo->setObjectName(QStringLiteral("cboModo"));
        modo->addItems({QStringLiteral("Comparar"), QStringLiteral("Crear")});
        new QLabel(QStringLiteral("no se guarda"), &form);
        largo = nueva("txtLargo");
        nombreLargo = nueva("txtNombreDeControlMuyLargo");
        opcion0->setChecked(true);
    }
    void Llenar()
    {
        archivo->setText(QStringLiteral("C:\\datos\\Año fiscal ñ €.xls"));
        campos0->setText(QStringLiteral("1.1.01"));
        campos2->setText(QStringLiteral("  con blancos  "));
        clave->setText(QStringLiteral("secreto"));
        existencia->setChecked(true);
        gris->setCheckState(Qt::PartiallyChecked);
        opcion1->setChecked(true);
        modo->setCurrentIndex(1);
        largo->setText(Largo300());
        nombreLargo->setText(QStringLiteral("perdido"));
    }
};

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

class TstParametrosForm : public QObject {
    Q_OBJECT
    QTemporaryDir temp_;

private slots:
    void initTestCase()
    {
        LibSistema::EstablecerBaseTemporal(temp_.path());
        qputenv("XDG_CONFIG_HOME", temp_.filePath(QStringLiteral("config")).toUtf8());
    }

    void fileMatchesTheRecordLayout()
    {
        FormPrueba f;
        f.Llenar();
        GuardaParametrosForm(&f.form, QStringLiteral("_X"));
        const QString ruta = ArchivoParametrosForm(&f.form, QStringLiteral("_X"));
        QVERIFY(ruta.startsWith(LibSistema::CarpetaConfiguracion()));
        QVERIFY(ruta.endsWith(QStringLiteral("/frmPrueba_X.PRM")));
        const QByteArray escrito = Leer(ruta);
        QCOMPARE(escrito, Leer(qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/forms_support/frmPrueba_X.PRM")));
        QVERIFY(!escrito.contains("secreto"));
    }

    void readBackRestoresEveryKind()
    {
        {
            FormPrueba f;
            f.Llenar();
            GuardaParametrosForm(&f.form, QStringLiteral("_X"));
        }
        FormPrueba g;
        g.clave->setText(QStringLiteral("tecleada"));
        QSignalSpy clicExistencia(g.existencia, &QCheckBox::clicked);
        QSignalSpy clicOpcion(g.opcion1, &QRadioButton::clicked);
        CargaParametrosForm(&g.form, QStringLiteral("_X"));
        QCOMPARE(g.archivo->text(), QStringLiteral("C:\\datos\\Año fiscal ñ €.xls"));
        QCOMPARE(g.campos0->text(), QStringLiteral("1.1.01"));
        QCOMPARE(g.campos2->text(), QStringLiteral("con blancos"));
        QCOMPARE(g.clave->text(), QStringLiteral("tecleada"));
        QVERIFY(g.existencia->isChecked());
        QCOMPARE(g.gris->checkState(), Qt::PartiallyChecked);
        QVERIFY(g.opcion1->isChecked());
        QVERIFY(!g.opcion0->isChecked());
        QCOMPARE(g.modo->currentIndex(), 1);
        QCOMPARE(g.largo->text(), Largo300().left(254));
        QVERIFY(g.nombreLargo->text().isEmpty());
        // The restored values ran the click handlers, as a user's click would.
        QCOMPARE(clicExistencia.size(), 1);
        QCOMPARE(clicOpcion.size(), 1);

        // Saved again, the file is the same byte for byte (files move between machines).
        const QString ruta = ArchivoParametrosForm(&g.form, QStringLiteral("_X"));
        const QByteArray antes = Leer(ruta);
        g.clave->clear();
        g.largo->setText(Largo300());
        g.campos2->setText(QStringLiteral("  con blancos  "));
        g.nombreLargo->setText(QStringLiteral("perdido"));
        GuardaParametrosForm(&g.form, QStringLiteral("_X"));
        QCOMPARE(Leer(ruta), antes);
    }

    void controlNameRestoresOnlyThatControl()
    {
        {
            FormPrueba f;
            f.Llenar();
            GuardaParametrosForm(&f.form, QString());
        }
        FormPrueba g;
        g.form.move(40, 50);
        CargaParametrosForm(&g.form, QString(), QStringLiteral("TXTFIELDS2"));
        QCOMPARE(g.campos2->text(), QStringLiteral("con blancos"));
        QVERIFY(g.campos0->text().isEmpty());
        QVERIFY(!g.existencia->isChecked());
        QVERIFY(g.opcion0->isChecked());
    }

    void placeAndSizeInTwips()
    {
        const double tpp = forms::TwipsPorPixel(nullptr);
        QWidget f;
        f.setObjectName(QStringLiteral("frmLugar"));
        f.setGeometry(100, 80, 400, 300);
        GuardaParametrosForm(&f, QString());
        const QByteArray datos = Leer(ArchivoParametrosForm(&f, QString()));
        QCOMPARE(datos.size(), 4 * forms::LargoRegistroPrm);
        QCOMPARE(datos.mid(0, 25).trimmed(), QByteArray("Top"));
        QCOMPARE(datos.mid(25, 254).trimmed(), QByteArray::number(qRound(f.pos().y() * tpp)));
        QCOMPARE(datos.mid(281 * 2, 25).trimmed(), QByteArray("Width"));
        QCOMPARE(datos.mid(281 * 2 + 25, 254).trimmed(), QByteArray::number(qRound(400 * tpp)));

        QWidget g;
        g.setObjectName(QStringLiteral("frmLugar"));
        g.setGeometry(0, 0, 200, 100);
        CargaParametrosForm(&g, QString());
        QCOMPARE(g.pos(), f.pos());
        QCOMPARE(g.size(), QSize(400, 300));

        // With a suffix no place is written and none restored.
        GuardaParametrosForm(&f, QStringLiteral("_B"));
        QCOMPARE(Leer(ArchivoParametrosForm(&f, QStringLiteral("_B"))).size(), 0);
    }

    void placeKeptOnTheScreen()
    {
        const double tpp = forms::TwipsPorPixel(nullptr);
        const QSize pantalla = QGuiApplication::primaryScreen()->geometry().size();
        QFile arch(LibSistema::CarpetaTemporal() + QStringLiteral("frmFuera.PRM"));
        QVERIFY(arch.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arch.write(forms::RegistroPrm(QStringLiteral("Top"), QStringLiteral("-300")));
        arch.write(forms::RegistroPrm(QStringLiteral("Left"), QStringLiteral("30000000")));
        arch.write(forms::RegistroPrm(QStringLiteral("Height"), QString::number(qRound((pantalla.height() + 500) * tpp))));
        arch.write(forms::RegistroPrm(QStringLiteral("Width"), QString::number(qRound(300 * tpp))));
        arch.close();
        QWidget f;
        f.setObjectName(QStringLiteral("frmFuera"));
        f.setGeometry(10, 10, 100, 100);
        CargaParametrosForm(&f, QString());
        QCOMPARE(f.pos(), QPoint(0, 0));
        QCOMPARE(f.size(), QSize(300, pantalla.height()));

        // A fixed dialog gets its place back but keeps its designed size.
        QWidget d;
        d.setObjectName(QStringLiteral("frmFuera"));
        d.setProperty("BorderStyle", 3);
        d.setGeometry(10, 10, 120, 90);
        CargaParametrosForm(&d, QString());
        QCOMPARE(d.size(), QSize(120, 90));
    }

    void missingFileIsCreatedEmpty()
    {
        QWidget f;
        f.setObjectName(QStringLiteral("frmNuevo"));
        auto* e = new QLineEdit(QStringLiteral("queda"), &f);
        e->setObjectName(QStringLiteral("txtA"));
        const QString ruta = ArchivoParametrosForm(&f, QString());
        QVERIFY(!QFile::exists(ruta));
        CargaParametrosForm(&f, QString());
        QVERIFY(QFile::exists(ruta));
        QCOMPARE(QFileInfo(ruta).size(), 0);
        QCOMPARE(e->text(), QStringLiteral("queda"));
    }

    // A value a control refuses (an index past the list) skips that control only.
    void refusedValueSkipsThatControl()
    {
        QFile arch(LibSistema::CarpetaTemporal() + QStringLiteral("frmMalo.PRM"));
        QVERIFY(arch.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arch.write(forms::RegistroPrm(QStringLiteral("txtA"), QStringLiteral("uno")));
        arch.write(forms::RegistroPrm(QStringLiteral("cboB"), QStringLiteral("7")));
        arch.write(forms::RegistroPrm(QStringLiteral("txtC"), QStringLiteral("tres")));
        arch.close();
        QWidget f;
        f.setObjectName(QStringLiteral("frmMalo"));
        auto* a = new QLineEdit(&f);
        a->setObjectName(QStringLiteral("txtA"));
        auto* b = new QComboBox(&f);
        b->setObjectName(QStringLiteral("cboB"));
        b->addItem(QStringLiteral("solo"));
        auto* c = new QLineEdit(&f);
        c->setObjectName(QStringLiteral("txtC"));
        CargaParametrosForm(&f, QString());
        QCOMPARE(a->text(), QStringLiteral("uno"));
        QCOMPARE(b->currentIndex(), 0);
        QCOMPARE(c->text(), QStringLiteral("tres"));
    }
};

QTEST_MAIN(TstParametrosForm)
#include "tst_parametrosform.moc"
