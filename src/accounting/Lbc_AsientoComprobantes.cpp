// The rules class: voucher checks, subdiaries and summary entries.
#include "accounting/Lbc_Asiento.h"
#include "accounting/Lbc_AsientoInterno.h"

#include "accounting/UtilContable.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"

#include <cmath>

using namespace contable;

namespace lbc {

// The strict form of FechaDeValor: that one answers with an invalid date, this one throws KtError
// 13 naming the calling routine. Use it where going on without a date would give a wrong answer,
// and FechaDeValor where a missing date is an expected case.
QDate FechaDeTexto(const QVariant& valor, const QString& rutina)
{
    const QDate d = FechaDeValor(valor);
    if (!d.isValid())
        throw KtError(13, QStringLiteral("Type mismatch: '%1' no es una fecha").arg(valor.toString()),
                      QStringLiteral("Lbc_Asiento"), rutina);
    return d;
}

// Reads a flag whatever type the column comes in. Null counts as false, numbers are true when not
// zero ("-1" true, "0.00" false), and only text that is no number goes to TextoABooleano. Callers
// for whom null differs from false must test for null before calling.
bool Verdadero(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0.0;
    return TextoABooleano(t);
}

QString NumeroComoTexto(double d)
{
    // Whole numbers go through qint64 because the general format with 15 digits would turn
    // 1000000000000000 into "1e+15". The limit stays below 2^53, up to which a double holds every
    // whole number exactly.
    if (std::floor(d) == d && std::fabs(d) < 9.0e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

}  // namespace lbc

using namespace lbc;

namespace {

// Values for the markers that En writes. Both build the list from the same call on the same
// trimmed code, so the number of markers and of values agree; change one only together with the
// other.
QVariantList Codigos(const QString& codigo) { return ComoValores(VariantesCodigo(codigo.trimmed(), 4)); }

QString En(const QString& codigo) { return Marcadores(int(VariantesCodigo(codigo.trimmed(), 4).size())); }

// The greatest voucher number the ledger's eight-digit column stores.
constexpr double kUltimoNumeroComprobante = 99999999;

}  // namespace

QString Lbc_Asiento::DeterminaLetra(const QString& COND_IVA_CLIEN)
{
    // With CONDIVA "1", a customer condition of 2 gives "A" and 3 gives "B". With any other
    // company condition the customer's takes no part.
    const QString empresa = Cfg(QStringLiteral("CONDIVA"));
    if (NumeroInicial(empresa) == 1.0)
        return NumeroInicial(COND_IVA_CLIEN) <= 2.0 ? QStringLiteral("A") : QStringLiteral("B");
    return empresa.trimmed().isEmpty() ? QStringLiteral("Z") : QStringLiteral("C");
}

// Searches the ledger from the narrowest filter to the widest and stops at the first hit. What
// follows a hit depends on ModificaNumeracion of the type: either the entry is reported through
// Mensaje and the optional pointers, or the next number is offered and, once accepted, checked by
// calling this method again. Numero is therefore both input and output.
bool Lbc_Asiento::ValidaComprobante(const QString& TC, const QString& Sucursal, QString& Numero, const QString& letra,
                                    QString& Mensaje, QString* MesOP, QString* NroAsiento, QString* FechaAsto,
                                    QString* Cuenta, QString* PeriodoModif)
{
    bool resultado = false;
    const QString recibido = Numero;
    try {
        DB_Dll& db = gDB();
        const QString cuenta = Cuenta ? Cuenta->trimmed() : QString();
        const QString filtroCuenta = cuenta.isEmpty() ? QString() : QStringLiteral(" AND CUENTA = ?");

        // The type's subdiary, both sides trimmed.
        QString subdiario;
        {
            const Conexion::Filas f = EjecutaConParametros(
                db, QStringLiteral("SELECT TOP 1 SUBDIARIO FROM MA_SUBDIARIOSCOMPROBANTES WHERE TC IN (") + En(TC) + QStringLiteral(")"),
                Codigos(TC));
            if (!f.filas.isEmpty())
                subdiario = LibFunciones::NuloAVacio(f.filas.first().value(0)).toString();
        }

        const QString l = letra.trimmed();
        Recordset rs;
        // Each condition adds its marker and its value together, so the order of both lists stays
        // equal whichever filters apply. The lambda reads Numero and subdiario by reference, and
        // leaves rs open on the row found, which the report below reads.
        const auto buscar = [&](bool conRegistro, const QDate* fecha) {
            QString sql = QStringLiteral("SELECT TOP 1 * FROM MV_ASIENTOS WHERE ");
            QVariantList v;
            if (conRegistro) {
                sql += QStringLiteral("TIPO_REG IN (") + En(subdiario) + QStringLiteral(") AND ");
                v += Codigos(subdiario);
            }
            sql += QStringLiteral("TC IN (") + En(TC) + QStringLiteral(") AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ?");
            v += Codigos(TC);
            v << Sucursal << Numero << l;
            if (fecha) {
                sql += QStringLiteral(" AND Fecha = ?");
                v << *fecha;
            }
            sql += filtroCuenta;
            if (!cuenta.isEmpty())
                v << cuenta;
            AbrirRecordsetParametros(db, sql, v, rs);
            return !rs.Eof();
        };
        // A date that is empty or no date matches no dated line: the first search finds nothing.
        const QDate fecha = FechaAsto ? FechaDeValor(FechaAsto->trimmed()) : QDate();
        // Three attempts: register and date, register alone, then neither. The last one finds a
        // voucher entered under another register. The account filter, when given, applies to all
        // three.
        bool hallado = fecha.isValid() && buscar(true, &fecha);
        if (!hallado)
            hallado = buscar(true, nullptr);
        if (!hallado)
            hallado = buscar(false, nullptr);
        if (!hallado)
            return true;

        QString modifica;
        {
            const Conexion::Filas f = EjecutaConParametros(
                db, QStringLiteral("SELECT TOP 1 ModificaNumeracion FROM TA_COMPROBANTES WHERE Codigo IN (") + En(TC)
                        + QStringLiteral(")"),
                Codigos(TC));
            if (!f.filas.isEmpty())
                modifica = LibFunciones::NuloAVacio(f.filas.first().value(0)).toString().toUpper();
        }
        const QString m = modifica.trimmed();
        // Only these three spellings lead to the offer of a new number. A type without a row, or
        // with a null or empty value, leaves modifica empty and so takes the reporting branch.
        if (m != QLatin1String("FALSO") && m != QLatin1String("FALSE") && m != QLatin1String("0")) {
            const auto texto = [&](const char* c) { return LibFunciones::NuloAVacio(rs.value(QLatin1String(c))).toString(); };
            // From here subdiario is the register of the line found, which can differ from the one
            // configured for the type when the widest search made the hit.
            subdiario = texto("Tipo_Reg");
            const QString mes = texto("Mes_Operativo");
            const QString nro = texto("NUMERO ASIENTO");
            if (MesOP)
                *MesOP = mes;
            if (NroAsiento)
                *NroAsiento = nro;
            if (PeriodoModif)
                *PeriodoModif = texto("PERIODO");
            if (FechaAsto) {
                // A date that can't be read is handed back as the raw column text, not as an empty
                // string.
                const QDate f = FechaDeValor(rs.value(QStringLiteral("fecha")));
                *FechaAsto = f.isValid() ? f.toString(QStringLiteral("dd/MM/yyyy")) : texto("fecha");
            }
            Mensaje = QStringLiteral("Comprobante registrado en el Asiento ") + mes + QStringLiteral("-") + nro;
            if (!subdiario.trimmed().isEmpty())
                Mensaje += QStringLiteral("\r\n Para el subdiario: ") + subdiario;
            return false;
        }

        rs.Close();
        // The ledger's number holds eight digits: after the last one there is none to offer.
        if (NumeroInicial(Numero) + 1 > kUltimoNumeroComprobante) {
            platform::ui().messageBox(QStringLiteral("El Comprobante Duplicado es el ultimo numero posible (")
                                          + FormatoNumeroComprobante(Sucursal, Numero, letra)
                                          + QStringLiteral("), no hay un numero siguiente."),
                                      platform::vbOKOnly + platform::vbExclamation, QStringLiteral("Atencion"));
            Numero = recibido;
            Mensaje = QStringLiteral("Comprobante duplicado");
            return false;
        }
        // The ledger compares numbers as texts: the offer keeps the width it came in with
        // ("00000123" offers "00000124"), padded as it was.
        QString siguiente = NumeroComoTexto(NumeroInicial(Numero) + 1);
        // Only a number that came in padded is padded again: "099" gives "100" with no need of it,
        // "009" gives "010", and a plain "99" grows to "100". The first character of the old
        // number serves as the fill.
        if (siguiente.size() < Numero.size() && (Numero.startsWith(u'0') || Numero.startsWith(u' ')))
            siguiente = siguiente.rightJustified(Numero.size(), Numero.at(0));
        Numero = siguiente;
        const int r = platform::ui().messageBox(QStringLiteral("El Comprobante Duplicado, el nuevo numero es: ")
                                                    + FormatoNumeroComprobante(Sucursal, Numero, letra),
                                                platform::vbYesNo + platform::vbExclamation, QStringLiteral("Atencion"));
        if (r == platform::vbYes) {
            // True only for a number that is free: a declined deeper offer stays False.
            resultado = ValidaComprobante(TC, Sucursal, Numero, letra, Mensaje);
        } else {
            Numero = recibido;
            Mensaje = QStringLiteral("Comprobante duplicado");
            resultado = false;
        }
    } catch (const KtError& e) {
        // A failure is shown and ends in False, the same result as a duplicate; Mensaje is not set
        // here, so the caller can't take it as the reason.
        platform::ui().messageBox(e.description, platform::vbOKOnly, QString());
    } catch (const std::exception& e) {
        platform::ui().messageBox(QString::fromUtf8(e.what()), platform::vbOKOnly, QString());
    }
    return resultado;
}

// The usual codes are decided from the two fixed lists without touching the database; they are
// compared untrimmed but regardless of case. Any other code is judged by its row in
// TA_COMPROBANTES: without a row or without letters it is not incoming.
bool Lbc_Asiento::ComprobanteEntrada(const QString& TC)
{
    static const QStringList entrada{"FCC", "NDC", "NCC", "FPC", "NCCP"};
    static const QStringList salida{"FC", "ND", "NC", "FP", "NCFP", "CBFP", "PGFP"};
    if (entrada.contains(TC, Qt::CaseInsensitive))
        return true;
    if (salida.contains(TC, Qt::CaseInsensitive))
        return false;

    bool resultado = false;
    RutinaConTratamiento r(QStringLiteral("ComprobanteEntrada"));
    Recordset rs;
    bool hayFila = false;
    if (!r.paso([&] {
            AbrirRecordsetParametros(gDB(), QStringLiteral("SELECT TOP 1 * FROM TA_COMPROBANTES WHERE CODIGO IN (") + En(TC)
                                                + QStringLiteral(")"),
                                     Codigos(TC), rs);
            hayFila = !rs.Eof();
        }))
        return resultado;
    if (!hayFila)
        return false;
    QString letras;
    if (!r.paso([&] { letras = LibFunciones::NuloAVacio(rs.value(QStringLiteral("Letras"))).toString().trimmed(); }))
        return resultado;
    if (letras.isEmpty())
        return false;
    // Incoming only when none of its letters has numbering.
    bool conNumeracion = false;
    // For letters "AB" the three numbering columns of A and then of B are read, and one value
    // above zero in any of the six makes the type not incoming. The loop goes on after such a
    // value, so a null in a later column still raises its error.
    for (const QChar c : letras) {
        if (!r.paso([&] {
                const QString l(c);
                for (const char* suf : {"_ULTIMO_NRO", "_NRO_DESDE", "_NRO_HASTA"}) {
                    const QVariant v = rs.value(ColumnaLetra(l, suf));
                    if (v.isNull())
                        throw KtError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Lbc_Asiento"),
                                      QStringLiteral("ComprobanteEntrada"));
                    if (NumeroInicial(v) > 0)
                        conNumeracion = true;
                }
            }))
            return resultado;
    }
    resultado = !conNumeracion;
    return resultado;
}

namespace {

// Shared search of the two ExisteEnMVAsientos methods. The result stays False when the step is
// left on an error, so False means "not found" or "not known".
bool ExisteLineas(const QString& rutina, const QString& TC, const QString& Suc, const QString& Nro, const QString& L,
                  const QString& condiciones, const std::function<QVariantList()>& valoresExtra,
                  const std::optional<QVariant>& Proveedor, Recordset* lrcsaux)
{
    bool resultado = false;
    Recordset propio;
    // With lrcsaux the caller's recordset is used directly and stays open on the lines found;
    // otherwise a local one serves just for the test.
    Recordset& rs = lrcsaux ? *lrcsaux : propio;
    EjecutarPaso(rutina, [&] {
        // The statement and its values are built inside the step, so each run of it starts from
        // fresh lists rather than appending to those of a failed attempt.
        QString sql = QStringLiteral("SELECT * FROM MV_ASIENTOS WITH(NOLOCK) WHERE TC IN (") + En(TC)
                      + QStringLiteral(") AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ?") + condiciones;
        QVariantList v = Codigos(TC);
        v << Suc << Nro << L.trimmed();
        // The extra values go in before the account because condiciones is appended to the
        // statement before CABCUENTA.
        v += valoresExtra();
        if (Proveedor) {
            sql += QStringLiteral(" AND CABCUENTA = ?");
            v << Proveedor->toString().trimmed();
        }
        AbrirRecordsetParametros(gDB(), sql, v, rs);
        resultado = !rs.Eof();
    });
    return resultado;
}

}  // namespace

bool Lbc_Asiento::ExisteEnMVAsientos(const QString& TC, const QString& Suc, const QString& Nro, const QString& L,
                                     const std::optional<QVariant>& Proveedor, Recordset* lrcsaux)
{
    return ExisteLineas(QStringLiteral("ExisteEnMVAsientos"), TC, Suc, Nro, L, QString(), [] { return QVariantList(); },
                        Proveedor, lrcsaux);
}

bool Lbc_Asiento::ExisteEnMVAsientos2(const QString& TC, const QString& Suc, const QString& Nro, const QString& L,
                                      const QVariant& /*TipoReg*/, const QString& NroAsiento, const QString& MesOP,
                                      const QString& Periodo, const std::optional<QVariant>& Proveedor,
                                      Recordset* lrcsaux)
{
    const QString rutina = QStringLiteral("ExisteEnMVAsientos2");
    // Summary lines (ESRESUMEN) are left out in both forms. The period takes part only when
    // Proveedor is given, and the values below must follow the same choice and order: entry
    // number, period, month.
    const QString cond = Proveedor ? QStringLiteral(" AND [NUMERO ASIENTO] = ? AND Periodo = ? AND MES_OPERATIVO = ? AND ESRESUMEN = 0")
                                   : QStringLiteral(" AND [NUMERO ASIENTO] = ? AND MES_OPERATIVO = ? AND ESRESUMEN = 0");
    // The values are passed as a function so that the conversions of the texts to numbers run
    // inside the guarded step, and a bad number gets the same treatment as a database error.
    return ExisteLineas(rutina, TC, Suc, Nro, L, cond,
                        [&] {
                            QVariantList v{EnteroDeTexto(NroAsiento, rutina)};
                            if (Proveedor)
                                v << EnteroDeTexto(Periodo, rutina);
                            v << EnteroDeTexto(MesOP, rutina);
                            return v;
                        },
                        Proveedor, lrcsaux);
}

bool Lbc_Asiento::ValidaSubdiarioTC(const QString& Subdiario, const QString& TC)
{
    bool resultado = false;
    EjecutarPaso(QStringLiteral("ValidaSubdiarioTC"), [&] {
        const Conexion::Filas f = EjecutaConParametros(
            gDB(), QStringLiteral("SELECT TC FROM MA_SUBDIARIOSCOMPROBANTES WHERE SUBDIARIO IN (") + En(Subdiario) + QStringLiteral(")"),
            Codigos(Subdiario));
        // The types are compared here and not in the statement, trimmed and regardless of case, so
        // stored padding doesn't matter.
        for (const QVariantList& fila : f.filas)
            if (fila.value(0).toString().trimmed().compare(TC.trimmed(), Qt::CaseInsensitive) == 0) {
                resultado = true;
                return;
            }
    });
    return resultado;
}

bool Lbc_Asiento::ValidaTCRegistraciones(const QString& Tipo)
{
    // Tells whether the type belongs to at least one subdiary, whichever it is; ValidaSubdiarioTC
    // checks one given pair.
    bool resultado = false;
    EjecutarPaso(QStringLiteral("ValidaTCRegistraciones"), [&] {
        const Conexion::Filas f = EjecutaConParametros(
            gDB(), QStringLiteral("SELECT TOP 1 TC FROM MA_SUBDIARIOSCOMPROBANTES WHERE TC IN (") + En(Tipo) + QStringLiteral(")"),
            Codigos(Tipo));
        resultado = !f.filas.isEmpty();
    });
    return resultado;
}

// Runs without the general error treatment, so failures of the query, the period or the date reach
// the caller.
bool Lbc_Asiento::ValidaFechaSubdiario(const QString& fecha, const QString& Subdiario)
{
    const Conexion::Filas f = EjecutaConParametros(
        gDB(),
        QStringLiteral("SELECT Fecha_Desde, Fecha_Hasta, Anulado FROM MV_CONTROL_AS_RES WHERE SUBDIARIO IN (") + En(Subdiario)
            + QStringLiteral(") AND PERIODO = ?"),
        Codigos(Subdiario) << Periodo());
    // Returning before the date is converted means that a subdiary without summary entries accepts
    // even a text that is no date.
    if (f.filas.isEmpty())
        return true;
    const QDate d = FechaDeTexto(fecha, QStringLiteral("ValidaFechaSubdiario"));
    for (const QVariantList& fila : f.filas) {
        const QDate desde = FechaDeValor(fila.value(0));
        const QDate hasta = FechaDeValor(fila.value(1));
        // A control row with a missing date or a null Anulado blocks nothing.
        if (!desde.isValid() || !hasta.isValid() || fila.value(2).isNull())
            continue;
        // Both ends belong to the range: a standing summary from 01/03 to 31/03 refuses 31/03 and
        // lets 01/04 pass. A reversed one refuses neither.
        if (d >= desde && d <= hasta && !Verdadero(fila.value(2)))
            return false;
    }
    return true;
}

// The message box is part of the check, so callers that get True need not tell the user again.
// Leaving the error treatment gives False, as for an entry that stands.
bool Lbc_Asiento::AsientoResumenAnulado(const QString& Subdiario, const QString& NroAsiento_ConFomato)
{
    const QString rutina = QStringLiteral("AsientoResumenAnulado");
    bool resultado = false;
    RutinaConTratamiento r(rutina);
    QString mes, numero;
    r.paso([&] {
        // The first hyphen splits the text: "03-0000012" gives month 3 and id 12. Without a hyphen
        // error 5 is raised.
        const qsizetype guion = NroAsiento_ConFomato.indexOf(QLatin1Char('-'));
        if (guion < 0)
            throw KtError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Lbc_Asiento"), rutina);
        mes = NroAsiento_ConFomato.left(guion);
        numero = NroAsiento_ConFomato.mid(guion + 1);
    });
    if (r.abandonada())
        return resultado;
    bool anulado = false;
    r.paso([&] {
        const qint64 m = EnteroDeTexto(mes, rutina);
        const qint64 id = EnteroDeTexto(numero, rutina);
        // Served by the key (subdiary, period, id); the month of the first date is checked here.
        const Conexion::Filas f = EjecutaConParametros(
            gDB(),
            QStringLiteral("SELECT Fecha_Desde, Anulado FROM MV_CONTROL_AS_RES WHERE SUBDIARIO IN (") + En(Subdiario)
                + QStringLiteral(") AND ID = ? AND PERIODO = ?"),
            Codigos(Subdiario) << id << Periodo());
        for (const QVariantList& fila : f.filas) {
            // The first row whose starting month matches decides, and later ones are not looked
            // at. An unreadable date has month 0 and so matches no real month.
            if (FechaDeValor(fila.value(0)).month() == m) {
                anulado = Verdadero(fila.value(1));
                break;
            }
        }
    });
    if (r.abandonada())
        return resultado;
    // Asked outside the step, so that running the query again can't show the message twice.
    if (anulado) {
        platform::ui().messageBox(QStringLiteral("Este Asiento Resumen ya fue Contrasentado!!!"),
                                  platform::vbOKOnly + platform::vbCritical, QString());
        resultado = true;
    }
    return resultado;
}
