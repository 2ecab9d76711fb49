// The orders run: the workbook's layout, its rows gathered into orders, each order booked
// once (GrabarPedido.cpp), the statuses written into column H in one rewrite at the end and
// the workbook renamed.
#include "voucher_import/orders/ImportacionPedidos.h"

#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/SafeFile.h"
#include "platform/text/LineReader.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"
#include "platform/workbook/XlsWorkbook.h"
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/run/RegistroTransmisiones.h"
#include "voucher_import/orders/GrabarPedido.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kTitulo = QStringLiteral("KTImportarComprobantes");
const QString kVerificar = QStringLiteral("Verificar");

// The work file's lines, read as a stream of bounded lines (platform::LineReader).
class LineasTrabajo {
public:
    explicit LineasTrabajo(const QString& ruta)
    {
        if (!lector_.open(ruta))
            throw KtError(53, QStringLiteral("No se encontró el archivo ") + ruta, QString(),
                          QStringLiteral("ImportarNotasPedidos"));
    }
    bool fin() { return lector_.atEnd(); }
    // The next line; *larga tells a line over the limit (handed back empty).
    QString leer(bool* larga = nullptr)
    {
        platform::LineReader::Line l;
        lector_.next(l);
        if (larga)
            *larga = l.tooLong;
        return l.text;
    }

private:
    platform::LineReader lector_;
};

// The work file goes with the run, however it ends.
struct BorrarAlSalir {
    QString ruta;
    ~BorrarAlSalir()
    {
        if (!ruta.isEmpty())
            QFile::remove(ruta);
    }
};

}  // namespace

// The state of one run.
struct ImportacionPedidos::Corrida {
    ImportacionPedidos& imp;
    Resultado& r;
    DB_Dll& db;
    pedidos::GrabadorPedidos grabador;
    qint64 linea = 0, conArticulo = 0;
    QString textoEstado;
    // Column H statuses, written into the workbook together once the orders are booked.
    QList<QPair<int, QString>> pendientes;
    // Orders not booked, for the closing message: each is read again by the next run.
    QStringList fallas;
    QString noEscritos;  // why the statuses could not be written; empty when they were

    Corrida(ImportacionPedidos& i, Resultado& res, DB_Dll& d, qint64 run) : imp(i), r(res), db(d), grabador(d, run)
    {
        grabador.progreso = [this](const QString& t) { estado(t); };
    }

    // The progress line: line, count of the first pass and the status text.
    void estado(const QString& texto)
    {
        textoEstado = texto;
        const QString t = QStringLiteral("Procesando...") + QString::number(linea) + QStringLiteral(" de ")
            + QString::number(conArticulo) + texto;
        if (imp.alMostrarProgreso)
            imp.alMostrarProgreso(t);
        else
            platform::ui().progressShow({t});
    }

    void procesar(const pedidos::Pedido& p);
    void leer(const QString& trabajo, int& filaDetenida);
    void escribirEstados(const QString& ruta);
    void avisar(const QString& ruta);
};

void ImportacionPedidos::Corrida::procesar(const pedidos::Pedido& p)
{
    using T = pedidos::Desenlace::Tipo;
    const pedidos::Desenlace d = grabador.Grabar(p);
    const QString tr = QStringLiteral(" TR: N ");
    switch (d.tipo) {
    case T::Marcado: return;
    case T::Grabado:
        ++r.Grabados;
        pendientes << qMakePair(p.fila, d.estado + tr + d.transmision);
        return;
    case T::YaGrabado:
        ++r.YaGrabados;
        pendientes << qMakePair(p.fila, d.id + tr + d.transmision);
        return;
    case T::SinCuenta:
    case T::SinArticulos:
        pendientes << qMakePair(p.fila, d.estado + tr + r.NroTransmision);
        estado(d.estado);
        return;
    case T::Rechazado:
    case T::Ocupado: break;
    }
    ++r.Rechazados;
    const QString donde = d.fila == p.fila ? QStringLiteral("Fila %1").arg(d.fila)
                                           : QStringLiteral("Fila %1 (pedido de la fila %2)").arg(d.fila).arg(p.fila);
    const QString texto = donde + QStringLiteral(": el pedido de la cuenta %1 no se grabo: %2")
                                      .arg(p.cuenta.trimmed(), d.motivo);
    fallas << texto;
    platform::logLine(QStringLiteral("ImportarNotasPedidos: ") + texto);
    estado(QString());
}

