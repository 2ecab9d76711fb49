// The line reader's line ends, where a chunk of the file ends and past a line over the
// limit.
#include "platform/text/LineReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kLarga = QStringLiteral("<larga>");
constexpr qsizetype kPieza = 64 * 1024;  // what the reader takes from the file at once

// A line of n x's.
QByteArray Xs(qsizetype n)
{
    return QByteArray(n, 'x');
}

}  // namespace

class TestLineReader : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

private slots:
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");  // kLarga: a line over the limit

        QTest::newRow("each kind ends a line") << QByteArray("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("no empty line after the last end") << QByteArray("a\r\n") << QStringList{"a"};
        QTest::newRow("an empty last line") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
        QTest::newRow("a lone CR at the end") << QByteArray("a\r") << QStringList{"a"};
        QTest::newRow("lone CRs") << QByteArray("a\rb\r\r") << QStringList{"a", "b", ""};
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE" "a\0\n\0b\0\r\0\n\0", 12) << QStringList{"a", "b"};
        QTest::newRow("after a UTF-8 mark") << QByteArray("\xEF\xBB\xBF" "a\nb\r\n") << QStringList{"a", "b"};

        // CR LF split by the end of a chunk: one line end.
        QTest::newRow("CR LF across a chunk") << Xs(kPieza - 1) + "\r\ny\r\n"
                                              << QStringList{QString::fromLatin1(Xs(kPieza - 1)), "y"};
        QTest::newRow("a lone CR at a chunk's end") << Xs(kPieza - 1) + "\ry\r\nz"
                                                    << QStringList{QString::fromLatin1(Xs(kPieza - 1)), "y", "z"};
        QTest::newRow("a line of exactly the limit")
            << Xs(platform::LineReader::kMaxLineBytes) + "\r\ny"
            << QStringList{QString::fromLatin1(Xs(platform::LineReader::kMaxLineBytes)), "y"};
        QTest::newRow("over the limit, the next line read")
            << "a\r\n" + Xs(platform::LineReader::kMaxLineBytes + 1) + "\r\ny\r\n" << QStringList{"a", kLarga, "y"};
        // The long line's CR LF falls across a chunk while it is being skipped.
        QTest::newRow("over the limit, its CR LF across a chunk") << Xs(20 * kPieza - 1) + "\r\ny\r\n"
                                                                  << QStringList{kLarga, "y"};
        QTest::newRow("over the limit at the end") << "a\r\n" + Xs(platform::LineReader::kMaxLineBytes + 5)
                                                   << QStringList{"a", kLarga};
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = tmp_.filePath(QStringLiteral("f.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        platform::LineReader r;
        QVERIFY(r.open(path));
        QStringList read;
        platform::LineReader::Line l;
        while (r.next(l)) {
            QVERIFY(!l.tooLong || l.text.isEmpty());
            read << (l.tooLong ? kLarga : l.text);
        }
        QVERIFY(r.atEnd());
        QVERIFY(!r.sawInvalid());
        QCOMPARE(read, lines);
    }

    // Only a regular file is read: a FIFO is refused at once (a writer that comes later
    // would be the only end of an open(2) that waits on it), a device and a folder too; a
    // link to a file is read.
    void notRegular_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");  // "" : opens
        QTest::newRow("FIFO") << "fifo" << "es una tuberia (FIFO), no un archivo comun";
        QTest::newRow("device") << "/dev/zero" << "es un dispositivo, no un archivo comun";
        QTest::newRow("folder") << "folder" << "es una carpeta, no un archivo";
        QTest::newRow("link to a file") << "link" << "";
    }
    void notRegular()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QString path = kind;
        std::thread writer;
        std::atomic<bool> done{false};
        if (kind == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // Should the open wait, this writer ends the wait after a while.
            writer = std::thread([path, &done] {
                for (int i = 0; i < 60 && !done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
        } else if (kind == QLatin1String("folder")) {
            path = dir.path();
        } else if (kind == QLatin1String("link")) {
            QFile f(dir.filePath(QStringLiteral("a.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a\r\n");
            f.close();
            path = dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(f.fileName(), path));
        }
        QElapsedTimer clock;
        clock.start();
        platform::LineReader r;
        const bool opened = r.open(path);
        const qint64 ms = clock.elapsed();
        done = true;
        if (writer.joinable())
            writer.join();
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        QCOMPARE(opened, why.isEmpty());
        if (why.isEmpty()) {
            platform::LineReader::Line l;
            QVERIFY(r.next(l));
            QCOMPARE(l.text, QStringLiteral("a"));
        } else {
            QCOMPARE(r.errorString(), why);
        }
    }
};

QTEST_GUILESS_MAIN(TestLineReader)
#include "tst_linereader.moc"
