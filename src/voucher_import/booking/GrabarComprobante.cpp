// The voucher write transaction: the duplicate test again, the entry number, the lines, the
// header and the electronic row, the control rows waiting and the audit row are written in
// one transaction of gDB's connection, one statement at a time, with one commit; the voucher
// stands whole or not at all, and never twice.
#include "voucher_import/run/MotorImportacion.h"

#include "accounting/Lbc_Asiento.h"
#include "accounting/ModTalonarios.h"
#include "accounting/UtilContable.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/ModAuditoria.h"
#include "data/ModSentencias.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "masterdata/ModDocumentos.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/sql/SqliteDialect.h"
#include "platform/text/Regional.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/record/UtilColumnas.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>

// On the embedded engine every voucher runs the same few INSERTs: each is translated and
// prepared once per connection and then only bound, which spares the engine compiling the
// statement (and the table's checks) again for every voucher. The rows are those of the
// statement text.
struct SentenciasPreparadas {
    struct Sentencia {
        QStringList columnas;
        QString texto;      // as written
        QString sql;        // in the engine's words
        QList<int> fechas;  // the date kind of the column each mark meets
    };
    QString conexion;
    QPointer<QSqlDriver> driver;
    // By table, then by column list (compared, not joined into a text for every row).
    QHash<QString, QList<std::shared_ptr<Sentencia>>> sentencias;
};

