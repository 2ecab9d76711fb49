// The rules class: fiscal periods and exercises.
#include "accounting/Lbc_Asiento.h"
#include "accounting/Lbc_AsientoInterno.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/SentenciaParametros.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"

#include <utility>

#include <utility>
#include <cmath>

using namespace contable;
using namespace lbc;

namespace {

const QString kSinEjercicios = QStringLiteral("No se han creado Ejercicios!!!") + QChar(u'\r')
                               + QStringLiteral("Para crear un Ejercicio debe hacerlo desde la configuración del sistema");

QString Dma(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Every exercise in period order.
Conexion::Filas Ejercicios()
{
    // The callers depend on both orders here. Columns are read by position (0 period, 1 and 2 the
    // dates, 3 Cerrado, 4 Cancelacion), and the row order lets them take the previous row as the
    // preceding exercise and the last row as the latest.
    return EjecutaConParametros(gDB(),
                                QStringLiteral("SELECT Periodo, [Fecha Desde], [fecha hasta], Cerrado, Cancelacion, Cierre "
                                               "FROM MV_EJERCICIOS ORDER BY PERIODO"),
                                {});
}

}  // namespace

void Lbc_Asiento::UltimoAjuste(QString& fecha, QString& Periodo, QVariant& NroAsiento)
{
    // The outputs are reset before the query, so a period without an adjustment entry gives two
    // empty texts and 0. The parameter Periodo hides the method of that name, hence the this->
    // below.
    fecha.clear();
    Periodo.clear();
    NroAsiento = 0;
    const Conexion::Filas f = EjecutaConParametros(
        gDB(),
        QStringLiteral("SELECT TOP 1 fecha, Ajuste_Hasta, [numero asiento] FROM MV_ASIENTOS WHERE PERIODO = ? AND EsAjuste = 1"),
        {this->Periodo()});
    if (f.filas.isEmpty())
        return;
    const QVariantList& fila = f.filas.first();
    fecha = Dma(FechaDeValor(fila.value(0)));
    // Despite its name the parameter receives the date Ajuste_Hasta, as dd/MM/yyyy. It must be a
    // date or error 13 is raised, whereas an unreadable entry date just gives an empty text.
    Periodo = Dma(FechaDeTexto(fila.value(1), QStringLiteral("UltimoAjuste")));
    NroAsiento = fila.value(2);
}

void Lbc_Asiento::EjercicioRango(QString& FhDesde, QString& FhHasta, const std::optional<QVariant>& Periodo)
{
    // The object's period, and with it the setting, is read only when the caller gives none.
    const qint64 periodo = Periodo ? qint64(std::nearbyint(NumeroInicial(*Periodo))) : qint64(this->Periodo());
    FhDesde.clear();
    FhHasta.clear();
    const Conexion::Filas f = EjecutaConParametros(
        gDB(), QStringLiteral("SELECT [Fecha Desde], [fecha hasta] FROM MV_EJERCICIOS WHERE PERIODO = ?"), {periodo});
    // The user is told and both dates stay empty; callers must test for that, since nothing is
    // returned or thrown.
    if (f.filas.isEmpty()) {
        platform::ui().messageBox(kSinEjercicios, platform::vbOKOnly, QString());
        return;
    }
    FhDesde = Dma(FechaDeValor(f.filas.first().value(0)));
    FhHasta = Dma(FechaDeValor(f.filas.first().value(1)));
}

// The outcome travels in lhayError and Mensaje; the returned value is empty in every case.
// lhayError is only ever raised here, so the caller must pass it as false: coming in true it skips
// the check against the operating range.
QVariant Lbc_Asiento::FechaValidada(const QString& Campo, QString& Mensaje, bool& lhayError)
{
    QDate d;
    if (Campo.trimmed().isEmpty()) {
        lhayError = true;
        Mensaje = QStringLiteral("Debe ingresar una fecha");
    } else {
        d = FechaDeValor(Campo.trimmed());
        if (!d.isValid()) {
            lhayError = true;
            Mensaje = QStringLiteral("La fecha ingresada no es correcta!!");
        }
    }
    if (!lhayError) {
        // Both settings must hold dates, otherwise error 13 goes to the caller instead of a
        // message. The two limits themselves are accepted.
        const QDate desde = FechaDeTexto(Cfg(QStringLiteral("FECHAOPERDESDE")).trimmed(), QStringLiteral("FechaValidada"));
        const QDate hasta = FechaDeTexto(Cfg(QStringLiteral("FECHAOPERHASTA")).trimmed(), QStringLiteral("FechaValidada"));
        if (d < desde || d > hasta) {
            Mensaje = QStringLiteral("La fecha ingresada No es una Fecha Operativa posible!");
            lhayError = true;
        }
    }
    return QVariant();
}

bool Lbc_Asiento::ValidaEstadoPeriodoActual(QString& Mensaje, QVariant* lCierre, QVariant* lCancelacion,
                                            QVariant* lNoCreado, const QString& Periodo)
{
    const QString rutina = QStringLiteral("ValidaEstadoPeriodoActual");
    bool resultado = false;
    RutinaConTratamiento r(rutina);
    // A period given here replaces the object's own and stays in force after the call, even when
    // the check ends in False, so later queries of this object use it.
    if (!Periodo.isEmpty()
        && !r.paso([&] {
               const qint64 p = EnteroDeTexto(Periodo, rutina);
               if (p < -32768 || p > 32767)
                   throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("Lbc_Asiento"), rutina);
               setPeriodo(qint16(p));
           }))
        return resultado;
    r.paso([&] {
        const Conexion::Filas f = Ejercicios();
        if (f.filas.isEmpty()) {
            Mensaje = kSinEjercicios;
            if (lNoCreado)
                *lNoCreado = true;
            resultado = false;
            return;
        }
        const qint16 actual = this->Periodo();
        for (int i = 0; i < f.filas.size(); ++i) {
            const QVariantList& fila = f.filas.at(i);
            // The optional outputs are filled only for the row of the current period. When the
            // loop finds none they keep what they held and the result is True.
            if (fila.value(0).isNull() || NumeroInicial(fila.value(0)) != actual)
                continue;
            if (lCierre)
                *lCierre = fila.value(3);
            if (lCancelacion)
                *lCancelacion = fila.value(4);
            const bool cerrado = Verdadero(fila.value(3));
            const bool cancelado = Verdadero(fila.value(4));
            // The case with both flags is tested first, because either of the next two branches
            // would otherwise catch it and report half of the state.
            if (cerrado && cancelado) {
                Mensaje = QStringLiteral("El Periodo tiene realizado el Cierre y la Cancelacion de saldos de cuentas de resultados");
                resultado = false;
            } else if (cerrado) {
                Mensaje = QStringLiteral("El Periodo tiene realizado el Cierre de libros contables ");
                resultado = false;
            } else if (cancelado) {
                Mensaje = QStringLiteral("El Periodo tiene realizada la Cancelacion de saldos de cuentas de resultados");
                resultado = false;
            } else if (i > 0 && !f.filas.at(i - 1).value(3).isNull() && !Verdadero(f.filas.at(i - 1).value(3))) {
                Mensaje = QStringLiteral("El Periodo anterior (") + f.filas.at(i - 1).value(0).toString()
                          + QStringLiteral(") no tiene realizado el cierre");
                resultado = false;
            } else {
                resultado = true;
            }
            return;
        }
        resultado = true;
    });
    return resultado;
}

