// A refused login costs one key derivation whoever is named: a missing user, a user whose
// stored password is no hash, a wrong password. Counted, not timed (bench_acceso times it).
// Its own program, so that the first refusal of the process is the one measured. Nor does
// a refusal's log tell them apart: a password that is no hash is said after a login.
#include "support/BaseDePrueba.h"

#include "platform/util/PasswordHash.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModUsuario.h"

#include "platform/core/Log.h"

#include <QTemporaryDir>
#include <QtTest>

class TstCostoRechazo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void unaDerivacionPorRechazo_data();
    void unaDerivacionPorRechazo();
    void sinHashSeDiceTrasUnIngreso();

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

void TstCostoRechazo::sinHashSeDiceTrasUnIngreso()
{
    QTemporaryDir dir;
    const QString registro = dir.filePath(QStringLiteral("registro.log"));
    platform::setLogFile(registro);
    const auto leido = [&] {
        QFile f(registro);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QVERIFY(!UsuarioValido(QStringLiteral("NADIE"), QStringLiteral("x")));
    const QString trasInexistente = leido();
    QVERIFY(!UsuarioValido(QStringLiteral("SINHASH"), QStringLiteral("x")));
    QCOMPARE(leido(), trasInexistente);
    QVERIFY(UsuarioValido(QStringLiteral("DEMO"), QStringLiteral("demo")));
    QVERIFY2(leido().contains(QStringLiteral("la clave guardada del usuario SINHASH no es un hash")), qPrintable(leido()));
    platform::setLogFile(QString());
}

QTEST_GUILESS_MAIN(TstCostoRechazo)
#include "tst_costorechazo.moc"
