#include "accounting/ModTalonarios.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/ModSqlLiterales.h"
#include "data/SentenciaParametros.h"
#include "platform/core/Log.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"

#include <QDateTime>
#include <cmath>

using namespace contable;

qint16 gTalonario = 0;

namespace {

const QString kCR = QStringLiteral("\r");
const QString kCRLF = QStringLiteral("\r\n");

// A Boolean column of a series as the suite reads it: Null is false; otherwise every text
// but FALSE, FALSO, 0, NO and N counts as true.
bool EsVerdaderoPorDefecto(const QVariant& v)
{
    if (v.isNull())
        return false;
    return TextoABooleano(LibFunciones::ValorNoNulo(v), true);
}

// Modificanumeracion: true only for TRUE, VERDADERO, -1, 1, SI and S.
bool EsVerdadero(const QVariant& v)
{
    if (v.isNull())
        return false;
    return TextoABooleano(LibFunciones::ValorNoNulo(v), false);
}

bool EsCero(const QVariant& v) { return !v.isNull() && NumeroInicial(v) == 0.0; }

qint16 ATalonario(const QVariant& v)
{
    const double d = v.isNull() ? 0.0 : std::nearbyint(NumeroInicial(v));
    if (d < -32768.0 || d > 32767.0)
        throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("Talonario"));
    return qint16(d);
}

// The number a caller gave as text, refused when it holds none.
Moneda NumeroDeTexto(const QString& texto)
{
    bool esNumero = false;
    const Moneda m = LibFunciones::TextoAMoneda(texto, &esNumero);
    if (!esNumero)
        throw KtError(13, QStringLiteral("Type mismatch: '%1' no es un número").arg(texto),
                      QStringLiteral("ConsultaComprobante"));
    return m;
}

QVariant MonedaParametro(const Moneda& m)
{
    if (m.units() % Moneda::Escala == 0)
        return QVariant(qint64(m.units() / Moneda::Escala));
    return QVariant(m.toDouble());
}

// The workstation's time to the minute, as the modification stamp is kept.
QDateTime SelloModificacion()
{
    QDateTime ahora = QDateTime::currentDateTime();
    ahora.setTime(QTime(ahora.time().hour(), ahora.time().minute()));
    return ahora;
}

}  // namespace

QString TCNumeracion(const QString& TC)
{
    const QString alias = Cfg(QStringLiteral("NUM_") + TC.trimmed()).trimmed();
    return alias.isEmpty() ? TC : alias;
}

