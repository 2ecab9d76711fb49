#pragma once
// Booking one order: its checks, then header, lines, total and mark in one transaction, so
// an order is in the books whole with its mark or not at all (a run that dies leaves
// nothing, and a run that waits on another sees its mark).
#include "voucher_import/orders/ImportacionPedidos.h"

#include <QHash>

namespace pedidos {

// What became of one order.
struct Desenlace {
    enum class Tipo {
        Grabado,       // booked by this run
        YaGrabado,     // its mark says an earlier run booked it
        Marcado,       // its first row has a status: passed over
        SinCuenta,     // the account or its branch is missing: the status says so
        SinArticulos,  // no line with a quantity: the status says so
        Rechazado,     // not booked for a fault; read again next run
        Ocupado,       // another run holds the books longer than the wait; read again next run
    };
    Tipo tipo = Tipo::Rechazado;
    QString id;           // the voucher's identifier (booked or found)
    QString transmision;  // the run that booked it
    QString estado;       // what column H of the order's first row gets; empty: nothing
    int fila = 0;         // the row a refusal names
    QString motivo;       // why it was refused
};

class GrabadorPedidos {
public:
    GrabadorPedidos(DB_Dll& db, qint64 run);
    std::function<void(const QString&)> progreso;
    // Books the order unless its mark is found. Every order of the workbook passes here
    // in its order, so identical ones are counted.
    Desenlace Grabar(const Pedido& p);
    // Whether a mark can be written (tried and rolled back); false with *porque.
    static bool MarcasDisponibles(DB_Dll& db, QString* porque);

private:
    struct Linea {
        const FilaArticulo* fila = nullptr;
        Moneda cantidad, precio, tasa, impuestos;
    };
    // The account's price class; empty when the account (or its branch) is missing.
    QString ClaseDeCuenta(const Pedido& p);
    // The lines of the order with their prices; false with the refusal in `d`.
    bool Lineas(const Pedido& p, const QString& clase, QList<Linea>& lineas, Desenlace& d);
    // Inside the transaction: the order's mark, else the order booked and marked.
    void Reservar(const Pedido& p, const QDate& fecha, const QString& clave, const QList<Linea>& lineas,
                  Desenlace& d);
    void AgregarLinea(const QString& id, qint64 idNumerico, const Linea& l);

    DB_Dll& db_;
    const qint64 run_;
    QStringList columnasPrecio_;      // V_MA_ARTICULOS's columns, read once
    QHash<QString, int> ocurrencias_;  // identity -> orders of this identity read so far
    int filaEnCurso_ = 0;             // the row being written (what a failure names)
};

}  // namespace pedidos
