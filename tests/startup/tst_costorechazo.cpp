// A refused login costs one key derivation whoever is named: a missing user, a user whose
// stored password is no hash, a wrong password. Counted, not timed (bench_acceso times it).
// Its own program, so that the first refusal of the process is the one measured.
#include "support/BaseDePrueba.h"

#include "platform/util/PasswordHash.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModUsuario.h"

#include <QtTest>

class TstCostoRechazo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void unaDerivacionPorRechazo_data();
    void unaDerivacionPorRechazo();

private:
    std::unique_ptr<BaseDePrueba> base_;
};

void TstCostoRechazo::initTestCase()
{
    InstalacionConfig::EstablecerArchivo(QStringLiteral("/nonexistent/instalacion.ini"));
    base_ = std::make_unique<BaseDePrueba>(true);
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    Ejecutar(QStringLiteral("UPDATE TA_USUARIOS SET Password = '%1' WHERE NOMBRE = 'DEMO'")
                 .arg(PasswordHash::hash(QStringLiteral("demo"))));
    Ejecutar(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador) "
                            "VALUES ('SINHASH', 'hx417tb', 'texto-plano', 0)"));
}

void TstCostoRechazo::cleanupTestCase()
{
    base_.reset();
    InstalacionConfig::EstablecerArchivo(QString());
}

void TstCostoRechazo::unaDerivacionPorRechazo_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<bool>("aceptado");
    // The missing user first: the first refusal of the process.
    QTest::newRow("usuario inexistente, primer rechazo") << "NADIE" << "x" << false;
    QTest::newRow("usuario inexistente otra vez") << "OTRO_NADIE" << "x" << false;
    QTest::newRow("clave guardada sin hash") << "SINHASH" << "texto-plano" << false;
    QTest::newRow("clave equivocada") << "DEMO" << "mala" << false;
    QTest::newRow("clave correcta") << "DEMO" << "demo" << true;
}

void TstCostoRechazo::unaDerivacionPorRechazo()
{
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(bool, aceptado);
    const quint64 antes = PasswordHash::derivations();
    QCOMPARE(UsuarioValido(usuario, clave), aceptado);
    QCOMPARE(PasswordHash::derivations() - antes, quint64(1));
}

QTEST_GUILESS_MAIN(TstCostoRechazo)
#include "tst_costorechazo.moc"