// The second pass: rows gathered into orders by the sheet's own structure (column H plays
// no part in it), each order handed on once its last row is read. A stop leaves before
// the next row; the order gathered then is read again by the next run.
void ImportacionPedidos::Corrida::leer(const QString& trabajo, int& filaDetenida)
{
    pedidos::Pedido actual;
    bool hay = false;
    QString cuenta, sucursal;
    const auto detenida = [&] {
        if (!imp.detener_.load(std::memory_order_relaxed))
            return false;
        filaDetenida = hay ? actual.fila - 1 : int(linea + 1);
        return true;
    };
    // Books the order gathered; false when a stop was asked first.
    const auto cerrar = [&] {
        if (detenida())
            return false;
        if (hay)
            procesar(actual);
        hay = false;
        return true;
    };
    linea = 0;
    LineasTrabajo lt(trabajo);
    while (!lt.fin()) {
        if (detenida())
            return;
        bool larga = false;
        const QStringList c = lt.leer(&larga).split(QLatin1Char('\t'));
        ++linea;
        const int fila = int(linea + 1);
        if (larga) {
            // Its cells were never read: the order it may belong to is not booked.
            if (hay && actual.ilegible == 0)
                actual.ilegible = fila;
            else if (!hay)
                fallas << QStringLiteral("Fila %1: la fila tiene mas de %2 bytes y no se pudo leer")
                              .arg(fila)
                              .arg(platform::LineReader::kMaxLineBytes);
        } else if (!c.value(4).trimmed().isEmpty()) {
            const bool marcada = !c.value(7).trimmed().isEmpty();
            const bool conCuenta = !c.value(0).trimmed().isEmpty() && !c.value(3).trimmed().isEmpty();
            const bool otraSucursal = !c.value(3).trimmed().isEmpty()
                && c.value(1).trimmed().compare(sucursal.trimmed(), Qt::CaseInsensitive) != 0;
            const pedidos::FilaArticulo articulo{fila, c.value(4), c.value(5), c.value(6)};
            if (conCuenta || otraSucursal) {
                if (!cerrar())
                    return;
                if (conCuenta)
                    cuenta = c.value(0);
                sucursal = c.value(1);
                actual = pedidos::Pedido{fila, cuenta, sucursal, c.value(3), {articulo}, marcada, 0};
                hay = true;
            } else if (hay && !marcada) {
                actual.filas << articulo;
            }
        }
        platform::processPendingEvents();
        estado(QStringLiteral("Contando...") + QString::number(linea));
    }
    cerrar();
}

void ImportacionPedidos::Corrida::escribirEstados(const QString& ruta)
{
    for (qsizetype i = 0; i < pendientes.size(); i += pedidos::kCeldasPorEscritura) {
        QString detalle;
        if (!pedidos::EscribirColumnaH(ruta, pendientes.mid(i, pedidos::kCeldasPorEscritura), &detalle)) {
            // Counted as refused: the run did not reach its end whole.
            ++r.Rechazados;
            noEscritos = QStringLiteral("No se pudieron escribir los estados de %1 filas del libro: %2.\r\n"
                                        "Los pedidos grabados quedaron marcados en la base de datos: la proxima "
                                        "importacion del libro no los graba otra vez y escribe sus estados. El libro "
                                        "no se renombro.")
                             .arg(pendientes.size() - i)
                             .arg(detalle);
            estado(QStringLiteral(" No se pudieron escribir los estados del libro"));
            break;
        }
    }
    pendientes.clear();
}

// The closing messages of orders not booked, naming the workbook as it is named now.
void ImportacionPedidos::Corrida::avisar(const QString& ruta)
{
    if (fallas.isEmpty())
        return;
    platform::ui().messageBox(
        QStringLiteral("Hubo pedidos que no se grabaron: no quedo en el sistema ninguna de sus lineas, y la primera "
                       "fila de cada uno quedo sin estado en la columna H del libro ")
            + ruta
            + QStringLiteral(". Corrija lo que se indica e importe ese libro otra vez: se graban solo los pedidos que "
                             "faltan.\r\n")
            + fallas.join(QStringLiteral("\r\n")),
        platform::vbExclamation, QStringLiteral("Atencion"));
}

ImportacionPedidos::ImportacionPedidos(QString ruta, const std::atomic<bool>& detener)
    : ruta_(std::move(ruta)), detener_(detener)
{
}

