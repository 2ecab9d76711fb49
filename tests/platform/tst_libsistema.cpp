/*
 * Checks the services the program takes from the system: names and folders, private files and
 * folders, unique names, placing a finished file under its final name, the local time zone,
 * pending events and running other programs. The file tests work on real temporary folders and
 * read modes and links back with stat and lstat, often with a link planted where the code is about
 * to write. Several tests change state of the whole process, such as environment variables, the
 * umask or the log file, and put it back before they end. Opening a document goes through a script
 * that records the request.
 */
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/LocalTimeZone.h"
#include "platform/os/Process.h"
#include "platform/os/SafeFile.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

class TestLibSistema : public QObject {
    Q_OBJECT
private:
    // Takes the place of the system's temporary folder while these tests run.
    QTemporaryDir base_;

private slots:
    // Runs before each test. It is needed each time because symlinkRefused points the base at a
    // folder that is gone when that test ends.
    void init() { LibSistema::EstablecerBaseTemporal(base_.path()); }
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void names()
    {
        QVERIFY(!LibSistema::NombreMaquina().isEmpty());
        QVERIFY(!LibSistema::UsuarioWindows().isEmpty());
        qputenv("USER", "operador");
        // The user name follows the USER variable at the time of the call, not a value kept from
        // the call above.
        QCOMPARE(LibSistema::UsuarioWindows(), QStringLiteral("operador"));
        // Folders are given with a final slash, so callers can append a file name directly.
        QVERIFY(LibSistema::CarpetaPrograma().endsWith(QLatin1Char('/')));
        QVERIFY(LibSistema::CarpetaConfiguracion().endsWith(QStringLiteral("KTImportarComprobantes/")));
    }

