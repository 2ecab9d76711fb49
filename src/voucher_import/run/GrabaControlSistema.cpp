// The file-against-system reconciliation at the end of a run.
#include "voucher_import/run/MotorImportacion.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "voucher_import/record/TiposComprobante.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <functional>

namespace {

const QString& kSoloArchivo = kControlSoloArchivo;
const QString kSoloSistema = QStringLiteral("EXISTE EN SISTEMA Y NO EN ARCHIVO");
const QString& kAlta = kControlAlta;
const QString kExiste = QStringLiteral("CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA");
const QString kDifiere = QStringLiteral("ERROR, DIFIERE IMPORTES");

struct ControlLeido {
    qint64 id = 0;
    QString tc, sucursal, numero, letra, cuenta, mensaje;
    Moneda importe;
    QDate fecha;
    bool hallada = false;  // met by a row of the system
};

// The match key as the columns compare: case ignored, blanks around ignored (the type is
// stored "FC" by the import and "  FC" by the suite).
QString Clave(const QString& tc, const QString& suc, const QString& nro, const QString& letra, const QString& cuenta)
{
    return QStringList{tc.trimmed(), suc.trimmed(), nro.trimmed(), letra.trimmed(), cuenta.trimmed()}
        .join(QChar(0x1f))
        .toUpper();
}

Moneda ImporteDe(const QVariant& v)
{
    bool ok = false;
    const Moneda m = Moneda::fromVariant(v, &ok);
    return ok ? m : LibFunciones::TextoAMoneda(v.toString());
}

// Plain decimal with the regional comma, no trailing zeros.
QString TextoImporte(Moneda m)
{
    return m.toString().replace(QLatin1Char('.'), platform::regional::decimalSeparator());
}

// What a control row says of the system's row of its key. The book signs credit notes and
// the headers never are: magnitudes are compared.
QString MensajeContra(const Moneda& archivo, const Moneda& sistema, bool deLaCorrida)
{
    const Moneda a = archivo.abs(), s = sistema.abs();
    if (a != s)
        return QStringLiteral("ERROR, DIFIERE IMPORTES : Archivo: ") + TextoImporte(a) + QStringLiteral(" sistema: ")
               + TextoImporte(s) + QStringLiteral(" Dif: ") + TextoImporte(a - s);
    return deLaCorrida ? kAlta : kExiste;
}

// The sources a run reconciles against; the name goes into the statement, so only these.
QString FuenteConocida(const QString& liva)
{
    static const QStringList kFuentes{QStringLiteral("V_MV_CPTE"), QStringLiteral("C_MV_CPTE"),
                                      QStringLiteral("LibroIvaCompras"), QStringLiteral("LibroIvaVentas"),
                                      QStringLiteral("MV_ASIENTOS")};
    for (const QString& f : kFuentes)
        if (f.compare(liva.trimmed(), Qt::CaseInsensitive) == 0)
            return f;
    return QString();
}

// Updates and inserts carry on after an error: it is read and dropped.
void EjecutarSinError(const QString& sql, const QVariantList& valores)
{
    try {
        EjecutaSentenciaParametros(gDB(), sql, valores);
    } catch (const KtError&) {
        gDB().gCnn->Errors.Clear();
    }
}

QVariantList ValoresTc(const QString& tc)
{
    QVariantList v;
    for (const QString& t : contable::VariantesCodigo(tc))
        v << t;
    return v;
}

// An entry line of the control row's voucher on its account (the first line only when
// `primera`): its Importe and Transmision in `rs`. Served by the ledger's voucher index.
bool LineaDelAsiento(const ControlLeido& f, bool primera, Recordset& rs)
{
    QVariantList v = ValoresTc(f.tc);
    const int ntc = int(v.size());
    v << f.sucursal.trimmed() << f.numero.trimmed() << f.letra.trimmed() << f.cuenta.trimmed();
    gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 Importe, Transmision FROM MV_ASIENTOS  with(nolock)  WHERE TC IN (")
                             + contable::Marcadores(ntc)
                             + QStringLiteral(") AND Sucursal = ? AND Numero = ? AND Letra = ? AND CUENTA = ?")
                             + (primera ? QStringLiteral(" AND Secuencia = 1") : QString()),
                         v, rs);
    return rs.isOpen() && !rs.Eof();
}

// One run's reconciliation: its control rows, matched in memory (one read instead of one per
// system voucher), and the messages they take. Messages are written in groups of rows that
// get the same text: a few statements for a whole run instead of one per voucher. The last
// message of a row wins; a row that already says it (a voucher booked by the run says so
// from its write) is not rewritten.
struct Conciliacion {
    qint64 nro = 0;
    QList<ControlLeido> filas;
    QMap<qint64, QString> pendientes;
    std::function<void(const std::function<QString()>&)> estado;

