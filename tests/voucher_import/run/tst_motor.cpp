// The import run: progress line, separators, the cleaned copy, the report's name, the
// column helpers, and whole runs on a demo database with a reader the test drives.
#include "data/Conexion.h"
#include "data/DB_Dll.h"
#include "platform/core/KtError.h"
#include "platform/text/LineReader.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "startup/ModConsultas.h"
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "voucher_import/booking/CuentasPorOmision.h"
#include "voucher_import/readers/LectorPxSolComun.h"
#include "voucher_import/run/MotorImportacion.h"
#include "masterdata/ModDocumentos.h"
#include "voucher_import/record/UtilColumnas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>
#include <signal.h>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

// The test data of cierreDelInforme() has a column of this type, and QTest::addColumn needs it
// known to Qt's metatype system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ResultadoComprobante)

namespace {

// What the test's reader answers for a line.
enum class ResultadoLectura { Listo, Omitir, Detener };

// A reader whose answers the test gives; it records what the driver handed it. The hotel
// kinds' lines are split and joined as their readers do it.
class LectorDePrueba : public LectorComprobantes {
public:
    // Registrar() sets it. leer() follows it without a test, so a reader given to a run by another
    // way would need it set first.
    MotorImportacion* motor = nullptr;  // the run it reads for
    bool hotel = false;
    // Left empty, each line is answered with Omitir: the run goes through the file and books
    // nothing. Many tests use that to look at the driver alone.
    std::function<ResultadoLectura(MotorImportacion&)> alLeer;
    // Left empty, any first line is accepted.
    std::function<bool(const QString&, QString*)> alVerificar;

    struct Llamada {
        qint64 linea;
        QString texto;
        QStringList campos;
    };
    // One entry for each call of leer(), so a line read again after a retry appears twice.
    QList<Llamada> llamadas;
    QStringList primeras;
    QStringList observadas;

    LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) override
    {
        // A copy, because for the hotel kinds Campos() may take a further line from the source and
        // leave the joined text here. What is recorded is then the whole record and not its first
        // line.
        QString texto = linea;
        const QStringList campos = hotel ? registros_.Campos(texto, mas) : linea.split(u'\t');
        llamadas.append({ctx.linea, texto, campos});
        // The call is recorded before the answer is asked for, so a line whose answer throws is in
        // the list too; dialogoDeError() counts on it.
        switch (alLeer ? alLeer(*motor) : ResultadoLectura::Omitir) {
        case ResultadoLectura::Listo:
            return LecturaComprobante::Listo(motor->Cpte());
        case ResultadoLectura::Detener:
            // The stop carries the run's status text as its message, which is how lectorDetiene()
            // finds its own text in the result.
            return {LecturaComprobante::Resultado::Detener, CpteImportado(), motor->Estado().TextoEstado, QString(),
                    QString()};
        case ResultadoLectura::Omitir:
            break;
        }
        return LecturaComprobante::Nada();
    }
    bool verificarFormato(const QString& primera, const ContextoLectura&, QString* mensaje) override
    {
        // Recording the line lets a test tell a file refused by its content here from one refused
        // earlier, where the list stays empty.
        primeras << primera;
        return alVerificar ? alVerificar(primera, mensaje) : true;
    }
    // The convention is left as it came; the lines are kept so that tipoCaja() can check what the
    // count pass hands over.
    void observarImportes(const QString& linea, platform::AmountConvention&) override { observadas << linea; }
    void reiniciar() override { registros_.Reiniciar(); }

private:
    // Holds what joining needs between one line and the next, so it belongs to the reader and is
    // cleared by reiniciar().
    pxsol::Registros registros_;
};

// Installs the test's reader for a kind of the run.
void Registrar(MotorImportacion& m, int tipo, const std::shared_ptr<LectorDePrueba>& lector)
{
    // A null reader is let through: tipoSinLector() passes one to leave the kind without a reader.
    if (lector) {
        lector->motor = &m;
        // Kinds 4 and 5 are the hotel exports, whose lines go through registros_; the others are
        // split on TAB alone.
        lector->hotel = tipo == 4 || tipo == 5;
    }
    // The number is turned into a kind without a check, so it has to be one that
    // TipoImportacionDeNumero() knows.
    m.RegistrarLector(*TipoImportacionDeNumero(tipo), lector);
}

void Escribir(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    // QVERIFY in a helper leaves only the helper. A file that cannot be written marks the test as
    // failed, but the caller goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    // A missing file and an empty one both give empty bytes. Checks that a text is absent from a
    // report therefore also pass when there is no report.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

OpcionesImportacion Opciones(int tipo, const QString& ruta)
{
    OpcionesImportacion o;
    o.tipo = *TipoImportacionDeNumero(tipo);
    o.ruta = ruta;
    // Kinds without default accounts keep the fields as OpcionesImportacion makes them. Tests of
    // the account controls overwrite these values afterwards.
    if (const auto c = CuentasPorOmision(o.tipo)) {
        o.ctaCompra = c->ctaCompra;
        o.ctaIva = c->ctaIva;
        o.ctaPercIva = c->ctaPercIva;
        o.ctaPercIibb = c->ctaPercIibb;
        o.ctaDescuentos = c->ctaDescuentos;
    }
    return o;
}

// Custom sales lines of the demo customer, numbers `desde` to `hasta` of branch 0001; the
// one numbered `sinFecha` carries a due date that is no date (its write is refused).
QByteArray VentasDemo(int desde, int hasta, int sinFecha = 0)
{
    QByteArray datos;
    // Even numbers carry the account code and odd ones leave it empty, so both ways of naming the
    // customer are used. Number 7 becomes "0001-00000007". With `sinFecha` at 0 and numbers from 1
    // up, no line gets the bad due date.
    for (int i = desde; i <= hasta; ++i)
        datos += QByteArray(i % 2 ? "" : "112010002") + "\tCLIENTE DEMO UNO S.R.L.\t30-71111111-8\tCORRIENTES 1234\t\t"
                 "05/03/2024\t0001-" + QByteArray::number(i).rightJustified(8, '0') + "\tA\t05/03/2024\t100,00\t0\t"
                 "21,00\t0\t0\t0\tCABA\t121,00\tFC\t" + (i == sinFecha ? "a convenir" : "") + "\r\n";
    return datos;
}

// Counts the commits of gDB's embedded connection while it lives.
class ContadorConfirmaciones {
public:
    // Qt's handle() is a variant holding the sqlite3 pointer, and data() points at that pointer,
    // hence the extra dereference. This is right only while gDB is connected through the SQLite
    // driver; another driver's handle would be read as the wrong type.
    ContadorConfirmaciones() : h_(*static_cast<sqlite3* const*>(gDB().gCnn->baseQt().driver()->handle().data()))
    {
        // SQLite keeps one commit hook for a connection, so a second counter alive on the same
        // connection would replace the first.
        sqlite3_commit_hook(h_, &ContadorConfirmaciones::contar, this);
    }
    // The hook holds the address of this object and has to be removed before the object goes, or
    // the next commit would write into freed memory.
    ~ContadorConfirmaciones() { sqlite3_commit_hook(h_, nullptr, nullptr); }
    qint64 cuenta = 0;

private:
    static int contar(void* p)
    {
        ++static_cast<ContadorConfirmaciones*>(p)->cuenta;
        // Zero lets the commit proceed; SQLite turns any other answer into a rollback.
        return 0;
    }
    sqlite3* h_;
};

// A line of n TAB-separated fields, the first one `primero`.
QByteArray Campos(int n, const QByteArray& primero)
{
    // Campos(3, "x") gives "x", "1" and "2" with a TAB between them. The number of fields is what
    // the joining tests care about; the first field tells the lines apart.
    QList<QByteArray> c{primero};
    for (int i = 1; i < n; ++i)
        c << QByteArray::number(i);
    return c.join('\t');
}

}  // namespace

class TstMotor : public PruebaSobreBaseDemo {
    Q_OBJECT

protected:
    void prepararBase() override
    {
        // The temporary base is moved before the folder is asked for, so that the run's copies and
        // reports land under the test's own directory.
        LibSistema::EstablecerBaseTemporal(temporal_.path());
        carpeta_ = LibSistema::CarpetaTemporal();
        // Files left by an earlier test would be taken for this run's copies by copiasQueQuedan().
        // The folder's path ends in its separator, so names are simply appended.
        for (const QString& f : QDir(carpeta_).entryList(QDir::Files))
            QFile::remove(carpeta_ + f);
    }

    QString archivo(const QString& nombre, const QByteArray& bytes)
    {
        // Inputs live in datos_, apart from the run's temporary folder, so the source file is not
        // counted among the copies left behind.
        const QString ruta = datos_.filePath(nombre);
        Escribir(ruta, bytes);
        return ruta;
    }
    // The run's files left in the temporary folder, the report and the error log aside.
    QStringList copiasQueQuedan() const
    {
        QStringList r;
        for (const QString& f : QDir(carpeta_).entryList(QDir::Files))
            if (!f.startsWith(QLatin1String("CUENTAS_INEXISTENTES_")) && f != QLatin1String("QZERR.LOG"))
                r << f;
        return r;
    }
    // A NULL or missing value also reads as 0. Where the difference matters, the tests ask for IS
    // NULL in the query.
    static qint64 Filas(const QString& sql) { return Valor(sql).toLongLong(); }

