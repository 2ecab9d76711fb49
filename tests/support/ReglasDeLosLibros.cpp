/*
 * Imports voucher files and then checks the resulting books with SQL, listing each rule that is
 * broken. LimiteDe has to read the last rowids before the first Importar, since Verificar treats
 * every later row as added by the runs. Importar wraps the kind's reader in LectorQueAnota, so
 * each Corrida carries both the engine's result and what the reader answered; Verificar compares
 * those answers with the ledger and the control table. The checks go through Consulta, a separate
 * connection with one fixed name, while the import uses gDB.
 */
#include "support/ReglasDeLosLibros.h"

#include "accounting/UtilContable.h"
#include "data/Conexion.h"
#include "data/DB_Dll.h"
#include "platform/core/KtError.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <climits>

namespace libros {

// The answer goes to the engine unchanged; the copy kept here, under the line number of ctx, is
// what Verificar later looks for in the books.
LecturaComprobante LectorQueAnota::leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx)
{
    LecturaComprobante r = lector_->leer(linea, mas, ctx);
    lecturas.append({ctx.linea, r.resultado, r.cpte});
    return r;
}

Corrida Importar(const OpcionesImportacion& opciones)
{
    Corrida c;
    // The engine and this function share the reader, so its notes outlive the engine and survive a
    // run cut short by an exception.
    auto lector = std::make_shared<LectorQueAnota>(std::shared_ptr<LectorComprobantes>(CrearLector(opciones.tipo)));
    // After a KtError c.resultado keeps its default value, while the readings and the ledger count
    // below are still filled in.
    try {
        MotorImportacion m(opciones);
        m.RegistrarLector(opciones.tipo, lector);
        c.resultado = m.ControlImportacion();
    } catch (const KtError&) {
    }
    c.lecturas = lector->lecturas;
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"), rs);
    c.lineasDelDiario = rs.Eof() ? -1 : rs.value(0).toLongLong();
    return c;
}

namespace {

// One name for every Consulta, so only one may exist at a time.
const QString kConexion = QStringLiteral("reglas-de-los-libros");

// A connection of its own on the database file, with the suite's collations.
class Consulta {
public:
    explicit Consulta(const QString& archivo)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConexion);
        db.setDatabaseName(archivo);
        if (!db.open() || !registrarColaciones(db))
            throw KtError(0, QStringLiteral("no se abrio ") + archivo);
    }
    ~Consulta()
    {
        // The temporary QSqlDatabase is gone by the end of this statement, as removeDatabase needs
        // no handle still in use; false avoids reopening the connection just to close it.
        QSqlDatabase::database(kConexion, false).close();
        QSqlDatabase::removeDatabase(kConexion);
    }
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    // The rows of a query (at most `tope`), each "a|b|c"; a query that fails throws.
    QStringList filas(const QString& sql, const QVariantList& valores = {}, int tope = 5) const
    {
        QSqlQuery q(QSqlDatabase::database(kConexion));
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        if (!q.exec())
            throw KtError(0, sql + QStringLiteral(": ") + q.lastError().text());
        QStringList r;
        while (q.next() && r.size() < tope) {
            QStringList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i).toString();
            r << f.join(u'|');
        }
        return r;
    }
    qint64 numero(const QString& sql, const QVariantList& valores = {}) const
    {
        // Meant for queries of one column: "12|3" would not parse and would give 0, as does a
        // result with no rows.
        return filas(sql, valores).value(0).toLongLong();
    }
};

qint64 UltimaFila(const Consulta& c, const char* tabla)
{
    // An empty table gives 0, so rowid > 0 then covers every row added later.
    return c.numero(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM ") + QLatin1String(tabla));
}

// An entry: its number, period, month and register.
#define ASIENTO "[NUMERO ASIENTO], Periodo, MES_OPERATIVO, TRIM(Tipo_Reg)"
// Whole ten-thousandths add up exactly where REAL sums may not: 0.1 + 0.2 - 0.3 leaves a residue,
// 1000 + 2000 - 3000 is 0.
#define ENTEROS(x) "CAST(ROUND((" x ") * 10000) AS INTEGER)"

// A cash movement as the books can tell it without the engine's help: its date and its
// reservation. Movements that share them are counted together.
QString ClaveCaja(const CpteImportado& c)
{
    // Quotes are dropped and blanks trimmed as the cash query in Verificar does with Cpte_Origen,
    // so "AB'12 " and "AB12" share a key. Verificar splits the key at 0x1F; change both sides
    // together.
    return c.Fecha.toString(Qt::ISODate) + QChar(0x1F) + QString(c.Reserva).remove(u'\'').trimmed();
}

}  // namespace