ImportacionPedidos::Resultado ImportacionPedidos::ImportarNotasPedidos()
{
    using platform::ui;
    DB_Dll& db = gDB();
    Resultado r;

    // 1. The path.
    const QString ruta = ruta_.trimmed();
    if (ruta.isEmpty()) {
        ui().messageBox(QStringLiteral("Debe seleccionar un archivo a importar"), platform::vbInformation,
                        QStringLiteral("Aviso"));
        return r;
    }
    // Only a workbook can take the statuses.
    const QFileInfo info(ruta);
    if (info.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0) {
        ui().messageBox(QStringLiteral("El archivo de pedidos debe ser un libro de Excel 97-2003 (.xls): el estado de "
                                       "cada pedido se escribe en su columna H. No se importo nada."),
                        platform::vbExclamation, QStringLiteral("Aviso"));
        return r;
    }
    if (!info.isFile()) {
        ui().messageBox(QStringLiteral("No se encontró el archivo ") + ruta, platform::vbExclamation,
                        QStringLiteral("Aviso"));
        return r;
    }
    if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
        ui().messageBox(QStringLiteral("No se puede escribir en el libro ") + ruta
                            + QStringLiteral(" o en su carpeta: el estado de cada pedido se escribe en el libro. No se "
                                             "importo nada."),
                        platform::vbExclamation, QStringLiteral("Aviso"));
        return r;
    }
    // Each order is marked in the run register's control rows as it is booked; without
    // the marks a rerun could book an order twice.
    QString porque;
    if (!pedidos::GrabadorPedidos::MarcasDisponibles(db, &porque)) {
        ui().messageBox(QStringLiteral("No se pueden escribir en la tabla AUX_MV_CTROL_CPTE las marcas con las que "
                                       "cada pedido importado queda registrado para no grabarlo dos veces: ")
                            + porque + QStringLiteral("\r\nNo se importo nada."),
                        platform::vbCritical, QStringLiteral("Atencion"));
        return r;
    }
    pedidos::LimpiarEscriturasHuerfanas(ruta);

    // 2. The layout, then the sheet as a work file.
    if (!ValidarModeloPedidos(ruta))
        return r;
    QString trabajo = ruta;
    ConvertirArchivoATexto(trabajo, QStringLiteral("Datos$"));
    const BorrarAlSalir borrar{trabajo != ruta ? trabajo : QString()};

    // 3. The run. Control rows of the orders kind left under its number go; a voucher
    // run's rows under the same number are that run's.
    pedidos::RegistrarProcedimientos();
    r.NroTransmision = registro::NuevaTransmision(QStringLiteral("N"), ruta, CaptionTipoImportacion(TipoImportacion::Pedidos));
    const qint64 run = r.NroTransmision.toLongLong();
    try {
        EjecutaSentenciaParametros(db, QStringLiteral("DELETE AUX_MV_CTROL_CPTE where TRANSMISION = ? AND TC = ?"),
                                   {run, pedidos::kTC});
    } catch (const KtError&) {
        db.gCnn->Errors.Clear();
    }
    Corrida c(*this, r, db, run);

    // 4. First pass: the lines that carry an article.
    {
        LineasTrabajo lt(trabajo);
        while (!lt.fin()) {
            if (lt.leer().split(QLatin1Char('\t')).value(4).trimmed().isEmpty())
                continue;
            ++c.conArticulo;
            platform::processPendingEvents();
            c.estado(QStringLiteral("Contando...  ") + QString::number(c.conArticulo));
        }
    }

    // 5.-7. Second pass, then the statuses of the orders booked or refused.
    int filaDetenida = -1;
    try {
        c.leer(trabajo, filaDetenida);
    } catch (...) {
        c.escribirEstados(ruta);
        throw;
    }
    r.Filas = c.linea;
    c.escribirEstados(ruta);
    if (filaDetenida >= 0) {
        r.fin = Fin::Detenida;
        r.mensaje = QStringLiteral("Importacion de pedidos detenida por el usuario despues de la fila %1 del libro; "
                                   "el libro no se renombro y la proxima importacion graba los pedidos que siguen")
                        .arg(filaDetenida);
        registro::ContarTransmision(run, QStringLiteral("N"), r.Grabados, r.Filas);
        c.estado(QStringLiteral(" Detenido"));
        if (!c.noEscritos.isEmpty())
            ui().messageBox(c.noEscritos, platform::vbCritical, QStringLiteral("Atencion"));
        c.avisar(ruta);
        return r;
    }
    r.fin = Fin::Finalizada;
    if (!c.noEscritos.isEmpty()) {
        ui().messageBox(c.noEscritos, platform::vbCritical, QStringLiteral("Atencion"));
        c.avisar(ruta);
        return r;
    }

    // 8. The workbook's new name; an existing file of that name is never replaced.
    const QString nuevo = pedidos::NombreProcesado(ruta, pedidos::FechaLocal());
    if (QString porque; !platform::renameNoReplace(ruta, nuevo, &porque)) {
        c.estado(QStringLiteral(" FIN. No se cambio el nombre del archivo"));
        ui().messageBox(QStringLiteral("No se pudo cambiar el nombre del libro por ") + nuevo + QStringLiteral(": ")
                            + porque + QStringLiteral(". Los estados de los pedidos quedaron escritos en el libro ")
                            + ruta + QStringLiteral("."),
                        platform::vbExclamation, QStringLiteral("Atencion"));
        c.avisar(ruta);
    } else {
        c.estado(QStringLiteral(" FIN. Se cambio el nombre del archivo por: ") + QFileInfo(nuevo).fileName());
        c.avisar(nuevo);
    }
    return r;
}

