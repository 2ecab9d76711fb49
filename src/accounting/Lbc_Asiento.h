#pragma once
// The accounting-entry rules class: voucher data by type and letter, and the current
// fiscal period of the object.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

class Recordset;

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

    // --- Voucher checks ---------------------------------------------------------------
    // "A" (customer condition 2 or less) or "B" for a company whose CONDIVA is 1; else "C",
    // or "Z" when CONDIVA is not configured.
    QString DeterminaLetra(const QString& COND_IVA_CLIEN);
    // True when the voucher is not in the ledger, or the user accepted an offered number
    // that is free (Numero holds it). A voucher found is reported in Mensaje; for a type
    // whose numbering may not be changed the next number is offered instead. FechaAsto and
    // Cuenta narrow the search; MesOP, NroAsiento, FechaAsto and PeriodoModif receive the
    // entry found. Errors are shown in a message box and end the check.
    bool ValidaComprobante(const QString& TC, const QString& Sucursal, QString& Numero, const QString& letra,
                           QString& Mensaje, QString* MesOP = nullptr, QString* NroAsiento = nullptr,
                           QString* FechaAsto = nullptr, QString* Cuenta = nullptr, QString* PeriodoModif = nullptr);
    // True for an incoming voucher type (one whose letters have no numbering).
    bool ComprobanteEntrada(const QString& TC);
    // True when the voucher has ledger lines (of the header account Proveedor when given);
    // the lines come back open in lrcsaux when given.
    bool ExisteEnMVAsientos(const QString& TC, const QString& Suc, const QString& Nro, const QString& L,
                            const std::optional<QVariant>& Proveedor = std::nullopt, Recordset* lrcsaux = nullptr);
    // The same within one ordinary entry (number and month; with Proveedor also the period).
    // TipoReg takes no part in the search.
    bool ExisteEnMVAsientos2(const QString& TC, const QString& Suc, const QString& Nro, const QString& L,
                             const QVariant& TipoReg, const QString& NroAsiento, const QString& MesOP,
                             const QString& Periodo, const std::optional<QVariant>& Proveedor = std::nullopt,
                             Recordset* lrcsaux = nullptr);

    // --- Subdiaries and summary entries ---------------------------------------------------
    bool ValidaSubdiarioTC(const QString& Subdiario, const QString& TC);
    bool ValidaTCRegistraciones(const QString& Tipo);
    // False when a summary entry of the subdiary in the current period that stands covers
    // the date. Throws when control rows exist and fecha is no date.
    bool ValidaFechaSubdiario(const QString& fecha, const QString& Subdiario);
    // True (after telling the user) when the summary entry "mm-nnnnnnn" was reversed.
    bool AsientoResumenAnulado(const QString& Subdiario, const QString& NroAsiento_ConFomato);

    // --- Entry numbers ------------------------------------------------------------------------
    // The next free entry number of the month, period (default the current one) and register
    // (missing or blank: the blank register), past the cost-centre entries too. Inside a
    // write transaction nobody else can take it before the commit. 0 when an error is left.
    qint32 UltimoNumeroAsiento(const QVariant& Mes, const std::optional<QVariant>& Tipo_Reg = std::nullopt,
                               const std::optional<QVariant>& Periodo = std::nullopt);
    static QString FormatDisplayNroAsiento(const QVariant& NroAsiento, const QDate& fecha);
    static QString FormatNroAsiento(const QString& Nro_Con_Formato);
    static QString FMTNroAsiento(const QString& NroAsiento);
    // Tipo 3 or 2: a 32-bit whole number; otherwise text.
    static QVariant EliminaCarNroAsiento(const QString& QueAsiento, const std::optional<int>& Tipo = std::nullopt,
                                         const std::optional<QString>& Char = std::nullopt);

    // --- Periods and exercises --------------------------------------------------------------
    void UltimoAjuste(QString& fecha, QString& Periodo, QVariant& NroAsiento);
    void EjercicioRango(QString& FhDesde, QString& FhHasta, const std::optional<QVariant>& Periodo = std::nullopt);
    QVariant FechaValidada(const QString& Campo, QString& Mensaje, bool& lhayError);
    bool ValidaEstadoPeriodoActual(QString& Mensaje, QVariant* lCierre = nullptr, QVariant* lCancelacion = nullptr,
                                   QVariant* lNoCreado = nullptr, const QString& Periodo = QString());
    // The last date of the latest exercise; 30/12/1899 when there is none.
    QDate FechaHastaUltimoPeriodo();
    bool ValidaRangoFechaEjercicio(const QString& Fecha_Desde, const QString& Fecha_Hasta,
                                   const std::optional<QVariant>& lPeriodo = std::nullopt);
    // Missing QueEjercicio means "-1": the current period (and "-1" is replaced by it).
    bool EjercicioAnteriorCerrado(QString* QueEjercicio = nullptr);
    bool ExistenMovFueraPeriodo(const QString& Periodo, const QString& NFecha_Desde, const QString& NFecha_Hasta);

    // --- Subdiary journal -------------------------------------------------------------------
    // Replaces the logged user's rows of AUX_SUBDIARIOS with the entries of register TipoSub
    // dated in the range, debit and credit lines side by side. Cancel asks; Yes keeps the
    // finished entries. A failure left in the error treatment writes nothing.
    void GeneraAuxiliarSubdiarios(const QString& Fecha_Desde, const QString& Fecha_Hasta, const QString& TipoSub,
                                  const std::optional<QVariant>& EsArchivoLegal = std::nullopt);

    // --- Accounts, fixed assets, calendar --------------------------------------------------
    bool CuentaImputable(const QString& Cuenta);
    bool ExisteCuentas(const QString& Valor_Buscado, QVariant* Tipo = nullptr, QVariant* NombreLeido = nullptr,
                       QVariant* BiendeUso = nullptr, QVariant* Ajustable = nullptr);
    // LRsTmp comes back closed.
    bool ExisteDatosAdicionales(const QString& Valor_Buscado, Recordset& LRsTmp);
    // Next fixed-asset code / event number; safe inside the caller's write transaction.
    QString UltimoIDBienDeUso();
    QString UltimoIDNovedadBienDeUso(const QString& CodigoBien);
    static qint16 CalculoDV(const QVariant& Cuenta);
    // KtError 13 when month and year form no date.
    static qint16 UltimoDiaMes(const QString& Mes, const QString& Anio);

    // The object's current period: the setting PERIODO (group DATOS) as a 16-bit whole
    // number, read on first use; KtError 13 when it does not hold one.
    qint16 Periodo();
    // Replaces the current period (the period-state check sets it).
    void setPeriodo(qint16 periodo) { periodo_ = periodo; }

private:
    std::optional<qint16> periodo_;
};
