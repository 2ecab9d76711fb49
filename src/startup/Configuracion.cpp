/*
 * Reads and writes key/value settings with SQL text built here, on the main database and on the
 * statistics one. The four public entry points differ only in the connection, the table and a few
 * switches they pass to the two workers, leer and grabar. On the main side a blank
 * gTablaConfiguracion is given its default name before use. Reading asks the general error handler
 * how to go on after a failure, while writing logs the failure and answers false.
 */
#include "startup/Configuracion.h"

#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "platform/core/Log.h"
#include "platform/util/LibFunciones.h"
#include "startup/Globales.h"

#include <QDateTime>

namespace {

const QString kDatos = QStringLiteral("DATOS");
// The statistics database uses this table in every case; the main one only while
// gTablaConfiguracion is blank.
const QString kTablaPorDefecto = QStringLiteral("TA_CONFIGURACION");

// A text literal's inside, apostrophes doubled.
QString escapa(const QString& v)
{
    QString r = v;
    return r.replace(QLatin1Char('\''), QLatin1String("''"));
}

bool esGrupoDatos(const QString& grupo)
{
    // Where this holds, the GRUPO condition is left out of the lookups, so DATOS finds the key in
    // whatever group it lies.
    return grupo.compare(kDatos, Qt::CaseInsensitive) == 0;
}

void aplicaTablaPorDefecto()
{
    if (gTablaConfiguracion.trimmed().isEmpty())
        gTablaConfiguracion = kTablaPorDefecto;
}

// The read of Cfg and CfgQZ. `reintenta`: the answer 4 runs the failing step again
// (CfgQZ); otherwise only 5 goes on and any other answer leaves with "".
QString leer(DB_Dll& db, const QString& tabla, const QString& Clave, QString& ValorAux, const QString* grupo,
             const QString& rutina, bool reintenta)
{
    const QString clave = Clave.trimmed();
    QString sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + tabla
                  + QStringLiteral(" with(nolock)  WHERE CLAVE = '") + escapa(clave);
    // Each piece leaves its literal open: the group's piece closes the key's and opens its own,
    // and the apostrophe added last closes whichever is open. Key COLOR in group VENTAS gives
    // CLAVE = 'COLOR' AND GRUPO ='VENTAS'; with DATOS only CLAVE = 'COLOR' remains.
    if (grupo && !esGrupoDatos(*grupo))
        sql += QStringLiteral("' AND GRUPO ='") + escapa(*grupo);
    sql += QLatin1Char('\'');
    if (clave.compare(QLatin1String("[FECHA DESDE]"), Qt::CaseInsensitive) == 0
        || clave.compare(QLatin1String("[FECHA HASTA]"), Qt::CaseInsensitive) == 0)
        sql = sql.toUpper();

    Recordset rs;
    QString resultado;
    QString aux;
    bool leido = false;
    // Opening and reading are separate steps so that the loop below can repeat or skip just the
    // one that failed.
    const std::function<void()> pasos[] = {
        [&] { db.AbrirRecordset(sql, rs, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true); },
        [&] {
            if (rs.Eof()) {
                // One space marks a missing row, which keeps it apart from the "" of a failed
                // read. Callers that test for empty must trim first.
                resultado = QStringLiteral(" ");
                aux = QString();
            } else {
                resultado = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("VALOR")));
                aux = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("valoraux")));
            }
            // Set only after both columns were read, so that a step skipped halfway does not pass
            // a partial auxiliary value on.
            leido = true;
        },
    };
    // The index moves on after success or answer 5. With answer 4 and reintenta it stays, and the
    // same step runs again for as long as the handler answers 4.
    for (size_t i = 0; i < std::size(pasos);) {
        try {
            pasos[i]();
            ++i;
        } catch (const KtError& e) {
            const int r = TratamientoErroresGeneral(e, 18, rutina);
            if (r == 5) {
                ++i;
            } else if (!(r == 4 && reintenta)) {
                // An error while closing is swallowed: the read has already failed, and the caller
                // gets "" with ValorAux untouched.
                try {
                    db.CierraRecordset(rs);
                } catch (...) {
                }
                return QString();
            }
        }
    }
    try {
        db.CierraRecordset(rs);
    } catch (...) {
    }
    if (leido)
        ValorAux = aux;
    // THEME gets "1" when its row is missing or blank, as " " trims to nothing. The early return
    // above does not pass here, so a failed read of THEME may still give "".
    if (Clave.compare(QLatin1String("THEME"), Qt::CaseInsensitive) == 0 && resultado.trimmed().isEmpty())
        resultado = QStringLiteral("1");
    return resultado;
}

QString textoDeValor(const QVariant& Valor, bool UsaTrim)
{
    QString v = LibFunciones::ValorNoNulo(Valor);
    return UsaTrim ? v.trimmed() : v;
}