    QTemporaryDir temporal_;
    QTemporaryDir datos_;
    QString carpeta_;

private slots:
    // ---- pure routines ----
    void progreso_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("soloComparar");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("ejemplo") << 0 << false << "Comprobante existente, se omite"
                                 << "Procesando...12 de 40 No encontrados: 0 Ya existe: 3 Altas: 8 Comprobante "
                                    "existente, se omite";
        QTest::newRow("propio solo comparar") << 0 << true << "x"
                                              << "Procesando...12 de 40 No encontrados: 0 Ya existe: 3 Altas: 8 x";
        // For the two ARCA kinds a compare-only run leaves "Altas:" out of the line; the custom
        // kind above keeps it.
        QTest::newRow("arca emitidos solo comparar")
            << 3 << true << "x" << "Procesando...12 de 40 No encontrados: 0 Ya existe: 3 x";
        QTest::newRow("arca recibidos solo comparar")
            << 2 << true << "" << "Procesando...12 de 40 No encontrados: 0 Ya existe: 3 ";
        QTest::newRow("arca alta") << 2 << false << "x"
                                   << "Procesando...12 de 40 No encontrados: 0 Ya existe: 3 Altas: 8 x";
    }
    void progreso()
    {
        QFETCH(int, tipo);
        QFETCH(bool, soloComparar);
        QFETCH(QString, estado);
        QFETCH(QString, esperado);
        MotorImportacion m;
        m.Opciones().soloComparar = soloComparar;
        auto& e = m.Estado();
        e.Tipo = *TipoImportacionDeNumero(tipo);
        e.Linea = 12;
        e.TotalLineas = 40;
        e.YaExiste = 3;
        e.Altas = 8;
        e.TextoEstado = estado;
        QStringList vistos;
        // The hook and the stored text must tell the same, and the hook must be called once for
        // one call of the method.
        m.alMostrarEstado = [&](const QString& t, bool) { vistos << t; };
        m.MostrarProgresoImportacion();
        QCOMPARE(m.TextoProgreso(), esperado);
        QCOMPARE(vistos, QStringList{esperado});
    }

    void separador_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("esperado");
        // A line with a bar has just its bars replaced, so "a|b;c\td" keeps its semicolon and its
        // TAB. Without a bar both of those become commas.
        QTest::newRow("barras") << "a|b;c\td" << "a,b;c\td";
        QTest::newRow("tab y punto y coma") << "a\tb;c" << "a,b,c";
        QTest::newRow("comas quedan") << "a,b" << "a,b";
        QTest::newRow("vacia") << "" << "";
    }
    void separador()
    {
        QFETCH(QString, linea);
        QFETCH(QString, esperado);
        QCOMPARE(pxsol::NormalizarSeparador(linea), esperado);
    }

    // The run's copy of a text export holds its bytes as they are; the lines the run reads
    // from it are the file's, whatever its line ends and encoding.
    void copiaLimpia_data()
    {
        QTest::addColumn<QByteArray>("entrada");
        QTest::addColumn<QStringList>("lineas");
        QTest::newRow("crlf con salto final") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("lf sin salto final") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("cr suelto termina la linea") << QByteArray("a\rb\r\nc") << QStringList{"a", "b", "c"};
        // The last CR ends a third, empty line; the end of the file adds no fourth one.
        QTest::newRow("solo cr") << QByteArray("a\rb\r\r") << QStringList{"a", "b", ""};
        QTest::newRow("linea en blanco queda") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
        // The literals are split after the escape because "\xd1a" would be read as one longer hex
        // number. Byte D1 is the capital N with tilde in Windows-1252 and 80 is the euro sign.
        QTest::newRow("bytes 1252") << QByteArray("\xd1" "and\xfa\t\x80\r\n") << QStringList{"\u00d1and\u00fa\t\u20ac"};
        // The length is given because the text holds NUL bytes, where the constructor without a
        // length would stop. The 14 bytes are the mark and six characters of two bytes.
        QTest::newRow("utf-16") << QByteArray("\xff\xfe" "a\0\t\0\xf1\0\r\0\n\0b\0", 14) << QStringList{"a\t\u00f1", "b"};
        QTest::newRow("utf-16 be") << QByteArray("\xfe\xff\0a\0\n", 6) << QStringList{"a"};
        QTest::newRow("vacio") << QByteArray() << QStringList{};
    }
    void copiaLimpia()
    {
        QFETCH(QByteArray, entrada);
        QFETCH(QStringList, lineas);
        const QString fuente = archivo(QStringLiteral("export.txt"), entrada);
        // The copy is compared byte by byte with the source, so decoding is left wholly to
        // LineReader, which reads the lines below.
        const QString copia = MotorImportacion::NormalizarArchivoPxSol(fuente);
        QVERIFY(copia.startsWith(carpeta_ + QStringLiteral("QVR_PXSOL_")));
        QVERIFY(copia.endsWith(QLatin1String(".txt")));
        QCOMPARE(Leer(copia), entrada);
        QCOMPARE(Leer(fuente), entrada);
        platform::LineReader lector;
        QVERIFY(lector.open(copia));
        QStringList leidas;
        for (platform::LineReader::Line l; lector.next(l);)
            leidas << l.text;
        QCOMPARE(leidas, lineas);
        // Two copies in the same second do not meet.
        const QString otra = MotorImportacion::NormalizarArchivoPxSol(fuente);
        QVERIFY(otra != copia);
        QCOMPARE(Leer(otra), entrada);
    }
    void copiaLimpiaSinFuente()
    {
        // The failure comes as an exception and not as an empty path, and no half-made copy stays
        // in the folder.
        QVERIFY_THROWS_EXCEPTION(KtError, MotorImportacion::NormalizarArchivoPxSol(datos_.filePath("no-esta.txt")));
        QVERIFY(copiasQueQuedan().isEmpty());
    }

    void nombreInforme()
    {
        // A fixed moment, 5 March 2024 at 10:07:09, with one-digit month, day, minute and second
        // shows that each is padded to two digits.
        const QDateTime m(QDate(2024, 3, 5), QTime(10, 7, 9));
        const QString n = QStringLiteral("CUENTAS_INEXISTENTES_20240305_100709");
        QCOMPARE(MotorImportacion::NombreInforme(m), n + QStringLiteral(".txt"));
        // The same moment is asked for three times. The second call can give "_2" only because the
        // first has really created its file, so the name is taken on disk and not merely computed.
        QCOMPARE(MotorImportacion::CrearArchivoInforme(carpeta_, m), carpeta_ + n + ".txt");
        QCOMPARE(MotorImportacion::CrearArchivoInforme(carpeta_, m), carpeta_ + n + "_2.txt");
        QCOMPARE(MotorImportacion::CrearArchivoInforme(carpeta_, m), carpeta_ + n + "_3.txt");
        // Names sort as their times do (11 November after 2 December would not).
        QStringList nombres;
        for (const QDateTime& t : {QDateTime(QDate(2024, 12, 2), QTime(9, 0, 5)), QDateTime(QDate(2024, 11, 1), QTime(10, 0)),
                                   QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1)), QDateTime(QDate(2024, 11, 1), QTime(9, 59, 59))})
            nombres << MotorImportacion::NombreInforme(t);
        QStringList ordenados = nombres;
        ordenados.sort();
        // In order of time: 1 November 9:59:59, 1 November 10:00, 2 December, 1 January of the
        // next year. These are the entries 3, 1, 0 and 2 of the list above.
        QCOMPARE(ordenados, (QStringList{nombres[3], nombres[1], nombres[0], nombres[2]}));
    }

    void columnas_data()
    {
        QTest::addColumn<QString>("cabecera");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("posicion");
        // Both the header's names and the one sought are trimmed and compared without regard to
        // case. Positions start at 0 and empty columns keep theirs; -1 says the name is absent.
        QTest::newRow("mayusculas y blancos") << "Fecha, Descripcion ,Reserva" << "  DESCRIPCION " << 1;
        QTest::newRow("primera es 0") << "Fecha,Reserva" << "fecha" << 0;
        QTest::newRow("vacias cuentan") << "a,,c" << "c" << 2;
        QTest::newRow("no esta") << "a,b" << "z" << -1;
        QTest::newRow("cabecera vacia") << "" << "a" << -1;
        // With "Saldo" at 1 and "saldo" at 2 both match, and the leftmost is the answer.
        QTest::newRow("primera que coincide") << "x,Saldo,saldo" << "SALDO" << 1;
    }
    void columnas()
    {
        QFETCH(QString, cabecera);
        QFETCH(QString, nombre);
        QFETCH(int, posicion);
        QCOMPARE(obtenerIndiceColumna(cabecera, nombre), posicion);
    }

    void codigos()
    {
        QCOMPARE(obtenerTipo(QStringLiteral("1 - Factura A")), QStringLiteral("1"));
        // The digits before the first dash are the code; the later dash belongs to the
        // description. A text that does not begin with a number gives an empty code.
        QCOMPARE(obtenerTipo(QStringLiteral(" 11-Nota de Credito - B")), QStringLiteral("11"));
        QCOMPARE(obtenerTipo(QStringLiteral("Factura A")), QString());
        // The word for a foreigner decides before the number is looked at, in any case of letters.
        // Otherwise the length decides: 11 digits give "80" and 8 digits give "96", whether or not
        // the condition is known.
        QCOMPARE(obtenerTipoDocPxSol(QStringLiteral("20123456789"), QStringLiteral("Extranjero")), QStringLiteral("91"));
        QCOMPARE(obtenerTipoDocPxSol(QStringLiteral("12345678"), QStringLiteral("EXTRANJERO")), QStringLiteral("91"));
        QCOMPARE(obtenerTipoDocPxSol(QStringLiteral("20123456789"), QStringLiteral("Consumidor Final")),
                 QStringLiteral("80"));
        QCOMPARE(obtenerTipoDocPxSol(QStringLiteral("12345678"), QString()), QStringLiteral("96"));
    }

    // A document: how it is written down, when it names nobody and whether an account may
    // be created with it. One rule for the account resolution, the duplicate test, the
    // purchase header's supplier test and the master-data import.
    void documentoGenerico_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("normalizado");
        QTest::addColumn<bool>("generico");
        QTest::addColumn<QString>("alta");  // why no account is created with it; "" it is
        // A fragment of the reason and not its whole text, as the test looks for it with
        // contains().
        const QString ninguno = QStringLiteral("no es un CUIT, CUIL ni DNI");
        // A generic document is no obstacle to creating an account, so these rows expect no
        // reason. A document that names somebody has to be well formed to be accepted.
        QTest::newRow("vacio") << "" << "" << true << "";
        QTest::newRow("blancos") << "   " << "" << true << "";
        QTest::newRow("cero") << "0" << "0" << true << "";
        QTest::newRow("uno") << " 1 " << "1" << true << "";
        QTest::newRow("punto") << "." << "" << true << "";
        QTest::newRow("once ceros") << "00000000000" << "00000000000" << true << "";
        QTest::newRow("ceros con guiones") << "00-00000000-0" << "00000000000" << true << "";
        QTest::newRow("sin numero") << "S/N" << "S/N" << true << "";
        // The check digit of 2011111111: the weights 5, 4, 3, 2, 7, 6, 5, 4, 3, 2 give 10 + 0 + 32
        // = 42, whose remainder by 11 is 9, and 11 - 9 = 2. The next-but-one row ends in 3 and is
        // refused.
        QTest::newRow("CUIT") << "20-11111111-2" << "20111111112" << false << "";
        QTest::newRow("CUIT con puntos y blancos") << "30.70987654 2" << "30709876542" << false << "";
        QTest::newRow("CUIT de digito errado") << "20-11111111-3" << "20111111113" << false
                                               << "CUIT 20111111113 con digito verificador incorrecto";
        QTest::newRow("DNI") << "28.123.456" << "28123456" << false << "";
        QTest::newRow("DNI de 7") << "1234567" << "1234567" << false << "";
        QTest::newRow("diez") << "10" << "10" << false << ninguno;
        QTest::newRow("seis cifras") << "123456" << "123456" << false << ninguno;
        QTest::newRow("diez cifras") << "2011111111" << "2011111111" << false << ninguno;
        QTest::newRow("doce cifras") << "201111111120" << "201111111120" << false << ninguno;
        // The letter is kept by the normalization, so the text is not taken for the valid CUIT of
        // its first eleven digits.
        QTest::newRow("letra tras las cifras") << "20111111112A" << "20111111112A" << false << ninguno;
        // Eleven equal digits other than zero are not generic. The weighted sum is 41, its
        // remainder by 11 is 8, and the digit should be 3 instead of 1.
        QTest::newRow("once unos") << "11111111111" << "11111111111" << false << "con digito verificador incorrecto";
        QTest::newRow("pasaporte") << "AB123456" << "AB123456" << false << ninguno;
    }
    void documentoGenerico()
    {
        QFETCH(QString, documento);
        QFETCH(QString, normalizado);
        QFETCH(bool, generico);
        QFETCH(QString, alta);
        QCOMPARE(DocumentoNormalizado(documento), normalizado);
        QCOMPARE(EsDocumentoGenerico(documento), generico);
        const QString motivo = MotivoDocumentoParaAlta(documento);
        // An empty expectation demands an empty reason; testing contains() alone would accept any
        // reason, since every text contains the empty one.
        QVERIFY2(alta.isEmpty() ? motivo.isEmpty() : motivo.contains(alta), qPrintable(motivo));
    }

    void cuentasPorOmision()
    {
        const auto compras = CuentasPorOmision(TipoImportacion::ArcaRecibidos);
        QVERIFY(compras);
        QCOMPARE(compras->ctaCompra, QStringLiteral("511010001"));
        QCOMPARE(compras->ctaIva, QStringLiteral("113010001"));
        QCOMPARE(compras->ctaDescuentos, QString());
        const auto ventas = CuentasPorOmision(TipoImportacion::PxSolVentas);
        QVERIFY(ventas);
        QCOMPARE(ventas->ctaCompra, QStringLiteral("411010001"));
        QCOMPARE(ventas->ctaDescuentos, QStringLiteral("411010001"));
        // Orders have no default accounts, and the answer is then an empty optional, which
        // Opciones() has to test before use.
        QVERIFY(!CuentasPorOmision(TipoImportacion::Pedidos));
        // The defaults of the custom sales kind come from this table: once its rows are gone there
        // is nothing to answer.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_INPUT_VENTAS"));
        QVERIFY(!CuentasPorOmision(TipoImportacion::VentasPersonalizado));
    }

    // ---- whole runs ----
    void rutaVacia()
    {
        // While it lives, the script records what would be shown to the user and gives the answers
        // queued with push(), so a run that asks a question does not wait for anybody.
        platform::ScopedScript s;
        // A path of blanks counts as no path. The message is for information, and the run stops
        // before it takes a number, so NroTransmision stays empty.
        MotorImportacion m(Opciones(0, QStringLiteral("   ")));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        const auto msgs = s->ofKind(QStringLiteral("message"));
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].text, QStringLiteral("Debe seleccionar un archivo a importar"));
        QCOMPARE(msgs[0].title, QStringLiteral("Aviso"));
        QCOMPARE(msgs[0].style, int(platform::vbInformation));
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        QVERIFY(r.NroTransmision.isEmpty());
    }

    void tipoSinLector()
    {
        platform::ScopedScript s;
        MotorImportacion m(Opciones(2, archivo(QStringLiteral("a.dat"), "x\r\n")));
        // Registering null leaves kind 2 without a reader. The refusal has to name the kind by
        // number and by caption.
        Registrar(m, 2, nullptr);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        const auto msgs = s->ofKind(QStringLiteral("message"));
        QCOMPARE(msgs.size(), 1);
        QVERIFY(msgs[0].text.contains(QLatin1String("2")));
        QVERIFY(msgs[0].text.contains(QLatin1String("Compras ARCA Mis Comprobantes Recibidos")));
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        // The refusal comes soon enough that not even a report file is left.
        QVERIFY(QDir(carpeta_).entryList(QDir::Files).filter(QStringLiteral("CUENTAS_")).isEmpty());
    }

    void controlesDeCuentas_data()
    {
        QTest::addColumn<int>("tipo");
        // The five values are, in this order, the counterpart, VAT, VAT perception, IIBB
        // perception and discount accounts, as the test assigns them below.
        QTest::addColumn<QStringList>("cuentas");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<int>("estilo");
        const int info = platform::vbInformation, crit = platform::vbCritical;
        // The counterpart is a single blank, which counts as not given. The last three accounts
        // may be empty: the later rows reach their own fault with others of them blank.
        QTest::newRow("sin contrapartida") << 0 << QStringList{" ", "213010001", "", "", ""}
                                           << "Debe informar las cuentas de compras correspondientes para continuar."
                                           << info;
        QTest::newRow("sin iva") << 1 << QStringList{"511010001", "", "", "", ""}
                                 << "Debe informar las cuentas de compras correspondientes para continuar." << info;
        // The counterpart is called by the kind: kind 0 says Ventas and kind 5 says Compras. The
        // uneven blanks are part of the texts compared.
        QTest::newRow("ventas inexistente") << 0 << QStringList{"999", "213010001", "", "", ""}
                                            << "No existe la cuenta de Ventas  por omision configurado 999" << crit;
        QTest::newRow("compras inexistente") << 5 << QStringList{"999", "113010001", "", "", ""}
                                             << "No existe la cuenta de  Compras  por omision configurado 999" << crit;
        QTest::newRow("iva") << 0 << QStringList{"411010001", "998", "", "", ""} << "No existe la cuenta de iva 998"
                             << crit;
        QTest::newRow("perc iva") << 0 << QStringList{"411010001", "213010001", "997", "", ""}
                                  << "No existe la cuenta percepcion 997" << crit;
        QTest::newRow("perc iibb") << 0 << QStringList{"411010001", "213010001", "", "996", ""}
                                   << "No existe la cuenta percepcion iibb 996" << crit;
        QTest::newRow("descuentos") << 0 << QStringList{"411010001", "213010001", "", "", "995"}
                                    << "No existe la cuenta de descuentos  995" << crit;
    }
    void controlesDeCuentas()
    {
        QFETCH(int, tipo);
        QFETCH(QStringList, cuentas);
        QFETCH(QString, mensaje);
        QFETCH(int, estilo);
        platform::ScopedScript s;
        // A control row left under the number the next run takes.
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, TRANSMISION, MENSAJE) VALUES ('  FC', 1, 'viejo')"));
        // The defaults are filled in first and then all five are replaced, so each row states its
        // accounts in full.
        OpcionesImportacion o = Opciones(tipo, archivo(QStringLiteral("a.dat"), "x\r\ny\r\n"));
        o.ctaCompra = cuentas[0];
        o.ctaIva = cuentas[1];
        o.ctaPercIva = cuentas[2];
        o.ctaPercIibb = cuentas[3];
        o.ctaDescuentos = cuentas[4];
        MotorImportacion m(o);
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, tipo, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        QCOMPARE(r.mensaje, mensaje);
        const auto msgs = s->ofKind(QStringLiteral("message"));
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].text, mensaje);
        QCOMPARE(msgs[0].style, estilo);
        // Missing data is told as information under "Aviso"; an account that does not exist is
        // critical and goes under "Atencion".
        QCOMPARE(msgs[0].title, estilo == platform::vbCritical ? QStringLiteral("Atencion") : QStringLiteral("Aviso"));
        // Refused before the run number is taken: no run in the register, the control rows
        // left under the next number untouched; nothing was read.
        QCOMPARE(r.NroTransmision, QString());
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        QCOMPARE(Filas("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE"), 1);
        QVERIFY(lector->llamadas.isEmpty());
        // The rows use kinds 0, 1 and 5, of which 0 alone is a sales kind.
        QCOMPARE(EsDeVentas(m.Estado().Tipo), tipo == 0);
    }

    void formatoIncorrecto_data()
    {
        QTest::addColumn<QString>("propio");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("texto comun") << "" << "El archivo seleccionado no tiene el formato correcto.";
        QTest::newRow("texto del lector") << "Faltan columnas" << "Faltan columnas";
    }
    void formatoIncorrecto()
    {
        QFETCH(QString, propio);
        QFETCH(QString, mostrado);
        platform::ScopedScript s;
        // An empty line and a line of blanks come first: the format check has to be given the
        // first line with text, which here is the third.
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "\r\n  \r\nprimera\tlinea\r\nsegunda\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        // The reader refuses in both rows. Without a text of its own the run shows the common one;
        // with one, the reader's text takes its place.
        lector->alVerificar = [&](const QString&, QString* msg) {
            *msg = propio;
            return false;
        };
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        QCOMPARE(lector->primeras, QStringList{QStringLiteral("primera\tlinea")});
        const auto msgs = s->ofKind(QStringLiteral("message"));
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].text, mostrado);
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        // The format is decided before any line is handed to leer() and before the run number is
        // taken.
        QVERIFY(lector->llamadas.isEmpty());
    }

    // An empty file is said so, with one button; nothing is written and nothing is left.
    void archivoVacio_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("nombre");
        // The three rows are a file read where it is, one read through a copy and a hotel export:
        // each path has to notice the empty file by itself or by a step they share.
        QTest::newRow("custom file read directly") << 0 << "ventas.dat";
        QTest::newRow("custom text file (cleaned copy)") << 1 << "compras.txt";
        QTest::newRow("hotel export") << 4 << "pxsol.txt";
    }
    void archivoVacio()
    {
        QFETCH(int, tipo);
        QFETCH(QString, nombre);
        platform::ScopedScript s;
        MotorImportacion m(Opciones(tipo, archivo(nombre, QByteArray())));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, tipo, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        QCOMPARE(r.mensaje, QStringLiteral("El archivo esta vacio"));
        // Everything shown is counted here and not just the messages, so a second notice or a
        // question would fail the test.
        QCOMPARE(s->shown.size(), 1);
        QCOMPARE(s->shown[0].kind, QStringLiteral("message"));
        QCOMPARE(s->shown[0].text, QStringLiteral("El archivo esta vacio"));
        QCOMPARE(s->shown[0].style, int(platform::vbExclamation));  // OK alone
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        QVERIFY(lector->llamadas.isEmpty());
        // The result may still carry a report's path; what counts is that no such file is left on
        // the disk.
        QVERIFY(r.ArchivoInforme.isEmpty() || !QFileInfo::exists(r.ArchivoInforme));
        QVERIFY(QDir(carpeta_).entryList(QDir::Files).filter(QStringLiteral("QVR_PXSOL_")).isEmpty());
    }

    // The chosen file is read through a copy for text exports, workbooks and CSV files;
    // every copy goes at the end and the chosen file stays.
    void copiasDelRun_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("copia");
        QTest::newRow("dat leido directo") << "ventas.dat" << false;
        QTest::newRow("txt limpio") << "ventas.TXT" << true;
        QTest::newRow("csv convertido") << "ventas.csv" << true;
        QTest::newRow("xls convertido") << "ventas.xls" << true;
    }
    void copiasDelRun()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, copia);
        QString ruta;
        // A real workbook is needed, so it is built with Python's xlwt; where that is not
        // installed the row is skipped and not failed. The other rows are plain text written by
        // the test.
        if (nombre.endsWith(QLatin1String(".xls"))) {
            ruta = datos_.filePath(nombre);
            QProcess py;
            py.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import xlwt,sys\nw=xlwt.Workbook()\ns=w.add_sheet('Datos')\n"
                                     "for r,row in enumerate([['A','B'],['x','1'],['y','2']]):\n"
                                     "  [s.write(r,c,v) for c,v in enumerate(row)]\nw.save(sys.argv[1])\n"),
                      ruta});
            if (!py.waitForFinished(30000) || py.exitCode() != 0)
                QSKIP("python3-xlwt is not available");
        } else {
            ruta = archivo(nombre, nombre.endsWith(QLatin1String(".csv")) ? "A;B\r\nx;1\r\ny;2\r\n" : "A\tB\r\nx\t1\r\ny\t2\r\n");
        }
        const QByteArray antes = Leer(ruta);
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, ruta));
        auto lector = std::make_shared<LectorDePrueba>();
        QString trabajo;
        // The work file's path is taken while a line is being read, because by the end of the run
        // the file is gone.
        lector->alLeer = [&](MotorImportacion& mm) {
            trabajo = mm.Estado().ArchivoTrabajo;
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QVERIFY(!lector->llamadas.isEmpty());
        // A workbook's first row names its columns and is not a line of the work file.
        QVERIFY(std::any_of(lector->llamadas.cbegin(), lector->llamadas.cend(), [](const auto& l) {
            return l.campos == QStringList{QStringLiteral("x"), QStringLiteral("1")};
        }));
        // A copy must have another path than the chosen file and must not exist afterwards. A file
        // read directly has the same path and has to remain, with the bytes it had before.
        QCOMPARE(trabajo != ruta, copia);
        QVERIFY(!QFile::exists(trabajo) || !copia);
        QVERIFY2(copiasQueQuedan().isEmpty(), qPrintable(copiasQueQuedan().join(',')));
        QCOMPARE(Leer(ruta), antes);
    }

    // A damaged workbook that crashes the reader is refused like an unreadable one: the run
    // ends before its first line, nothing is booked and no work file stays.
    void libroDanado_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("compras") << 1;
        QTest::newRow("ARCA recibidos") << 2;
    }
    void libroDanado()
    {
        QFETCH(int, tipo);
        const QString ruta = datos_.filePath(QStringLiteral("danado.xls"));
        QProcess py;
        // The damaged workbook is written by a script from the fixtures folder. Its failure fails
        // the test, as without the file the run would be refused for another reason.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/libro_danado.py"), ruta});
        QVERIFY(py.waitForFinished(30000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        platform::ScopedScript s;
        // The answer for the error dialog is queued before the run, which asks for it as soon as
        // the workbook cannot be read.
        s->push(int(platform::vbAbort));
        MotorImportacion m(Opciones(tipo, ruta));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, tipo, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Abortada);
        QVERIFY(lector->llamadas.isEmpty());
        // The message must name both the trouble and the file; the title and other texts shown are
        // not compared.
        QVERIFY(std::any_of(s->shown.cbegin(), s->shown.cend(), [](const platform::ShownItem& i) {
            return i.text.contains(QStringLiteral("No se pudo leer el libro")) && i.text.contains(QStringLiteral("danado.xls"));
        }));
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        QVERIFY2(copiasQueQuedan().isEmpty(), qPrintable(copiasQueQuedan().join(',')));
    }

    // Every line counts, blank ones included; blank lines reach no reader.
    void lineasEnBlanco()
    {
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "\r\n   \r\nA\tB\r\n\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.TotalLineas, 4);
        QCOMPARE(lector->llamadas.size(), 1);
        QCOMPARE(lector->llamadas[0].linea, 3);
        QCOMPARE(Filas("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Transmision = 1"), 4);
    }

    // Kind 5 is not a sales kind; its count pass hands the reader every line, to learn how
    // the file writes its amounts, and asks the books nothing.
    void tipoCaja()
    {
        platform::ScopedScript s;
        // The header uses semicolons and the others TABs; the count pass hands each line over as
        // it stands in the file, header included, whatever its separator.
        MotorImportacion m(Opciones(5, archivo(QStringLiteral("caja.txt"), "ID de Cuenta;Fecha\r\n1\tya\r\n2\tnueva\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 5, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(EsDeVentas(m.Estado().Tipo), false);
        QCOMPARE(m.Estado().TablaActiva, QStringLiteral("VT_PROVEEDORES"));
        QCOMPARE(lector->observadas, (QStringList{"ID de Cuenta;Fecha", "1\tya", "2\tnueva"}));
        QCOMPARE(r.TotalLineas, 3);
    }

    // Hotel exports: "|" lines split on "|"; a short line joined once with the next when the
    // two make the header's field count, never the first line, and nothing to join at the
    // end of the file.
    void unionHotel()
    {
        // The header's 31 fields set the width that the later lines are measured against.
        QByteArray datos = Campos(31, "Cabecera") + "\r\n";
        datos += "a|b,c|d\r\n";
        // The break falls inside a field, so the last field of one part and the first of the other
        // become one: 20 + 12 - 1 = 31.
        datos += Campos(20, "corta") + "\r\n" + Campos(12, "resto") + "\r\n";
        datos += Campos(31, "entera") + "\r\n";
        datos += Campos(3, "ultima");  // no break after it: the copy's last line
        platform::ScopedScript s;
        MotorImportacion m(Opciones(4, archivo(QStringLiteral("ventas.txt"), datos)));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 4, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(lector->llamadas.size(), 5);
        QCOMPARE(lector->llamadas[0].linea, 1);
        QCOMPARE(lector->llamadas[0].campos.size(), 31);
        // Once a line has a bar, the bar is its sole separator, and the comma stays inside its
        // field.
        QCOMPARE(lector->llamadas[1].campos, (QStringList{"a", "b,c", "d"}));
        QCOMPARE(lector->llamadas[2].linea, 3);
        // The parts are put together with nothing in between, since the break was inside a field.
        QCOMPARE(lector->llamadas[2].texto, QString::fromLatin1(Campos(20, "corta") + Campos(12, "resto")));
        QCOMPARE(lector->llamadas[2].campos.size(), 31);
        // Records are named by the file line they begin on: the joined pair takes lines 3-4.
        QCOMPARE(lector->llamadas[3].linea, 5);
        QCOMPARE(lector->llamadas[3].campos.size(), 31);
        // The last line has 3 fields and no line after it to join, so it is given as it is.
        QCOMPARE(lector->llamadas[4].linea, 6);
        QCOMPARE(lector->llamadas[4].campos.size(), 3);
        QVERIFY(s->ofKind(QStringLiteral("message")).isEmpty());
    }

    // Lines that do not make the header's field count together are each read on their own.
    void unionHotelSegunCabecera_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QList<int>>("lineas");     // fields of each line after the header
        QTest::addColumn<QList<int>>("leidas");     // fields of each line the reader gets
        QTest::newRow("25 columns, whole lines") << 4 << QList<int>{25, 25, 25} << QList<int>{25, 25, 25};
        // 20 + 31 - 1 = 50 is not 31, so the short line does not swallow the whole one that
        // follows it.
        QTest::newRow("a short movement before a whole one") << 5 << QList<int>{20, 31, 31} << QList<int>{20, 31, 31};
        // 10 + 16 - 1 = 25, the width of this header: the two lines become one record and the
        // third stays as it was.
        QTest::newRow("a broken line of a 25-column export") << 4 << QList<int>{10, 16, 25} << QList<int>{25, 25};
        // 20 + 20 - 1 = 39 is more than 31. Both lines are short, yet each is read by itself.
        QTest::newRow("two short lines that make too many") << 5 << QList<int>{20, 20} << QList<int>{20, 20};
    }
    void unionHotelSegunCabecera()
    {
        QFETCH(int, tipo);
        QFETCH(QList<int>, lineas);
        QFETCH(QList<int>, leidas);
        // In this test kind 4 has a header of 25 columns and kind 5 one of 31. The width comes
        // from the file's own header, so both go through the same joining.
        const int columnas = tipo == 4 ? 25 : 31;
        QByteArray datos = Campos(columnas, "Fecha") + "\r\n";
        for (int n : lineas)
            datos += Campos(n, "x") + "\r\n";
        platform::ScopedScript s;
        MotorImportacion m(Opciones(tipo, archivo(QStringLiteral("hotel.txt"), datos)));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, tipo, lector);
        QCOMPARE(m.ControlImportacion().fin, FinImportacion::Finalizada);
        QList<int> obtenidas;
        // The first call is the header and is left out; a call with an empty text would not be
        // counted either.
        for (const auto& l : std::as_const(lector->llamadas).mid(1))
            if (!l.texto.isEmpty())
                obtenidas << int(l.campos.size());
        QCOMPARE(obtenidas, leidas);
    }

    // Lines of a file are read as UTF-8 when they are, else as Windows-1252.
    void codificacion()
    {
        platform::ScopedScript s;
        // The first line is UTF-8 and the second has the same word in Windows-1252. Both have to
        // reach the reader as the same text, which shows that the choice is made for each line and
        // not for the file.
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "Pe\xc3\xb1" "a\r\nPe\xf1" "a\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 0, lector);
        QCOMPARE(m.ControlImportacion().fin, FinImportacion::Finalizada);
        QCOMPARE(lector->llamadas.size(), 2);
        QCOMPARE(lector->llamadas[0].texto, QString::fromUtf8("Pe\xc3\xb1" "a"));
        QCOMPARE(lector->llamadas[1].texto, QString::fromUtf8("Pe\xc3\xb1" "a"));
    }

    void lectorDetiene()
    {
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n2\r\n3\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        lector->alLeer = [](MotorImportacion& mm) {
            mm.Estado().TextoEstado = QStringLiteral("Columnas insuficientes");
            return mm.Estado().Linea == 2 ? ResultadoLectura::Detener : ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::DetenidaPorLector);
        QCOMPARE(r.mensaje, QStringLiteral("Columnas insuficientes"));
        QCOMPARE(lector->llamadas.size(), 2);
        // A run stopped by its reader gives no closing notice. It had already taken its number, so
        // it has a register row, whose count of lines stays NULL.
        QVERIFY(s->ofKind(QStringLiteral("notice")).isEmpty());
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE registros_enviados IS NULL"), 1);
    }

    // The reader fails on line 2 the first time; the answer decides what follows.
    void dialogoDeError_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<QList<qint64>>("leidas");
        QTest::addColumn<int>("fin");
        QTest::newRow("reintentar") << int(platform::vbRetry) << QList<qint64>{1, 2, 2, 3} << int(FinImportacion::Finalizada);
        QTest::newRow("ignorar") << int(platform::vbIgnore) << QList<qint64>{1, 2, 3} << int(FinImportacion::Finalizada);
        QTest::newRow("anular") << int(platform::vbAbort) << QList<qint64>{1, 2} << int(FinImportacion::Abortada);
    }
    void dialogoDeError()
    {
        QFETCH(int, respuesta);
        QFETCH(QList<qint64>, leidas);
        QFETCH(int, fin);
        platform::ScopedScript s;
        // One answer is queued because one question is expected; the number of messages checked
        // below confirms it.
        s->push(respuesta);
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n2\r\n3\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        // The flag makes the reader fail once. Without it the retried line would fail again and
        // ask a second time, with no answer queued for it.
        bool fallo = false;
        lector->alLeer = [&](MotorImportacion& mm) {
            if (mm.Estado().Linea == 2 && !fallo) {
                fallo = true;
                throw KtError(9, QStringLiteral("Subscript out of range"));
            }
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QList<qint64> vistas;
        for (const auto& l : std::as_const(lector->llamadas))
            vistas << l.linea;
        QCOMPARE(vistas, leidas);
        // The outcome travels as an int, which spares declaring the enum as a metatype for the
        // data table.
        QCOMPARE(int(r.fin), fin);
        const auto msgs = s->ofKind(QStringLiteral("message"));
        QCOMPARE(msgs.size(), 1);
        QVERIFY(msgs[0].text.contains(QLatin1String("Subscript out of range")));
        // An aborted run takes no end step: no counts, no notice, no report opened.
        const bool abortada = fin == int(FinImportacion::Abortada);
        // A count of lines still NULL marks the run that did not reach its end, so an abort leaves
        // one such row and the other answers leave none.
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE registros_enviados IS NULL"), abortada ? 1 : 0);
        QCOMPARE(s->ofKind(QStringLiteral("notice")).isEmpty(), abortada);
        QCOMPARE(s->ofKind(QStringLiteral("open")).isEmpty(), abortada);
    }

    // Before the run number an error ends the run whatever the answer.
    void errorAntesDelNumero()
    {
        platform::ScopedScript s;
        // Ignore would let a run go on from a faulty line, but here there is no line to go on to:
        // the file itself is absent, and the result is still Abortada.
        s->push(int(platform::vbIgnore));
        MotorImportacion m(Opciones(0, datos_.filePath(QStringLiteral("no-esta.dat"))));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Abortada);
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        QVERIFY(QDir(carpeta_).entryList(QDir::Files).filter(QStringLiteral("CUENTAS_")).isEmpty());
        // A report may have been named, but no file of that name may remain for a run that was not
        // registered.
        QVERIFY(r.ArchivoInforme.isEmpty() || !QFile::exists(r.ArchivoInforme));
    }

    // Every line end ends a line; a line over a megabyte or over a thousand fields is
    // reported with its number, counted as refused and skipped, and the run goes on.
    void lineasAcotadas()
    {
        // Six lines, with three kinds of line end: a, b, one of too many bytes, one of 1001
        // fields, one of exactly 1000 and c with no break after it.
        QByteArray datos = "a\rb\r";
        datos += QByteArray(platform::LineReader::kMaxLineBytes + 10, 'L') + "\r\n";
        datos += Campos(platform::LineReader::kMaxFields + 1, "x") + "\n";
        // Exactly the maximum is accepted; the line above, with one field more, is refused.
        datos += Campos(platform::LineReader::kMaxFields, "mil") + "\n";
        datos += "c";
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), datos)));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.TotalLineas, 6);
        QCOMPARE(r.Rechazados, 2);
        QCOMPARE(lector->llamadas.size(), 4);
        QCOMPARE(lector->llamadas[0].texto, QStringLiteral("a"));
        QCOMPARE(lector->llamadas[1].texto, QStringLiteral("b"));
        QCOMPARE(lector->llamadas[2].linea, 5);
        QCOMPARE(lector->llamadas[2].campos.size(), platform::LineReader::kMaxFields);
        QCOMPARE(lector->llamadas[3].linea, 6);
        QCOMPARE(lector->llamadas[3].texto, QStringLiteral("c"));
        const QByteArray informe = Leer(r.ArchivoInforme);
        // The report tells the two limits apart, and for the fields it gives the number found as
        // well as the maximum.
        QVERIFY2(informe.contains("Linea 3 demasiado grande (mas de 1048576 bytes), no se importo\r\n"), informe.constData());
        QVERIFY2(informe.contains("Linea 4 demasiado grande (1001 campos, mas de 1000), no se importo\r\n"), informe.constData());
        QVERIFY(!informe.contains("NO HAY DIFERENCIA"));
    }

    // One table of decoding cases for every text the run reads: each file goes through the
    // run read as it is (.dat), as a text file (.txt, its cleaned copy) and as a CSV list
    // (.csv, its work file). All three give the reader the same lines and count the file's
    // lines, or all refuse the file before anything is written. A line is UTF-8 when it is
    // valid UTF-8, else Windows-1252, each on its own; a byte-order mark decides for the file.
    void decodificacion_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lineas");  // the lines the reader gets; empty: refused
        // An empty list means that the file must be refused, so no accepted case may expect zero
        // lines.
        const QStringList rechazado;
        const QString pena = QString::fromUtf8("PE\xc3\x91" "A");
        // Each case is added three times, once for each extension. The row's name carries both, so
        // a failure tells which way of reading went wrong.
        const auto caso = [](const char* nombreCaso, const QByteArray& bytes, const QStringList& lineas) {
            for (const char* nombre : {"a.dat", "a.txt", "a.csv"})
                QTest::addRow("%s, %s", nombreCaso, nombre) << QString::fromLatin1(nombre) << bytes << lineas;
        };
        // The length of 10 keeps the NUL and what follows it in the array. A NUL on any line
        // condemns the whole file, not only that line.
        caso("NUL en una linea", QByteArray("a\tb\r\nc\0d\r\n", 10), rechazado);
        caso("binario", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16), rechazado);
        // The mark declares the whole file to be UTF-8, so the invalid second line cannot fall
        // back to Windows-1252 as it would without a mark.
        caso("utf-8 con marca e invalido", QByteArray("\xef\xbb\xbf" "a\r\n\xc3\x28\r\n"), rechazado);
        // These five bytes have no character in Windows-1252, and alone between letters they are
        // not valid UTF-8 either. With neither reading possible the file is refused, although its
        // first line is good.
        for (const char* b : {"\x81", "\x8d", "\x8f", "\x90", "\x9d"})
            caso(qPrintable(QStringLiteral("byte %1 sin caracter en 1252").arg(uchar(*b), 2, 16)),
                 QByteArray("a\r\nPE") + b + "A\r\n", rechazado);
        // The second line holds the unit DC00, the second half of a surrogate pair, without its
        // first half.
        caso("utf-16 sin par", QByteArray("\xff\xfe" "a\0\n\0\x00\xdc\n\0", 10), rechazado);
        caso("utf-16 con marca", QByteArray("\xff\xfe" "P\0\xf1\0\t\0" "1\0\r\0\n\0", 14), {QString::fromUtf8("P\xc3\xb1\t1")});
        caso("utf-16 be con marca", QByteArray("\xfe\xff\0P\0\xf1\0\n", 8), {QString::fromUtf8("P\xc3\xb1")});
        caso("1252 valido", QByteArray("Pe\xf1" "a\r\n"), {QString::fromUtf8("Pe\xc3\xb1" "a")});
        // The first two lines write the same word in the two encodings; the third has 1252's curly
        // quotes and euro sign, so one file changes encoding twice.
        caso("lineas utf-8 y 1252 mezcladas", QByteArray("PE\xc3\x91" "A\r\nPE\xd1" "A\r\n\x93" "cita\x94 \x80\r\n"),
             {pena, pena, QString::fromUtf8("\xe2\x80\x9c" "cita\xe2\x80\x9d \xe2\x82\xac")});
        caso("utf-8 con marca", QByteArray("\xef\xbb\xbf" "PE\xc3\x91" "A\nB\n"), {pena, QStringLiteral("B")});
        caso("utf-8 de cuatro bytes, fin CR", QByteArray("a \xf0\x9f\x98\x80\rb"), {QString::fromUtf8("a \xf0\x9f\x98\x80"), "b"});
        // C3 begins a character of two bytes, but the line ends there. As the line is not valid
        // UTF-8, the byte is read as the Windows-1252 capital A with tilde.
        caso("utf-8 cortado es 1252", QByteArray("PE\xc3\r\n"), {QString::fromUtf8("PE\xc3\x83")});
    }
    void decodificacion()
    {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lineas);
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(nombre, bytes)));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        if (lineas.isEmpty()) {
            QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
            QCOMPARE(r.mensaje, QStringLiteral("El archivo seleccionado no tiene el formato correcto."));
            // The refusal comes before the reader's own format check, which has been shown no
            // line.
            QVERIFY(lector->primeras.isEmpty());
            QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 0);
        } else {
            QCOMPARE(r.fin, FinImportacion::Finalizada);
            QStringList leidas;
            for (const auto& l : std::as_const(lector->llamadas))
                leidas << l.texto;
            QCOMPARE(leidas, lineas);
            // The count has to agree with the lines that were read; the title line is among them,
            // since here even the CSV gets no line removed.
            QCOMPARE(r.TotalLineas, qint64(lineas.size()));
        }
    }

    // A CSV line over the limit is reported and skipped as in a text file; the next is read.
    void lineaLargaEnCsv()
    {
        // The line is three times the limit, so a reader that merely cut it at the limit would
        // give several lines. The total of 3 and the number 3 of the next line show that it counts
        // as one.
        const QByteArray datos = "A;B\r\n" + QByteArray(3 * platform::LineReader::kMaxLineBytes, 'L') + "\r\nx;1\r\n";
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.csv"), datos)));
        auto lector = std::make_shared<LectorDePrueba>();
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.TotalLineas, 3);
        QCOMPARE(r.Rechazados, 1);
        QCOMPARE(lector->llamadas.size(), 2);
        QCOMPARE(lector->llamadas[1].linea, 3);
        QCOMPARE(lector->llamadas[1].campos, (QStringList{"x", "1"}));
        const QByteArray informe = Leer(r.ArchivoInforme);
        QVERIFY2(informe.contains("Linea 2 demasiado grande (mas de 1048576 bytes), no se importo\r\n"), informe.constData());
    }

    // A line the reader reports and leaves out counts as refused; a line it skips without a
    // word does not. What the report takes from the file loses its control characters.
    void rechazadosDelLector()
    {
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n2\r\n3\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        lector->alLeer = [](MotorImportacion& mm) {
            if (mm.Estado().Linea == 2)
                mm.Informar(ResultadoComprobante::LineaRechazada,
                            QStringLiteral("Linea 2 con formato incorrecto (\x1b[31mrojo\x1b[0m\r\x07), no se importo"));
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Rechazados, 1);
        QVERIFY(r.ArchivoInforme.startsWith(CarpetaInformes()));
        // The escape and bell characters become question marks and the CR a blank, so a text from
        // the file can neither break the report's line nor act on a terminal.
        QCOMPARE(Leer(r.ArchivoInforme), QByteArray("Linea 2 con formato incorrecto (?[31mrojo?[0m ?), no se importo\r\n"));
        // The end says how many were refused and where to look.
        QVERIFY2(m.TextoProgreso().endsWith(QLatin1String(" Finalizado con 1 rechazados")), qPrintable(m.TextoProgreso()));
        const auto avisos = s->ofKind(QStringLiteral("notice"));
        QCOMPARE(avisos.size(), 1);
        // The notice begins with the count and the report's path, and also names the run's number
        // for its viewer.
        QVERIFY2(avisos[0].text.startsWith(QStringLiteral("Finalizado con 1 rechazados\r\nInforme: ") + r.ArchivoInforme)
                     && avisos[0].text.contains(QStringLiteral("visor de la transmision %1").arg(r.NroTransmision)),
                 qPrintable(avisos[0].text));
        // It waits for the user (no wait), so the report's path can be read.
        QCOMPARE(avisos[0].answer.toInt(), 0);
        QCOMPARE(avisos[0].style, int(platform::vbExclamation));
    }

    // The large page cache is the run's only: browsing a large table afterwards (the viewer)
    // keeps the engine's small one, nested holds included.
    void cacheSoloDuranteLaCorrida()
    {
        platform::ScopedScript s;
        const auto cache = [] { return Valor(QStringLiteral("PRAGMA cache_size")).toInt(); };
        // A negative cache_size is in KiB: SQLite's own default of -2000 is some 2 MB. The test
        // begins with it so that the later comparisons have a known value to return to.
        QCOMPARE(cache(), -2000);
        {
            // The inner hold ends first and must leave the large cache in place, since the outer
            // one still wants it. The small one returns when the last hold goes.
            const CacheDeImportacion una(gDB().gCnn);
            {
                const CacheDeImportacion otra(gDB().gCnn);
                QCOMPARE(cache(), -Conexion::kCacheImportacionKiB);
            }
            QCOMPARE(cache(), -Conexion::kCacheImportacionKiB);
        }
        QCOMPARE(cache(), -2000);
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("c.dat"), "1\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        int durante = 0;
        lector->alLeer = [&](MotorImportacion&) {
            durante = cache();
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        QCOMPARE(m.ControlImportacion().fin, FinImportacion::Finalizada);
        QCOMPARE(durante, -Conexion::kCacheImportacionKiB);
        QCOMPARE(cache(), -2000);
    }

    void finInteractivo()
    {
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n2\r\n3\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        lector->alLeer = [](MotorImportacion& mm) {
            mm.Cpte().Fecha = QDate(2024, 3, int(mm.Estado().Linea));
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        QList<QPair<QString, bool>> estados;
        // Both the text and the colour flag are kept, in order, so that the last state and those
        // passed on the way can be looked at after the run.
        m.alMostrarEstado = [&](const QString& t, bool rojo) { estados.append({t, rojo}); };
        QString visor;
        // The control viewer is asked for with the run's number, which must be the one in the
        // result.
        m.alMostrarControl = [&](const QString& nro) { visor = nro; };
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.NroTransmision, QStringLiteral("1"));
        QCOMPARE(visor, QStringLiteral("1"));
        QCOMPARE(Filas("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Transmision = 1"), 3);
        // Nothing was booked: the register has 3 lines sent and 0 vouchers received.
        QCOMPARE(Filas("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = 1"), 0);
        const auto avisos = s->ofKind(QStringLiteral("notice"));
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos[0].text, QStringLiteral("Finalizado\r\nInforme: ") + r.ArchivoInforme);
        QVERIFY(r.ArchivoInforme.startsWith(CarpetaInformes()));
        QCOMPARE(avisos[0].title, QStringLiteral("ATENCION"));
        // It names the report: it stays until closed.
        QCOMPARE(avisos[0].answer.toInt(), 0);
        const auto abiertos = s->ofKind(QStringLiteral("open"));
        // The report is opened once, and it is the file named in the notice and in the result.
        QCOMPARE(abiertos.size(), 1);
        QCOMPARE(abiertos[0].text, r.ArchivoInforme);
        QVERIFY(Leer(r.ArchivoInforme).endsWith("NO HAY DIFERENCIA   03/03/2024\r\n"));
        // Red from step 10, the system colours again at the end, the last line "Finalizado".
        QVERIFY(!estados.isEmpty());
        QVERIFY(estados.last().first.endsWith(QLatin1String(" Finalizado")));
        QCOMPARE(estados.last().second, false);
        // The status that announces the report is shown in red and must be found among the states.
        // The last state, checked above, is back in the ordinary colour.
        QVERIFY(std::any_of(estados.cbegin(), estados.cend(), [](const auto& e) {
            return e.first == QLatin1String("Generando informe") && e.second;
        }));
        QCOMPARE(m.TextoProgreso(), QStringLiteral("Procesando...3 de 3 No encontrados: 0 Ya existe: 0 Altas: 0 Finalizado"));
        // While the lines are counted the total is not known: never "n de 0".
        QVERIFY(std::any_of(estados.cbegin(), estados.cend(), [](const auto& e) {
            return e.first.startsWith(QLatin1String("Procesando...2 No encontrados: ")) && e.first.contains("Contando...2");
        }));
        // A missing total must not be written as zero in any state of the run, whatever the step.
        QVERIFY(std::none_of(estados.cbegin(), estados.cend(), [](const auto& e) { return e.first.contains(" de 0 "); }));
    }

    // A missing account anywhere in the run withholds "NO HAY DIFERENCIA", not only on the last voucher.
    void cuentaInexistenteEnElRun()
    {
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n2\r\n3\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        lector->alLeer = [](MotorImportacion& mm) {
            if (mm.Estado().Linea == 1)
                mm.Informar(ResultadoComprobante::LineaRechazada, QStringLiteral("Cuenta Inexistente - CUIT : 1 | Razon : X"));
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QVERIFY(!Leer(r.ArchivoInforme).contains("NO HAY DIFERENCIA"));
    }

    // The closing line agrees with the report: any difference or voucher left out withholds it.
    // What a line tells is its outcome, never its text.
    void cierreDelInforme_data()
    {
        QTest::addColumn<ResultadoComprobante>("resultado");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<bool>("sinDiferencia");
        // A voucher that agrees is reported as Aviso, so having something in the report does not
        // by itself count as a difference.
        QTest::newRow("a match") << ResultadoComprobante::Aviso
                                 << "CORRECTO ,211010002 PROVEEDOR,FCC,000100000001A,01/03/2024" << true;
        // A difference withholds the closing phrase but is not a refusal: the count of refused
        // stays at 0 for this row.
        QTest::newRow("a different total")
            << ResultadoComprobante::Difiere
            << "DIFIERE TOTAL excel:121 registro: 100,112010002 X, FC, 000100000001A, 01/03/2024" << false;
        QTest::newRow("a voucher refused") << ResultadoComprobante::Rechazado
                                           << "Linea 1: la cuenta 511 no existe, no se importo" << false;
        QTest::newRow("a line left out") << ResultadoComprobante::LineaRechazada
                                         << "Linea 2 con formato incorrecto (fecha \"x\"), no se importo" << false;
        // The words read like a fault, but the outcome is Aviso, so the closing phrase stays. A
        // run that searched the text would fail here.
        QTest::newRow("a notice that reads like a fault")
            << ResultadoComprobante::Aviso << "Codigo 9 fuera del titulo de clientes, se creo la cuenta 112010009" << true;
    }
    void cierreDelInforme()
    {
        QFETCH(ResultadoComprobante, resultado);
        QFETCH(QString, linea);
        QFETCH(bool, sinDiferencia);
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        lector->alLeer = [&](MotorImportacion& mm) {
            mm.Informar(resultado, linea);
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(Leer(r.ArchivoInforme).contains("NO HAY DIFERENCIA"), sinDiferencia);
        // The comparison gives true or false, which stands for 1 or 0: one line was read, so at
        // most one can be refused.
        QCOMPARE(r.Rechazados, resultado == ResultadoComprobante::Rechazado || resultado == ResultadoComprobante::LineaRechazada);
    }

    void finDesatendido_data()
    {
        QTest::addColumn<int>("rechazados");
        QTest::addColumn<int>("noEncontrados");
        QTest::addColumn<int>("altas");
        QTest::addColumn<bool>("fuenteBorrada");
        // The chosen file is deleted only when nothing was refused and the vouchers not found were
        // all booked: 1 not found, 1 booked. With 0 booked, as in the other rows, it has to stay
        // for another run.
        QTest::newRow("todo grabado") << 0 << 1 << 1 << true;
        QTest::newRow("un rechazo") << 1 << 1 << 0 << false;
        QTest::newRow("solo comparado, uno sin grabar") << 0 << 1 << 0 << false;
    }
    void finDesatendido()
    {
        QFETCH(int, rechazados);
        QFETCH(int, noEncontrados);
        QFETCH(int, altas);
        QFETCH(bool, fuenteBorrada);
        platform::ScopedScript s;
        OpcionesImportacion o = Opciones(4, archivo(QStringLiteral("171224101010.csv"), "Numero Comprobante;CAE\r\nx;1\r\n"));
        // This option makes the run unattended, which is why the notice, the opening of the report
        // and the viewer are expected to be absent below.
        o.autoPxSol = true;
        MotorImportacion m(o);
        auto lector = std::make_shared<LectorDePrueba>();
        lector->alLeer = [&](MotorImportacion& mm) {
            if (mm.Estado().Linea == 2) {
                mm.Estado().Rechazados += rechazados;
                mm.Estado().NoEncontrados += noEncontrados;
                mm.Estado().Altas += altas;
            }
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 4, lector);
        bool visor = false;
        m.alMostrarControl = [&](const QString&) { visor = true; };
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Rechazados, rechazados);
        QCOMPARE(!QFile::exists(o.ruta), fuenteBorrada);
        // The register holds the unattended run's counts too.
        QCOMPARE(Filas(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE registros_recibidos = %1 AND "
                                      "registros_enviados = 2")
                           .arg(altas)),
                 1);
        QVERIFY(s->ofKind(QStringLiteral("notice")).isEmpty());
        QVERIFY(s->ofKind(QStringLiteral("open")).isEmpty());
        QVERIFY(!visor);
        QVERIFY(copiasQueQuedan().isEmpty());
    }

    void unidadDeNegocio_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("formulario");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("esperada");
        // The first value that is not blank wins: the combo, then the form, then the user's unit,
        // and "   1" when all three are blank. From the combo the part before the dash is used,
        // and a bare "7" is padded to four places.
        QTest::newRow("combo") << "   2 - SUCURSAL" << "   3" << "   4" << "   2";
        QTest::newRow("combo sin blancos") << "7" << "" << "" << "   7";
        QTest::newRow("formulario") << "  " << "   3" << "   4" << "   3";
        QTest::newRow("usuario") << "" << "" << "   4" << "   4";
        QTest::newRow("por omision") << "" << "" << " " << "   1";
    }
    void unidadDeNegocio()
    {
        QFETCH(QString, combo);
        QFETCH(QString, formulario);
        QFETCH(QString, usuario);
        QFETCH(QString, esperada);
        platform::ScopedScript s;
        // The user's unit is a global shared by the whole program, so it is put back before the
        // comparison, which could leave the method.
        const QString previo = gUnidadNegocio;
        gUnidadNegocio = usuario;
        OpcionesImportacion o = Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n"));
        o.unegocioCombo = combo;
        o.unegocioForm = formulario;
        MotorImportacion m(o);
        Registrar(m, 0, std::make_shared<LectorDePrueba>());
        m.ControlImportacion();
        gUnidadNegocio = previo;
        QCOMPARE(m.Estado().UnidadNegocio, esperada);
    }

    // Whole runs with the kind's own reader and steps: a custom sales file written, then
    // compared again.
    void ventasDeExtremoAExtremo()
    {
        QByteArray datos;
        for (int i = 1; i <= 10; ++i)
            datos += QByteArray(i % 2 ? "" : "112010002") + "\tCLIENTE DEMO UNO S.R.L.\t30-71111111-8\tCORRIENTES 1234\t\t"
                     "05/03/2024\t0001-" + QByteArray::number(i).rightJustified(8, '0') + "\tA\t05/03/2024\t100,00\t0\t"
                     "21,00\t0\t0\t0\tCABA\t121,00\tFC\t\r\n";
        const QString ruta = archivo(QStringLiteral("ventas.dat"), datos);
        platform::ScopedScript s;
        OpcionesImportacion o = Opciones(0, ruta);
        o.soloComparar = false;
        // No test reader is registered here, so the engine uses the one it has for the kind.
        MotorImportacion m(o);
        ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 10);
        QCOMPARE(r.Rechazados, 0);
        // The ten new vouchers are in the register, they carry the run's number in the entries,
        // and each has its control row.
        QCOMPARE(Filas("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Tipo = 'R' AND Transmision = 1"), 10);
        QCOMPARE(Filas("SELECT COUNT(DISTINCT Transmision) FROM MV_ASIENTOS WHERE Transmision = 1"), 1);
        QCOMPARE(Filas("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 1"), 10);

        // The same engine runs the same file again. It takes number 2, and its counters must start
        // from zero: 10 found already and none booked.
        r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.NroTransmision, QStringLiteral("2"));
        QCOMPARE(r.YaExiste, 10);
        QCOMPARE(r.Altas, 0);
        QCOMPARE(r.NoEncontrados, 0);
        QVERIFY(Leer(r.ArchivoInforme).endsWith("NO HAY DIFERENCIA   05/03/2024\r\n"));
        QVERIFY(s->ofKind(QStringLiteral("message")).isEmpty());
    }

    // A booked voucher is one commit: its control row, lines, header and audit row together.
    // A refused one keeps one control row, with the refusal, and its error audit row. A
    // compare-only run writes its control rows in groups.
    void unaConfirmacionPorComprobante()
    {
        platform::ScopedScript s;
        // Thirty lines, the seventh with a due date that is no date: 29 are to be booked and 1
        // refused.
        OpcionesImportacion o = Opciones(0, archivo(QStringLiteral("ventas.dat"), VentasDemo(1, 30, 7)));
        o.soloComparar = false;
        MotorImportacion m(o);
        qint64 confirmaciones = 0;
        ResultadoImportacion r;
        {
            ContadorConfirmaciones c;
            r = m.ControlImportacion();
            confirmaciones = c.cuenta;
        }
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 29);
        QCOMPARE(r.Rechazados, 1);
        // The run's own few (run number, last control rows, counts, reconciliation) aside.
        QVERIFY2(confirmaciones >= r.Altas && confirmaciones <= r.Altas + 8, qPrintable(QString::number(confirmaciones)));
        QCOMPARE(Filas("SELECT COUNT(*) FROM V_MV_CPTE"), 29);
        QCOMPARE(Filas("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'A' AND SYSTEMUSER = 'Importa Comprobantes'"),
                 29);
        // The branch, number and letter of the control row make the voucher's key: "0001",
        // "00000008" and "A" give "000100000008A". No booked voucher may be without its control
        // row.
        QCOMPARE(Filas("SELECT COUNT(*) FROM V_MV_CPTE C WHERE NOT EXISTS (SELECT 1 FROM AUX_MV_CTROL_CPTE A WHERE "
                       "A.TRANSMISION = 1 AND A.SUCURSAL + A.NUMERO + A.LETRA = C.IDCOMPROBANTE)"),
                 0);
        // The refused voucher has a control row too, so there are 30 for 29 vouchers.
        QCOMPARE(Filas("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 1"), 30);
        // A due date that is no date is refused as the line is read, in both modes.
        QCOMPARE(Valor("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE NUMERO = '00000007'").toString(),
                 QStringLiteral("ERROR Linea 7: Vencimiento \"a convenir\" no es una fecha"));
        QCOMPARE(Filas("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'A' AND IdComprobante = '000100000007A'"),
                 0);

        // Compared only: 600 control rows in a few transactions, the ledger untouched.
        MotorImportacion comparar(Opciones(0, archivo(QStringLiteral("mas.dat"), VentasDemo(1, 600))));
        {
            ContadorConfirmaciones c;
            r = comparar.ControlImportacion();
            confirmaciones = c.cuenta;
        }
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.YaExiste, 29);
        QCOMPARE(r.NoEncontrados, 571);
        QCOMPARE(Filas("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 2"), 600);
        // The rows are written in groups of kControlesPorLote, with 8 commits allowed for the
        // run's own steps. A commit for each row would take 600.
        QVERIFY2(confirmaciones <= 600 / MotorImportacion::kControlesPorLote + 8, qPrintable(QString::number(confirmaciones)));
        QCOMPARE(Filas("SELECT COUNT(*) FROM V_MV_CPTE"), 29);

        // Vouchers found, then vouchers booked: the found ones' rows, written with the first
        // booked voucher, do not say they were booked, neither before the reconciliation nor
        // after it.
        OpcionesImportacion alta = Opciones(0, archivo(QStringLiteral("siguen.dat"), VentasDemo(28, 33)));
        alta.soloComparar = false;
        MotorImportacion tercera(alta);
        const QString controles = QStringLiteral("SELECT NUMERO, MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 3 "
                                                 "ORDER BY NUMERO");
        QStringList antes;
        // The status "Generando informe" is used as the moment to read the control rows, after the
        // last voucher and before the reconciliation changes their messages.
        tercera.alMostrarEstado = [&](const QString& t, bool) {
            if (t == QLatin1String("Generando informe"))
                antes = FilasTexto(controles);
        };
        r = tercera.ControlImportacion();
        QCOMPARE(r.YaExiste, 3);
        QCOMPARE(r.Altas, 3);
        const QString alta1 = QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA");
        // Until the reconciliation the three found vouchers carry the message of a voucher that is
        // only in the file; what matters here is that they do not carry the one for a booking.
        QCOMPARE(antes, QStringList({"00000028|EXISTE EN ARCHIVO NO EN SISTEMA", "00000029|EXISTE EN ARCHIVO NO EN SISTEMA",
                                     "00000030|EXISTE EN ARCHIVO NO EN SISTEMA", "00000031|" + alta1,
                                     "00000032|" + alta1, "00000033|" + alta1}));
        // (the reconciliation adds the ledger's other vouchers of the day, each with its own row)
        QCOMPARE(FilasTexto(QString(controles).replace(QLatin1String("ORDER BY"),
                                                       QLatin1String("AND MENSAJE <> 'EXISTE EN SISTEMA Y NO EN ARCHIVO' ORDER BY"))),
                 QStringList({"00000028|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA",
                              "00000029|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA",
                              "00000030|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA", "00000031|" + alta1,
                              "00000032|" + alta1, "00000033|" + alta1}));
    }

    // An embedded database the user may not read, or whose folder the user may not write, is
    // refused in Spanish with its path and the reason, without the server's hints. Run as
    // another user (the tests run as root, whom permissions do not stop).
    void baseSinPermisos_data()
    {
        QTest::addColumn<int>("modoCarpeta");
        QTest::addColumn<int>("modoArchivo");
        QTest::addColumn<QString>("motivo");
        // Each row takes away one permission: the folder of the first cannot be written by others,
        // and the file of the second cannot be read by them, although its folder is open to all.
        QTest::newRow("folder not writable") << 0755 << 0644 << "no permite escribir a este usuario";
        QTest::newRow("file not readable") << 0777 << 0600 << "el archivo no permite leer a este usuario";
    }
    void baseSinPermisos()
    {
        QFETCH(int, modoCarpeta);
        QFETCH(int, modoArchivo);
        QFETCH(QString, motivo);
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        // Only root can start the tool as another user, and setpriv is what changes it; without
        // either the row is skipped.
        if (bin.isEmpty() || ::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("needs root, setpriv and KT_BUILD_DIR");
        QTemporaryDir raiz;
        QVERIFY(raiz.isValid());
        ::chmod(QFile::encodeName(raiz.path()).constData(), 0755);
        const QString carpeta = raiz.filePath(QStringLiteral("datos"));
        const QString casa = raiz.filePath(QStringLiteral("casa"));
        QVERIFY(QDir().mkpath(carpeta) && QDir().mkpath(casa));
        const QString base = carpeta + QStringLiteral("/demo.db");
        // gDB lets go of the demo base before its file is copied.
        LiberarGDB();
        QVERIFY(QFile::copy(base_->archivo(), base));
        ::chmod(QFile::encodeName(base).constData(), mode_t(modoArchivo));
        ::chmod(QFile::encodeName(carpeta).constData(), mode_t(modoCarpeta));
        ::chmod(QFile::encodeName(casa).constData(), 0777);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The home, data, settings and temporary folders all point to a folder the other user may
        // write, so the one obstacle the tool meets is the database.
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"})
            env.insert(QString::fromLatin1(v), casa);
        p.setProcessEnvironment(env);
        p.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", bin + QStringLiteral("/KTImportarArchivo"),
                          QStringLiteral("@Server=sqlite; @DbName=%1; @Usuario=DEMO; @Password=demo; orbe@").arg(base),
                          "--tipo", "0", "--archivo", "/dev/null"});
        QVERIFY(p.waitForFinished(60000));
        const QString errores = QString::fromLocal8Bit(p.readAllStandardError());
        // Status 3 is the one for a database that cannot be opened. /dev/null stands for the file
        // to import, which this test does not need the tool to reach.
        QCOMPARE(p.exitCode(), 3);
        QVERIFY2(errores.contains(QStringLiteral("No se puede abrir la base de datos \"%1\": ").arg(base))
                     && errores.contains(motivo),
                 qPrintable(errores));
        // The hints meant for a server, the message for a file of another format and SQLite's
        // English text would each mislead here, so none may appear.
        QVERIFY2(!errores.contains(QStringLiteral("instancia")) && !errores.contains(QStringLiteral("no es una base de datos"))
                     && !errores.contains(QStringLiteral("unable to open")),
                 qPrintable(errores));
    }

    // The tool's usage says which argument is wrong, and lists the kinds.
    void usoDeLaHerramienta_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("motivo");
        const QString l = QStringLiteral("@Server=sqlite; @DbName=x.db; orbe@");
        // Each row is wrong in one respect, so the reason expected is the only one that can be
        // given. The database named in the line need not exist, since the arguments are judged
        // first.
        QTest::newRow("no command line") << QStringList{"--tipo", "0"} << "falta la linea de comando";
        QTest::newRow("unknown argument") << QStringList{l, "--tipo", "0", "--archivo", "a.txt", "--rapido"}
                                          << "argumento desconocido: --rapido";
        QTest::newRow("no kind") << QStringList{l, "--archivo", "a.txt"} << "falta --tipo N";
        QTest::newRow("kind not a number") << QStringList{l, "--tipo", "ventas", "--archivo", "a.txt"}
                                           << "--tipo ventas no es un numero";
        QTest::newRow("kind out of range") << QStringList{l, "--tipo", "9", "--archivo", "a.txt"}
                                           << "--tipo 9 no es un tipo de importacion";
        QTest::newRow("no file") << QStringList{l, "--tipo", "1"} << "falta --archivo ARCHIVO";
        QTest::newRow("a value missing") << QStringList{l, "--tipo", "1", "--archivo"} << "falta el valor de --archivo";
    }
    void usoDeLaHerramienta()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, motivo);
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const ResultadoHijo r = CorrerImportarArchivo(bin, args, temporal_.path(), 30000);
        QVERIFY(r.termino);
        // Status 2 is kept for usage errors. The reason comes after the tool's name, and the list
        // of kinds is printed along with it.
        QCOMPARE(r.codigo, 2);
        const QString errores = QString::fromLocal8Bit(r.errores);
        QVERIFY2(errores.contains(QStringLiteral("KTImportarArchivo: ") + motivo), qPrintable(errores));
        QVERIFY2(errores.contains(QStringLiteral("  5  Caja PXSol - Sistema de Reservas Hoteleras")), qPrintable(errores));
    }

    // --help (anywhere) prints the usage on standard output and ends well, touching nothing.
    void ayudaDeLaHerramienta_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("alone") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        // Here --archivo is missing, which by itself would be a usage error; the request for help
        // has to win, with status 0.
        QTest::newRow("after other arguments") << QStringList{"@Server=sqlite; @DbName=x.db; orbe@", "--tipo", "0", "--help"};
    }
    void ayudaDeLaHerramienta()
    {
        QFETCH(QStringList, args);
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const ResultadoHijo r = CorrerImportarArchivo(bin, args, temporal_.path(), 30000);
        QVERIFY(r.termino);
        QCOMPARE(r.codigo, 0);
        const QString salida = QString::fromLocal8Bit(r.salida);
        QVERIFY2(salida.startsWith(QStringLiteral("uso: KTImportarArchivo")), qPrintable(salida));
        QVERIFY(salida.contains(QStringLiteral("  3  Ventas ARCA Mis Comprobantes Emitidos")));
        // Help that was asked for goes to standard output, and standard error stays empty.
        QVERIFY2(r.errores.isEmpty(), r.errores.constData());
    }

    // Ctrl-C (SIGINT) or SIGTERM on the tool: the voucher being written is finished, the run's
    // counts reach the register and the report's last line says where it stopped.
    void herramientaDetenida_data()
    {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void herramientaDetenida()
    {
        QFETCH(int, senal);
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        // 4000 vouchers give the tool enough work for the signal to reach it while it is still
        // booking.
        const QString ruta = archivo(QStringLiteral("muchas.dat"), VentasDemo(1, 4000));
        // The count is read from another connection while the tool writes. It gives -1 when the
        // base cannot be read at that moment, which the polling loop takes as not enough yet.
        const auto contar = [&](const QString& sql) {
            qint64 n = -1;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verificacion"));
                db.setDatabaseName(base);
                if (db.open() && registrarColaciones(db)) {
                    QSqlQuery q(db);
                    if (q.exec(sql) && q.next())
                        n = q.value(0).toLongLong();
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("verificacion"));
            return n;
        };
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temporal_.path());
        p.setProcessEnvironment(env);
        p.start(bin + QStringLiteral("/KTImportarArchivo"), {linea, "--tipo", "0", "--archivo", ruta, "--alta"});
        QVERIFY(p.waitForStarted());
        // Stopped once it has booked some vouchers, well before its end.
        QElapsedTimer reloj;
        reloj.start();
        // The loop ends at 20 vouchers or after 60 seconds. If the time runs out, the check on the
        // number of vouchers below tells it.
        while (contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")) < 20 && reloj.elapsed() < 60000)
            QTest::qWait(20);
        ::kill(pid_t(p.processId()), senal);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray salida = p.readAllStandardOutput();
        // A stopped run gives status 1, though it ended in order and kept the vouchers already
        // written.
        QCOMPARE(p.exitCode(), 1);
        // Its last word says where it stopped, once.
        const QByteArray errores = p.readAllStandardError();
        QCOMPARE(errores.count("detenida por el usuario"), 1);
        QVERIFY2(errores.contains("KTImportarArchivo: Importacion detenida por el usuario despues de la linea "),
                 errores.right(300).constData());
        // The books are counted after the tool has ended, and that number is the measure for the
        // output, the control rows and the report.
        const qint64 altas = contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE"));
        QVERIFY2(altas >= 20 && altas < 4000, qPrintable(QString::number(altas)));
        QVERIFY2(salida.contains("Altas: " + QByteArray::number(altas) + " "), salida.constData());
        // The register row keeps no counts (the run did not reach its end) and its caption
        // as written; the control rows tell what was booked.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE Tipo = 'R' AND registros_recibidos "
                                       "IS NULL AND registros_enviados IS NULL AND observaciones = 'Archivo de Ventas "
                                       "personalizado'")),
                 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE MENSAJE = 'CORRECTO - SE DIO DE ALTA "
                                       "EN EL SISTEMA'")),
                 altas);
        const qsizetype i = salida.indexOf("Informe: ");
        QVERIFY(i >= 0);
        // "Informe: " has 9 characters; the path goes from there to the end of the line.
        const QString informe = QString::fromLocal8Bit(salida.mid(i + 9).split('\n').first());
        const QByteArray texto = Leer(informe);
        QVERIFY2(texto.contains("Importacion detenida por el usuario despues de la linea "), texto.right(300).constData());
        QVERIFY(texto.endsWith(" de 4000\r\n"));
        // Every voucher the report names as booked is in the books.
        QCOMPARE(qint64(texto.count("Nuevo registro grabado")), altas);
    }

    // The command-line tool: 0 only when the run reached its end with nothing refused, 4 when
    // it reached it with refused lines, 1 refused or stopped, 2 usage, 3 no database; a run
    // number only when the run was registered; messages in Spanish.
    void herramienta()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        const QString muestra = qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/samples/personalizado_ventas_demo.txt");
        QByteArray conRechazo = Leer(muestra);
        // A voucher line of 15 fields: reported and left out.
        conRechazo += "112010002\tCLIENTE DEMO UNO S.R.L.\t30711111118\t\t\t\t0001-00000999\tA\t15/03/2024\t100\t0\t21\t0\t0\t0\r\n";
        const QString rechazo = archivo(QStringLiteral("rechazo.dat"), conRechazo);
        struct Corrida {
            // Stays at -1 when the tool does not end in time, which matches none of the statuses
            // expected below.
            int codigo = -1;
            QByteArray salida, errores;
        };
        const auto correr = [&](const QStringList& args) {
            const ResultadoHijo r = CorrerImportarArchivo(bin, args, temporal_.path(), 30000);
            Corrida c;
            if (r.termino)
                c = {r.codigo, r.salida, r.errores};
            return c;
        };
        // Six lines: the title row and five vouchers.
        Corrida c = correr({linea, "--tipo", "0", "--archivo", muestra});
        QVERIFY2(c.codigo == 0, c.errores.constData());
        QVERIFY2(c.salida.contains("Transmision: 1\n"), c.salida.constData());
        QVERIFY2(c.salida.contains("Lineas: 6 "), c.salida.constData());
        QVERIFY2(c.salida.contains("Rechazados: 0\n"), c.salida.constData());
        QVERIFY2(c.salida.contains("Informe: " + QFile::encodeName(CarpetaInformes()) + "CUENTAS_INEXISTENTES_"),
                 c.salida.constData());
        // A line refused by the reader: the run ends, with status 4.
        c = correr({linea, "--tipo", "0", "--archivo", rechazo});
        QVERIFY2(c.codigo == 4, c.salida.constData());
        QVERIFY2(c.salida.contains("Lineas: 7 ") && c.salida.contains("Rechazados: 1\n"), c.salida.constData());
        // The kind's motive-1 accounts, or the ones given.
        QCOMPARE(correr({linea, "--tipo", "1", "--archivo", muestra, "--cuentas", "999,113010001"}).codigo, 1);
        // Refused before a run number: none is printed, nothing is written.
        const auto runs = [&] {
            qint64 n = -1;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verificacion"));
                db.setDatabaseName(base);
                if (db.open()) {
                    QSqlQuery q(db);
                    // NOT INDEXED makes SQLite count on the table itself: this connection, unlike
                    // the one in herramientaDetenida(), registers no collations.
                    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES NOT INDEXED")) && q.next())
                        n = q.value(0).toLongLong();
                    else
                        qWarning() << q.lastError().text();
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("verificacion"));
            return n;
        };
        const qint64 antes = runs();
        // Zero or -1 here would mean that runs() had not seen the two runs above, and the later
        // comparison with the same number would prove nothing.
        QVERIFY2(antes > 0, qPrintable(QString::number(antes)));
        // A voucher file taken for an orders workbook.
        const QString noLibro = datos_.filePath(QStringLiteral("pedidos.xls"));
        // The name says workbook, but the content is the text sample: kind 6 has to refuse it by
        // what it holds.
        QVERIFY(QFile::copy(muestra, noLibro));
        c = correr({linea, "--tipo", "6", "--archivo", noLibro});
        QCOMPARE(c.codigo, 1);
        QVERIFY2(c.salida.contains("Transmision: ninguna\n"), c.salida.constData());
        c = correr({linea, "--tipo", "0", "--archivo", datos_.filePath("no-esta.txt")});
        // The missing file is told in Spanish, without the English text of the error and without
        // the name of the routine where it arose.
        QCOMPARE(c.codigo, 1);
        QVERIFY2(c.errores.contains("No se encontro el archivo") && !c.errores.contains("File not found"),
                 c.errores.constData());
        QVERIFY2(!c.errores.contains("NormalizarArchivoPxSol"), c.errores.constData());
        QVERIFY2(c.salida.contains("Transmision: ninguna\n"), c.salida.constData());
        // The same number as before: none of the runs refused since then has entered the register.
        QCOMPARE(runs(), antes);
        // An unknown kind and a missing one are usage errors, status 2, while a wrong password
        // counts as having no database, status 3.
        QCOMPARE(correr({linea, "--tipo", "9", "--archivo", muestra}).codigo, 2);
        QCOMPARE(correr({linea, "--archivo", muestra}).codigo, 2);
        QCOMPARE(correr({QStringLiteral("@Server=sqlite; @DbName=%1; @Usuario=DEMO; @Password=otra; orbe@").arg(base),
                         "--tipo", "0", "--archivo", muestra})
                     .codigo,
                 3);
        // A file that is no database: a message naming it and why, status 3, at once.
        for (const QString& falsa : {archivo(QStringLiteral("texto.db"), "no soy una base\n"), bin + QStringLiteral("/KTCrearBase")}) {
            QElapsedTimer reloj;
            reloj.start();
            c = correr({QStringLiteral("@Server=sqlite; @DbName=%1; @Usuario=DEMO; @Password=demo; orbe@").arg(falsa),
                        "--tipo", "0", "--archivo", muestra});
            QVERIFY2(c.codigo == 3, c.errores.constData());
            QVERIFY2(c.errores.contains("no es una base de datos") && c.errores.contains(QFile::encodeName(falsa)),
                     c.errores.constData());
            // The limit of 20 seconds stays under the 30 given to the tool, so a long series of
            // attempts to connect would show here.
            QVERIFY(reloj.elapsed() < 20000);
        }
    }

    // The tool's progress on standard error: about ten lines a second at most, the last
    // one the run's end.
    void progresoDeLaHerramienta()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        // Without --alta the tool only compares, so the 3000 vouchers are all counted as not found
        // and none is booked.
        const QString datos = archivo(QStringLiteral("ventas.dat"), VentasDemo(1, 3000));
        QElapsedTimer reloj;
        reloj.start();
        const ResultadoHijo r = CorrerImportarArchivo(bin, {linea, "--tipo", "0", "--archivo", datos}, temporal_.path());
        const double segundos = reloj.elapsed() / 1000.0;
        QVERIFY2(r.bien(), qPrintable(r.descripcion()));
        const QList<QByteArray> lineas = r.errores.trimmed().split('\n');
        // Ten lines for each second that passed and 4 to spare: a run of 2 seconds may print 24. A
        // line for each voucher would give 3000.
        QVERIFY2(lineas.size() <= segundos * 10 + 4,
                 qPrintable(QStringLiteral("%1 lines in %2 s").arg(lineas.size()).arg(segundos)));
        // The last line must be the final state in spite of the limit on how often progress is
        // printed, which could otherwise swallow it.
        QVERIFY2(lineas.last().startsWith("Procesando...3000 de 3000 No encontrados: 3000 Ya existe: 0")
                     && lineas.last().endsWith("Finalizado"),
                 lineas.last().constData());
    }

    // A second run on the same engine while one is going is refused at once.
    void unRunALaVez()
    {
        platform::ScopedScript s;
        MotorImportacion m(Opciones(0, archivo(QStringLiteral("a.dat"), "1\r\n")));
        auto lector = std::make_shared<LectorDePrueba>();
        // It starts as NoIniciada, a value the inner call is not expected to give, so a reader
        // that was never called would be noticed.
        FinImportacion adentro = FinImportacion::NoIniciada;
        lector->alLeer = [&](MotorImportacion& mm) {
            // The second run is asked for from inside the first, on the same thread. It has to
            // answer and return at once; waiting for the first to end would hang for ever.
            adentro = mm.ControlImportacion().fin;
            return ResultadoLectura::Omitir;
        };
        Registrar(m, 0, lector);
        QCOMPARE(m.ControlImportacion().fin, FinImportacion::Finalizada);
        QCOMPARE(adentro, FinImportacion::EnCurso);
        // The refused call took no number: the register has the outer run's row alone.
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES"), 1);
    }
};

QTEST_MAIN(TstMotor)
#include "tst_motor.moc"