bool ImportacionPedidos::ValidarModeloPedidos(const QString& ruta)
{
    using platform::ui;
    const auto noValida = [&](const QString& detalle) {
        ui().messageBox(QStringLiteral("? No se pudo validar el archivo. Verifique que exista la hoja 'Datos' y que sea "
                                       "un archivo Excel valido.")
                            + QStringLiteral("\r\n") + QStringLiteral("Detalle: ") + detalle,
                        platform::vbCritical, kTitulo);
        return false;
    };
    // The header row, read by the converter: a damaged workbook ends that process only.
    QStringList encabezado;
    const platform::XlsSheetCopy c = platform::readXlsRow(ruta, QStringLiteral("Datos"), 0, &encabezado);
    switch (c.result) {
    case platform::XlsSheetCopy::Result::Ok: break;
    case platform::XlsSheetCopy::Result::NotFound: return noValida(QStringLiteral("No se encontró el archivo ") + ruta);
    case platform::XlsSheetCopy::Result::NotXls:
        return noValida(QStringLiteral("El archivo no es un libro de Excel 97-2003 (.xls)."));
    case platform::XlsSheetCopy::Result::Unreadable: return noValida(c.why);
    case platform::XlsSheetCopy::Result::NoSheet: return noValida(QStringLiteral("No se encontró la hoja \"Datos\"."));
    case platform::XlsSheetCopy::Result::WriteFailed:
        return noValida(QStringLiteral("no se pudo escribir en la carpeta temporal"));
    }
    const int columnas = c.rows == 0 ? 0 : c.columns;
    if (columnas != 7 && columnas != 8) {
        ui().messageBox(QStringLiteral("? El archivo no cumple con el modelo: deben existir exactamente 8 columnas en la "
                                       "hoja 'Datos'."),
                        platform::vbCritical, kTitulo);
        return false;
    }
    static const char* const kEncabezados[] = {"cuenta", "sucursal", "razon social", "fecha",
                                               "codigo", "descripcion", "cantidad"};
    for (int i = 0; i < 7; ++i) {
        const QString hallado = encabezado.value(i).trimmed().toLower();
        const QString esperado = QString::fromLatin1(kEncabezados[i]);
        if (hallado.compare(esperado, Qt::CaseInsensitive) != 0) {
            ui().messageBox(QStringLiteral("? Error en el encabezado de la columna ") + QString::number(i + 1)
                                + QStringLiteral("\r\n") + QStringLiteral("Se esperaba: '") + esperado
                                + QStringLiteral("' pero se encontro: '") + hallado + QStringLiteral("'"),
                            platform::vbCritical, kTitulo);
            return false;
        }
    }
    const QString octava = columnas == 8 ? encabezado.value(7).trimmed() : QString();
    if (octava.compare(kVerificar, Qt::CaseInsensitive) != 0) {
        QString detalle;
        if (!pedidos::ModificarCeldaExcel(ruta, 1, kVerificar, &detalle)) {
            ui().messageBox(QStringLiteral("No se pudo escribir \"Verificar\" en la celda H1 del libro ") + ruta
                                + QStringLiteral(": ") + detalle + QStringLiteral(". No se importo nada."),
                            platform::vbCritical, kTitulo);
            return false;
        }
    }
    return true;
}