// The inner block ends the connection before returning, leaving its name free for the Consulta in
// Verificar. If the last ledger rowid is 120, the rules on new rows start at 121.
Limite LimiteDe(const QString& archivo)
{
    Limite l;
    {
        const Consulta c(archivo);
        l.asientos = UltimaFila(c, "MV_ASIENTOS");
        l.ventas = UltimaFila(c, "V_MV_CPTE");
        l.compras = UltimaFila(c, "C_MV_CPTE");
    }
    return l;
}

// Each SQL rule selects the rows that break it, so an empty result means it holds. Only a failing
// integrity query is turned into a finding; a query that fails later leaves as a KtError. With no
// corridas the rules on new rows still run, and stay quiet only when nothing lies past limite.
QStringList Verificar(const QString& archivo, const Limite& limite, TipoImportacion tipo, const QList<Corrida>& corridas)
{
    QStringList faltas;
    const Consulta db(archivo);
    // A damaged file first: no other rule can read it.
    QStringList integridad;
    // A healthy file answers with the single row "ok". Damage that makes the query itself fail is
    // reported the same way as damage it lists.
    try {
        integridad = db.filas(QStringLiteral("PRAGMA integrity_check"));
    } catch (const KtError& e) {
        integridad << e.description;
    }
    if (integridad != QStringList{QStringLiteral("ok")})
        return {regla::Integridad + QStringLiteral(": ") + integridad.join(u' ')};
    // Shows at most the five rows filas returns by default. The lambda shares its name with the
    // namespace, but a name before :: never resolves to a variable, so regla::DosVeces still finds
    // the rule's text.
    const auto regla = [&](const QString& que, const QString& sql, const QVariantList& valores = {}) {
        const QStringList r = db.filas(sql, valores);
        if (!r.isEmpty())
            faltas << que + QStringLiteral(":\n  ") + r.join(QStringLiteral("\n  "));
    };
    QStringList numeros;
    for (const Corrida& c : corridas) {
        bool ok = false;
        // Parsing first means only a plain integer reaches the SQL text built below: " 0017 "
        // becomes 17, and a blank number is left out.
        const qint64 n = c.resultado.NroTransmision.trimmed().toLongLong(&ok);
        if (ok)
            numeros << QString::number(n);
    }
    // With no run number at all, -1 keeps the IN list filled, and new rows bearing any other value
    // are reported.
    const QString lista = numeros.isEmpty() ? QStringLiteral("-1") : numeros.join(u',');
    const QString nuevo = QStringLiteral("rowid > %1").arg(limite.asientos);

    // The whole books.
    regla(regla::DosVeces,
          QStringLiteral("SELECT TRIM(TC), TRIM(Sucursal), TRIM(Numero), TRIM(Letra), TRIM(CUENTA), COUNT(*) "
                         "FROM (SELECT DISTINCT " ASIENTO ", TC, Sucursal, Numero, Letra, CUENTA FROM MV_ASIENTOS "
                         "WHERE Secuencia = 1) "
                         "GROUP BY 1, 2, 3, 4, 5 HAVING COUNT(*) > 1"));
    // Debit adds and any other side subtracts: D 100.00 against H 99.99 gives 1000000 - 999900 =
    // 100, which is reported.
    regla(regla::SinBalancear,
          QStringLiteral("SELECT " ASIENTO ", SUM(CASE WHEN UPPER([DEBE-HABER]) = 'D' THEN " ENTEROS("Importe")
                         " ELSE -" ENTEROS("Importe") " END) AS s FROM MV_ASIENTOS GROUP BY 1, 2, 3, 4 HAVING s <> 0"));
    // NULL NOT IN (...) is NULL rather than true, so a missing side needs its own test.
    regla(regla::LadoOImporte,
          QStringLiteral("SELECT ID, [DEBE-HABER], Importe FROM MV_ASIENTOS WHERE UPPER([DEBE-HABER]) NOT IN ('D', 'H') "
                         "OR [DEBE-HABER] IS NULL OR Importe < 0"));

    // The rows the runs added, bearing their run's number or not.
    regla(regla::PrimeraLinea, QStringLiteral("SELECT " ASIENTO ", SUM(Secuencia = 1) AS n FROM MV_ASIENTOS WHERE %1 "
                                              "GROUP BY 1, 2, 3, 4 HAVING n <> 1")
                                   .arg(nuevo));
    regla(regla::SinDatosDeCabecera,
          QStringLiteral("SELECT " ASIENTO ", TC FROM MV_ASIENTOS WHERE %1 AND Secuencia = 1 "
                         "AND TRIM(TC) NOT IN ('FP', 'NCFP', 'NCCP', 'CBFP', 'CB', 'FPC', 'PG', 'OPG') "
                         "AND COALESCE(TRIM(CabCuenta), '') = ''")
              .arg(nuevo));
    regla(regla::CabeceraFuera, QStringLiteral("SELECT " ASIENTO ", Secuencia FROM MV_ASIENTOS WHERE %1 AND Secuencia <> 1 "
                                               "AND COALESCE(TRIM(CabCuenta), '') <> ''")
                                    .arg(nuevo));
    // Each header table is judged from its own limit. Its IDCOMPROBANTE has to equal the ledger's
    // Sucursal, Numero and Letra run together, such as 0001, 00001234 and A giving 000100001234A,
    // and its CUENTA has to be on a matching ledger line.
    for (const auto& [tabla, desde] : {std::pair{"V_MV_CPTE", limite.ventas}, std::pair{"C_MV_CPTE", limite.compras}}) {
        regla(regla::CabeceraSinAsiento,
              QStringLiteral("SELECT '%1', h.TC, h.IDCOMPROBANTE, h.CUENTA FROM %1 h WHERE h.rowid > %2 "
                             "AND NOT EXISTS (SELECT 1 FROM MV_ASIENTOS a WHERE TRIM(a.TC) = TRIM(h.TC) "
                             "AND TRIM(a.Sucursal) || TRIM(a.Numero) || TRIM(a.Letra) = TRIM(h.IDCOMPROBANTE) "
                             "AND TRIM(a.CUENTA) = TRIM(h.CUENTA))")
                  .arg(QLatin1String(tabla))
                  .arg(desde));
        regla(regla::SinCorrida, QStringLiteral("SELECT '%1', rowid, Transmision FROM %1 WHERE rowid > %2 "
                                                "AND (Transmision IS NULL OR Transmision NOT IN (%3))")
                                     .arg(QLatin1String(tabla))
                                     .arg(desde)
                                     .arg(lista));
    }
    regla(regla::SinCorrida, QStringLiteral("SELECT 'MV_ASIENTOS', rowid, Transmision FROM MV_ASIENTOS WHERE %1 "
                                            "AND (Transmision IS NULL OR Transmision NOT IN (%2))")
                                 .arg(nuevo, lista));
    // A cash movement stands in the ledger alone: no voucher header is written for it.
    if (tipo != TipoImportacion::PxSolCaja)
        regla(regla::AsientoSinCabecera,
              QStringLiteral("SELECT " ASIENTO ", TC, Sucursal, Numero, Letra FROM MV_ASIENTOS a WHERE "
                             "%1 AND Secuencia = 1 AND NOT EXISTS (SELECT 1 FROM (SELECT TC, "
                             "IDCOMPROBANTE, CUENTA FROM V_MV_CPTE UNION ALL SELECT TC, IDCOMPROBANTE, CUENTA FROM "
                             "C_MV_CPTE) h WHERE TRIM(h.TC) = TRIM(a.TC) AND TRIM(h.IDCOMPROBANTE) = "
                             "TRIM(a.Sucursal) || TRIM(a.Numero) || TRIM(a.Letra) AND TRIM(h.CUENTA) IN (SELECT "
                             "TRIM(b.CUENTA) FROM MV_ASIENTOS b WHERE b.[NUMERO ASIENTO] = a.[NUMERO ASIENTO] AND "
                             "b.Periodo = a.Periodo AND b.MES_OPERATIVO = a.MES_OPERATIVO AND b.Tipo_Reg = a.Tipo_Reg))")
                  .arg(QStringLiteral("a.") + nuevo));

    // The rerun finds every voucher the first run booked.
    if (corridas.size() >= 2) {
        const Corrida &primera = corridas.at(0), &segunda = corridas.at(1);
        // A rerun that did not finish is not judged. Otherwise both its own count of Altas and the
        // ledger size must show nothing new, so a wrong counter alone cannot hide added lines.
        if (segunda.resultado.fin == FinImportacion::Finalizada
            && (segunda.resultado.Altas != 0 || segunda.lineasDelDiario != primera.lineasDelDiario))
            faltas << regla::Reasentado + QStringLiteral(":\n  altas %1, lineas %2 -> %3")
                                              .arg(segunda.resultado.Altas)
                                              .arg(primera.lineasDelDiario)
                                              .arg(segunda.lineasDelDiario);
    }

    // Every voucher the reader handed the first run is in the books or has its refusal row
    // (a run stopped by its reader handed over nothing past the stop).
    if (!corridas.isEmpty()
        && (corridas.at(0).resultado.fin == FinImportacion::Finalizada
            || corridas.at(0).resultado.fin == FinImportacion::DetenidaPorLector)) {
        const Corrida& primera = corridas.at(0);
        QSet<qint64> rechazadas;
        // LIKE only preselects; this takes the line number, so "ERROR Linea 57: ..." puts 57 among
        // the refused lines.
        static const QRegularExpression nroLinea(QStringLiteral("^ERROR Linea (\\d+):"));
        // INT_MAX lifts the default cap of five rows, which would make later refusals look
        // unreported.
        for (const QString& m : db.filas(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? "
                                                        "AND MENSAJE LIKE 'ERROR Linea %'"),
                                         {primera.resultado.NroTransmision.trimmed().toLongLong()}, INT_MAX)) {
            const QRegularExpressionMatch r = nroLinea.match(m);
            if (r.hasMatch())
                rechazadas.insert(r.captured(1).toLongLong());
        }
        // A voucher of no amount has nothing to book: its control row says so.
        QSet<QString> sinImporte;
        // Same key as the one built from the reading further down, such as FC|0001|00001234|A; a
        // change of trimming or case on one side would turn these vouchers into lost ones.
        for (const QString& k : db.filas(QStringLiteral("SELECT UPPER(TRIM(TC)) || '|' || TRIM(SUCURSAL) || '|' || TRIM(NUMERO) "
                                                        "|| '|' || UPPER(TRIM(COALESCE(LETRA, ''))) FROM AUX_MV_CTROL_CPTE "
                                                        "WHERE TRANSMISION = ? AND MENSAJE = 'importe cero, nada que asentar'"),
                                         {primera.resultado.NroTransmision.trimmed().toLongLong()}, INT_MAX))
            sinImporte.insert(k);
        QStringList perdidos, callados;
        // Cash is counted twice: cajaEnArchivo holds every movement read, the most the runs may
        // add, and cajaAsentable only those not refused, the least the books must hold.
        QHash<QString, qint64> cajaEnArchivo, cajaAsentable;
        for (const Lectura& l : primera.lecturas) {
            const CpteImportado& c = l.cpte;
            if (l.resultado == LecturaComprobante::Resultado::Rechazo) {
                if (!rechazadas.contains(l.linea))
                    callados << QStringLiteral("Linea %1").arg(l.linea);
                continue;
            }
            if (l.resultado != LecturaComprobante::Resultado::Comprobante)
                continue;
            if (tipo == TipoImportacion::PxSolCaja) {
                ++cajaEnArchivo[ClaveCaja(c)];
                if (!rechazadas.contains(l.linea))
                    ++cajaAsentable[ClaveCaja(c)];
                continue;
            }
            if (rechazadas.contains(l.linea))
                continue;
            if (sinImporte.contains(c.TC.trimmed().toUpper() + u'|' + c.Suc.trimmed() + u'|' + c.Nro.trimmed() + u'|'
                                    + c.Letra.trimmed().toUpper()))
                continue;
            const QStringList tcs = contable::VariantesCodigo(c.TC.trimmed());
            QVariantList valores;
            for (const QString& t : tcs)
                valores << t;
            // Bound in the order of the placeholders. Suc and Nro go in twice, once as text and
            // once as an integer, so 1 in the file finds 0001 in the books.
            valores << c.Suc.trimmed() << c.Suc.trimmed() << c.Nro.trimmed() << c.Nro.trimmed() << c.Letra.trimmed();
            const qint64 hay = db.numero(
                QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Secuencia = 1 AND TC IN (")
                    + contable::Marcadores(int(tcs.size()))
                    + QStringLiteral(") AND (TRIM(Sucursal) = ? OR CAST(TRIM(Sucursal) AS INTEGER) = CAST(? AS INTEGER)) "
                                     "AND (TRIM(Numero) = ? OR CAST(TRIM(Numero) AS INTEGER) = CAST(? AS INTEGER)) "
                                     "AND UPPER(TRIM(COALESCE(Letra, ''))) = UPPER(?)"),
                valores);
            if (hay == 0)
                perdidos << QStringLiteral("Linea %1: %2 %3-%4 %5").arg(l.linea).arg(c.TC, c.Suc, c.Nro, c.Letra);
        }
        if (!perdidos.isEmpty())
            faltas << regla::Perdido + QStringLiteral(":\n  ") + perdidos.mid(0, 5).join(QStringLiteral("\n  "));
        if (!callados.isEmpty())
            faltas << regla::RechazoCallado + QStringLiteral(":\n  ") + callados.mid(0, 5).join(QStringLiteral("\n  "));

        // Cash: the books hold at least the movements of the file that were not refused, and
        // the runs added no more than the file holds (identical movements count each).
        QStringList cajaPerdida, cajaDeMas;
        // DISTINCT over the entry's identity counts entries, not lines: a movement booked on two
        // lines counts once. %1 takes an optional extra condition.
        const QString contar = QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT DISTINCT " ASIENTO " FROM MV_ASIENTOS WHERE SUBSTR(Fecha, 1, 10) = ? "
            "AND REPLACE(TRIM(COALESCE(Cpte_Origen, '')), '''', '') = ? %1)");
        for (auto it = cajaEnArchivo.cbegin(); it != cajaEnArchivo.cend(); ++it) {
            const QStringList clave = it.key().split(QChar(0x1F));
            const QVariantList valores{clave.value(0), clave.value(1)};
            const qint64 enLibros = db.numero(contar.arg(QString()), valores);
            // Counts the rows of all the runs together, so a rerun that books the cash again can
            // push this above the file's count. With 3 equal movements in the file, 1 of them
            // refused, the books need at least 2 and the runs may add at most 3.
            const qint64 nuevos = db.numero(contar.arg(QStringLiteral("AND ") + nuevo), valores);
            const QString quien = QStringLiteral("%1 reserva '%2'").arg(clave.value(0), clave.value(1));
            if (enLibros < cajaAsentable.value(it.key()))
                cajaPerdida << quien + QStringLiteral(": %1 en el archivo, %2 en los libros")
                                           .arg(cajaAsentable.value(it.key()))
                                           .arg(enLibros);
            if (nuevos > it.value())
                cajaDeMas << quien + QStringLiteral(": %1 en el archivo, %2 asentados").arg(it.value()).arg(nuevos);
        }
        if (!cajaPerdida.isEmpty())
            faltas << regla::CajaPerdida + QStringLiteral(":\n  ") + cajaPerdida.mid(0, 5).join(QStringLiteral("\n  "));
        if (!cajaDeMas.isEmpty())
            faltas << regla::CajaDeMas + QStringLiteral(":\n  ") + cajaDeMas.mid(0, 5).join(QStringLiteral("\n  "));
    }

    return faltas;
}

}  // namespace libros