bool ValidaNumeroTalonario(const QString& TC, const QString& Sucursal, const QString& Numero, QString& Letra,
                           QString& Mensaje, const QString& Fecha)
{
    DB_Dll& db = gDB();
    const double numero = NumeroInicial(Numero);
    const QString numeroTexto = QString::number(qint64(numero));
    const Moneda sucursal = LibFunciones::TextoAMoneda(Sucursal);
    const QStringList tipos = VariantesCodigo(LibFunciones::AlinearCodigo(TC.trimmed(), 4));
    const QString enTipos = QStringLiteral("CODIGO IN (") + Marcadores(int(tipos.size())) + QStringLiteral(")");

    // 1-3. Letter.
    const bool positivo = numero > 0;
    const QString l = Letra.trimmed();
    if (!l.isEmpty() && !EsLetraValida(l)) {
        Mensaje = QStringLiteral(" La letra Informada no es Valida, la misma debe ser ") + QLatin1String(kLetras);
        return false;
    }
    if (l.isEmpty())
        Letra = QStringLiteral("X");
    const QString letra = Letra.trimmed();

    // 4-5. External types: their numbers come from outside.
    {
        Recordset rs;
        AbrirRecordsetParametros(db, QStringLiteral("SELECT TOP 1 EXTERNO FROM V_TA_CPTE  with(nolock)  WHERE ") + enTipos,
                                 ComoValores(tipos), rs);
        const QString externo = rs.Eof() ? QString() : LibFunciones::ValorNoNulo(rs.value(QStringLiteral("EXTERNO")));
        if (!externo.isEmpty() && TextoABooleano(externo, true)) {
            const bool compraRX = LibFunciones::ValorEnLista(TC.trimmed(), {QStringLiteral("FCC"), QStringLiteral("NDC"),
                                                                            QStringLiteral("NCC")})
                                  && (letra.compare(u"R", Qt::CaseInsensitive) == 0
                                      || letra.compare(u"X", Qt::CaseInsensitive) == 0);
            if (compraRX)
                return false;
            Mensaje.clear();
            return true;
        }
    }

    const QString colSuc = ColumnaLetra(letra, "_SUC_DEFAULT");
    const QString colDesde = ColumnaLetra(letra, "_NRO_DESDE");
    const QString colHasta = ColumnaLetra(letra, "_NRO_HASTA");

    // 6. The series of this branch whose range holds the number; the last one wins.
    bool externo = false;
    {
        Recordset rs;
        QVariantList valores = ComoValores(tipos);
        valores << MonedaParametro(sucursal);
        AbrirRecordsetParametros(db,
                                 QStringLiteral("Select * from v_ta_cpte  with(nolock)  where ") + enTipos
                                     + QStringLiteral(" and ") + colSuc + QStringLiteral(" = ? ORDER BY TALONARIO"),
                                 valores, rs);
        for (; !rs.Eof(); rs.MoveNext()) {
            externo = EsVerdaderoPorDefecto(rs.value(QStringLiteral("Externo")));
            const QVariant desde = rs.value(colDesde);
            const QVariant hasta = rs.value(colHasta);
            if (externo || (EsVerdadero(rs.value(QStringLiteral("Modificanumeracion"))) && EsCero(hasta) && EsCero(desde)))
                break;
            if (!desde.isNull() && !hasta.isNull() && NumeroInicial(desde) <= numero && numero <= NumeroInicial(hasta))
                gTalonario = ATalonario(rs.value(QStringLiteral("Talonario")));
        }
    }

    // 7. The current series.
    Recordset rs;
    QVariantList valores = ComoValores(tipos);
    valores << int(gTalonario);
    AbrirRecordsetParametros(db,
                             QStringLiteral("SELECT * FROM V_TA_CPTE  with(nolock)  WHERE ") + enTipos
                                 + QStringLiteral(" and Talonario = ?"),
                             valores, rs);
    if (rs.Eof()) {
        Mensaje = QStringLiteral("Debe configurar la numeracioN de Comprobantes");
        return false;
    }
    const QVariant desde = rs.value(colDesde);
    const QVariant hasta = rs.value(colHasta);

    // 8. Free numbering.
    if (externo || (EsVerdadero(rs.value(QStringLiteral("Modificanumeracion"))) && EsCero(hasta) && EsCero(desde))) {
        Mensaje.clear();
        return true;
    }

    // 9. Expiry and range.
    bool ok = positivo;
    const QString control = QString::number(gTalonario);
    if (!Fecha.trimmed().isEmpty()) {
        const QDate vence = FechaDeValor(rs.value(QStringLiteral("Vence") + ColumnaLetra(letra, "")));
        const QDate fecha = FechaDeValor(Fecha);
        if (vence.isValid() && fecha.isValid() && vence < fecha) {
            Mensaje = QStringLiteral("El rango de numeracion del comprobante ") + TC + QStringLiteral(" Control nro: ")
                      + control
                      + QStringLiteral(" se encuenta vencida...! Debe dar de alta un nuevo talonario para el comprobante ")
                      + TC;
            ok = false;
        }
    }
    if (ok && (desde.isNull() || numero < NumeroInicial(desde))) {
        Mensaje += kCR + QStringLiteral("El Nomero de comprobante (") + numeroTexto
                   + QStringLiteral(") no respeta el parametro NRO DESDE del comprobante (")
                   + LibFunciones::ValorNoNulo(desde) + QStringLiteral(") , Nro de Control: ") + control;
        ok = false;
    }
    if (ok && (hasta.isNull() || numero > NumeroInicial(hasta))) {
        Mensaje += kCR + QStringLiteral("El Nomero de comprobante (") + numeroTexto
                   + QStringLiteral(") no respeta el parametro NRO HASTA del comprobante (")
                   + LibFunciones::ValorNoNulo(hasta) + QStringLiteral(") , Nro de Control: ") + control;
        ok = false;
    }
    Mensaje += kCR + kCR + QStringLiteral("Verifique los datos desde la TABLA DE COMPROBANTES y vuelta a Intentarlo");
    if (ok)
        Mensaje.clear();
    return ok;
}

