// The run register: run numbers, run counts, control rows and the list of recent runs.
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/run/RegistroTransmisiones.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/record/TiposComprobante.h"

#include <QDate>

namespace {

// A control row's date: the one reader of dates every file goes through. Invalid when the
// text is no date.
QDate FechaDeTexto(const QString& texto)
{
    return platform::regional::parseDate(texto.trimmed());
}

}  // namespace

Moneda ImporteConSigno(const QString& tc, const Moneda& importe)
{
    const std::optional<TipoComprobante> tipo = BuscarTipo(tc);
    if (!tipo)
        return importe;
    return tipo->signoLibro() < 0 ? -importe.abs() : importe.abs();
}

registro::ResumenTransmision registro::LeerResumen(const QString& observaciones, const QVariant& recibidos,
                                                   const QVariant& enviados, const QHash<QString, qint64>& mensajes)
{
    const auto texto = [](const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); };
    ResumenTransmision r;
    // The marks an earlier version wrote before the caption, in the order it wrote them.
    QString t = observaciones.trimmed();
    const auto marca = [&](const QString& m) {
        if (!t.startsWith(m))
            return false;
        t = t.mid(m.size());
        return true;
    };
    r.borrada = marca(QStringLiteral("BORRADA: "));
    r.detenida = marca(QStringLiteral("DETENIDA: "));
    const bool marcadaComparar = marca(QStringLiteral("COMPARAR: "));
    r.observaciones = t;
    r.lineas = texto(enviados);
    r.altas = texto(recibidos);
    r.terminada = !r.lineas.isEmpty() || !r.altas.isEmpty();
    r.noRegistrados = mensajes.value(kControlSoloArchivo);
    r.altasDeControl = mensajes.value(kControlAlta);
    r.eliminados = mensajes.value(kControlEliminado);
    // A run that reached its end booking nothing while vouchers the books lack were only
    // listed compared: a booking run books them or refuses them with an error.
    r.soloComparo = marcadaComparar
                    || (r.terminada && !r.detenida && r.altas.toLongLong() == 0 && r.noRegistrados > 0
                        && r.altasDeControl == 0 && r.eliminados == 0);
    return r;
}

QString registro::ResumenTransmision::texto() const
{
    QString t;
    const auto modo = [&] {
        return soloComparo ? QStringLiteral("solo comparo (no grabo nada)")
                               + (noRegistrados > 0 ? QStringLiteral(", %1 no registrados").arg(noRegistrados) : QString())
                           : QStringLiteral("Altas: ") + (altas.isEmpty() ? QStringLiteral("-") : altas);
    };
    const QString n = lineas.isEmpty() ? QStringLiteral("-") : lineas;
    if (detenida)
        t = QStringLiteral("detenida, Lineas leidas: ") + n + QStringLiteral(", ") + modo();
    else if (!terminada)
        t = QStringLiteral("sin cantidades: no llego a su fin")
            + (altasDeControl > 0 ? QStringLiteral(", Altas hasta entonces: %1").arg(altasDeControl) : QString());
    else
        t = QStringLiteral("Lineas: ") + n + QStringLiteral(", ") + modo();
    if (eliminados > 0)
        t += QStringLiteral(", %1 eliminadas con Borrar Altas").arg(eliminados);
    else if (borrada)
        t += QStringLiteral(", altas eliminadas con Borrar Altas");
    return t;
}

QHash<qint64, QHash<QString, qint64>> registro::MensajesDeControl(const QList<qint64>& nros)
{
    QHash<qint64, QHash<QString, qint64>> cuentas;
    if (nros.isEmpty())
        return cuentas;
    QVariantList valores;
    for (const qint64 n : nros)
        valores << n;
    const QStringList mensajes{kControlSoloArchivo, kControlAlta, kControlEliminado};
    for (const QString& m : mensajes)
        valores << m;
    // One statement for the runs listed, served by the index on (TRANSMISION, MENSAJE).
    const Conexion::Filas f = EjecutaConParametros(
        gDB(),
        QStringLiteral("SELECT TRANSMISION, MENSAJE, COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION IN (")
            + contable::Marcadores(int(nros.size())) + QStringLiteral(") AND MENSAJE IN (")
            + contable::Marcadores(int(mensajes.size())) + QStringLiteral(") GROUP BY TRANSMISION, MENSAJE"),
        valores);
    for (const QVariantList& fila : f.filas)
        for (const QString& m : mensajes)
            if (fila.value(1).toString().trimmed().compare(m, Qt::CaseInsensitive) == 0)
                cuentas[fila.value(0).toLongLong()][m] += fila.value(2).toLongLong();
    return cuentas;
}

