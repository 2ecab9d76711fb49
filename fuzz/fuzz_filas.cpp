// Voucher lines through the real readers, on a demo database made once per process: the
// first byte picks the kind (its low bits: custom sales or purchases, tax-site received or
// issued, hotel sales, hotel cash; its high bit: compare only), the rest are lines that
// follow the kind's header from the fixtures. Each line goes through the reader and the
// engine's resolution of its account, as the read loop takes it: a voucher record, or a
// refusal with its report line; the project's error is a refusal, never a finding.
#include "FuzzComun.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/text/LineReader.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "voucher_import/readers/LectorArca.h"
#include "voucher_import/readers/LectorPersonalizado.h"
#include "voucher_import/readers/LectorPxSolCaja.h"
#include "voucher_import/readers/LectorPxSolVentas.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Entorno {
    QTemporaryDir dir;
    std::shared_ptr<platform::ScriptedInteraction> guion = std::make_shared<platform::ScriptedInteraction>();
    QString cabecera[6];

    Entorno()
    {
        LibSistema::EstablecerBaseTemporal(dir.path());
        const QString fuentes = QStringLiteral(KT_FUENTES);
        qputenv("KT_SOURCE_DIR", fuentes.toUtf8());
        const QString esquema = fuentes + QStringLiteral("/db");
        const QString archivo = dir.filePath(QStringLiteral("demo.db"));
        QString error;
        if (!CrearBaseSqlite(archivo, {esquema + QStringLiteral("/schema.sql"), esquema + QStringLiteral("/demo.sql")},
                             &error)) {
            std::fprintf(stderr, "fuzz_filas: %s\n", qPrintable(error));
            std::abort();
        }
        DB_Dll& g = gDB();
        g.gServidor = QStringLiteral("sqlite");
        g.gDBName = archivo;
        g.OpenServerADODB(false, 3, QString(), false, false);
        g.gEsAdmin = true;
        if (!g.gOpenFlag) {
            std::fprintf(stderr, "fuzz_filas: no se abrio %s\n", qPrintable(archivo));
            std::abort();
        }
        guion->setInteractive(false);
        platform::setUserInteraction(guion);
        const QString fx = fuentes + QStringLiteral("/tests/fixtures/voucher_import/");
        const char* archivos[6] = {"personalizado_ventas.txt", "personalizado_compras.txt", "arca_recibidos_30.csv",
                                   "arca_emitidos_28.csv",     "pxsol_ventas.txt",          "pxsol_caja.txt"};
        for (int i = 0; i < 6; ++i) {
            // The header as the run reads it: the tax-site lists go through the CSV conversion.
            QString ruta = dir.filePath(QLatin1String(archivos[i]));
            QFile::copy(fx + QLatin1String(archivos[i]), ruta);
            try {
                if (i == 2 || i == 3)
                    ConvertirArchivoATexto(ruta, QStringLiteral("Sheet1$"));
            } catch (const KtError&) {
            }
            platform::LineReader l;
            platform::LineReader::Line linea;
            if (l.open(ruta) && l.next(linea))
                cabecera[i] = linea.text;
        }
    }
};

Entorno& entorno()
{
    static int argc = 1;
    static char nombre[] = "fuzz_filas";
    static char* argv[] = {nombre, nullptr};
    static QCoreApplication app(argc, argv);
    static Entorno e;
    return e;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Entorno& e = entorno();
    if (size < 1)
        return 0;
    const int tipo = (data[0] & 0x7f) % 6;
    e.guion->clear();
    const QString informe = e.dir.filePath(QStringLiteral("informe.txt"));
    QFile::remove(informe);

    OpcionesImportacion o;
    o.tipo = *TipoImportacionDeNumero(tipo);
    o.soloComparar = (data[0] & 0x80) != 0;
    MotorImportacion motor(o);
    EstadoImportacion& est = motor.Estado();
    est.NroTransmision = QStringLiteral("7");
    est.UnidadNegocio = QStringLiteral("   1");
    est.Tipo = o.tipo;
    est.TablaActiva = EsDeVentas(est.Tipo) ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
    est.CuentaConsumidorFinal = QStringLiteral("112010001");
    est.CuentaProveedoresVarios = QStringLiteral("211010001");
    est.ArchivoInforme = informe;
    std::unique_ptr<LectorComprobantes> lector = CrearLector(o.tipo);
    try {
        QString mensaje;
        (void)lector->verificarFormato(e.cabecera[tipo], ContextoLectura(), &mensaje);
        // The count pass: how the lines write their amounts.
        for (const QString& l : TextoDeEntrada(data + 1, size - 1).split(QLatin1Char('\n')).mid(0, 16))
            lector->observarImportes(l, est.Convencion);
        lector->reiniciar();
        est.Linea = 1;
        (void)motor.LeerLinea(*lector, e.cabecera[tipo]);
    } catch (const KtError&) {
    }

    const QStringList lineas = TextoDeEntrada(data + 1, size - 1).split(QLatin1Char('\n'));
    qint64 n = 1;
    for (QString linea : lineas.mid(0, 16)) {
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        if (linea.trimmed().isEmpty())
            continue;
        if (std::max(linea.count(QLatin1Char('\t')), linea.count(QLatin1Char('|'))) >= platform::LineReader::kMaxFields)
            continue;
        est.Linea = ++n;
        est.TextoLinea = linea;
        try {
            (void)motor.LeerLinea(*lector, linea);
        } catch (const KtError&) {
        }
    }
    // The control rows the readers leave would only grow the database from run to run.
    try {
        gDB().gCnn->Execute(QStringLiteral("DELETE FROM AUX_MV_CTROL_CPTE"));
    } catch (const KtError&) {
    }
    return 0;
}
