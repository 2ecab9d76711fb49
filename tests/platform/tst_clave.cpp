/*
 * Checks the encryption of stored passwords and the hashing of login passwords. CodificarClave and
 * DecodificarClave take their key from a file whose path EstablecerArchivoClave sets for the whole
 * process, so the tests steer them by switching that path and by preparing key files with chosen
 * contents, modes and owners. Encoding creates a missing key file, and a refused key or text shows
 * up as a KtError. The last test needs no key file: it hashes, verifies and recognises
 * PasswordHash strings.
 */
#include "platform/core/KtError.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class TestClave : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    // Neither folder "a" nor "b" is made here, so the first encoding under such a path has to
    // create the folder as well as the key.
    QString keyA() const { return dir_.filePath(QStringLiteral("a/clave.key")); }
    QString keyB() const { return dir_.filePath(QStringLiteral("b/clave.key")); }

private slots:
    // Qt Test runs this before each test function and each data row, which undoes the path a
    // previous test left set, such as loose.key.
    void init() { LibFunciones::EstablecerArchivoClave(keyA()); }
    // Moves the process-wide path out of dir_, whose folder is deleted together with the test
    // object.
    void cleanupTestCase() { LibFunciones::EstablecerArchivoClave(QString()); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::newRow("simple") << "secreto";
        QTest::newRow("accents and symbols") << "Contraseña,con;comas\ny saltos ñ€";
        QTest::newRow("long") << QString(500, QLatin1Char('x'));
        QTest::newRow("one char") << "1";
    }
    void roundTrip()
    {
        QFETCH(QString, clave);
        const QString enc = LibFunciones::CodificarClave(clave);
        QVERIFY(!enc.isEmpty());
        // The second row's clear text holds a comma and a line break; the encoded form must carry
        // neither, so it can sit in one field of one line.
        QVERIFY(!enc.contains(QLatin1Char(',')));
        QVERIFY(!enc.contains(QLatin1Char('\n')));
        QVERIFY(!enc.contains(QLatin1Char('\r')));
        // Texts under four characters are exempt because a single "1" can turn up in the encoded
        // text by chance.
        QVERIFY(!enc.contains(clave.left(8)) || clave.size() < 4);
        QCOMPARE(LibFunciones::DecodificarClave(enc), clave);
        // A fresh nonce each time.
        QVERIFY(LibFunciones::CodificarClave(clave) != enc);
    }

    void keyFileCreatedPrivate()
    {
        LibFunciones::CodificarClave(QStringLiteral("x"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(keyA()).constData(), &st), 0);
        // The mask keeps only the permission bits, since st_mode also holds the file type.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void emptyStaysEmpty()
    {
        QCOMPARE(LibFunciones::CodificarClave(QString()), QString());
        QCOMPARE(LibFunciones::DecodificarClave(QString()), QString());
    }

    void wrongKeyFails()
    {
        const QString enc = LibFunciones::CodificarClave(QStringLiteral("secreto"));
        LibFunciones::EstablecerArchivoClave(keyB());
        QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::DecodificarClave(enc));
        // Going back to the first file shows that the failed attempt harmed neither that key nor
        // the encoded text.
        LibFunciones::EstablecerArchivoClave(keyA());
        QCOMPARE(LibFunciones::DecodificarClave(enc), QStringLiteral("secreto"));
    }

    void tamperedFails()
    {
        QString enc = LibFunciones::CodificarClave(QStringLiteral("secreto"));
        QByteArray raw = QByteArray::fromBase64(enc.toLatin1());
        // Flips one bit in the middle and encodes again, so the text is still valid base64 and the
        // refusal must come from checking the content.
        raw[raw.size() / 2] = char(raw[raw.size() / 2] ^ 1);
        QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::DecodificarClave(QString::fromLatin1(raw.toBase64())));
        QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::DecodificarClave(QStringLiteral("not base64 !!")));
        // Well-formed base64, but eight characters with one pad hold only five bytes.
        QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::DecodificarClave(QStringLiteral("c2hvcnQ=")));
    }

    void looseKeyFileRefused()
    {
        const QString path = dir_.filePath(QStringLiteral("loose.key"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The same 32-byte content is accepted in keyFileModes under mode 0600, so here only the
        // mode can explain the refusal.
        f.write(QByteArray(32, 'k').toBase64());
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0644);
        LibFunciones::EstablecerArchivoClave(path);
        QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::CodificarClave(QStringLiteral("x")));
    }

    void keyFileModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0600") << 0600 << true;
        QTest::newRow("0400") << 0400 << true;
        QTest::newRow("group reads") << 0640 << false;
        QTest::newRow("group writes") << 0620 << false;
        QTest::newRow("group enters") << 0610 << false;
        QTest::newRow("others read") << 0604 << false;
        QTest::newRow("others write") << 0602 << false;
    }
    void keyFileModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, accepted);
        const QString path = dir_.filePath(QStringLiteral("modos.key"));
        // The 0400 row leaves a read-only file that an ordinary user could not reopen for writing
        // in the next row.
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32, 'k').toBase64());
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        LibFunciones::EstablecerArchivoClave(path);
        if (accepted)
            QVERIFY(!LibFunciones::CodificarClave(QStringLiteral("x")).isEmpty());
        else
            QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::CodificarClave(QStringLiteral("x")));
    }

    void keyFileOfAnotherUserRefused()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const QString path = dir_.filePath(QStringLiteral("ajena.key"));
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32, 'k').toBase64());
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        // With mode 0600 the owner is the only thing left to object to. Numeric ids need no
        // matching account.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 4321, 4321), 0);
        LibFunciones::EstablecerArchivoClave(path);
        QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::CodificarClave(QStringLiteral("x")));
    }

    void keyFolderCreatedPrivate()
    {
        // Two folder levels are missing; the mode is checked on the inner one, which must hold the
        // key file and no other visible file.
        const QString path = dir_.filePath(QStringLiteral("nueva/carpeta/clave.key"));
        LibFunciones::EstablecerArchivoClave(path);
        QVERIFY(!LibFunciones::CodificarClave(QStringLiteral("x")).isEmpty());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir_.filePath(QStringLiteral("nueva/carpeta"))).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(QDir(dir_.filePath(QStringLiteral("nueva/carpeta"))).entryList(QDir::Files), QStringList{"clave.key"});
    }

    void failedKeyWriteLeavesNoFile()
    {
        // A file size limit of zero makes every write of the new key fail.
        const QString folder = dir_.filePath(QStringLiteral("llena"));
        QVERIFY(QDir().mkpath(folder));
        LibFunciones::EstablecerArchivoClave(folder + QStringLiteral("/clave.key"));
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit antes {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        struct rlimit cero = antes;
        // Only the soft limit drops, so the process may raise it again without privileges. SIGXFSZ
        // is ignored above because its default action would end the process instead of letting the
        // write fail.
        cero.rlim_cur = 0;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &cero), 0);
        // The outcome is kept in a flag and checked after the limit is restored: a failing check
        // returns at once and would leave later tests unable to write files.
        bool fallo = false;
        try {
            LibFunciones::CodificarClave(QStringLiteral("x"));
        } catch (const KtError&) {
            fallo = true;
        }
        ::setrlimit(RLIMIT_FSIZE, &antes);
        QVERIFY(fallo);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // be caught.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // With room again the key is created.
        QVERIFY(!LibFunciones::CodificarClave(QStringLiteral("x")).isEmpty());
    }

    void passwordHash()
    {
        const QString h = PasswordHash::hash(QStringLiteral("clave123"), 2000);
        // The iteration count is part of the string, which is why verify needs only the password
        // and the hash.
        QVERIFY(h.startsWith(QStringLiteral("pbkdf2-sha256$2000$")));
        QVERIFY(!h.contains(QStringLiteral("clave123")));
        QVERIFY(PasswordHash::isHash(h));
        QVERIFY(PasswordHash::verify(QStringLiteral("clave123"), h));
        QVERIFY(!PasswordHash::verify(QStringLiteral("clave124"), h));
        QVERIFY(!PasswordHash::verify(QString(), h));
        QVERIFY(PasswordHash::hash(QStringLiteral("clave123"), 2000) != h);  // salted
        // A stored value that is not a hash never matches, even when it equals the password typed.
        QVERIFY(!PasswordHash::verify(QStringLiteral("clave123"), QStringLiteral("clave123")));
        // The right prefix is not enough: the fields after it must be well formed too.
        QVERIFY(!PasswordHash::isHash(QStringLiteral("pbkdf2-sha256$x$y$z")));
        const QString def = PasswordHash::hash(QStringLiteral("a"));
        QVERIFY(PasswordHash::verify(QStringLiteral("a"), def));
    }
};

QTEST_GUILESS_MAIN(TestClave)
#include "tst_clave.moc"