QString registro::NuevaTransmision(const QString& Tipo, const QString& ruta, const QString& observaciones)
{
    DB_Dll& db = gDB();
    Conexion& cn = *db.gCnn;
    // The number is read and registered in one write transaction, so that two runs
    // started at once never share it (on SQL Server the reads hold their range until the
    // commit; the embedded engine has one writer at a time).
    cn.BeginTrans();
    Moneda candidato = Moneda::fromInt(1);
    try {
        Recordset rs;
        AbrirRecordsetParametros(db,
                                 QStringLiteral("Select max(Transmision) as Nro from mv_transmisiones")
                                     + contable::SugerenciaBloqueo(db) + QStringLiteral("where Tipo = ?"),
                                 {Tipo}, rs);
        if (!rs.Eof())
            candidato = LibFunciones::TextoAMoneda(rs.texto(QStringLiteral("Nro"))) + Moneda::fromInt(1);
        AbrirRecordsetParametros(db,
                                 QStringLiteral("select max(transmision) as nro from mv_asientos")
                                     + contable::SugerenciaBloqueo(db),
                                 {}, rs);
        if (!rs.Eof()) {
            const Moneda asientos = LibFunciones::TextoAMoneda(rs.texto(QStringLiteral("nro"))) + Moneda::fromInt(1);
            if (asientos > candidato)
                candidato = asientos;
        }
    } catch (...) {
        cn.RollbackSiAbierta();
        throw;
    }
    const QString numero = candidato.toString(0);
    const QDateTime ahora = FechaServidor();
    try {
        EjecutaSentenciaParametros(
            db,
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, Responsable_Recepcion, "
                           "Ubicacion_Archivo, ANULADO, observaciones) VALUES (?, ?, ?, ?, ?, ?, 0, ?)"),
            {Tipo, numero.toLongLong(), ahora.date(), ahora.time().toString(QStringLiteral("HH:mm")), gUsuarioLogeado,
             LibFunciones::CortarTextoMaximo(ruta.trimmed(), 100), LibFunciones::CortarTextoMaximo(observaciones, 50)});
    } catch (const KtError&) {
        // The register's write errors are read and dropped; the number is returned anyway.
        cn.RollbackSiAbierta();
        cn.Errors.Clear();
        return numero;
    }
    cn.CommitTrans();
    return numero;
}

void registro::ContarTransmision(qint64 Nro, const QString& Tipo, qint64 grabados, qint64 enviados)
{
    try {
        // Only the run of that kind: a run of the other kind may carry the number too.
        EjecutaSentenciaParametros(gDB(),
                                   QStringLiteral("update mv_transmisiones set registros_recibidos = ?, "
                                                  "registros_enviados = ? where transmision = ? and Tipo = ?"),
                                   {grabados, enviados, Nro, Tipo});
    } catch (const KtError&) {
        gDB().gCnn->Errors.Clear();
    }
}

QString MotorImportacion::ObtenerNroTransmision(bool, const QString& Tipo)
{
    return registro::NuevaTransmision(Tipo, opciones_.ruta, CaptionTipoImportacion(opciones_.tipo));
}

void MotorImportacion::ActualizaTransmision(qint64 Nro, qint64 grabados, qint64 enviados)
{
    registro::ContarTransmision(Nro, QStringLiteral("R"), grabados, enviados);
}

QVariantList IdentidadControl(const QString& tc, const QString& suc, const QString& nro, const QString& letra)
{
    return {tc.left(AnchosControl::TC), suc.left(AnchosControl::Sucursal), nro.left(AnchosControl::Numero),
            letra.left(AnchosControl::Letra)};
}