    // The work files a killed run left go at the next start; those of a live run (open, or
    // recent) and any other file stay.
    void staleWorkFiles()
    {
        QTemporaryDir dir;
        // Three hours back counts as abandoned, while a file just written does not; the age limit
        // lies somewhere between the two.
        const QDateTime viejo = QDateTime::currentDateTime().addSecs(-3 * 3600);
        auto crear = [&](const QString& nombre, bool antiguo) {
            QFile f(dir.filePath(nombre));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x\tx\n");
            f.close();
            if (antiguo) {
                // The time is set on a second opening, after the content has been written and
                // closed; a write that came later would make the file recent again.
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(viejo, QFileDevice::FileModificationTime));
                f.close();
            }
        };
        crear(QStringLiteral("importar_20200101_000000_1.txt"), true);   // a dead run's
        crear(QStringLiteral("QVR_PXSOL_20200101000000.txt"), true);      // a dead run's
        crear(QStringLiteral("fila_abc123.txt"), true);                   // a dead run's
        crear(QStringLiteral("importar_20200101_000000_2.txt"), false);   // a run just started
        crear(QStringLiteral("importar_20200101_000000_3.txt"), true);    // a live run's, open
        crear(QStringLiteral("informe.txt"), true);                      // not a work file
        // Old by its date, but held open until the test ends. This handle is what keeps the file
        // from being removed, so the check for use must also see files opened by the calling
        // process itself.
        QFile abierto(dir.filePath(QStringLiteral("importar_20200101_000000_3.txt")));
        QVERIFY(abierto.open(QIODevice::ReadOnly));
        // The result is the number of files removed: the first three made above.
        QCOMPARE(LibSistema::LimpiarTrabajosHuerfanos(dir.path()), 3);
        QStringList quedan = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(quedan, (QStringList{"importar_20200101_000000_2.txt", "importar_20200101_000000_3.txt", "informe.txt"}));
    }

    void programIdentity()
    {
        // The version is the project's, as CMakeLists.txt declares it.
        QFile cmake(qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
        QVERIFY(cmake.open(QIODevice::ReadOnly));
        // Takes the digits and points after VERSION in the project line. Comparing with the build
        // file itself means a new version number needs no change here.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("project\\(KTImportarComprobantes VERSION ([0-9.]+)"))
                .match(QString::fromUtf8(cmake.readAll()));
        QVERIFY(m.hasMatch());
        LibSistema::IdentificarPrograma();
        QCOMPARE(QCoreApplication::applicationVersion(), m.captured(1));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("KTImportarComprobantes"));
        // This is the name of the running file, here the test's own, and not the application name
        // set just above.
        QCOMPARE(LibSistema::NombreEjecutable(), QStringLiteral("platform_tst_libsistema"));
    }

    void privateTemporaryFolder()
    {
        const QString t = LibSistema::CarpetaTemporal();
        QVERIFY(t.startsWith(base_.path()));
        QVERIFY(t.endsWith(QLatin1Char('/')));
        struct stat st {};
        // lstat does not follow links: a link standing in for the folder would show up as a link
        // and fail the next check.
        QCOMPARE(::lstat(QFile::encodeName(t).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        // The mask keeps the permission bits alone; 0700 leaves the folder to its owner.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(st.st_uid, ::geteuid());
        // Called again: the same folder.
        QCOMPARE(LibSistema::CarpetaTemporal(), t);
        // A loose mode is tightened.
        ::chmod(QFile::encodeName(t).constData(), 0755);
        // Called for its effect: finding the folder again includes correcting its mode, here from
        // 0755 back to 0700.
        LibSistema::CarpetaTemporal();
        QCOMPARE(::lstat(QFile::encodeName(t).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void symlinkRefused()
    {
        QTemporaryDir other;
        QTemporaryDir trap;
        // The folder's name is built from the program's name and the user's number, so it can be
        // foreseen and a link can be waiting there. The link leads to a real folder of the same
        // user, and still must not be accepted.
        const QString link = QDir(other.path()).filePath(QStringLiteral("KTImportarComprobantes-%1").arg(::getuid()));
        QVERIFY(QFile::link(trap.path(), link));
        // The base is changed for this test alone; init sets the usual one before the next.
        LibSistema::EstablecerBaseTemporal(other.path());
        // The refusal is an exception, so no caller goes on with a path that leads elsewhere.
        QVERIFY_THROWS_EXCEPTION(KtError, LibSistema::CarpetaTemporal());
    }

    void safeFiles()
    {
        const QString dir = LibSistema::CarpetaTemporal();
        const QString target = dir + QStringLiteral("target.txt");
        const QString link = dir + QStringLiteral("link.txt");
        QFile t(target);
        QVERIFY(platform::createExclusive(t));
        t.write("x");
        t.close();
        QFile again(target);
        // Exclusive creation fails on a name that is taken, even by a file of one's own, and the
        // content stays: the "x" is still there further down.
        QVERIFY(!platform::createExclusive(again));
        QVERIFY(QFile::link(target, link));
        QFile viaLink(link);
        // The link leads to a file this user may write, so it is refused for being a link and not
        // for lack of permission. The same file opened by its own name is accepted.
        QVERIFY(!platform::openNoFollow(viaLink, QIODevice::WriteOnly | QIODevice::Append));
        QFile ok(target);
        QVERIFY(platform::openNoFollow(ok, QIODevice::WriteOnly | QIODevice::Append));
        ok.write("y");
        ok.close();
        QFile r(target);
        QVERIFY(r.open(QIODevice::ReadOnly));
        // The appended "y" follows the "x", which shows that neither the failed attempts nor the
        // second opening emptied the file.
        QCOMPARE(r.readAll(), QByteArray("xy"));
        QVERIFY(platform::writePrivateFile(dir + QStringLiteral("p.txt"), "abc"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir + QStringLiteral("p.txt")).constData(), &st), 0);
        // Readable and writable by the owner alone, since the mask leaves 0600.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // Every report, error file and work copy takes a name of its own: the name, then "_2",
    // "_3"... A link holds its name and is never followed; a file the caller accepts serves
    // again; a folder that refuses new files, or one whose names are all taken, gives "".
    void uniqueNames()
    {
        QTemporaryDir d;
        const QString stem = d.filePath(QStringLiteral("informe"));
        QFile a, b;
        // The name without a number is tried first. The file is created and left open in the
        // object passed, and the path it got is the result.
        QCOMPARE(platform::createUnique(a, stem, QStringLiteral(".txt")), stem + QStringLiteral(".txt"));
        QVERIFY(a.isOpen());
        QCOMPARE(a.write("uno"), 3);
        a.close();
        // The link's target does not exist, so QFile::exists, which follows links, would call this
        // name free. The link still holds it, and the next file must go on to "_3".
        QVERIFY(QFile::link(d.filePath(QStringLiteral("fuera")), stem + QStringLiteral("_2.txt")));
        QCOMPARE(platform::createUnique(b, stem, QStringLiteral(".txt")), stem + QStringLiteral("_3.txt"));
        QVERIFY(b.isOpen());
        b.close();
        // Writing through the link would have created this file.
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("fuera"))));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(stem + QStringLiteral("_3.txt")).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);

        QFile c;
        // Tells whether a file already holds the wanted content, "uno", and so can serve again
        // instead of a new one.
        const auto mismo = [](const QString& ruta) {
            QFile f(ruta);
            return f.open(QIODevice::ReadOnly) && f.readAll() == "uno";
        };
        QCOMPARE(platform::createUnique(c, stem, QStringLiteral(".txt"), nullptr, mismo), stem + QStringLiteral(".txt"));
        // An accepted file is named but not opened. A caller that passes such a function has to
        // look at isOpen() to know whether there is a new file to write or an old one to use.
        QVERIFY(!c.isOpen());

        int error = 0;
        QFile e;
        QCOMPARE(platform::createUnique(e, d.filePath(QStringLiteral("no/esta")), QStringLiteral(".txt"), &error), QString());
        // The folder does not exist, which no other number would cure; the system's error comes
        // back beside the empty name so the caller can say why.
        QCOMPARE(error, ENOENT);
        int intentos = 0;
        // The function passed tries one name and returns an errno value. EEXIST means the name is
        // taken and the next is to be tried, so one that always answers it uses up the whole
        // range.
        QCOMPARE(platform::firstFreeName(stem, QStringLiteral(".txt"),
                                         [&](const QString&) {
                                             ++intentos;
                                             return EEXIST;
                                         },
                                         &error),
                 QString());
        QCOMPARE(error, EEXIST);
        // The search has an end: kUniqueNames attempts, then an empty name and EEXIST.
        QCOMPARE(intentos, platform::kUniqueNames);
    }

    // Folders the program makes are its user's alone, whatever the umask; one that was
    // there is left as it was.
    void privatePathUnderUmask000()
    {
        QTemporaryDir dir;
        const QString there = dir.filePath(QStringLiteral("there"));
        QVERIFY(QDir().mkpath(there));
        // Qt's permission flags are hexadecimal digits for owner, user, group and others, so
        // 0x7755 is the mode 0755 checked below.
        QVERIFY(QFile::setPermissions(there, QFile::Permissions(0x7755)));
        // With umask 0 nothing is taken away from the mode a folder is created with, so a private
        // mode must come from the code itself. The umask belongs to the whole process; it is put
        // back before the first check, which could leave the function early.
        const mode_t before = ::umask(0);
        const bool made = platform::makePrivatePath(there + QStringLiteral("/a/b/c/"));
        ::umask(before);
        QVERIFY(made);
        // The folders on the way count as much as the last one: a, b and c are each 0700.
        for (const char* sub : {"/a", "/a/b", "/a/b/c"}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(there + QLatin1String(sub)).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(there).constData(), &st), 0);
        // The folder that was there keeps its 0755, although the new ones were made inside it.
        QCOMPARE(int(st.st_mode & 0777), 0755);
        // A file in the way is no folder.
        QFile f(dir.filePath(QStringLiteral("file")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The path would have to pass through a plain file, so the result is false.
        QVERIFY(!platform::makePrivatePath(f.fileName() + QStringLiteral("/x")));
    }

    void shellOpenThroughSeam()
    {
        // While this object lives, a request to open a document is recorded in it.
        platform::ScopedScript script;
        LibSistema::AbrirConShell(0, QString(), QStringLiteral("\"/tmp/informe 1.txt\""), QString(), QString(), 6);
        const auto opened = script->ofKind(QStringLiteral("open"));
        QCOMPARE(opened.size(), 1);
        // The quotes that hold a path with a blank together are taken off; they are not part of
        // the file name.
        QCOMPARE(opened.first().text, QStringLiteral("/tmp/informe 1.txt"));
    }

    // The zone named once converts as the machine's zone did; a zone already named stays.
    void localTimeZone()
    {
        // Kept to restore the variable at the end, including the case where it was not set.
        const QByteArray antes = qgetenv("TZ");
        // Turns fixed local times into seconds since the epoch, which depends on the zone in use.
        // January and July show both offsets where there is summer time, and a past year brings in
        // the zone's history.
        const auto epocas = [] {
            return QList<qint64>{QDateTime(QDate(2024, 1, 15), QTime(12, 0)).toSecsSinceEpoch(),
                                 QDateTime(QDate(2024, 7, 15), QTime(12, 0)).toSecsSinceEpoch(),
                                 QDateTime(QDate(2008, 10, 19), QTime(0, 30)).toSecsSinceEpoch()};
        };
        qunsetenv("TZ");
        // The C library keeps the zone it has read; tzset makes it look at TZ again after the
        // change.
        tzset();
        const QList<qint64> sinNombre = epocas();
        platform::settleLocalTimeZone();
        if (QFile::exists(QStringLiteral("/etc/localtime")))
            QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        // Naming the zone must not move any of the three moments: the same local times still give
        // the same seconds.
        QCOMPARE(epocas(), sinNombre);
        qputenv("TZ", "America/Argentina/Cordoba");
        // A zone that is already named is the user's choice and must stay.
        platform::settleLocalTimeZone();
        QCOMPARE(qgetenv("TZ"), QByteArray("America/Argentina/Cordoba"));
        // A null array means the variable was not set. Setting it to an empty text instead would
        // not be the same, because the C library reads an empty TZ as UTC.
        if (antes.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", antes);
        tzset();
    }

    // Events posted during a long loop are served by the loop's calls.
    void pendingEvents()
    {
        bool servido = false;
        // A timer of zero is not run on the spot: it waits until events are processed, so the flag
        // changes only if the loop below does that.
        QTimer::singleShot(0, [&] { servido = true; });
        // If events were not served the loop would never end; after five seconds it stops and the
        // check fails instead.
        QDeadlineTimer limite(5000);
        while (!servido && !limite.hasExpired())
            platform::processPendingEvents();
        QVERIFY(servido);
    }

    // The same name stores a value when called with an argument and gives it back when called
    // without one.
    void consultas()
    {
        LibConsultas::ArchivoConsultas(QStringLiteral("/x/consultas.qzt"));
        LibConsultas::Habilitada(true);
        LibConsultas::CadenaConexion(QStringLiteral("Server=s"));
        QCOMPARE(LibConsultas::ArchivoConsultas(), QStringLiteral("/x/consultas.qzt"));
        QVERIFY(LibConsultas::Habilitada());
        QCOMPARE(LibConsultas::CadenaConexion(), QStringLiteral("Server=s"));
    }

    // A file put in place in a folder others write too: a name that holds anything (a
    // file, a link, dangling or not) is never followed, and taken only where the user chose
    // to replace it; the link's target is never created nor changed.
    void putInPlace_data()
    {
        // The rows cross the way of placing the file with what already holds the final name.
        // "rename" and "copy" must refuse anything that is there and say what it is; "chosen"
        // replaces it, whether file or link.
        QTest::addColumn<QString>("how");   // "rename", "copy" (never replace), "chosen" (copy replacing)
        QTest::addColumn<QString>("held");  // what holds the name: "", "file", "dangling", "link"
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QString>("why");
        for (const char* how : {"rename", "copy"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, free name").arg(QLatin1String(how)))) << how << "" << true << "";
            QTest::newRow(qPrintable(QStringLiteral("%1, a file").arg(QLatin1String(how))))
                << how << "file" << false << "ya existe un archivo con ese nombre";
            QTest::newRow(qPrintable(QStringLiteral("%1, a dangling link").arg(QLatin1String(how))))
                << how << "dangling" << false << "ya existe un enlace simbolico con ese nombre";
            QTest::newRow(qPrintable(QStringLiteral("%1, a link to a file").arg(QLatin1String(how))))
                << how << "link" << false << "ya existe un enlace simbolico con ese nombre";
        }
        QTest::newRow("chosen, a file") << "chosen" << "file" << true << "";
        QTest::newRow("chosen, a dangling link") << "chosen" << "dangling" << true << "";
        QTest::newRow("chosen, a link to a file") << "chosen" << "link" << true << "";
    }
    void putInPlace()
    {
        QFETCH(QString, how);
        QFETCH(QString, held);
        QFETCH(bool, placed);
        QFETCH(QString, why);
        QTemporaryDir shared, elsewhere;
        // The file to rename starts in the destination folder, as a rename works inside one file
        // system; the copies come from another folder.
        const QString from = (how == u"rename" ? shared.path() : elsewhere.path()) + QStringLiteral("/new.xls");
        const QString to = shared.filePath(QStringLiteral("done.xls"));
        // What the planted link points to. It is written just for "link", so for "dangling" the
        // name leads nowhere.
        const QString target = elsewhere.filePath(QStringLiteral("private"));
        const auto write = [](const QString& path, const QByteArray& data) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        // A file that cannot be opened reads as "(none)", which keeps it apart from an empty one.
        const auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
        };
        write(from, "new");
        if (held == u"file")
            write(to, "there");
        if (held == u"link")
            write(target, "secret");
        if (held == u"dangling" || held == u"link")
            QVERIFY(QFile::link(target, to));
        QString said;
        const bool ok = how == u"rename" ? platform::renameNoReplace(from, to, &said)
                                         : platform::placeCopy(from, to,
                                                               how == u"chosen" ? platform::Replace::Chosen
                                                                                : platform::Replace::Never,
                                                               &said);
        QCOMPARE(ok, placed);
        // On success the reason stays empty; on refusal it distinguishes a file from a link.
        QCOMPARE(said, why);
        // The target must still say "secret", and where it did not exist it must not have been
        // created by writing through the link.
        QCOMPARE(read(target), QByteArray(held == u"link" ? "secret" : "(none)"));
        if (placed) {
            // The new file takes the place of the link itself, so the name is now an ordinary
            // file.
            QVERIFY(!QFileInfo(to).isSymLink());
            QCOMPARE(read(to), QByteArray("new"));
        } else {
            // After a refusal both sides are as before: the name is still held by the same kind of
            // thing and the source keeps its content, so the caller can try another name.
            QCOMPARE(QFileInfo(to).isSymLink(), held != u"file");
            QCOMPARE(read(from), QByteArray("new"));
        }
        // Nothing half written is left beside it.
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 1 + (how == u"rename" && !placed ? 1 : 0));
    }

    // The hidden name a copy is written under is its own: one planted there (a link to
    // the user's file) is passed over, and its target stays as it was.
    void placeCopyPassesOverPlantedName()
    {
        QTemporaryDir shared, elsewhere;
        const QString from = elsewhere.filePath(QStringLiteral("work.xlsx"));
        const QString target = elsewhere.filePath(QStringLiteral("private"));
        for (const auto& [path, data] : {std::pair{from, QByteArray("book")}, std::pair{target, QByteArray("secret")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        }
        // The form of the working name: a point, the final name, the process number and
        // ".parcial". The copy runs in this same process, so the test can work out the name and
        // take it first.
        const QString planted = shared.filePath(QStringLiteral(".book.xlsx.%1.parcial").arg(QCoreApplication::applicationPid()));
        QVERIFY(QFile::link(target, planted));
        QString why;
        // A taken working name is no reason to fail: the copy has to find another.
        QVERIFY2(platform::placeCopy(from, shared.filePath(QStringLiteral("book.xlsx")), platform::Replace::Never, &why),
                 qPrintable(why));
        QFile t(target);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("secret"));
        // The planted link is left alone, neither removed nor replaced.
        QVERIFY(QFileInfo(planted).isSymLink());
        // Besides the planted link just the finished book remains, so the working file that was
        // really used is gone.
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QFileInfo(planted).fileName(), QStringLiteral("book.xlsx")}));
    }

    // The program's own folders, made open by an earlier version or under umask 000, are
    // closed again and the log says so: the folder itself to 0700, the folders between the
    // home folder and it to no writing by others.
    void ownFoldersTightened()
    {
        QTemporaryDir home;
        const QByteArray antes = qgetenv("HOME");
        // The folders to correct are those below the home folder, so HOME is pointed at a
        // temporary one and set back right after the call.
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString own = home.filePath(QStringLiteral(".config/systemd/user"));
        QVERIFY(QDir().mkpath(own));
        // The mode is set with chmod because the umask would take bits off the one given at
        // creation.
        for (const char* d : {"/.config", "/.config/systemd", "/.config/systemd/user"})
            QCOMPARE(::chmod(QFile::encodeName(home.path() + QLatin1String(d)).constData(), 0777), 0);
        const QString log = home.filePath(QStringLiteral("log.txt"));
        // The log goes to a file for this one call so that its lines can be read afterwards.
        platform::setLogFile(log);
        platform::tightenOwnFolder(own);
        platform::setLogFile(QString());
        qputenv("HOME", antes);
        // The mask 07777 also keeps the set-id and sticky bits, so a stray one would make the
        // comparison fail.
        const auto mode = [&](const char* d) {
            struct stat st {};
            ::lstat(QFile::encodeName(home.path() + QLatin1String(d)).constData(), &st);
            return int(st.st_mode & 07777);
        };
        // The folders in between lose the write permission of group and others, 0777 without 0022
        // being 0755, and stay readable; the program's own folder is closed entirely.
        QCOMPARE(mode("/.config"), 0755);
        QCOMPARE(mode("/.config/systemd"), 0755);
        QCOMPARE(mode("/.config/systemd/user"), 0700);
        QFile l(log);
        QVERIFY(l.open(QIODevice::ReadOnly));
        const QString dicho = QString::fromUtf8(l.readAll());
        QVERIFY2(dicho.contains(own + QStringLiteral(" estaba abierta a otros usuarios (permisos 777): quedo con 700")),
                 qPrintable(dicho));
        // One notice for each folder changed: the own one and the two above it.
        QCOMPARE(dicho.count(QStringLiteral("estaba abierta")), 3);
    }

    void processOutput()
    {
        // The arguments go to the program as a list and not through a shell, so the blank does not
        // split the first, and "$HOME" and ";" arrive as plain characters. The last number is the
        // time limit in milliseconds.
        const auto r = platform::runProcess(QStringLiteral("/bin/echo"), {QStringLiteral("a b"), QStringLiteral("$HOME;x")}, 5000);
        QVERIFY(r.started);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.exitCode, 0);
        // The output is kept byte for byte, with the line end that echo adds.
        QCOMPARE(r.standardOutput, QByteArray("a b $HOME;x\n"));  // no shell expansion
    }
};

// The timer and event test needs the application object that this macro creates, though not a
// display.
QTEST_GUILESS_MAIN(TestLibSistema)
#include "tst_libsistema.moc"
