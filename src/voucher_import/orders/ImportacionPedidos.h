#pragma once
// The orders import of one customer firm (orders mode): each order of the file (a workbook's
// sheet "Datos", a CSV file or a TAB-separated text) becomes an order voucher
// NP 9997-nnnnnnnn-X, created by the database's procedures, with one line per article
// priced by the customer's class.
//
// Files of this folder:
//   ImportacionPedidos.cpp     the run: layout check, the two passes, statuses, new name
//   GrabarPedido.cpp           an order's identity and its booking with its mark
//   ProcedimientosPedidos.cpp  the procedures' stand-ins on the embedded engine
//   EscrituraColumnaH.cpp      the write-back of column H into the file
//   EscrituraTexto.cpp         that write-back's rewrite of a CSV or TAB text file
#include "data/Conexion.h"
#include "platform/util/Moneda.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class DB_Dll;

namespace pedidos {

// The order vouchers: type, branch and letter.
inline const QString kTC = QStringLiteral("NP");
inline const QString kSucursal = QStringLiteral("9997");
inline const QString kLetra = QStringLiteral("X");

// How an orders file is read: a path holding ".csv" as a CSV file and one holding ".xls" as
// a workbook's sheet "Datos", both with their header row (as the conversion into a work
// file decides); any other path as TAB-separated text of the eight columns without one.
enum class FormaPedidos { Libro, Csv, Texto };
FormaPedidos FormaDeArchivo(const QString& ruta);

// The workbook's name once imported: the name before its last dot, the date "ddMMyyyy",
// "_procesado" and the extension ("/a.b/pedidos.xls" on 5/3/2024 gives
// "/a.b/pedidos05032024_procesado.xls").
QString NombreProcesado(const QString& ruta, const QDate& fecha);

// The date the imported workbook's new name carries: today, unless a test fixed one (an
// invalid date restores today).
QDate FechaLocal();
void FijarFechaLocal(const QDate& fecha);

// ---- the write-back ----
// The program that rewrites a workbook with cells of column H set (run by the system
// python3 with xlrd and xlwt); and the interpreter that runs it, /usr/bin/python3 unless a
// test names another (an empty name restores it).
QString ProgramaCelda();
QString InterpreteCelda();
void FijarInterpreteCelda(const QString& programa);
// How long (ms) one status write may take before it is stopped.
constexpr int kEsperaCeldaMs = 60000;
// Sets column H of the listed rows (from 1: sheet rows, or the file's records, a CSV file's
// header being its first) in one rewrite of the file. The new file is made in the private
// temporary folder, copied beside the file through descriptors only, read back, and put in
// the file's place only when it is that very file; false, with *detalle, leaves the file as
// it was.
bool EscribirColumnaH(const QString& ruta, const QList<QPair<int, QString>>& celdas, QString* detalle = nullptr);
// Sets cell H of sheet row `Fila` (from 1) of the workbook's "Datos" sheet (the eighth field
// of that record of a CSV or text file) to `valor`.
bool ModificarCeldaExcel(const QString& ruta, int Fila, const QString& valor, QString* detalle = nullptr);
// The rewrite of a CSV or TAB text file: `origen` copied into `destino` with the eighth field
// of each listed record set; every other byte is kept (the encoding, quotes, line ends), a
// record short of eight fields gets the separators it lacks. Then both are read by the
// readers the import uses and must agree but for those fields. Empty when done, else why not.
QString ReescribirTexto(const QString& origen, const QString& destino, FormaPedidos forma,
                        const QList<QPair<int, QString>>& celdas);
// Status cells written per rewrite: bounds the command line of one write.
constexpr int kCeldasPorEscritura = 2000;
// Removes, beside the workbook, the hidden rewrite files that a killed write left there
// (".<name>.escritura-*"): this user's, untouched for `minutos` and open in no process.
int LimpiarEscriturasHuerfanas(const QString& ruta, int minutos = 10);

// ---- an order and its mark ----
// One row of an order: its sheet row (from 1), article code, description and quantity as
// the sheet has them.
struct FilaArticulo {
    int fila = 0;
    QString articulo, descripcion, cantidad;
};

// An order as the sheet gives it: the rows from the one that starts it to the next start.
struct Pedido {
    int fila = 0;            // the sheet row that starts it (where its status goes)
    QString cuenta;          // column A of the order (or of the order it continues)
    QString sucursal;        // column B of its first row
    QString textoFecha;      // column D of its first row
    QList<FilaArticulo> filas;
    QString estado;          // column H of its first row
    int ilegible = 0;        // a row of it (sheet row) could not be read
    QString porqueIlegible;
};

// The voucher a status of column H names ("999700000001X TR: N 1"), or "".
QString PedidoDelEstado(const QString& estado);

// What an order is, whatever its place in the workbook: customer, branch, date and every
// article with its quantity, in order. Identical orders of one workbook are told apart by
// their occurrence (1 for the first): the key of the mark.
QString IdentidadPedido(const Pedido& p, const QDate& fecha);
QString ClavePedido(const QString& identidad, int ocurrencia);
// An order is also known by its customer, branch and date: the key of the second mark each
// booked order has, through which an order holding its lines and more is found as its edit.
QString ClaveCabecera(const Pedido& p, const QDate& fecha);

// Marks of booked orders: rows of AUX_MV_CTROL_CPTE of type NP under this run number,
// which no import run takes (runs count from 1), so no run's start or reconciliation
// touches them. NOMBRE holds the key; FECHA the order date (the index the lookup uses).
constexpr qint64 kTransmisionMarcas = 0;
inline const QString kMensajeMarca = QStringLiteral("PEDIDO IMPORTADO");
inline const QString kMensajeCabecera = QStringLiteral("PEDIDO IMPORTADO, CLIENTE Y FECHA");

// Stand-ins of the database's order procedures on the embedded engine, registered once:
//   sp_web_Alta_Comprobante (cuenta, '', fecha, '', '', '', TC, sucursal, numero, letra, '', id)
//   sp_web_Alta_Comprobante_PorSuc (cuenta, sucursal cliente, '', fecha, '', '', '', TC, ...)
//     insert the V_MV_CPTE header (TC, IDCOMPROBANTE, CUENTA, NOMBRE, FECHA, SUCURSAL,
//     NUMERO, IMPORTE 0); an identifier already taken fails as the table's key does;
//   sp_web_CpteInsumosV2 (id, articulo, cantidad, 0, precio, '', '', '', 0) inserts one
//     V_MV_CPTEINSUMOS line of the voucher with that ID (the article right-aligned in 25);
//     an unknown ID fails.
// The real procedures are the database's; these keep only what the import reads back.
void RegistrarProcedimientos();
Conexion::Filas AltaComprobante(Conexion& cn, const QStringList& args);
Conexion::Filas AltaComprobantePorSuc(Conexion& cn, const QStringList& args);
Conexion::Filas CpteInsumosV2(Conexion& cn, const QStringList& args);

}  // namespace pedidos

