#pragma once
// The orders import of one customer firm: what the import's routines (MotorImportacion
// members in ImportacionPedidos*.cpp) share with the embedded engine's stand-ins, the
// tools and the tests.
#include "data/Conexion.h"
#include "data/DB_Dll.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace pedidos {

// The order vouchers: type, branch and letter.
inline const QString kTC = QStringLiteral("NP");
inline const QString kSucursal = QStringLiteral("9997");
inline const QString kLetra = QStringLiteral("X");

// The workbook's name once imported: the name before its last dot, the date "ddMMyyyy",
// "_procesado" and the extension ("/a.b/pedidos.xls" on 5/3/2024 gives
// "/a.b/pedidos05032024_procesado.xls").
QString NombreProcesado(const QString& ruta, const QDate& fecha);

// The date the imported workbook's new name carries: today, unless a test fixed one (an
// invalid date restores today).
QDate FechaLocal();
void FijarFechaLocal(const QDate& fecha);

// The program that rewrites a workbook with one cell set (run by the system python3 with
// xlrd and xlwt); and the interpreter that runs it, /usr/bin/python3 unless a test names
// another (an empty name restores it).
QString ProgramaCelda();
QString InterpreteCelda();
void FijarInterpreteCelda(const QString& programa);
// How long (ms) one status write may take before it is stopped.
constexpr int kEsperaCeldaMs = 60000;
// Sets column H of the listed sheet rows (from 1) in one rewrite of the workbook, renamed
// over it only once every cell reads back; false, with *detalle, leaves the workbook as it was.
bool EscribirColumnaH(const QString& ruta, const QList<QPair<int, QString>>& celdas, QString* detalle = nullptr);
// Status cells written per rewrite: bounds the command line of one write.
constexpr int kCeldasPorEscritura = 2000;

// The mark an order leaves in the database (AUX_PEDIDOS_IMPORTADOS, in the transaction that
// creates it): a key of its first row's own cells (sheet row, account, branch, date,
// article, quantity), which a re-saved or renamed workbook keeps.
QString ClavePedido(int fila, const QStringList& celdas, const QDate& fecha);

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

// The table that marks each booked order (the statement that makes it), and whether the
// database has it: on a server it is created when missing.
extern const QString kTablaDeMarcas;
bool TablaDeMarcas(DB_Dll& db);

}  // namespace pedidos