namespace {

// A statement that the database refused, with its description.
struct Rechazo {
    QString descripcion;
};

QString Numero(const Moneda& m) { return m.toString(); }
Moneda Importe(const QString& t) { return LibFunciones::TextoAMoneda(t.trimmed()); }

// Runs one statement inside the open transaction; the first error the connection reports
// refuses the voucher.
void Ejecutar(QString sql)
{
    DB_Dll& db = gDB();
    db.gCnn->Errors.Clear();
    db.EjecutaConsultaSQL(sql);
    if (db.gCnn->Errors.Count() > 0)
        throw Rechazo{db.gCnn->Errors.Item(0).Description};
}

QString Insert(const QString& tabla, const QStringList& columnas, const QStringList& valores)
{
    return QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + columnas.join(QLatin1Char(','))
           + QStringLiteral(") VALUES (") + valores.join(QLatin1Char(',')) + QLatin1Char(')');
}

using Fila = FilaInsercion;

// The statement text of a row, every value through SQLValue.
QString TextoInsert(const QString& tabla, const Fila& f)
{
    QStringList v;
    for (int i = 0; i < f.valores.size(); ++i) {
        const QString& t = f.tipos.at(i);
        if (t.isEmpty())
            v << gDB().SQLValue(f.valores.at(i), QStringLiteral(""));
        else if (t == QLatin1String("@"))
            v << gDB().SQLValue(f.valores.at(i), t);
        else
            v << (f.valores.at(i).isNull() ? QStringLiteral("Null") : gDB().SQLValue(f.valores.at(i), t));
    }
    return Insert(tabla, f.columnas, v);
}

// Inserts a row inside the open transaction: bound on the embedded engine, as text through
// the data-access object elsewhere. A refusal throws Rechazo with the database's words.
QString Insertar(SentenciasPreparadas& p, const QString& tabla, const Fila& f)
{
    DB_Dll& db = gDB();
    Conexion& cn = *db.gCnn;
    if (!cn.esSqlite()) {
        const QString sql = TextoInsert(tabla, f);
        Ejecutar(sql);
        return sql;
    }
    QSqlDatabase base = cn.baseQt();
    if (p.conexion != base.connectionName() || p.driver != base.driver()) {
        p.sentencias.clear();
        p.conexion = base.connectionName();
        p.driver = base.driver();
    }
    QList<std::shared_ptr<SentenciasPreparadas::Sentencia>>& deTabla = p.sentencias[tabla];
    std::shared_ptr<SentenciasPreparadas::Sentencia> hallada;
    for (const auto& s : std::as_const(deTabla))
        if (s->columnas == f.columnas) {
            hallada = s;
            break;
        }
    if (!hallada) {
        namespace sq = platform::sql::sqlite;
        if (deTabla.size() > 50)
            deTabla.clear();
        const QString sql = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + f.columnas.join(QLatin1Char(','))
                            + QStringLiteral(") VALUES (")
                            + QStringList(f.columnas.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        const sq::Statement st =
            sq::translateStatement(sql, [&cn](const QString& t, const QString& c) { return cn.tipoFechaColumna(t, c); });
        hallada = std::make_shared<SentenciasPreparadas::Sentencia>(
            SentenciasPreparadas::Sentencia{f.columnas, sql, st.sql, st.markerDates});
        deTabla.append(hallada);
    }
    const SentenciasPreparadas::Sentencia& st = *hallada;
    QVariantList valores;
    valores.reserve(f.valores.size());
    for (int i = 0; i < f.valores.size(); ++i) {
        const QVariant& v = f.valores.at(i);
        const QString& t = f.tipos.at(i);
        const int fecha = st.fechas.value(i);
        if (t.isEmpty() || t == QLatin1String("@")) {
            // The numeral SQLValue writes, so the stored number is the statement text's.
            valores << gDB().SQLValue(v, t.isEmpty() ? QStringLiteral("") : t);
        } else if (v.isNull()) {
            valores << QVariant();
        } else if (fecha) {
            // As the server reads a date text; one that is no date is refused by the column.
            valores << platform::sql::sqlite::isoDate(v.toString(), fecha, nullptr);
        } else {
            valores << (v.toString().isNull() ? QStringLiteral("") : v.toString());
        }
    }
    QString error;
    int codigo = 0;
    if (!cn.ejecutarPreparada(st.sql, valores, &error, &codigo)) {
        cn.Errors.Add({ErrAdo::Command, error, QString(), codigo, QStringLiteral("SQLite")});
        throw Rechazo{error};
    }
    return st.texto;
}

// The month's part of a number's key, and the whole key with the register.
QString MesDelNumero(const AsientoImportado& a)
{
    return QString::number(a.Periodo) + QLatin1Char('|') + QString::number(a.MesOperativo) + QLatin1Char('|');
}

QString ClaveNumero(const AsientoImportado& a) { return MesDelNumero(a) + a.TipoReg.trimmed(); }

bool Existe(const QString& sql, const QVariantList& valores)
{
    Recordset rs;
    AbrirRecordsetParametros(gDB(), sql, valores, rs);
    return !rs.Eof();
}

// A document as its digits ("20-11111111-2" is "20111111112"); "" for the generic ones.
QString Digitos(const QString& documento)
{
    return EsDocumentoGenerico(documento) ? QString() : DigitosDocumento(documento);
}

// The document of the purchase header of account, type and voucher, as digits.
QString DocumentoDeCabecera(const QString& tc, const QString& id, const QString& cuenta)
{
    const QStringList tcs = contable::VariantesCodigo(LibFunciones::AlinearCodigo(tc.trimmed(), 4));
    QVariantList v;
    for (const QString& t : tcs)
        v << t;
    v << id << cuenta;
    Recordset rs;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("SELECT TOP 1 DOCUMENTONUMERO FROM C_MV_Cpte WHERE TC IN (")
                                 + contable::Marcadores(int(tcs.size()))
                                 + QStringLiteral(") AND IDCOMPROBANTE = ? AND CUENTA = ?"),
                             v, rs);
    return rs.Eof() ? QString() : Digitos(LibFunciones::ValorSinNulo(rs.value(0)));
}

// Whether the run holds a control row of the voucher.
bool HayFilaDeControl(const QString& nroTransmision, const CpteImportado& c)
{
    try {
        return Existe(QStringLiteral("SELECT TOP 1 id FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? AND TC = ? AND "
                                     "SUCURSAL = ? AND NUMERO = ? AND LETRA = ?"),
                      QVariantList{QVariant(qlonglong(Importe(nroTransmision).units() / Moneda::Escala))}
                          + IdentidadControl(c.TC, c.Suc, c.Nro, c.Letra));
    } catch (const KtError&) {
        return false;
    }
}
// The control row just written for a refused voucher takes the refusal as its message.
void MarcarControlRechazado(const QString& nroTransmision, const CpteImportado& c, const QString& mensaje)
{
    try {
        EjecutaSentenciaParametros(
            gDB(),
            QStringLiteral("UPDATE AUX_MV_CTROL_CPTE SET MENSAJE = ? WHERE id = (SELECT MAX(id) FROM AUX_MV_CTROL_CPTE "
                           "WHERE TRANSMISION = ? AND TC = ? AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ?)"),
            QVariantList{LibFunciones::CortarTextoMaximo(mensaje, 255),
                         QVariant(qlonglong(Importe(nroTransmision).units() / Moneda::Escala))}
                + IdentidadControl(c.TC, c.Suc, c.Nro, c.Letra));
    } catch (const KtError& k) {
        platform::logLine(QStringLiteral("GrabarComprobante: fila de control sin marcar: ") + k.description);
    }
}

}  // namespace

