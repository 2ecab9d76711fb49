// The rules class: the subdiary journal of the logged user.
#include "accounting/Lbc_Asiento.h"
#include "accounting/Lbc_AsientoInterno.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/ModGeneral.h"
#include "data/SentenciaParametros.h"
#include "data/Dll_Display.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QHash>

using namespace contable;
using namespace lbc;

namespace {

// The busy state on for the life of a scope.
struct GuardaOcupado {
    GuardaOcupado() { LibFunciones::Ocupado(true); }
    ~GuardaOcupado() { LibFunciones::Ocupado(false); }
    GuardaOcupado(const GuardaOcupado&) = delete;
    GuardaOcupado& operator=(const GuardaOcupado&) = delete;
};

struct Linea {
    QVariant fecha, tc, sucursal, numero, letra, cabimporte, cuenta, importe, detalle;
};

QString Texto(const QVariant& v) { return LibFunciones::NuloAVacio(v).toString(); }

}  // namespace

void Lbc_Asiento::GeneraAuxiliarSubdiarios(const QString& Fecha_Desde, const QString& Fecha_Hasta, const QString& TipoSub,
                                           const std::optional<QVariant>& EsArchivoLegal)
{
    const QString rutina = QStringLiteral("GeneraAuxiliarSubdiarios");
    DB_Dll& db = gDB();
    RutinaConTratamiento r(rutina);
    const QString usuario = gUsuarioLogeado;
    const QVariantList registros = ComoValores(VariantesCodigo(TipoSub.trimmed(), 4));
    const QString enRegistros = Marcadores(int(registros.size()));

    // Everything is read and paired first; the user's rows are replaced at the end in one
    // short write transaction, so no writer waits while a question is on the screen.
    QList<QVariantList> filas;

    Conexion::Filas asientos;
    const bool seguir = r.paso([&] {
        const QString desde = Fecha_Desde.trimmed().isEmpty() ? QStringLiteral("01/01/1990") : Fecha_Desde;
        QVariantList v = registros;
        v << FechaDeTexto(desde.trimmed(), rutina) << FechaDeTexto(Fecha_Hasta.trimmed(), rutina);
        asientos = EjecutaConParametros(db,
                                        QStringLiteral("SELECT DISTINCT Periodo, [MES_OPERATIVO], [NUMERO ASIENTO] FROM MV_ASIENTOS "
                                                       "WHERE TIPO_REG IN (")
                                            + enRegistros
                                            + QStringLiteral(") AND FECHA >= ? AND FECHA <= ? ORDER BY [MES_OPERATIVO], [NUMERO ASIENTO]"),
                                        v);
    });
    if (!seguir)
        return;

    if (!asientos.filas.isEmpty()) {
        const bool legal = EsArchivoLegal && (EsArchivoLegal->typeId() == QMetaType::Bool
                                                  ? EsArchivoLegal->toBool()
                                                  : (EsArchivoLegal->toString().trimmed() == QLatin1String("-1")));
        const QString titulo = legal ? QStringLiteral("Archivo Legal de Información") : QStringLiteral("Generando Reporte de Subdiarios");
        // The notice and the busy state end on every way out.
        GuardaCartel cartel(titulo, true);
        GuardaOcupado ocupado;
        QHash<QString, QString> descripciones;
        const auto descripcion = [&](const QVariant& cuenta) {
            const QString c = Texto(cuenta).trimmed();
            auto it = descripciones.constFind(c);
            if (it != descripciones.constEnd())
                return *it;
            const Conexion::Filas f = EjecutaConParametros(
                db, QStringLiteral("SELECT TOP 1 DESCRIPCION FROM MA_CUENTAS  with(nolock)  WHERE CODIGO = ?"), {c});
            const QString d = f.filas.isEmpty() ? QString() : Texto(f.filas.first().value(0));
            descripciones.insert(c, d);
            return d;
        };

        for (const QVariantList& asiento : std::as_const(asientos.filas)) {
            QVariant p, m, n;
            if (!r.paso([&] {
                    p = asiento.value(0);
                    m = asiento.value(1);
                    n = asiento.value(2);
                    if (p.isNull() || m.isNull() || n.isNull())
                        throw KtError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Lbc_Asiento"), rutina);
                }))
                return;
            const QString progreso = FormatoCeros(qint64(NumeroInicial(m)), 4) + QStringLiteral("-")
                                     + FormatoCeros(qint64(NumeroInicial(n)), 7);
            bool cancelado = false;
            gDisplay.CartelMostrar(cancelado, QStringLiteral("Generando el Reporte"), progreso);
            if (cancelado) {
                gDisplay.setSiempre_Visible(false);
                if (platform::ui().messageBox(QStringLiteral("¿Realmente desea abortar el proceso?"),
                                              platform::vbYesNo + platform::vbQuestion, QString())
                    == platform::vbYes)
                    break;
                gDisplay.CartelCerrar();
                gDisplay.CartelInicio(titulo, true);
                gDisplay.CartelMostrar(cancelado, QStringLiteral("Generando el Reporte "), progreso);
                gDisplay.setSiempre_Visible(true);
            }

            QList<Linea> debe, haber;
            if (!r.paso([&] {
                    debe.clear();
                    haber.clear();
                    QVariantList v = registros;
                    v << n << m << p;
                    const Conexion::Filas f = EjecutaConParametros(
                        db,
                        QStringLiteral("SELECT [DEBE-HABER], fecha, TC, Sucursal, Numero, letra, Cabimporte, CUENTA, Importe, "
                                       "Detalle FROM MV_ASIENTOS WHERE TIPO_REG IN (")
                            + enRegistros
                            + QStringLiteral(") AND [NUMERO ASIENTO] = ? AND MES_OPERATIVO = ? AND PERIODO = ? "
                                             "AND [DEBE-HABER] IN ('D', 'H') ORDER BY CUENTA"),
                        v);
                    for (const QVariantList& l : f.filas) {
                        const Linea linea{l.value(1), l.value(2), l.value(3), l.value(4), l.value(5),
                                          l.value(6), l.value(7), l.value(8), l.value(9)};
                        (l.value(0).toString().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? debe : haber)
                            << linea;
                    }
                }))
                return;

            // The side with more lines drives (the debit side on a tie); row k pairs the
            // k-th lines of both sides.
            const bool conduceDebe = debe.size() >= haber.size();
            const QList<Linea>& guia = conduceDebe ? debe : haber;
            const QList<Linea>& otra = conduceDebe ? haber : debe;
            QList<QVariantList> delAsiento;
            if (!r.paso([&] {
                    delAsiento.clear();
                    for (int k = 0; k < guia.size(); ++k) {
                        const Linea& g = guia.at(k);
                        const QDate fecha = FechaDeValor(g.fecha);
                        QVariantList fila{usuario,
                                          qint64(NumeroInicial(p)),
                                          qint64(NumeroInicial(m)),
                                          n,
                                          fecha.isValid() ? QVariant(fecha) : QVariant(),
                                          Texto(g.tc),
                                          Texto(g.sucursal),
                                          Texto(g.numero),
                                          Texto(g.letra),
                                          g.cabimporte,
                                          Texto(g.detalle)};
                        QVariantList lado{Texto(g.cuenta), descripcion(g.cuenta), g.importe};
                        QVariantList pareja{QVariant(), QVariant(), QVariant()};
                        if (k < otra.size())
                            pareja = {Texto(otra.at(k).cuenta), descripcion(otra.at(k).cuenta), otra.at(k).importe};
                        fila += conduceDebe ? lado : pareja;
                        fila += conduceDebe ? pareja : lado;
                        delAsiento << fila;
                    }
                }))
                return;
            filas += delAsiento;
        }
    }

    // Replace the user's rows in one transaction; a failure left there rolls all back.
    // Each row is its own step: retry writes that row again, ignore leaves out that row
    // alone. A transaction lost on the way is begun anew from the deletion.
    const QString inserta = QStringLiteral("INSERT INTO AUX_SUBDIARIOS (Usuario, Periodo, Mes_Operativo, [numero asiento], "
                                           "fecha, TC, Sucursal, Numero, letra, Cabimporte, Concepto, cuenta_D, "
                                           "descripcion_D, importe_D, cuenta_H, descripcion_H, importe_H) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto deshacer = [&] {
        try {
            db.gCnn->RollbackSiAbierta();
        } catch (const KtError&) {
        }
    };
    // A statement of the transaction; a link lost under it takes the transaction along, and
    // the step is then passed over so the loop can begin again.
    const auto enTransaccion = [&](const QString& sql, const QVariantList& valores) {
        if (db.gCnn->transaccionPerdida())
            return;
        try {
            EjecutaSentenciaParametros(db, sql, valores);
        } catch (const KtError&) {
            db.TransaccionPerdidaConEnlace(1);
            throw;
        }
    };
    for (bool deNuevo = true; deNuevo && !r.abandonada();) {
        deNuevo = false;
        bool abierta = false;
        bool ok = r.paso([&] {
            db.gCnn->BeginTrans();
            abierta = true;
        }) && r.paso([&] {
            enTransaccion(QStringLiteral("DELETE FROM AUX_SUBDIARIOS WHERE USUARIO IN (?, ?)"), {usuario.trimmed(), usuario});
        });
        deNuevo = ok && db.gCnn->transaccionPerdida();
        for (qsizetype i = 0; ok && !deNuevo && i < filas.size(); ++i) {
            ok = r.paso([&] { enTransaccion(inserta, filas.at(i)); });
            deNuevo = ok && db.gCnn->transaccionPerdida();
        }
        if (ok && !deNuevo)
            r.paso([&] {
                db.gCnn->CommitTrans();
                abierta = false;
            });
        // Never left open: a commit that failed (even when ignored) writes nothing.
        if (abierta || db.gCnn->transaccionPerdida())
            deshacer();
    }
}
