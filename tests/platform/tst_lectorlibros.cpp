// Where the workbook converter is taken from: only beside the program (or where a test names
// it), never from a folder fixed when the program was built.
#include "platform/workbook/XlsWorkbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>

class TstLectorLibros : public QObject {
    Q_OBJECT
private slots:
    void soloJuntoAlPrograma();
    void binariosSinRutaDeConstruccion();
};

// This test program lies in the build's tests folder, without a converter beside it: with no
// path named, there is none, even though the build made one.
void TstLectorLibros::soloJuntoAlPrograma()
{
    const QString construido = qEnvironmentVariable("KT_BUILD_DIR") + QStringLiteral("/KTLeerLibro");
    QVERIFY2(QFileInfo(construido).isExecutable(), qPrintable(construido));
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/KTLeerLibro")));

    platform::setXlsReaderProgram(QString());
    QCOMPARE(platform::xlsReaderProgram(), QString());
    QTemporaryDir dir;
    QFile libro(dir.filePath(QStringLiteral("l.xls")));
    QVERIFY(libro.open(QIODevice::WriteOnly));
    libro.close();
    const platform::XlsSheetCopy c = platform::copyXlsSheet(libro.fileName(), QString(), dir.filePath("s.txt"), 0, 0);
    QCOMPARE(c.result, platform::XlsSheetCopy::Result::Unreadable);
    QVERIFY2(c.why.contains(QLatin1String("KTLeerLibro")), qPrintable(c.why));

    platform::setXlsReaderProgram(dir.filePath(QStringLiteral("no-esta")));
    QCOMPARE(platform::xlsReaderProgram(), QString());
    platform::setXlsReaderProgram(construido);
    QCOMPARE(platform::xlsReaderProgram(), construido);
}

// The converter's build path as a whole name: debug information names the build's
// "KTLeerLibro_autogen" folder, which is not a place the program looks in.
static bool nombraElConvertidor(const QByteArray& bloque, const QByteArray& ruta, bool ultimo)
{
    for (qsizetype i = bloque.indexOf(ruta); i >= 0; i = bloque.indexOf(ruta, i + 1)) {
        const qsizetype sigue = i + ruta.size();
        if (sigue >= bloque.size())
            return ultimo; // otherwise the next block, which repeats this tail, decides
        const char c = bloque.at(sigue);
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
            return true;
    }
    return false;
}

// Neither the converter's build path nor the build folder as a Qt text is inside the shipped
// programs (streamed in blocks that overlap by the longest pattern).
void TstLectorLibros::binariosSinRutaDeConstruccion()
{
    const QString carpeta = qEnvironmentVariable("KT_BUILD_DIR");
    QVERIFY(!carpeta.isEmpty());
    const QByteArray utf8 = (carpeta + QStringLiteral("/KTLeerLibro")).toUtf8();
    const QByteArray utf16(reinterpret_cast<const char*>(carpeta.utf16()), carpeta.size() * 2);
    const qsizetype solape = qMax(utf8.size() + 1, utf16.size());
    for (const char* nombre : {"KTImportarComprobantes", "KTImportarArchivo", "KTClaveUsuario", "KTCrearBase", "KTLeerLibro"}) {
        QFile f(carpeta + u'/' + QLatin1String(nombre));
        QVERIFY2(f.open(QIODevice::ReadOnly), nombre);
        QByteArray previo;
        while (!f.atEnd()) {
            const QByteArray bloque = previo + f.read(1 << 20);
            QVERIFY2(!nombraElConvertidor(bloque, utf8, f.atEnd()) && !bloque.contains(utf16), nombre);
            previo = bloque.right(solape);
        }
    }
}

QTEST_GUILESS_MAIN(TstLectorLibros)
#include "tst_lectorlibros.moc"