void MotorImportacion::GrabarComprobante()
{
    CpteImportado& c = cpte_;
    // 2. An entry without lines writes nothing.
    if (asiento_.Lineas.isEmpty())
        return;
    const bool electronico = completarDocumento();
    // A voucher numbered from its series: its number as read, given back when the write fails.
    const QString sucLeida = c.Suc, nroLeido = c.Nro, letraLeida = c.Letra;
    const EscrituraComprobante r = escribirComprobante(electronico);
    if (!r.escrito && c.NumeradoPorSerie) {
        c.Suc = sucLeida;
        c.Nro = nroLeido;
        c.Letra = letraLeida;
        numerarControles();
    }
    if (r.dejado) {
        InformarRegistrado(r.registrado);
        return;
    }
    if (r.escrito) {
        const QString n = LibFunciones::CortarTextoMaximo(c.Cuenta + QLatin1Char(' ') + c.Razon.trimmed(), 50);
        Informar(ResultadoComprobante::Grabado, QStringLiteral("Nuevo registro grabado,") + n + QLatin1Char(',') + c.TC
                                                    + QLatin1Char(',') + c.Suc + c.Nro + c.Letra + QLatin1Char(',')
                                                    + c.FechaTexto());
        RecordarNumero(r.marcaNumeros);
        return;
    }
    rechazarEscritura(r.descripcion);
}

bool MotorImportacion::completarDocumento()
{
    CpteImportado& c = cpte_;
    const TipoImportacion tipo = estado_.Tipo;
    // 4. Document type.
    if (c.TipoDocumento.isEmpty())
        c.TipoDocumento = TipoDocumentoCabecera(c.TipoDocArca);
    // 6. The header's amount is never negative.
    if (tipo != TipoImportacion::PxSolCaja && c.Total.isNegative())
        c.Total = c.Total.abs();

    const bool electronico =
        EsDeVentas(tipo)
        && ((tipo == TipoImportacion::PxSolVentas && c.TC.trimmed().compare(QLatin1String("FP"), Qt::CaseInsensitive) != 0)
            || tipo == TipoImportacion::ArcaEmitidos)
        && !c.CAE.trimmed().isEmpty();
    if (electronico)
        c.TipoDocArca = TipoDocElectronico(c.TipoDocArca);
    return electronico;
}

QString MotorImportacion::MotivoSinSerie(QString* suc, QString* nro, QString* letra)
{
    const CpteImportado& c = cpte_;
    QString s, n, l = c.Letra;
    Lbc_Asiento().DatosComprobante(c.TC, s, n, l, QStringLiteral("   1"));
    if (s.isEmpty() || n.isEmpty())
        return QStringLiteral("No hay talonario configurado para ") + c.TC.trimmed() + QStringLiteral(" letra ") + c.Letra;
    if (suc)
        *suc = s;
    if (nro)
        *nro = n;
    if (letra)
        *letra = l;
    return QString();
}