// One orders run: `ImportarNotasPedidos` reads the file at `ruta`, books each order not
// booked yet in one transaction with its marks, writes the statuses into column H and
// renames the file. A stop asked through `detener` ends the run after the order being
// booked.
class ImportacionPedidos {
public:
    enum class Fin {
        NoImportado,  // refused before its run number was taken: nothing was written
        Finalizada,   // read to its end
        Detenida,     // stopped when asked; its counts in the register
    };
    struct Resultado {
        Fin fin = Fin::NoImportado;
        QString NroTransmision;
        qint64 Filas = 0;        // sheet rows read
        qint64 Grabados = 0;     // orders booked by this run
        qint64 YaGrabados = 0;   // orders found booked by an earlier run
        qint64 Rechazados = 0;   // orders not booked for a fault, and statuses not written
        QString mensaje;         // the stop's text
        QString rutaFinal;       // the file's name after the run (renamed or not)
    };
    // The run's counts as the tool and the wizard show them.
    static QString TextoCuentas(qint64 filas, qint64 grabados, qint64 yaGrabados, qint64 rechazados);

    ImportacionPedidos(QString ruta, const std::atomic<bool>& detener);
    // The progress line; unset, the seam's progress window shows it.
    std::function<void(const QString&)> alMostrarProgreso;
    // One line of the run's report per order (what became of it).
    std::function<void(const QString&)> alInformar;

    Resultado ImportarNotasPedidos();
    // Checks the header row of sheet "Datos" and writes a missing "Verificar" into H1;
    // false (after its message) when the workbook is not to be imported.
    static bool ValidarModeloPedidos(const QString& ruta);
    // The same check of a header row already read (`columnas` cells wide).
    static bool ValidarEncabezado(const QString& ruta, const QStringList& encabezado, int columnas);

private:
    struct Corrida;
    const QString ruta_;
    const std::atomic<bool>& detener_;
};
