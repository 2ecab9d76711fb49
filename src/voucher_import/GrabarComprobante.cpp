// The voucher write transaction: the entry number, the lines, the header and the electronic
// row are written in one transaction of gDB's connection, one statement at a time; the
// voucher stands whole or not at all.
#include "voucher_import/MotorImportacion.h"

#include "accounting/ModTalonarios.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/ModAuditoria.h"
#include "data/ModSentencias.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/UtilColumnas.h"

namespace {

// The flags are tested in a fixed order and the first one set decides, so a state with both
// PxSolCaja and Ventas gives 5, not 0. Ventas counts only when none of the four before it is set.
// GrabarComprobante treats 0, 3 and 4 as sales, 1 and 2 as purchases, and 5 as an entry with no
// header row.
int TipoDeEstado(const EstadoImportacion& e)
{
    if (e.PxSolCaja)
        return 5;
    if (e.PxSolVentas)
        return 4;
    if (e.ArcaEmitidos)
        return 3;
    if (e.ArcaRecibidos)
        return 2;
    return e.Ventas ? 0 : 1;
}

// A statement that the database refused, with its description.
struct Rechazo {
    // The text the caller shows, logs and stores as the reason. It stays empty when
    // NumerarEnTransaccion gives the voucher up, a path that returns before the text is used.
    QString descripcion;
};

// Insert joins its values as they come, so a text must be turned into an SQL literal here first.
// Statements run with bound parameters take the raw value instead.
QString Texto(const QString& v) { return gDB().SQLValue(QVariant(v), QStringLiteral("'")); }
QString Numero(const QString& v) { return gDB().SQLValue(QVariant(v), QStringLiteral("@")); }
QString Numero(const Moneda& m) { return m.toString(); }
// Blanks around the figure are cut before the conversion. Amounts held as text pass through here
// before they are added or compared.
Moneda Importe(const QString& t) { return LibFunciones::TextoAMoneda(t.trimmed()); }

// Runs one statement inside the open transaction; the first error the connection reports
// refuses the voucher.
void Ejecutar(QString sql)
{
    DB_Dll& db = gDB();
    // Without the clearing, an error left by an earlier statement would be taken for this one's
    // and refuse a good voucher.
    db.gCnn->Errors.Clear();
    db.EjecutaConsultaSQL(sql);
    // This covers errors the connection lists without throwing. A KtError thrown by the call
    // passes through instead, and GrabarComprobante catches both kinds and treats them alike.
    if (db.gCnn->Errors.Count() > 0)
        throw Rechazo{db.gCnn->Errors.Item(0).Description};
}

// Columns and values meet by position alone, so both lists must have the same length and order.
// The values must already be SQL literals, made by Texto or Numero or written as constants.
QString Insert(const QString& tabla, const QStringList& columnas, const QStringList& valores)
{
    return QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + columnas.join(QLatin1Char(','))
           + QStringLiteral(") VALUES (") + valores.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Tells whether the query gives at least one row. It runs on gDB, the connection that holds the
// open transaction, and the values are bound, so they are passed raw.
bool Existe(const QString& sql, const QVariantList& valores)
{
    Recordset rs;
    AbrirRecordsetParametros(gDB(), sql, valores, rs);
    return !rs.Eof();
}

// The field of the current line at `i`; beyond the line it is a run-time error.
QString Campo(const EstadoImportacion& e, int i)
{
    // The index counts from zero: Campo(e, 11) needs a line of at least twelve fields.
    if (i < 0 || i >= e.Campos.size())
        throw KtError(9, QStringLiteral("Subscript out of range"), QStringLiteral("MotorImportacion"),
                      QStringLiteral("GrabarComprobante"));
    return e.Campos.at(i);
}

// The control row just written for a refused voucher takes the refusal as its message.
void MarcarControlRechazado(const QString& nroTransmision, const CpteImportado& c, const QString& mensaje)
{
    // The refusal has already been counted and reported when this runs, so a failure to mark the
    // row is logged and goes no further.
    try {
        // A voucher can have several control rows in one run, so the subquery picks the highest
        // id, the row GrabaControl has just added. That makes the call order binding: GrabaControl
        // first, then this. The run number arrives as text and is bound as a whole number, so
        // "123" becomes 123.
        EjecutaSentenciaParametros(
            gDB(),
            QStringLiteral("UPDATE AUX_MV_CTROL_CPTE SET MENSAJE = ? WHERE id = (SELECT MAX(id) FROM AUX_MV_CTROL_CPTE "
                           "WHERE TRANSMISION = ? AND TC = ? AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ?)"),
            {LibFunciones::CortarTextoMaximo(mensaje, 255), QVariant(qlonglong(Importe(nroTransmision).units() / Moneda::Escala)), c.TC, c.Suc, c.Nro,
             c.Letra});
    } catch (const KtError& k) {
        platform::logLine(QStringLiteral("GrabarComprobante: fila de control sin marcar: ") + k.description);
    }
}

}  // namespace

// Settles the voucher's own fields first, then writes inside the transaction, and reports only
// once the transaction has ended. The entry lines must already be in asiento_ and the voucher in
// cpte_. The outcome reaches the caller through the Altas and Rechazados counters, not through a
// return value.
void MotorImportacion::GrabarComprobante()
{
    EstadoImportacion& e = estado_;
    // A reference, so the document type, the amount and the ARCA code settled below stay changed
    // in cpte_ after the method returns.
    CpteImportado& c = cpte_;
    const int tipo = TipoDeEstado(e);
    // Kind 5 is not a sale here, and the header branches below exclude it by name as well, so it
    // writes entry lines and no header.
    const bool ventas = tipo == 0 || tipo == 3 || tipo == 4;

    // 2. An entry without lines writes nothing.
    if (asiento_.Lineas.isEmpty())
        return;

    // 4. Document type.
    if (c.TipoDocumento.isEmpty()) {
        // "99", "DNI" and an empty type give "   3"; anything else, such as "CUIT" or "80", gives
        // "   1". The leading blanks belong to the stored code. A type already present is left
        // alone.
        const QString a = c.TipoDocArca.trimmed();
        c.TipoDocumento = a == QLatin1String("99") || a.isEmpty() || a.compare(QLatin1String("DNI"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("   3")
                              : QStringLiteral("   1");
    }
    // 6. The header's amount is never negative.
    if (tipo != 5 && Importe(c.Total).isNegative())
        c.Total = Importe(c.Total).abs().toString();

    // The electronic row's voucher type is read before anything is written: a field beyond
    // the line is the run's error, not a refused voucher.
    const bool electronico = ventas && ((tipo == 4 && c.TC.trimmed().compare(QLatin1String("FP"), Qt::CaseInsensitive) != 0)
                                        || tipo == 3)
                             && !c.CAE.trimmed().isEmpty();
    // Stays empty unless an electronic row is due, the one place that uses it.
    QString tipoCpte;
    if (electronico) {
        if (tipo == 4) {
            // Kind 4 works the type out from the tax number and the twelfth cell of the line.
            tipoCpte = obtenerTipoDocPxSol(c.Cuit, Campo(e, 11).trimmed());
        } else {
            // The voucher-type cell: "1 - Factura A", or the code alone in newer lists.
            const QString celda = Campo(e, 1).trimmed();
            // The hyphen tells the two layouts apart: "1 - Factura A" goes through obtenerTipo,
            // while a bare "6" is taken as it stands.
            tipoCpte = celda.contains(QLatin1Char('-')) ? obtenerTipo(celda) : celda;
        }
        // This must come after step 4, which reads the same field. A "DNI" turned into "1"
        // beforehand would no longer match there and would give "   1" instead of "   3". A value
        // that matches none of these names, such as "80", is kept.
        const QString a = c.TipoDocArca.trimmed();
        if (a.compare(QLatin1String("CUIT"), Qt::CaseInsensitive) == 0 || a.isEmpty())
            c.TipoDocArca = QStringLiteral("80");
        else if (a.compare(QLatin1String("DNI"), Qt::CaseInsensitive) == 0)
            c.TipoDocArca = QStringLiteral("1");
        else if (a.compare(QLatin1String("Pasaporte"), Qt::CaseInsensitive) == 0)
            c.TipoDocArca = QStringLiteral("7");
    }

    DB_Dll& db = gDB();
    Conexion& cn = *db.gCnn;
    QString descripcion;
    // The outcome is kept in flags because it is reported after the transaction has ended. escrito
    // turns true only once the commit has returned; dejado means the voucher was given up without
    // being a refusal.
    bool escrito = false;
    bool dejado = false;
    // The list then holds this voucher's statements alone. Each is added before it runs, so after
    // a refused statement the last entry is the one that failed.
    asiento_.Sentencias.clear();
    try {
        // Outside the inner try, so a transaction that fails to open is reported as a refusal
        // without a rollback being tried.
        cn.BeginTrans();
        try {
            // The callback is optional. It runs before the identifier is built and the lines are
            // filled, because both read the branch and number from the voucher. When it returns
            // false, the empty Rechazo leads through the rollback, and dejado then ends the method
            // quietly.
            if (asiento_.NumerarEnTransaccion && !asiento_.NumerarEnTransaccion()) {
                dejado = true;
                throw Rechazo{};
            }
            // Branch, number and letter run together: "0001", "00000012" and "A" give
            // "000100000012A".
            const QString id = c.Suc + c.Nro + c.Letra;
            // Taken before the loop, so the lines of the entry share one number.
            asiento_.NumeroAsiento = ProximoNumeroAsiento(asiento_.MesOperativo, asiento_.Periodo, asiento_.TipoReg);

            // The lines, with the number just taken (and kind 5's branch and number).
            for (const LineaAsientoImportado& l : std::as_const(asiento_.Lineas)) {
                // Campos, Valores and Tipos are parallel lists read by one index. The four names
                // tested below take their value from the current voucher rather than from the
                // prepared line, since those values may have been settled only a moment ago.
                for (int i = 0; i < l.Campos.size(); ++i) {
                    const QString& campo = l.Campos.at(i);
                    QString valor = l.Valores.at(i).toString();
                    if (campo == QLatin1String("[NUMERO ASIENTO]"))
                        valor = QString::number(asiento_.NumeroAsiento);
                    else if (campo == QLatin1String("Sucursal"))
                        valor = c.Suc;
                    else if (campo == QLatin1String("Numero"))
                        valor = c.Nro;
                    else if (campo == QLatin1String("Letra"))
                        valor = c.Letra;
                    // gCamposValores is shared between lines; the last argument is true for the
                    // first field of each line.
                    AgregaCampoValor(campo, valor, l.Tipos.at(i), i == 0);
                }
                QStringList s;
                ArmaSentenciaSQL(gCamposValores, s, QStringLiteral("MV_ASIENTOS"));
                // Only the first statement built for the line is recorded and run.
                asiento_.Sentencias << s.first();
                Ejecutar(s.first());
            }

            if (tipo != 5 && ventas) {
                // A header already there for this type, identifier and account is left as it is,
                // while the entry lines above have been written all the same.
                if (!Existe(QStringLiteral("SELECT TOP 1 TC FROM V_MV_Cpte WHERE TC = ? AND IDCOMPROBANTE = ? AND CUENTA = ?"),
                            {c.TC, id, c.Cuenta})) {
                    // Only kind 3 brings its own rate, and only when the cell is not blank;
                    // otherwise 21 is written.
                    const QString alicuota = tipo == 3 && !c.Alicuota21.trimmed().isEmpty() ? Numero(c.Alicuota21)
                                                                                            : QStringLiteral("21");
                    // The tax amount is the sum of both rates, added as Moneda values: 210 and 105
                    // give 315. The three date columns all take the voucher's date.
                    const QString s = Insert(
                        QStringLiteral("V_MV_Cpte"),
                        {"TC", "IDCOMPROBANTE", "CUENTA", "FECHA", "FECHAESTINICIO", "FECHAESTFIN", "NOMBRE", "DOMICILIO",
                         "LOCALIDAD", "DOCUMENTOTIPO", "DOCUMENTONUMERO", "IMPORTE", "ImporteIva", "NetoGravado", "AlicIva",
                         "Transmision", "USUARIO"},
                        {Texto(c.TC), Texto(id), Texto(c.Cuenta), Texto(c.Fecha), Texto(c.Fecha), Texto(c.Fecha),
                         Texto(c.Razon.trimmed()), Texto(QStringLiteral(".")), Texto(QStringLiteral(".")),
                         Texto(c.TipoDocumento), Texto(c.Cuit), Numero(c.Total),
                         Numero(Importe(c.Iva21) + Importe(c.Iva105)), Numero(c.NetoGravado), alicuota,
                         Numero(e.NroTransmision), Texto(QStringLiteral("IMPORTACION"))});
                    asiento_.Sentencias << s;
                    Ejecutar(s);
                }
                // Authorization codes repeat across vouchers: the row is the voucher's.
                if (electronico
                    && !Existe(QStringLiteral("SELECT TOP 1 TC FROM V_MV_CPTE_ELECTRONICOS WHERE TC = ? AND IDCOMPROBANTE = ?"),
                               {c.TC, id})) {
                    // The row stands for one voucher: the count is 1, and the first and last
                    // number are both c.Nro. The CAE also serves as the request identifier.
                    const QString s = Insert(
                        QStringLiteral("V_MV_CPTE_ELECTRONICOS"),
                        {"IDREQUERIMIENTO", "CantReg", "Presta_serv", "TC", "IDCOMPROBANTE", "Tipo_DOC", "Nro_Doc",
                         "Tipo_cpte", "Punto_vta", "Cpte_desde", "Cpte_hasta", "Imp_total", "Imp_noGrav", "Imp_netoGrav",
                         "Imp_impuestoLiquidado", "Imp_impuestos_rni", "imp_opexentas", "Fecha_cpte", "Resultado", "CAE",
                         "CodigoBarraCAE"},
                        {Texto(c.CAE), QStringLiteral("1"), QStringLiteral("0"), Texto(c.TC), Texto(id),
                         Texto(c.TipoDocArca), Texto(c.Cuit), Texto(tipoCpte), Numero(c.Suc), Texto(c.Nro), Texto(c.Nro),
                         Numero(c.Total), Numero(c.NoGravado), Numero(c.NetoGravado), QStringLiteral("0"),
                         QStringLiteral("0"), Numero(c.Exento), Texto(c.Fecha), Texto(QStringLiteral("A")), Texto(c.CAE),
                         Texto(QString())});
                    asiento_.Sentencias << s;
                    Ejecutar(s);
                }
            } else if (tipo != 5 && !ExisteCuentaEnComprobante(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra)) {
                // As with sales, but here kind 2 is the one that brings its own rate.
                const QString alicuota = tipo == 2 && !c.Alicuota21.trimmed().isEmpty() ? Numero(c.Alicuota21)
                                                                                        : QStringLiteral("21");
                // The voucher's date also fills the due date and the subledger date. Unlike the
                // sales header, this one carries the province.
                const QString s = Insert(
                    QStringLiteral("C_MV_Cpte"),
                    {"TC", "IDCOMPROBANTE", "CUENTA", "FECHA", "VENCIMIENTO", "NOMBRE", "DOMICILIO", "LOCALIDAD",
                     "DOCUMENTOTIPO", "DOCUMENTONUMERO", "IMPORTE", "ImporteIva", "NetoGravado", "FechaSubdiario", "AlicIva",
                     "Transmision", "IdProvincia", "Usuario"},
                    {Texto(c.TC), Texto(id), Texto(c.Cuenta), Texto(c.Fecha), Texto(c.Fecha), Texto(c.Razon.trimmed()),
                     Texto(QStringLiteral(".")), Texto(QStringLiteral(".")), Texto(c.TipoDocumento), Texto(c.Cuit),
                     Numero(c.Total), Numero(Importe(c.Iva21) + Importe(c.Iva105)), Numero(c.NetoGravado), Texto(c.Fecha),
                     alicuota, Numero(e.NroTransmision), Texto(c.Provincia), Texto(QStringLiteral("IMPORTACION"))});
                asiento_.Sentencias << s;
                Ejecutar(s);
            }

            // Kind 5: the series moves on to the number after this voucher's, in the same
            // transaction, so two imports never take one number.
            if (tipo == 5) {
                // Copies, so whatever the call does with these arguments leaves c.Letra untouched.
                // For voucher "00000012" the number passed is 13.
                QString letra = c.Letra, sql;
                ConsultaComprobante(c.TC, QStringLiteral("Contable"), c.Suc,
                                    QString::number(LibFunciones::TextoAMoneda(c.Nro).units() / Moneda::Escala + 1),
                                    letra, false, sql, false, false);
            }
            cn.CommitTrans();
            // Reached only when the commit did not throw; a refused commit therefore ends as a
            // refusal.
            escrito = true;
        } catch (...) {
            // The transaction ends here whatever happened; a commit the engine refused may
            // already have ended it.
            try {
                if (cn.nivelTransaccion() > 0 || cn.transaccionPerdida())
                    cn.RollbackTrans();
            } catch (const KtError&) {
            }
            // Rethrows the error that broke the transaction, even when the rollback failed too, so
            // the message names the first cause.
            throw;
        }
    } catch (const Rechazo& r) {
        descripcion = r.descripcion;
    } catch (const KtError& k) {
        // Errors that are neither Rechazo nor KtError are not caught here: they leave the method
        // after the rollback, without being counted.
        descripcion = k.description;
    }

    // A voucher given up by the callback is neither counted nor reported.
    if (dejado)
        return;
    // Built again from the voucher, because the numbering inside the transaction may have changed
    // its parts.
    const QString id = c.Suc + c.Nro + c.Letra;
    // The limit of 50 characters applies to account and name together, so a long name loses its
    // end.
    const QString n = LibFunciones::CortarTextoMaximo(c.Cuenta + QLatin1Char(' ') + c.Razon.trimmed(), 50);
    const QString cola = n + QLatin1Char(',') + c.TC + QLatin1Char(',') + id + QLatin1Char(',') + c.Fecha;
    if (escrito) {
        ++e.Altas;
        // Comes after the commit, so trouble in the audit trail or the report cannot undo the
        // voucher.
        RegistraAccionComprobante(c.TC, id, QStringLiteral("0"), true, false, false, QStringLiteral("Importa Comprobantes "),
                                  c.Cuenta);
        grabarInexistentes(QStringLiteral("Nuevo registro grabado,") + cola, e.ArchivoInforme);
        return;
    }

    // Refused: nothing of the voucher stays; said on screen, in the audit trail, in the
    // report and in a control row the viewer's error filter finds.
    ++e.Rechazados;
    platform::logLine(QStringLiteral("Comprobante %1 %2 no grabado: %3").arg(c.TC, id, descripcion));
    platform::ui().timedNotice(descripcion, platform::vbCritical, QStringLiteral("Atencion"), 5);
    // Runs after the rollback, which would otherwise have taken this trace away with the voucher.
    RegistraAccionComprobante(c.TC, id, QStringLiteral("0"), false, false, false, QStringLiteral("Importa Comprobantes "),
                              c.Cuenta, true);
    grabarInexistentes(QStringLiteral("Nuevo registro NO SE PUDO GRABAR, ERROR: ") + descripcion + QLatin1Char(' ') + cola,
                       e.ArchivoInforme);
    GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.Fecha, c.Total, e.NroTransmision, c.Razon);
    // Must follow GrabaControl, whose new row it looks up by the highest id.
    MarcarControlRechazado(e.NroTransmision, c, QStringLiteral("ERROR AL GRABAR: ") + descripcion);
}