    bool leer()
    {
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT id, TC, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE, FECHA, MENSAJE "
                                            "FROM AUX_MV_CTROL_CPTE  with(nolock)  WHERE TRANSMISION = ? ORDER BY id"),
                             {nro}, rs);
        if (!rs.isOpen())
            return false;
        for (; !rs.Eof(); rs.MoveNext()) {
            ControlLeido f;
            f.id = rs.value(QStringLiteral("id")).toLongLong();
            f.tc = rs.texto(QStringLiteral("TC"));
            f.sucursal = rs.texto(QStringLiteral("SUCURSAL"));
            f.numero = rs.texto(QStringLiteral("NUMERO"));
            f.letra = rs.texto(QStringLiteral("LETRA"));
            f.cuenta = rs.texto(QStringLiteral("CUENTA"));
            f.importe = ImporteDe(rs.value(QStringLiteral("IMPORTE")));
            f.fecha = contable::FechaDeValor(rs.value(QStringLiteral("FECHA")));
            f.mensaje = rs.texto(QStringLiteral("MENSAJE"));
            filas << f;
        }
        return !filas.isEmpty();
    }

    void fijar(ControlLeido& f, const QString& mensaje)
    {
        // A line the run refused keeps saying why, whatever the books hold under its key.
        if (f.mensaje == mensaje || f.mensaje.startsWith(kControlRechazo))
            return;
        f.mensaje = mensaje;
        if (f.id != 0)
            pendientes.insert(f.id, mensaje);
    }

    // A row written as booked that no system row meets says what it always said.
    void sinHallar()
    {
        for (ControlLeido& f : filas)
            if (!f.hallada && f.mensaje == kAlta)
                fijar(f, kSoloArchivo);
    }

    void grabarMensajes()
    {
        QHash<QString, QVariantList> porMensaje;
        for (auto it = pendientes.cbegin(); it != pendientes.cend(); ++it)
            porMensaje[it.value()] << it.key();
        pendientes.clear();
        constexpr int kLote = 500;
        for (auto it = porMensaje.cbegin(); it != porMensaje.cend(); ++it) {
            const QVariantList& ids = it.value();
            for (qsizetype desde = 0; desde < ids.size(); desde += kLote) {
                const QVariantList lote = ids.mid(desde, kLote);
                EjecutarSinError(QStringLiteral("UPDATE AUX_MV_CTROL_CPTE SET MENSAJE = ? WHERE id IN (")
                                     + contable::Marcadores(int(lote.size())) + QLatin1Char(')'),
                                 QVariantList{it.key()} + lote);
            }
        }
    }

    // Hotel-system cash: each control row against its entry line; no row is added.
    void conciliarCaja()
    {
        QHash<QString, QString> hechas;
        for (const ControlLeido& f : std::as_const(filas)) {
            const QString clave = Clave(f.tc, f.sucursal, f.numero, f.letra, f.cuenta);
            if (hechas.contains(clave))
                continue;
            Recordset rs;
            if (!LineaDelAsiento(f, false, rs))
                continue;
            QString mensaje;
            // The line holds the amount without its sign; the file may carry one.
            if (ImporteDe(rs.value(QStringLiteral("Importe"))).abs() != f.importe.abs())
                mensaje = kDifiere;
            else
                mensaje = rs.texto(QStringLiteral("Transmision")).trimmed() == QString::number(nro) ? kAlta : kExiste;
            hechas.insert(clave, mensaje);
        }
        for (ControlLeido& f : filas) {
            const auto it = hechas.constFind(Clave(f.tc, f.sucursal, f.numero, f.letra, f.cuenta));
            if (it != hechas.constEnd()) {
                f.hallada = true;
                fijar(f, it.value());
            }
        }
    }

    // The source's rows of the period against the control rows of their key; a system row
    // the file lacks gets a control row of its own.
    void conciliarConFuente(const QString& fuente, bool cabeceras)
    {
        // The period, as dates; the last day is taken whole (entries may carry a time).
        QDate desde, hasta;
        QMultiHash<QString, int> porClave;
        for (int i = 0; i < filas.size(); ++i) {
            const ControlLeido& f = filas.at(i);
            porClave.insert(Clave(f.tc, f.sucursal, f.numero, f.letra, f.cuenta), i);
            if (f.fecha.isValid()) {
                if (!desde.isValid() || f.fecha < desde)
                    desde = f.fecha;
                if (!hasta.isValid() || f.fecha > hasta)
                    hasta = f.fecha;
            }
        }
        if (!desde.isValid())
            return;
        const QString columnas = cabeceras
                                     ? QStringLiteral("TC, IDCOMPROBANTE, IMPORTE, FECHA, CUENTA, TRANSMISION, NOMBRE AS DETALLE")
                                     : QStringLiteral("TC, SUCURSAL, NUMERO, LETRA, IMPORTE, FECHA, CUENTA, TRANSMISION, DETALLE");
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM ") + fuente
                                 + QStringLiteral("  with(nolock)  WHERE FECHA >= ? AND FECHA < ?"),
                             {QDateTime(desde, QTime(0, 0)), QDateTime(hasta.addDays(1), QTime(0, 0))}, rs);
        for (; rs.isOpen() && !rs.Eof(); rs.MoveNext()) {
            ControlLeido s;
            s.tc = rs.texto(QStringLiteral("TC"));
            if (cabeceras) {
                const QString id = rs.texto(QStringLiteral("IDCOMPROBANTE"));
                s.sucursal = id.mid(0, 4);
                s.numero = id.mid(4, 8);
                s.letra = id.mid(12, 1);
            } else {
                s.sucursal = rs.texto(QStringLiteral("SUCURSAL"));
                s.numero = rs.texto(QStringLiteral("NUMERO"));
                s.letra = rs.texto(QStringLiteral("LETRA"));
            }
            s.cuenta = rs.texto(QStringLiteral("CUENTA"));
            const QVariant vImporte = rs.value(QStringLiteral("IMPORTE"));
            s.importe = ImporteDe(vImporte);
            s.fecha = contable::FechaDeValor(rs.value(QStringLiteral("FECHA")));
            estado([&] {
                return QStringLiteral("Generando informe ") + platform::regional::formatDate(s.fecha) + QLatin1Char(' ')
                       + s.tc.trimmed() + s.sucursal + s.numero + s.letra;
            });

            const QString clave = Clave(s.tc, s.sucursal, s.numero, s.letra, s.cuenta);
            const QList<int> iguales = porClave.values(clave);
            if (!iguales.isEmpty()) {
                // Each control row of the key against the system's row for itself: a second
                // line of the file with the key and another amount differs, whatever the first.
                // A voucher the run booked is its first row of the key that was not refused: a
                // later one (the file holds the voucher twice) was found booked.
                bool alta = rs.texto(QStringLiteral("TRANSMISION")).trimmed() == QString::number(nro);
                QList<int> enOrden = iguales;
                std::sort(enOrden.begin(), enOrden.end());
                for (int i : enOrden) {
                    filas[i].hallada = true;
                    fijar(filas[i], MensajeContra(filas[i].importe, s.importe, alta));
                    alta = alta && filas[i].mensaje.startsWith(kControlRechazo);
                }
                continue;
            }
            ControlComprobante nueva;
            nueva.TC = s.tc;
            nueva.Sucursal = s.sucursal;
            nueva.Numero = s.numero;
            nueva.Letra = s.letra;
            nueva.Cuenta = s.cuenta;
            if (!vImporte.isNull())
                nueva.Importe = s.importe;
            nueva.Fecha = s.fecha;
            nueva.Transmision = nro;
            nueva.Mensaje = kSoloSistema;
            nueva.Nombre = rs.texto(QStringLiteral("DETALLE"));
            try {
                EscribirControl(nueva);
            } catch (const KtError&) {
                gDB().gCnn->Errors.Clear();
            }
            // A later system row with the same key meets this one, as a control row of the run.
            s.mensaje = kSoloSistema;
            s.hallada = true;
            filas << s;
            porClave.insert(clave, int(filas.size() - 1));
        }
    }

    // Types whose entry carries no header or VAT-book row (a hotel receipt "FP") are not in
    // those sources: their entry's first line tells.
    void conciliarSinCabecera()
    {
        QSet<QString> conAlta;  // keys whose booked row is met (as in conciliarConFuente)
        for (ControlLeido& f : filas) {
            if (f.hallada || f.id == 0 || !EsTipoSinCabecera(f.tc))
                continue;
            Recordset rs;
            if (!LineaDelAsiento(f, true, rs))
                continue;
            f.hallada = true;
            const QString clave = Clave(f.tc, f.sucursal, f.numero, f.letra, f.cuenta);
            fijar(f, MensajeContra(f.importe, ImporteDe(rs.value(QStringLiteral("Importe"))),
                                   !conAlta.contains(clave)
                                       && rs.texto(QStringLiteral("Transmision")).trimmed() == QString::number(nro)));
            if (!f.mensaje.startsWith(kControlRechazo))
                conAlta.insert(clave);
        }
    }

    // A row only the file has, looked for in the book under another date or another
    // account (`cuenta`): what `columna` of the first book row with its key says.
    void buscarFueraDelPeriodo(const QString& fuente, const QString& cuenta, const QString& columna,
                               const QString& aviso)
    {
        for (ControlLeido& f : filas) {
            if (f.id == 0 || f.mensaje != kSoloArchivo)
                continue;
            estado([&] { return QStringLiteral("Generando informe ") + platform::regional::formatDate(f.fecha); });
            QVariantList v = ValoresTc(f.tc);
            const int ntc = int(v.size());
            v << f.sucursal.trimmed() << f.numero.trimmed() << f.letra.trimmed()
              << (cuenta.isEmpty() ? f.cuenta : cuenta).trimmed();
            Recordset rs;
            gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 FECHA, CUENTA FROM ") + fuente
                                     + QStringLiteral("  with(nolock)  WHERE TC IN (") + contable::Marcadores(ntc)
                                     + QStringLiteral(") AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ? AND CUENTA = ?"),
                                 v, rs);
            if (!rs.isOpen() || rs.Eof())
                continue;
            const QString hallado = columna == QLatin1String("FECHA")
                                        ? platform::regional::formatDate(contable::FechaDeValor(rs.value(columna)))
                                        : rs.texto(columna);
            if (!hallado.isEmpty())
                fijar(f, aviso + hallado);
        }
    }
};

}  // namespace

