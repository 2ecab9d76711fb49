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

Moneda ImporteDeControl(const QString& tc, const Moneda& importe)
{
    const std::optional<TipoComprobante> tipo = BuscarTipo(tc);
    return tipo && tipo->signoLibro() < 0 ? -importe.abs() : importe;
}

QString MotorImportacion::MarcaDeModo(const QString& Tipo) const
{
    return Tipo == QLatin1String("R") && opciones_.soloComparar ? kMarcaSoloComparar : QString();
}

bool MotorImportacion::TransmisionSoloComparo(const QString& observaciones)
{
    QString t = observaciones;
    for (const QString& estado : {QStringLiteral("BORRADA: "), QStringLiteral("DETENIDA: ")})
        if (t.startsWith(estado))
            t = t.mid(estado.size());
    return t.startsWith(kMarcaSoloComparar);
}

QString MotorImportacion::ResumenTransmision(const QString& observaciones, const QVariant& recibidos,
                                             const QVariant& enviados)
{
    const auto texto = [](const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); };
    if (texto(recibidos).isEmpty() && texto(enviados).isEmpty())
        return QStringLiteral("sin cantidades");
    const QString lineas = QStringLiteral("Lineas: ") + (texto(enviados).isEmpty() ? QStringLiteral("-") : texto(enviados));
    if (TransmisionSoloComparo(observaciones))
        return lineas + QStringLiteral(", solo comparo (no grabo nada)");
    return lineas + QStringLiteral(", Altas: ") + (texto(recibidos).isEmpty() ? QStringLiteral("-") : texto(recibidos));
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

void registro::MarcarTransmisionDetenida(qint64 Nro, const QString& Tipo, const QString& observaciones)
{
    try {
        EjecutaSentenciaParametros(
            gDB(), QStringLiteral("update mv_transmisiones set observaciones = ? where transmision = ? and Tipo = ?"),
            {LibFunciones::CortarTextoMaximo(QStringLiteral("DETENIDA: ") + observaciones, 50), Nro, Tipo});
    } catch (const KtError&) {
        gDB().gCnn->Errors.Clear();
    }
}

QString MotorImportacion::ObtenerNroTransmision(bool, const QString& Tipo)
{
    return registro::NuevaTransmision(Tipo, opciones_.ruta, MarcaDeModo(Tipo) + CaptionTipoImportacion(opciones_.tipo));
}

void MotorImportacion::ActualizaTransmision(qint64 Nro, qint64 grabados, qint64 enviados)
{
    registro::ContarTransmision(Nro, QStringLiteral("R"), grabados, enviados);
}

void MotorImportacion::MarcarTransmisionDetenida(qint64 Nro)
{
    registro::MarcarTransmisionDetenida(Nro, QStringLiteral("R"),
                                        MarcaDeModo(QStringLiteral("R")) + CaptionTipoImportacion(opciones_.tipo));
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
    fila.Importe = ImporteDeControl(TC, Total);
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
        Recordset rs;
        AbrirRecordsetParametros(
            gDB(), QStringLiteral("SELECT TOP 100 * FROM MV_TRANSMISIONES WHERE tIPO = 'R'  ORDER BY TRANSMISION DESC"),
            {}, rs);
        for (; !rs.Eof(); rs.MoveNext()) {
            // The number fitted to eight characters: "Ver Detalle" reads the first eight back.
            // Then its counts and whether it booked or only compared.
            const QString observaciones = rs.texto(QStringLiteral("Observaciones"));
            items << LibFunciones::CortarTexto(rs.texto(QStringLiteral("Transmision")), 8) + QStringLiteral(" ")
                    + rs.texto(QStringLiteral("fecha")) + QStringLiteral(" ") + observaciones + QStringLiteral(" / ")
                    + ResumenTransmision(observaciones, rs.value(QStringLiteral("registros_recibidos")),
                                         rs.value(QStringLiteral("registros_enviados")))
                    + QStringLiteral(" / ") + rs.texto(QStringLiteral("UBICACION_ARCHIVO")) + QStringLiteral(" / ")
                    + rs.texto(QStringLiteral("RESPONSABLE_RECEPCION"));
        }
    } catch (const KtError&) {
        // the list may stay empty or partly filled
    }
    return items;
}