void MotorImportacion::numerarControles()
{
    // The control rows of the voucher's line name it by the number it is booked under.
    for (qsizetype i = controlesDeLinea_; i < controlesPendientes_.size(); ++i) {
        ControlComprobante& fila = controlesPendientes_[i];
        fila.Sucursal = cpte_.Suc;
        fila.Numero = cpte_.Nro;
        fila.Letra = cpte_.Letra;
    }
}

MotorImportacion::EscrituraComprobante MotorImportacion::escribirComprobante(bool electronico)
{
    EscrituraComprobante r;
    Conexion& cn = *gDB().gCnn;
    asiento_.Sentencias.clear();
    // The duplicate test ran before the write, outside any lock: another run of the same file
    // may have booked the voucher since. Repeated under the transaction's write lock (taken at
    // its start on the embedded engine, range locks on SQL Server), the test and the write are
    // one step, for every kind.
    const qint64 marca = marcaAntesDelControl_;
    marcaAntesDelControl_ = -1;
    try {
        cn.BeginTrans();
        try {
            const qint64 marcaEnTransaccion = cn.marcaDeCambios();
            // The next entry number follows this run's last one while no other connection commits.
            r.marcaNumeros = marcaEnTransaccion;
            // Nothing committed by any other connection since that test began: its answer
            // stands, and the test is not run again.
            if (!(marca >= 0 && marcaEnTransaccion == marca) && BuscarComprobanteRegistrado(r.registrado)) {
                r.dejado = true;
                throw Rechazo{};
            }
            tomarNumeroDeSerie();
            asiento_.NumeroAsiento = NumeroDelAsiento(r.marcaNumeros);
            escribirLineas();
            escribirCabecera(electronico);
            cerrarComprobante();
            cn.CommitTrans();
            r.escrito = true;
            controlesPendientes_.clear();
            controlesDeLinea_ = 0;
        } catch (...) {
            // The transaction ends here whatever happened; a commit the engine refused may
            // already have ended it.
            try {
                cn.RollbackSiAbierta();
            } catch (const KtError&) {
            }
            throw;
        }
    } catch (const Rechazo& x) {
        r.descripcion = x.descripcion;
    } catch (const KtError& k) {
        r.descripcion = k.description;
    }
    return r;
}

void MotorImportacion::tomarNumeroDeSerie()
{
    // A voucher numbered from its type's series takes its number here, so two imports never
    // take one number.
    CpteImportado& c = cpte_;
    if (!c.NumeradoPorSerie)
        return;
    QString suc, nro, letra;
    if (const QString motivo = MotivoSinSerie(&suc, &nro, &letra); !motivo.isEmpty())
        throw Rechazo{motivo};
    c.Suc = suc;
    c.Nro = nro;
    c.Letra = letra;
    numerarControles();
}

void MotorImportacion::escribirLineas()
{
    // The lines, with the number just taken (and a series' branch and number).
    const CpteImportado& c = cpte_;
    if (!preparadas_)
        preparadas_ = std::make_shared<SentenciasPreparadas>();
    SentenciasPreparadas& p = *preparadas_;
    for (const LineaAsientoImportado& l : std::as_const(asiento_.Lineas))
        asiento_.Sentencias << Insertar(p, QStringLiteral("MV_ASIENTOS"),
                                        FilaDeLineaAsiento(l, asiento_.NumeroAsiento, c.Suc, c.Nro, c.Letra));
}

