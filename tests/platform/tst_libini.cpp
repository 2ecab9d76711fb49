/*
 * Checks how LibIni finds an INI file and reads a value from it. One sample file, written before
 * the tests, serves the table of lookups; the later tests write small files of their own to see
 * where a name without a folder is searched. The configuration folder is moved into a temporary
 * folder first, so the user's own settings are neither read nor changed.
 */
#include "platform/text/Windows1252.h"
#include "platform/util/LibIni.h"
#include "platform/util/LibSistema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLibIni : public QObject {
    Q_OBJECT
private:
    // Deleted with the test object, together with the files written in it.
    QTemporaryDir dir_;
    QString path_;

    // Creates the folders on the way, as the configuration folder need not exist yet. A failed
    // QVERIFY returns from this helper alone; the calling test goes on, already marked as failed.
    void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Has to come before the first question for the configuration folder, or the files would
        // go to the user's real one.
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
        path_ = dir_.filePath(QStringLiteral("prueba.ini"));
        // The sample repeats a section and a key with other case and blanks, so the order of the
        // search shows. The last value is in Windows-1252 bytes; its literal is split before the
        // "a" because that letter is a hex digit and would be read as part of the \xED escape.
        write(path_,
              "; comment line\r\n"
              "[ANA_EMPRESAFont]\r\n"
              "Font = Segoe UI  \r\n"
              "; Font=Commented\r\n"
              "[ana_empresafontsize]\r\n"
              "FontSize=11\r\n"
              "fontsize=12\r\n"
              "[ Dup ]\r\n"
              "Key=first\r\n"
              "[DUP]\r\n"
              "Key=second\r\n"
              "Other=only in second\r\n"
              "[Quoted]\r\n"
              "Path=\"/opt/orbe gestion\"\r\n"
              "Empty=\r\n"
              "Eq=a=b\r\n"
              "[Latin]\r\n"
              "Name=Compa\xF1\xED" "a\r\n");
    }

    void leer_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed value") << "ANA_EMPRESAFont" << "Font" << "x" << "Segoe UI";
        QTest::newRow("section without case") << "ANA_EMPRESAFONTSIZE" << "FontSize" << "9" << "11";
        // "FontSize=11" and "fontsize=12" are the same key when case is ignored, and the earlier
        // one counts.
        QTest::newRow("key without case, first wins") << "ana_empresafontsize" << "FONTSIZE" << "9" << "11";
        // "[ Dup ]" and "[DUP]" name the same section once trimmed and compared without case; the
        // value comes from the first.
        QTest::newRow("first section wins") << "dup" << "Key" << "" << "first";
        QTest::newRow("missing key") << "ANA_EMPRESAFont" << "Nope" << "def" << "def";
        QTest::newRow("missing section") << "Nope" << "Font" << "0" << "0";
        QTest::newRow("quotes removed") << "Quoted" << "Path" << "" << "/opt/orbe gestion";
        // A key that is there without a value gives an empty text, not the default.
        QTest::newRow("empty value") << "Quoted" << "Empty" << "d" << "";
        // The line is split at its first equals sign, so the value keeps the second.
        QTest::newRow("value with equals") << "Quoted" << "Eq" << "" << "a=b";
        QTest::newRow("windows-1252 file") << "Latin" << "Name" << "" << QStringLiteral("Compañía");
    }
    void leer()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, def);
        QFETCH(QString, expected);
        QCOMPARE(LibIni::LeerIni(path_, section, key, def), expected);
    }

    void missingFile()
    {
        QCOMPARE(LibIni::LeerIni(dir_.filePath(QStringLiteral("none.ini")), QStringLiteral("A"), QStringLiteral("B"),
                                 QStringLiteral("0")),
                 QStringLiteral("0"));
    }

    void bareNameFromConfigFolder()
    {
        const QString name = QStringLiteral("tst_libini_bare.ini");
        const QString cfg = LibSistema::CarpetaConfiguracion() + name;
        // Makes sure the moved folder is in use before anything is written there.
        QVERIFY(cfg.startsWith(dir_.path()));
        write(cfg, "[OrbeGestion]\nPathSistema=/srv/orbe\n");
        QCOMPARE(LibIni::RutaIni(name), cfg);
        QCOMPARE(LibIni::LeerIni(name, QStringLiteral("orbegestion"), QStringLiteral("pathsistema"), QStringLiteral("0")),
                 QStringLiteral("/srv/orbe"));
        QFile::remove(cfg);
    }

    void bareNameBesideProgram()
    {
        const QString name = QStringLiteral("tst_libini_beside.ini");
        const QString beside = LibSistema::CarpetaPrograma() + name;
        // This folder is the program's and lies outside the temporary one, so the file is removed
        // by hand at the end.
        write(beside, "[S]\nK=beside\n");
        QCOMPARE(LibIni::LeerIni(name, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("0")),
                 QStringLiteral("beside"));
        // The user's configuration folder comes first.
        const QString cfg = LibSistema::CarpetaConfiguracion() + name;
        write(cfg, "[S]\nK=config\n");
        // The same name is searched again on each call; a remembered path would still give
        // "beside".
        QCOMPARE(LibIni::LeerIni(name, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("0")),
                 QStringLiteral("config"));
        QFile::remove(cfg);
        QFile::remove(beside);
    }
};

QTEST_GUILESS_MAIN(TestLibIni)
#include "tst_libini.moc"
