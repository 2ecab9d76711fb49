#pragma once
// Booking one order: its checks, then header, lines, total and marks in one transaction, so
// an order is in the books whole with its marks or not at all (a run that dies leaves
// nothing, and a run that waits on another sees its marks). An order holding every line of
// a booked order of its customer, branch and date and more is that order edited: the lines
// it adds go onto the booked order, in one transaction too.
#include "voucher_import/orders/ImportacionPedidos.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace pedidos {

// What became of one order.
struct Desenlace {
    enum class Tipo {
        Grabado,       // booked by this run
        Ampliado,      // an edit of a booked order: the lines it adds went onto that order
        YaGrabado,     // its mark says an earlier run booked it
        Marcado,       // its first row has a status, and nothing of it is left to book
        SinCuenta,     // the account or its branch is missing: the status says so
        SinArticulos,  // no line with a quantity: the status says so
        Rechazado,     // not booked for a fault; read again next run
        Ocupado,       // another run holds the books longer than the wait; read again next run
    };
    Tipo tipo = Tipo::Rechazado;
    QString id;            // the voucher's identifier (booked, found or edited)
    QString transmision;   // the run that booked it
    QString estado;        // what column H of the order's first row gets; empty: nothing
    int fila = 0;          // the row a refusal names
    QString motivo;        // why it was refused
    QStringList agregadas;  // the lines an edit added ("8 x 2")
};

class GrabadorPedidos {
public:
    GrabadorPedidos(DB_Dll& db, qint64 run);
    std::function<void(const QString&)> progreso;
    // Books the order unless its mark is found. Every order of the file passes here in its
    // order, so identical ones are counted.
    Desenlace Grabar(const Pedido& p);
    // Whether a mark can be written (tried and rolled back); false with *porque.
    static bool MarcasDisponibles(DB_Dll& db, QString* porque);

private:
    struct Linea {
        const FilaArticulo* fila = nullptr;
        Moneda cantidad, precio, tasa, impuestos;
    };
    // A booked order as the books hold it.
    struct Grabado {
        QString id, cuenta, transmision;
        qint64 idNumerico = 0;
        QDate fecha;
        Moneda importe;
        QList<QPair<QString, Moneda>> lineas;  // article (trimmed) and quantity
    };
    // The account's price class; empty when the account (or its branch) is missing.
    QString ClaseDeCuenta(const Pedido& p);
    // The order's lines with a quantity; false with the refusal in `d`.
    static bool Cantidades(const Pedido& p, QList<Linea>& lineas, Desenlace& d);
    // Each line priced for the class; false with the refusal in `d`.
    bool Precios(const Pedido& p, const QString& clase, QList<Linea>& lineas, Desenlace& d);
    // The voucher `id` of type NP with its lines, when the books have it.
    std::optional<Grabado> LeerGrabado(const QString& id);
    // The booked order of a mark and the run that booked it, or "".
    QString BuscarMarca(const QDate& fecha, const QString& clave, QString* transmision);
    // Inside the transaction: what the order is to the books, and what it books. False when
    // nothing is to be kept.
    bool Reservar(const Pedido& p, const QDate& fecha, const QString& clave, const QString& nombrado, QString clase,
                  QList<Linea>& lineas, Desenlace& d);
    // The order found booked as `id` by its mark (a first row with a status: nothing to do).
    void Hallado(Desenlace& d, const QString& id, const QString& transmision, bool marcado);
    void Nuevo(const Pedido& p, const QDate& fecha, const QString& clave, const QList<Linea>& lineas, Desenlace& d);
    void Ampliar(const Grabado& g, const QDate& fecha, const QString& clave, const QList<Linea>& nuevas,
                 Desenlace& d);
    // The lines added to the voucher, and `total` grown by each as the order adds it.
    void AgregarLineas(const QString& id, qint64 idNumerico, const QList<Linea>& lineas, Moneda& total);
    void AgregarLinea(const QString& id, qint64 idNumerico, const Linea& l);
    void EscribirMarca(const QString& numero, const QString& cuenta, const QDate& fecha, const Moneda& importe,
                       const QString& mensaje, const QString& clave);

    DB_Dll& db_;
    const qint64 run_;
    QStringList columnasPrecio_;      // V_MA_ARTICULOS's columns, read once
    QHash<QString, int> ocurrencias_;  // identity -> orders of this identity read so far
    QSet<QString> reclamados_;        // booked orders an order of this run was found to be
    int filaEnCurso_ = 0;             // the row being written (what a failure names)
};

}  // namespace pedidos