// The failed write goes to QZERR.LOG (never shown).
void registraFallo(const QString& rutina, const QString& Clave, qint32 numero, const QString& descripcion)
{
    const KtError err(numero, QStringLiteral("No se grabo la clave ") + Clave.trimmed().toUpper()
                                  + QStringLiteral(": ") + descripcion);
    ErroresAgregarLinea(ErroresRutaLogGeneral(),
                        ErroresLineaLog(QDateTime::currentDateTime(), rutina, err, 0, VarianteErrores::General));
    // The same text goes to the program's log as well, with the routine's name in front.
    platform::logLine(rutina + QStringLiteral(": ") + err.description);
}

// The write of GrabaDfg and GrabaCfgQZ: looks the row up, then adds, updates or deletes it.
bool grabar(DB_Dll& db, const QString& tabla, const QString& Clave, const QVariant& Valor, const QString& ValorAux,
            bool PoliticaNegocio, const QString& Grupo, bool UsaTrim, bool Borrar, bool buscaPorGrupo,
            bool recortaAux, const QString& rutina)
{
    try {
        QString sql = QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock)  WHERE CLAVE = '")
                      + escapa(Clave);
        // GrabaDfg looks within the group, except for DATOS; GrabaCfgQZ passes false and takes the
        // key wherever it is.
        if (buscaPorGrupo && !esGrupoDatos(Grupo))
            sql += QStringLiteral("' AND GRUPO = '") + escapa(Grupo);
        sql += QLatin1Char('\'');

        Recordset rs;
        db.AbrirRecordset(sql, rs, db.gCnn.get(), adOpenDynamic, adLockOptimistic, -1, true);
        // The recordset may come back closed without an exception, so this is tested before Eof: a
        // table that could not be read must not pass for a missing row and lead to an INSERT.
        if (!rs.isOpen()) {
            registraFallo(rutina, Clave, 3704, QStringLiteral("no se pudo leer la tabla ") + tabla);
            return false;
        }
        const bool hayFila = !rs.Eof();
        QString filtro;
        if (hayFila) {
            const QVariant clave = rs.value(QStringLiteral("CLAVE"));
            const QVariant grupo = rs.value(QStringLiteral("GRUPO"));
            // Built from the values stored in the row, not from the arguments. If the key was
            // found in group VENTAS while Grupo is DATOS, the filter still names VENTAS and the
            // SET moves the row. A Null group needs IS NULL, because in SQL a comparison with =
            // NULL matches no row.
            filtro = QStringLiteral(" WHERE CLAVE = ") + db.SQLValue(clave, QStringLiteral("'"))
                     + (grupo.isNull() ? QStringLiteral(" AND GRUPO IS NULL")
                                       : QStringLiteral(" AND GRUPO = ") + db.SQLValue(grupo, QStringLiteral("'")));
        }
        db.CierraRecordset(rs);

        auto texto = [&db](const QString& v) { return db.SQLValue(QVariant(v.isNull() ? QStringLiteral("") : v)); };
        QString escritura;
        if (!hayFila && Borrar)
            return false;  // nothing to delete
        if (hayFila && Borrar) {
            escritura = QStringLiteral("DELETE FROM ") + tabla + filtro;
        } else {
            const QString claveGrabada = Clave.trimmed().toUpper();
            const QString valor = textoDeValor(Valor, UsaTrim);
            const QString politica = PoliticaNegocio ? QStringLiteral("1") : QStringLiteral("0");
            // Decided before trimming: an empty ValorAux leaves the column out of the statement,
            // while one made of spaces counts as given and is stored as "" when trimming applies.
            const bool conAux = !ValorAux.isEmpty();
            const QString aux = (UsaTrim || recortaAux) ? ValorAux.trimmed() : ValorAux;
            if (hayFila) {
                escritura = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET GRUPO = ") + texto(Grupo)
                            + QStringLiteral(", CLAVE = ") + texto(claveGrabada) + QStringLiteral(", VALOR = ")
                            + texto(valor) + QStringLiteral(", PoliticaNegocio = ") + politica
                            + (conAux ? QStringLiteral(", VALORAUX = ") + texto(aux) : QString()) + filtro;
            } else {
                escritura = QStringLiteral("INSERT INTO ") + tabla
                            + (conAux ? QStringLiteral(" (GRUPO, CLAVE, VALOR, PoliticaNegocio, VALORAUX) VALUES (")
                                      : QStringLiteral(" (GRUPO, CLAVE, VALOR, PoliticaNegocio) VALUES ("))
                            + texto(Grupo) + QStringLiteral(", ") + texto(claveGrabada) + QStringLiteral(", ")
                            + texto(valor) + QStringLiteral(", ") + politica
                            + (conAux ? QStringLiteral(", ") + texto(aux) : QString()) + QLatin1Char(')');
            }
        }
        qint32 filas = 0;
        db.EjecutaConsultaSQL(escritura, &filas);
        // A failed statement may show only in the connection's error list, so that is looked at
        // before the row count. The native number is logged when there is one, else the general
        // one. The list is cleared after its first entry was logged, or the next write would find
        // the old error and report failure.
        ErroresADO& E = db.gCnn->Errors;
        if (E.Count() > 0) {
            registraFallo(rutina, Clave, E.Item(0).NativeError ? E.Item(0).NativeError : E.Item(0).Number,
                          E.Item(0).Description);
            E.Clear();
            return false;
        }
        // No error and no row touched: another user may have changed or deleted the row between
        // the lookup and the write, as nothing locks it in between.
        if (filas == 0) {
            registraFallo(rutina, Clave, 0, QStringLiteral("la fila cambio o ya no existe"));
            return false;
        }
        return true;
    } catch (const KtError& e) {
        // Exceptions end here as a log entry and false; a KtError is taken first because it brings
        // its own number.
        registraFallo(rutina, Clave, e.number, e.description);
        return false;
    } catch (const std::exception& e) {
        registraFallo(rutina, Clave, 0, QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace

QString Cfg(const QString& Clave, QString& ValorAux, const QString& Grupo)
{
    DB_Dll& db = gDB();
    if (!db.gOpenFlag)
        return QString();
    // Needed before the table name is passed on, since a blank one would give a SELECT without a
    // table.
    aplicaTablaPorDefecto();
    return leer(db, gTablaConfiguracion, Clave, ValorAux, &Grupo, QStringLiteral("Cfg"), false);
}

QString Cfg(const QString& Clave)
{
    QString aux;
    return Cfg(Clave, aux, kDatos);
}

bool GrabaDfg(const QString& Clave, const QVariant& Valor, const QString& ValorAux, bool PoliticaNegocio,
              const QString& Grupo, bool UsaTrim, bool Borrar)
{
    aplicaTablaPorDefecto();
    DB_Dll& db = gDB();
    if (!db.gOpenFlag) {
        registraFallo(QStringLiteral("GrabaDfg"), Clave, 3704, QStringLiteral("no hay conexion con la base de datos"));
        return false;
    }
    const bool ok = grabar(db, gTablaConfiguracion, Clave, Valor, ValorAux, PoliticaNegocio, Grupo, UsaTrim, Borrar,
                           true, false, QStringLiteral("GrabaDfg"));
    // Called whether the write succeeded or not; with the cache off it does nothing.
    CfgCacheQuitar(Clave, Grupo);
    return ok;
}

QString CfgQZ(const QString& Clave, QString& ValorAux)
{
    // The null group leaves out the GRUPO condition, and the last argument lets the error
    // handler's answer 4 repeat a step.
    return leer(gDB3(), kTablaPorDefecto, Clave, ValorAux, nullptr, QStringLiteral("CfgQZ"), true);
}

QString CfgQZ(const QString& Clave)
{
    QString aux;
    return CfgQZ(Clave, aux);
}

bool GrabaCfgQZ(const QString& Clave, const QVariant& Valor, const QString& ValorAux, bool PoliticaNegocio,
                const QString& Grupo, bool UsaTrim)
{
    // The switches in order: no deleting, a lookup by key alone, and ValorAux trimmed even when
    // UsaTrim is false.
    return grabar(gDB3(), kTablaPorDefecto, Clave, Valor, ValorAux, PoliticaNegocio, Grupo, UsaTrim, false, false,
                  true, QStringLiteral("GrabaCfgQZ"));
}

bool CfgCacheHabilitado()
{
    return false;
}

QString CfgCacheClave(const QString& Clave, const QString& Grupo)
{
    aplicaTablaPorDefecto();
    // Table, group and key are trimmed and put in capitals, so spellings the store treats alike
    // share one entry: group "datos" and key " Theme " give "TA_CONFIGURACION|DATOS|THEME" with
    // the default table.
    return gTablaConfiguracion.trimmed().toUpper() + QLatin1Char('|') + Grupo.trimmed().toUpper() + QLatin1Char('|')
           + Clave.trimmed().toUpper();
}

void CfgCachePrecargarConfiguracion(bool Forzar)
{
    Q_UNUSED(Forzar);
    // The cache is off in this program: nothing to preload.
}

void CfgCacheQuitar(const QString& Clave, const QString& Grupo)
{
    Q_UNUSED(Clave);
    Q_UNUSED(Grupo);
}

void InstalarLectorCfg()
{
    // The lambda fits the three-argument Cfg to a reader of two arguments and drops the auxiliary
    // value.
    gLeerCfg = [](const QString& clave, const QString& grupo) {
        QString aux;
        return Cfg(clave, aux, grupo);
    };
}