QDate Lbc_Asiento::FechaHastaUltimoPeriodo()
{
    QDate resultado;
    EjecutarPaso(QStringLiteral("FechaHastaUltimoPeriodo"), [&] {
        const Conexion::Filas f = Ejercicios();
        // An invalid date comes back when the step is left on an error, which differs from the
        // fixed date for an empty table.
        resultado = f.filas.isEmpty() ? QDate(1899, 12, 30)
                                      : FechaDeTexto(f.filas.last().value(2), QStringLiteral("FechaHastaUltimoPeriodo"));
    });
    return resultado;
}

bool Lbc_Asiento::ValidaRangoFechaEjercicio(const QString& Fecha_Desde, const QString& Fecha_Hasta,
                                            const std::optional<QVariant>& lPeriodo)
{
    // With no exercises the answer is True before the two dates are converted, so they are not
    // checked in that case.
    const Conexion::Filas f = Ejercicios();
    if (f.filas.isEmpty())
        return true;
    const QString rutina = QStringLiteral("ValidaRangoFechaEjercicio");
    QDate inicio = FechaDeTexto(Fecha_Desde.trimmed(), rutina);
    QDate fin = FechaDeTexto(Fecha_Hasta.trimmed(), rutina);
    // The limits may come in either order.
    if (fin < inicio)
        std::swap(inicio, fin);
    // Any overlap counts, a range that encloses a whole exercise too.
    for (const QVariantList& fila : f.filas) {
        const QDate desde = FechaDeTexto(fila.value(1), rutina);
        const QDate hasta = FechaDeTexto(fila.value(2), rutina);
        // Sharing a single day is an overlap: against an exercise ending 31/12, a range starting
        // 31/12 collides and one starting 01/01 does not.
        if (fin < desde || inicio > hasta)
            continue;
        // The exercise numbered lPeriodo may overlap, which lets its own dates be checked while it
        // is already stored. Without lPeriodo any overlap refuses the range.
        if (!lPeriodo || NumeroInicial(*lPeriodo) != NumeroInicial(LibFunciones::NuloAVacio(fila.value(0))))
            return false;
    }
    return true;
}