void MotorImportacion::escribirCabecera(bool electronico)
{
    const EstadoImportacion& e = estado_;
    const CpteImportado& c = cpte_;
    const TipoImportacion tipo = e.Tipo;
    if (tipo == TipoImportacion::PxSolCaja)
        return;
    SentenciasPreparadas& p = *preparadas_;
    const QString id = c.Suc + c.Nro + c.Letra;
    // What the sales and the purchase voucher headers share; the list's own rate only
    // for the tax-site kind of that side.
    auto cabecera = [&](TipoImportacion tipoConAlicuota) {
        Fila f;
        f.texto("TC", c.TC);
        f.texto("IDCOMPROBANTE", id);
        f.texto("CUENTA", c.Cuenta);
        f.texto("FECHA", c.FechaTexto());
        f.texto("NOMBRE", c.Razon.trimmed());
        f.texto("DOMICILIO", QStringLiteral("."));
        f.texto("LOCALIDAD", QStringLiteral("."));
        f.texto("DOCUMENTOTIPO", c.TipoDocumento);
        f.texto("DOCUMENTONUMERO", c.Cuit);
        f.numero("IMPORTE", Numero(c.Total));
        f.codigo("ImporteIva", Numero(c.Iva21 + c.Iva105 + c.Iva27 + c.Iva4));
        f.numero("NetoGravado", Numero(c.NetoGravado));
        // The rate of the list's VAT amount, when it is not the general one.
        QString alicuota = c.Alicuota21;
        if (c.Iva21.isZero()) {
            if (!c.Iva105.isZero())
                alicuota = c.Alicuota105;
            else if (!c.Iva27.isZero())
                alicuota = c.Alicuota27;
            else if (!c.Iva4.isZero())
                alicuota = c.Alicuota4;
        }
        f.numero("AlicIva", tipo == tipoConAlicuota && !alicuota.trimmed().isEmpty() ? alicuota : QStringLiteral("21"));
        f.numero("Transmision", e.NroTransmision);
        return f;
    };

    if (EsDeVentas(tipo)) {
        if (!Existe(QStringLiteral("SELECT TOP 1 TC FROM V_MV_Cpte WHERE TC = ? AND IDCOMPROBANTE = ? AND CUENTA = ?"),
                    {c.TC, id, c.Cuenta})) {
            Fila f = cabecera(TipoImportacion::ArcaEmitidos);
            f.texto("FECHAESTINICIO", c.FechaTexto());
            f.texto("FECHAESTFIN", c.FechaTexto());
            f.texto("USUARIO", QStringLiteral("IMPORTACION"));
            asiento_.Sentencias << Insertar(p, QStringLiteral("V_MV_Cpte"), f);
        }
        // Authorization codes repeat across vouchers: the row is the voucher's.
        if (electronico
            && !Existe(QStringLiteral("SELECT TOP 1 TC FROM V_MV_CPTE_ELECTRONICOS WHERE TC = ? AND IDCOMPROBANTE = ?"),
                       {c.TC, id}))
            escribirElectronico();
        return;
    }
    // Checked with the entry, and again here under the write lock. A header of the same
    // supplier (its entry gone) is the voucher's own and stays.
    bool existe = false;
    if (const QString motivo = MotivoCabeceraAjena(&existe); !motivo.isEmpty())
        throw Rechazo{motivo};
    if (!existe) {
        Fila f = cabecera(TipoImportacion::ArcaRecibidos);
        f.texto("VENCIMIENTO", c.FechaTexto());
        f.texto("FechaSubdiario", c.FechaTexto());
        f.texto("IdProvincia", c.Provincia);
        f.texto("Usuario", QStringLiteral("IMPORTACION"));
        asiento_.Sentencias << Insertar(p, QStringLiteral("C_MV_Cpte"), f);
    }
}