void EscribirControl(const ControlComprobante& fila)
{
    // Bound, so the statement is the same for every row. IMPORTE goes as the numeral of the
    // amount: a parsed number, never the file's text.
    QVariantList valores = IdentidadControl(fila.TC, fila.Sucursal, fila.Numero, fila.Letra);
    valores << (fila.Importe ? QVariant(fila.Importe->toString()) : QVariant()) << fila.Cuenta.left(AnchosControl::Cuenta)
            << (fila.Fecha.isValid()              ? QVariant(fila.Fecha)
                : fila.FechaIlegible.isEmpty()    ? QVariant(QMetaType(QMetaType::QDate))
                                                  : QVariant(fila.FechaIlegible))
            << fila.Transmision << LibFunciones::CortarTextoMaximo(fila.Mensaje, 255)
            << LibFunciones::CortarTextoMaximo(fila.Nombre, 100);
    EjecutaSentenciaParametros(
        gDB(),
        QStringLiteral("INSERT INTO [dbo].[AUX_MV_CTROL_CPTE] (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, "
                       "FECHA, TRANSMISION, MENSAJE, NOMBRE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        valores);
}

ControlComprobante MotorImportacion::filaControl(const QString& Cuenta, const QString& TC, const QString& Suc,
                                                 const QString& Nro, const QString& Letra, const QString& Fecha,
                                                 const Moneda& Total, const QString& NroTransmision,
                                                 const QString& Detalle) const
{
    bool esNumeroRun = false;
    const Moneda run = LibFunciones::TextoAMoneda(NroTransmision, &esNumeroRun);
    if (!esNumeroRun)
        throw KtError(13, QStringLiteral("Type mismatch: run \"") + NroTransmision + QStringLiteral("\""), QString(),
                      QStringLiteral("GrabaControl"));
    ControlComprobante fila;
    fila.TC = TC;
    fila.Sucursal = Suc;
    fila.Numero = Nro;
    fila.Letra = Letra;
    fila.Cuenta = Cuenta;
    fila.Importe = Total;
    fila.Fecha = FechaDeTexto(Fecha);
    if (!fila.Fecha.isValid() && !Fecha.trimmed().isEmpty())
        fila.FechaIlegible = Fecha;
    fila.Transmision = run.toString(0).toLongLong();
    if (opciones_.autoPxSol && !Detalle.trimmed().isEmpty())
        fila.Mensaje = Detalle;
    else if (!fila.Importe->isZero())
        fila.Mensaje = kControlSoloArchivo;
    else
        fila.Mensaje = QStringLiteral("IMPORTE EN CERO 0 / EL SISTEMA NO LO REGISTRA");
    fila.Nombre = Detalle;
    return fila;
}

void MotorImportacion::GrabaControl(const QString& Cuenta, const QString& TC, const QString& Suc, const QString& Nro,
                                    const QString& Letra, const QString& Fecha, const QString& Total,
                                    const QString& NroTransmision, const QString& Detalle)
{
    // A total that holds no number is the run's error, never a guess.
    bool esNumero = false;
    const Moneda importe = LibFunciones::TextoAMoneda(Total, &esNumero);
    if (!esNumero)
        throw KtError(13, QStringLiteral("Type mismatch: total \"") + Total + QStringLiteral("\""), QString(),
                      QStringLiteral("GrabaControl"));
    controlesPendientes_ << filaControl(Cuenta, TC, Suc, Nro, Letra, Fecha, importe, NroTransmision, Detalle);
    if (!enCurso_)
        GrabarControlesPendientes();
}

void MotorImportacion::GrabaControlDelComprobante(const QString& Detalle)
{
    const CpteImportado& c = cpte_;
    controlesPendientes_ << filaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.FechaTexto(), c.Total, estado_.NroTransmision,
                                        Detalle);
    if (!enCurso_)
        GrabarControlesPendientes();
}

void MotorImportacion::escribirControles(qsizetype desdeAlta)
{
    // A row the database refuses is counted, logged and reported; the others go on. The list
    // keeps its messages: a transaction rolled back writes them again as they were.
    for (qsizetype i = 0; i < controlesPendientes_.size(); ++i) {
        const ControlComprobante& fila = controlesPendientes_.at(i);
        try {
            if (desdeAlta >= 0 && i >= desdeAlta && fila.Mensaje == kControlSoloArchivo) {
                ControlComprobante alta = fila;
                alta.Mensaje = kControlAlta;
                EscribirControl(alta);
            } else {
                EscribirControl(fila);
            }
        } catch (const KtError& k) {
            gDB().gCnn->Errors.Clear();
            const QVariantList id = IdentidadControl(fila.TC, fila.Sucursal, fila.Numero, fila.Letra);
            const QString texto = QStringLiteral("Fila de control no grabada (%1 %2%3%4): %5")
                                      .arg(id.at(0).toString(), id.at(1).toString(), id.at(2).toString(),
                                           id.at(3).toString(), k.description);
            platform::logLine(texto);
            Informar(ResultadoComprobante::ControlNoGrabado, texto);
        }
    }
}

void MotorImportacion::GrabarControlesPendientes()
{
    if (controlesPendientes_.isEmpty())
        return;
    // One transaction for the group: one commit (one sync) instead of one per row. A crash
    // may lose the group; a rerun writes its rows again under its own run number.
    Conexion& cn = *gDB().gCnn;
    bool propia = false;
    try {
        cn.BeginTrans();
        propia = true;
    } catch (const KtError&) {
        cn.Errors.Clear();
    }
    escribirControles();
    controlesPendientes_.clear();
    controlesDeLinea_ = 0;
    if (!propia)
        return;
    try {
        cn.CommitTrans();
    } catch (const KtError&) {
        try {
            cn.RollbackSiAbierta();
        } catch (const KtError&) {
        }
        cn.Errors.Clear();
    }
}

QStringList MotorImportacion::CargarControl()
{
    QStringList items;
    try {
        struct Fila {
            QString nro, fecha, observaciones, ruta, usuario;
            QVariant recibidos, enviados;
        };
        QList<Fila> filas;
        QList<qint64> nros;
        Recordset rs;
        AbrirRecordsetParametros(
            gDB(), QStringLiteral("SELECT TOP 100 * FROM MV_TRANSMISIONES WHERE tIPO = 'R'  ORDER BY TRANSMISION DESC"),
            {}, rs);
        for (; !rs.Eof(); rs.MoveNext()) {
            filas << Fila{rs.texto(QStringLiteral("Transmision")), rs.texto(QStringLiteral("fecha")),
                          rs.texto(QStringLiteral("Observaciones")), rs.texto(QStringLiteral("UBICACION_ARCHIVO")),
                          rs.texto(QStringLiteral("RESPONSABLE_RECEPCION")), rs.value(QStringLiteral("registros_recibidos")),
                          rs.value(QStringLiteral("registros_enviados"))};
            nros << filas.last().nro.trimmed().toLongLong();
        }
        rs.Close();
        QHash<qint64, QHash<QString, qint64>> mensajes;
        try {
            mensajes = registro::MensajesDeControl(nros);
        } catch (const KtError&) {
            gDB().gCnn->Errors.Clear();  // the runs are listed with what their rows say
        }
        for (const Fila& f : std::as_const(filas)) {
            // The number fitted to eight characters: "Ver Detalle" reads the first eight back.
            // Then its counts and whether it booked or only compared.
            const registro::ResumenTransmision r = registro::LeerResumen(
                f.observaciones, f.recibidos, f.enviados, mensajes.value(f.nro.trimmed().toLongLong()));
            items << LibFunciones::CortarTexto(f.nro, 8) + QStringLiteral(" ") + f.fecha + QStringLiteral(" ")
                    + r.observaciones + QStringLiteral(" / ") + r.texto() + QStringLiteral(" / ") + f.ruta
                    + QStringLiteral(" / ") + f.usuario;
        }
    } catch (const KtError&) {
        // the list may stay empty or partly filled
    }
    return items;
}