bool Lbc_Asiento::EjercicioAnteriorCerrado(QString* QueEjercicio)
{
    const QString rutina = QStringLiteral("EjercicioAnteriorCerrado");
    QString propio = QStringLiteral("-1");
    // Works on the caller's string when there is one, so the replacement of "-1" is visible to the
    // caller after the call.
    QString& ejercicio = QueEjercicio ? *QueEjercicio : propio;
    bool ok = false;
    const double v = ejercicio.trimmed().toDouble(&ok);
    if (!ok)
        throw KtError(13, QStringLiteral("Type mismatch: '%1' no es un número").arg(ejercicio), QStringLiteral("Lbc_Asiento"), rutina);
    if (v == -1.0)
        ejercicio = QString::number(Periodo());
    const Conexion::Filas f = EjecutaConParametros(
        gDB(), QStringLiteral("SELECT Cerrado, Cierre FROM MV_EJERCICIOS WHERE PERIODO < ? ORDER BY PERIODO"),
        {EnteroDeTexto(ejercicio, rutina)});
    if (f.filas.isEmpty())
        return true;
    // Ascending order makes the last row the nearest earlier exercise, even across a gap: for 2022
    // with only 2019 and 2020 stored, 2020 decides.
    const QVariantList& ultima = f.filas.last();
    // Only two nulls together are an error; a single null counts as not set, and the other flag
    // decides.
    if (ultima.value(0).isNull() && ultima.value(1).isNull())
        throw KtError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Lbc_Asiento"), rutina);
    return Verdadero(ultima.value(0)) || Verdadero(ultima.value(1));
}

bool Lbc_Asiento::ExistenMovFueraPeriodo(const QString& Periodo, const QString& NFecha_Desde, const QString& NFecha_Hasta)
{
    const QString rutina = QStringLiteral("ExistenMovFueraPeriodo");
    bool resultado = false;
    EjecutarPaso(rutina, [&] {
        // Converted inside the step, so a text that is no date goes to the error treatment, and
        // leaving it gives False.
        const QDate desde = FechaDeTexto(NFecha_Desde.trimmed(), rutina);
        const QDate hasta = FechaDeTexto(NFecha_Hasta.trimmed(), rutina);
        const Conexion::Filas f = EjecutaConParametros(
            gDB(),
            QStringLiteral("SELECT TOP 1 ID FROM MV_ASIENTOS WHERE PERIODO = ? AND (FECHA <= ? OR FECHA >= ? )"),
            {qint64(std::nearbyint(NumeroInicial(Periodo))), desde, hasta});
        resultado = !f.filas.isEmpty();
    });
    return resultado;
}