void MotorImportacion::GrabaControlSistema(const QString& NroTransmision, const QString& LIVA)
{
    Conciliacion con;
    con.nro = NroTransmision.trimmed().toLongLong();
    // The label only: one line per voucher is too many for a progress window. The text is
    // built only when there is a label to show it.
    con.estado = [this](const std::function<QString()>& texto) {
        if (alMostrarEstado)
            alMostrarEstado(texto(), rojo_);
    };
    if (!con.leer())
        return;

    if (opciones_.tipo == TipoImportacion::PxSolCaja) {
        con.conciliarCaja();
        con.sinHallar();
        con.grabarMensajes();
        return;
    }
    const QString fuente = FuenteConocida(LIVA);
    if (fuente.isEmpty()) {
        con.sinHallar();
        con.grabarMensajes();
        return;
    }
    const bool cabeceras = fuente == QLatin1String("V_MV_CPTE") || fuente == QLatin1String("C_MV_CPTE");
    con.conciliarConFuente(fuente, cabeceras);
    con.conciliarSinCabecera();
    con.sinHallar();
    con.grabarMensajes();
    if (cabeceras || fuente == QLatin1String("MV_ASIENTOS"))
        return;

    con.estado([] { return QStringLiteral("Generando informe otros meses "); });
    con.buscarFueraDelPeriodo(fuente, QString(), QStringLiteral("FECHA"), QStringLiteral("ERROR: Existe en otra fecha "));
    con.grabarMensajes();
    const QString varios = Cfg(QStringLiteral("CUENTAPROVEEDORESVARIOS")).trimmed();
    if (varios.size() <= 5)
        return;
    con.estado([] { return QStringLiteral("Generando informe PROVEEDORES VARIOS "); });
    con.buscarFueraDelPeriodo(fuente, varios, QStringLiteral("CUENTA"), QStringLiteral("ERROR: Existe en PROVEEDORES VARIOS "));
    con.grabarMensajes();
}
