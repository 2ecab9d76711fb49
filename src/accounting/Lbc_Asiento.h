#pragma once
// The accounting-entry rules class: voucher data by type and letter, and the current
// fiscal period of the object.
#include <QString>
#include <optional>

class Lbc_Asiento {
public:
    // Creation reads nothing: a missing or unreadable PERIODO setting fails only the
    // methods that use the period.
    Lbc_Asiento() = default;

    // The default branch ("0000"), last number ("00000000") and letter (trimmed) of the
    // first series of voucher type TC for the letter, in business unit Uneg when it has one
    // there, else in any unit; gTalonario becomes that series. No series: Suc, Nro and L
    // empty and gTalonario 0. A letter that is empty or not in "ABCXEMR" changes nothing.
    // Failures go to the general error treatment ("DatosComprobante"): retry, ignore (the
    // next step) or leave with what was assigned so far.
    void DatosComprobante(const QString& TC, QString& Suc, QString& Nro, QString& L, const QString& Uneg = QString());

    // The object's current period: the setting PERIODO (group DATOS) as a 16-bit whole
    // number, read on first use; KtError 13 when it does not hold one.
    qint16 Periodo();
    // Replaces the current period (the period-state check sets it).
    void setPeriodo(qint16 periodo) { periodo_ = periodo; }

private:
    std::optional<qint16> periodo_;
};