QString MotorImportacion::MotivoCabeceraAjena(bool* existe)
{
    // The purchase header's key is account, type and number: on a shared account (sundry
    // suppliers) another supplier's voucher may hold it. An entry without its header would be
    // missing wherever headers are read.
    const CpteImportado& c = cpte_;
    const QString id = c.Suc + c.Nro + c.Letra;
    const bool hay = ExisteCuentaEnComprobante(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra);
    if (existe)
        *existe = hay;
    QString otro;
    if (hay) {
        otro = DocumentoDeCabecera(c.TC, id, c.Cuenta);
    } else if (SoloComparar()) {
        for (const EstadoImportacion::ComprobantePrevisto& p : PrevistosDelComprobante())
            if (!p.cuenta.isEmpty() && p.cuenta.compare(c.Cuenta.trimmed(), Qt::CaseInsensitive) == 0) {
                otro = Digitos(p.documento);
                break;
            }
    }
    const QString propio = Digitos(c.Cuit);
    if (otro.isEmpty() || propio.isEmpty() || otro == propio)
        return QString();
    return QStringLiteral("la cuenta %1 ya tiene un comprobante %2 %3 de otro proveedor; "
                          "de de alta al proveedor (CUIT %4) para registrarlo en su cuenta")
        .arg(c.Cuenta.trimmed(), c.TC.trimmed(), id, c.Cuit.trimmed());
}

void MotorImportacion::escribirElectronico()
{
    const CpteImportado& c = cpte_;
    Fila f;
    f.texto("IDREQUERIMIENTO", c.CAE);
    f.codigo("CantReg", QStringLiteral("1"));
    f.codigo("Presta_serv", QStringLiteral("0"));
    f.texto("TC", c.TC);
    f.texto("IDCOMPROBANTE", c.Suc + c.Nro + c.Letra);
    f.texto("Tipo_DOC", c.TipoDocArca);
    f.texto("Nro_Doc", c.Cuit);
    f.texto("Tipo_cpte", c.TipoCpteElectronico);
    f.numero("Punto_vta", c.Suc);
    f.texto("Cpte_desde", c.Nro);
    f.texto("Cpte_hasta", c.Nro);
    f.numero("Imp_total", Numero(c.Total));
    f.numero("Imp_noGrav", Numero(c.NoGravado));
    f.numero("Imp_netoGrav", Numero(c.NetoGravado));
    f.codigo("Imp_impuestoLiquidado", QStringLiteral("0"));
    f.codigo("Imp_impuestos_rni", QStringLiteral("0"));
    f.numero("imp_opexentas", Numero(c.Exento));
    f.texto("Fecha_cpte", c.FechaTexto());
    f.texto("Resultado", QStringLiteral("A"));
    f.texto("CAE", c.CAE);
    f.texto("CodigoBarraCAE", QString(""));
    asiento_.Sentencias << Insertar(*preparadas_, QStringLiteral("V_MV_CPTE_ELECTRONICOS"), f);
}

void MotorImportacion::cerrarComprobante()
{
    const CpteImportado& c = cpte_;
    // The series moves on to the number after this voucher's, in the same transaction.
    if (c.NumeradoPorSerie) {
        QString letra = c.Letra, sql;
        ConsultaComprobante(c.TC, QStringLiteral("Contable"), c.Suc,
                            QString::number(LibFunciones::TextoAMoneda(c.Nro).units() / Moneda::Escala + 1), letra,
                            false, sql, false, false);
    }
    // The control rows waiting (this voucher's and those of the lines before it) and the
    // audit row commit with the voucher: a booked voucher always has both, its own saying it
    // was booked.
    escribirControles(controlesDeLinea_);
    RegistraAccionComprobante(c.TC, c.Suc + c.Nro + c.Letra, QStringLiteral("0"), true, false, false,
                              QStringLiteral("Importa Comprobantes "), c.Cuenta, false, relojAuditoria_.ahora());
}

