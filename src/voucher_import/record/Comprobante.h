#pragma once
// The import kinds and the voucher record a reader hands the booking.
#include "platform/text/Regional.h"
#include "platform/util/Moneda.h"

#include <QDate>
#include <QString>
#include <optional>

// The import kinds. The command line and the saved settings number them 0-6.
enum class TipoImportacion : int {
    VentasPersonalizado = 0,  // custom sales file
    ComprasPersonalizado = 1, // custom purchase file
    ArcaRecibidos = 2,        // tax-site list of received vouchers (purchases)
    ArcaEmitidos = 3,         // tax-site list of issued vouchers (sales)
    PxSolVentas = 4,          // hotel-system sales export
    PxSolCaja = 5,            // hotel-system cash export
    Pedidos = 6,              // orders workbook of one customer firm
};
// The kind of a number as the command line and the saved settings write it; nullopt out of range.
inline std::optional<TipoImportacion> TipoImportacionDeNumero(int n)
{
    if (n < 0 || n > 6)
        return std::nullopt;
    return static_cast<TipoImportacion>(n);
}
inline int NumeroDeTipo(TipoImportacion t) { return static_cast<int>(t); }

// The kinds whose counterpart is a customer. The hotel's cash movements are not sales: they
// book no VAT and resolve no counterpart of the file.
inline bool EsDeVentas(TipoImportacion t)
{
    return t == TipoImportacion::VentasPersonalizado || t == TipoImportacion::ArcaEmitidos
           || t == TipoImportacion::PxSolVentas;
}
inline bool EsPersonalizado(TipoImportacion t)
{
    return t == TipoImportacion::VentasPersonalizado || t == TipoImportacion::ComprasPersonalizado;
}
inline bool EsArca(TipoImportacion t)
{
    return t == TipoImportacion::ArcaRecibidos || t == TipoImportacion::ArcaEmitidos;
}
inline bool EsPxSol(TipoImportacion t)
{
    return t == TipoImportacion::PxSolVentas || t == TipoImportacion::PxSolCaja;
}

// The voucher record a reader hands the booking: everything the entry, the duplicate test
// and the write read of a file line, amounts already read as amounts (in pesos) and the date
// as a date. Nothing downstream reads the line's fields. Each line gives a fresh record.
struct CpteImportado {
    qint64 LineaArchivo = 0;   // the file line it came from (1-based)
    QString Cuenta, Razon, Cuit, CuentaContrapartida;
    QString Calle;             // the address an account created for it takes
    QString TC, Suc, Nro, Letra;
    QDate Fecha;               // the voucher's date; invalid when the line gives none
    QString Vencimiento;       // the due date, dd/MM/yyyy
    Moneda NetoGravado, NoGravado, Exento, Iva21, Iva105, Iva27, Iva4;
    Moneda PercepcionIva, PercepcionIibb, Reintegro;
    Moneda Total;
    QString TotalTexto;        // the total as the file writes it (the report's "excel:")
    // The rates the VAT book keeps with each amount ("21", "10.5", "27", "2.5", "5").
    QString Alicuota21, Alicuota105, Alicuota27, Alicuota4;
    QString CAE, TipoDocumento, TipoDocArca, Provincia;
    QString TipoCpteElectronico;   // the electronic row's voucher type
    QString CondicionFiscal;       // hotel sales: the guest's VAT condition
    // A foreign-currency voucher: the ledger's currency code ("" pesos) and the line's rate.
    // The tax-site lists' amounts are turned into pesos at that rate and booked as pesos
    // (EnPesos); a cash movement keeps its amount in its currency, booked with its code and rate.
    QString CodigoMoneda;
    Moneda Cotizacion;
    bool EnPesos = true;
    // Cash movements: the hotel's account number, reservation, running balance, the
    // e-cheque's number, and whether the movement is a refund (the customer debited).
    // Numbered from the type's series inside the write transaction (branch and number are
    // unknown until then).
    QString CuentaHotel;
    QString Reserva, Saldo;
    bool EsEcheq = false;
    QString NroEcheq;
    bool EsDevolucion = false;
    bool NumeradoPorSerie = false;
    // Cash movements: this is the file's n-th movement of its date, counter account, detail,
    // amount, reservation and side (the running balance is no part of it: a back-dated
    // payment changes every later one).
    int Ocurrencia = 1;

    // The date as reports, the progress line, the control rows and the entry's columns write
    // it: dd/MM/yyyy, "" without a date.
    QString FechaTexto() const { return platform::regional::formatDate(Fecha); }
};