void ConsultaComprobante(const QString& TC, const QString& Sistema, const QString& Sucursal, const QString& Numero,
                         QString& Letra, bool SoloSQL, QString& SQL, bool ForzarControl, bool SinUpdate)
{
    DB_Dll& db = gDB();
    const QString rutina = QStringLiteral("ConsultaComprobante");
    const TratamientoErroresFn tratar = db.tratamiento();
    const auto paso = [&](const std::function<void()>& f) { return EjecutarPasoCon(tratar, rutina, 18, f); };
    // A skipped step leaves out what depends on it: a read that was skipped ends the routine.
    QString tcNum = TC;
    bool advance = true;
    if (paso([&] {
            tcNum = TCNumeracion(TC);
            QString mensaje;
            ValidaNumeroTalonario(tcNum, Sucursal, Numero, Letra, mensaje, QString());
        }) == Desenlace::Abandonado)
        return;
    const QString codigo = LibFunciones::AlinearCodigo(tcNum.trimmed(), 4);
    const QStringList tipos = VariantesCodigo(codigo);
    const QString enTipos = QStringLiteral("CODIGO IN (") + Marcadores(int(tipos.size())) + QStringLiteral(")");
    const double sucursal = LibFunciones::TextoANumero(Sucursal);

    // The control row of a controlled voucher (text mode only).
    const auto control = [&](const Recordset& fila, const QString& letra, const Moneda& numero) {
        const bool controlado =
            LibFunciones::ValorNoNulo(fila.value(QStringLiteral("Sistema"))).compare(u"Contable", Qt::CaseInsensitive) == 0
            || ForzarControl || tcNum.trimmed().compare(u"OC", Qt::CaseInsensitive) == 0;
        if (!controlado)
            return;
        const Moneda suc = LibFunciones::TextoAMoneda(Sucursal);
        SQL += kCRLF + QStringLiteral(" INSERT INTO V_MV_CTROL_CPTE (TC,SUCURSAL,NUMERO,LETRA) VALUES (")
               + SQLValue(codigo) + QStringLiteral(",")
               + SQLValue(FormatoCeros(suc.roundHalfUp(0).units() / Moneda::Escala, 4)) + QStringLiteral(",")
               + SQLValue(FormatoCeros((numero - Moneda::fromInt(1)).roundHalfUp(0).units() / Moneda::Escala, 8))
               + QStringLiteral(",") + SQLValue(letra) + QStringLiteral(")") + kCRLF;
    };
    const auto textoUpdate = [&](const QString& letra, const Moneda& numero, const char* unionTalonario) {
        return QStringLiteral(" UPDATE V_TA_CPTE SET ") + ColumnaLetra(letra, "_ULTIMO_NRO") + QStringLiteral(" = ")
               + numero.toString() + QStringLiteral(" WHERE CODIGO = ") + SQLValue(codigo)
               + QLatin1String(unionTalonario) + QString::number(gTalonario);
    };

    // 3. The V_TA_CPTE row of the current series.
    Recordset rs;
    bool hayFila = false;
    if (paso([&] {
            QVariantList valores = ComoValores(tipos);
            valores << int(gTalonario);
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT * FROM V_TA_CPTE") + SugerenciaLectura(db)
                                         + QStringLiteral("WHERE ") + enTipos + QStringLiteral(" AND TALONARIO = ?"),
                                     valores, rs);
            hayFila = !rs.Eof();
        }) != Desenlace::Hecho)
        return;
    if (hayFila) {
        paso([&] {
            if (Letra.trimmed().isEmpty())
                Letra = QStringLiteral("X");
            const QString letra = Letra.trimmed();
            const QString colUltimo = ColumnaLetra(letra, "_ULTIMO_NRO");
            const QString colSuc = ColumnaLetra(letra, "_SUC_DEFAULT");
            if (NumeroInicial(rs.value(colSuc)) != sucursal)
                return;
            const Moneda numero = NumeroDeTexto(Numero);
            const QVariant ultimo = rs.value(colUltimo);
            if (!ultimo.isNull() && Moneda::fromVariant(ultimo) + Moneda::fromInt(1) > numero)
                advance = false;
            if (SoloSQL) {
                if (advance && !SinUpdate)
                    SQL = textoUpdate(letra, numero, " AND TALONARIO=");
                control(rs, letra, numero);
                return;
            }
            if (!advance)
                return;
            // Only upward, decided by the database on the row as it stands now, so a
            // concurrent advance is never undone; inside the caller's transaction when open.
            const qint32 filas = EjecutaSentenciaParametros(db,
                                       QStringLiteral("UPDATE V_TA_CPTE SET ") + colUltimo
                                           + QStringLiteral(" = ?, FechaHora_Modificacion = ? WHERE CODIGO = ? AND "
                                                            "TALONARIO = ? AND (")
                                           + colUltimo + QStringLiteral(" IS NULL OR ") + colUltimo
                                           + QStringLiteral(" + 1 <= ?)"),
                                       {MonedaParametro(numero), SelloModificacion(),
                                        rs.value(QStringLiteral("CODIGO")), int(gTalonario), MonedaParametro(numero)});
            if (filas == 0)
                platform::logLine(QStringLiteral("ConsultaComprobante: la serie %1 de %2 ya estaba en %3 o más; no se "
                                                 "mueve hacia atrás")
                                      .arg(gTalonario)
                                      .arg(codigo.trimmed(), numero.toString()));
        });
        return;
    }

    // 4. The row of the system in the table of every system.
    if (paso([&] {
            QVariantList valores = ComoValores(tipos);
            valores << Sistema.trimmed() << int(gTalonario);
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT * FROM TA_Comprobantes WHERE ") + enTipos
                                         + QStringLiteral(" AND SISTEMA = ? AND TALONARIO = ?"),
                                     valores, rs);
            hayFila = !rs.Eof();
        }) != Desenlace::Hecho)
        return;
    if (hayFila) {
        paso([&] {
            if (Letra.trimmed().isEmpty())
                Letra = QStringLiteral("X");
            const QString letra = Letra.trimmed();
            const QString colUltimo = ColumnaLetra(letra, "_ULTIMO_NRO");
            if (NumeroInicial(rs.value(ColumnaLetra(letra, "_SUC_DEFAULT"))) != sucursal)
                return;
            const Moneda numero = NumeroDeTexto(Numero);
            if (SoloSQL) {
                SQL = textoUpdate(letra, numero, " AND TALONARIO =");
                control(rs, letra, numero);
                return;
            }
            // The table of every system takes the number as given, as the suite's own
            // programs expect of it.
            EjecutaSentenciaParametros(db,
                                       QStringLiteral("UPDATE TA_Comprobantes SET ") + colUltimo
                                           + QStringLiteral(" = ?, FechaHora_Modificacion = ? WHERE CODIGO = ? AND "
                                                            "SISTEMA = ? AND TALONARIO = ?"),
                                       {MonedaParametro(numero), SelloModificacion(),
                                        rs.value(QStringLiteral("CODIGO")), rs.value(QStringLiteral("SISTEMA")),
                                        int(gTalonario)});
        });
        return;
    }

    // 5. Any series of the type.
    paso([&] {
        AbrirRecordsetParametros(db, QStringLiteral("SELECT TOP 1 EXTERNO FROM V_TA_CPTE  with(nolock)  WHERE ") + enTipos,
                                 ComoValores(tipos), rs);
        if (rs.Eof()) {
            platform::ui().messageBox(
                QStringLiteral("Error en grabacion del Comprobante, no se ha encontrado el comprobante configurado"),
                platform::vbCritical | platform::vbOKOnly, QStringLiteral("ATENCION"));
            return;
        }
        if (EsVerdaderoPorDefecto(rs.value(QStringLiteral("EXTERNO"))))
            SQL.clear();
    });
}