void MotorImportacion::rechazarEscritura(const QString& descripcion)
{
    // Refused: nothing of the voucher stays; said on screen, in the audit trail, in the
    // report and in a control row the viewer's error filter finds, written after the
    // rollback. The voucher keeps one control row: the reader's, with the refusal as its
    // message, or a new one when its reader wrote none.
    const CpteImportado& c = cpte_;
    const QString id = c.Suc + c.Nro + c.Letra;
    const QString n = LibFunciones::CortarTextoMaximo(c.Cuenta + QLatin1Char(' ') + c.Razon.trimmed(), 50);
    platform::logLine(QStringLiteral("Comprobante %1 %2 no grabado: %3").arg(c.TC, id, descripcion));
    platform::ui().timedNotice(descripcion, platform::vbCritical, QStringLiteral("Atencion"), 5);
    RegistraAccionComprobante(c.TC, id, QStringLiteral("0"), false, false, false, QStringLiteral("Importa Comprobantes "),
                              c.Cuenta, true, relojAuditoria_.ahora());
    Informar(ResultadoComprobante::Rechazado, kTextoNoSePudoGrabar + descripcion + QLatin1Char(' ') + n + QLatin1Char(',')
                                                  + c.TC + QLatin1Char(',') + id + QLatin1Char(',') + c.FechaTexto());
    MarcarControlDelComprobante(MensajeRechazo(QStringLiteral("ERROR AL GRABAR: ") + descripcion));
    GrabarControlesPendientes();
}

QString MotorImportacion::MensajeRechazo(const QString& motivo) const
{
    return kControlRechazo + QString::number(estado_.Linea) + QStringLiteral(": ") + motivo;
}

void MotorImportacion::MarcarControlDelComprobante(const QString& texto)
{
    EstadoImportacion& e = estado_;
    const CpteImportado& c = cpte_;
    const QString mensaje = LibFunciones::CortarTextoMaximo(texto, 255);
    if (controlesPendientes_.size() > controlesDeLinea_) {
        controlesPendientes_.last().Mensaje = mensaje;
    } else if (HayFilaDeControl(e.NroTransmision, c)) {
        MarcarControlRechazado(e.NroTransmision, c, mensaje);
    } else {
        try {
            ControlComprobante fila =
                filaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.FechaTexto(), c.Total, e.NroTransmision, c.Razon);
            fila.Mensaje = mensaje;
            controlesPendientes_ << fila;
        } catch (const KtError& k) {
            platform::logLine(QStringLiteral("GrabarComprobante: fila de control sin grabar: ") + k.description);
        }
    }
}

qint32 MotorImportacion::NumeroDelAsiento(qint64 marca)
{
    // Another connection's commit (or none known) may have taken any number: read again.
    if (marca < 0 || marca != marcaNumeros_) {
        numerosTomados_.clear();
        marcaNumeros_ = marca;
    }
    const auto it = numerosTomados_.constFind(ClaveNumero(asiento_));
    if (it != numerosTomados_.constEnd() && it->ultimo < std::numeric_limits<qint32>::max() && it->ultimo + 1 > it->techo)
        return it->ultimo + 1;
    return ProximoNumeroAsiento(asiento_.MesOperativo, asiento_.Periodo, asiento_.TipoReg);
}

void MotorImportacion::RecordarNumero(qint64 marca)
{
    // Kept only while this connection alone writes: the ledger's highest number is then the
    // one just booked. The cost-centre ceiling is read once per key; when it cannot be read
    // the number is simply not kept (the next voucher reads the ledger).
    if (marca < 0 || marca != marcaNumeros_ || asiento_.Lineas.isEmpty())
        return;
    // Registers of one month may share stored forms (a blank one and its marker, another
    // case): an entry booked under one is read again by the others.
    const QString mes = MesDelNumero(asiento_);
    const QString clave = ClaveNumero(asiento_);
    for (auto it = numerosTomados_.begin(); it != numerosTomados_.end();)
        it = it.key() != clave && it.key().startsWith(mes) ? numerosTomados_.erase(it) : std::next(it);
    auto it = numerosTomados_.find(clave);
    if (it == numerosTomados_.end()) {
        try {
            NumeroTomado n;
            n.techo = TechoNumeroCentrosCosto(asiento_.MesOperativo, asiento_.Periodo, asiento_.TipoReg);
            it = numerosTomados_.insert(clave, n);
        } catch (const KtError&) {
            gDB().gCnn->Errors.Clear();
            return;
        }
    }
    it->ultimo = std::max(it->ultimo, asiento_.NumeroAsiento);
}
