#pragma once
// The run register (MV_TRANSMISIONES) for any kind of run: the voucher runs reach it
// through the engine's routines, the orders run directly.
#include <QHash>
#include <QString>
#include <QVariant>

namespace registro {

// Takes a new run number of type `Tipo` ("R" vouchers, "N" orders) and registers the run
// with the chosen path and the kind's caption; the number, even when its row could not be
// written.
QString NuevaTransmision(const QString& Tipo, const QString& ruta, const QString& observaciones);
// Stores the run's counts on its row of type `Tipo`; errors are dropped.
void ContarTransmision(qint64 Nro, const QString& Tipo, qint64 grabados, qint64 enviados);
// What the register holds of a voucher-import run: its row (observaciones as written, the
// counts stored at its end) and how many of its control rows say it booked, only listed or
// had taken back a voucher. Rows an earlier version wrote carry marks before the caption
// ("BORRADA: ", "DETENIDA: ", "COMPARAR: "): read as what they said.
struct ResumenTransmision {
    QString observaciones;          // the kind's caption, without an earlier version's marks
    QString lineas, altas;          // registros_enviados, registros_recibidos ("" empty)
    bool terminada = false;         // its counts were stored: it reached its end
    bool detenida = false;          // an earlier version's mark of a stopped run
    bool borrada = false;           // an earlier version's mark of "Borrar Altas"
    bool soloComparo = false;       // compare-only: marked so, or nothing booked and vouchers only listed
    qint64 noRegistrados = 0;       // rows "EXISTE EN ARCHIVO NO EN SISTEMA"
    qint64 altasDeControl = 0;      // rows "CORRECTO - SE DIO DE ALTA EN EL SISTEMA"
    qint64 eliminados = 0;          // rows of vouchers "Borrar Altas" took back
    // "Lineas: 10, Altas: 3", "Lineas: 7, solo comparo (no grabo nada), 2 no registrados",
    // "sin cantidades: no llego a su fin, Altas hasta entonces: 2", and what "Borrar Altas" took.
    QString texto() const;
};
// `mensajes`: the run's control rows counted by message (MensajesDeControl).
ResumenTransmision LeerResumen(const QString& observaciones, const QVariant& recibidos, const QVariant& enviados,
                               const QHash<QString, qint64>& mensajes);
// The control rows of the runs `nros` counted by the messages LeerResumen reads, in one
// statement. Throws KtError.
QHash<qint64, QHash<QString, qint64>> MensajesDeControl(const QList<qint64>& nros);

}  // namespace registro
