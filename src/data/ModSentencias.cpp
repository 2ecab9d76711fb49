#include "data/ModSentencias.h"

#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/ModErrores.h"
#include "data/ModGeneral.h"
#include "data/PasoConTratamiento.h"
#include "platform/core/Log.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

ListaCamposValores gCamposValores;

namespace {

const QChar CR = QLatin1Char('\r');

// Holds a transaction of the connection open; rolls it back unless it was committed.
class GuardaTransaccion {
public:
    explicit GuardaTransaccion(Conexion& cn) : cn_(cn) {}
    ~GuardaTransaccion() { deshacer(); }
    GuardaTransaccion(const GuardaTransaccion&) = delete;
    GuardaTransaccion& operator=(const GuardaTransaccion&) = delete;

    void iniciar()
    {
        cn_.BeginTrans();
        activa_ = true;
    }
    // Throws when the commit fails; the transaction then stays to be rolled back.
    void confirmar()
    {
        cn_.CommitTrans();
        activa_ = false;
    }
    void deshacer() noexcept
    {
        if (!activa_)
            return;
        activa_ = false;
        if (cn_.nivelTransaccion() == 0 && !cn_.transaccionPerdida()) {
            // Already ended (a lost link takes it along): nothing to roll back, no second error.
            platform::logLine(QStringLiteral("GActualizarDatoScript: la transaccion ya no estaba abierta"));
            return;
        }
        try {
            cn_.RollbackTrans();
        } catch (...) {
            platform::logLine(QStringLiteral("GActualizarDatoScript: no se pudo deshacer la transaccion"));
        }
    }

private:
    Conexion& cn_;
    bool activa_ = false;
};

// The fields' names (or their values) joined with commas.
QString unir(const ListaCamposValores& campos, QString CampoValor::*parte)
{
    QStringList l;
    l.reserve(campos.size());
    for (const CampoValor& p : campos)
        l << p.*parte;
    return l.join(QLatin1Char(','));
}

}  // namespace

void AgregaCampoValor(const QString& Campo, QString& Valor, const QString& Tipo, bool Nuevo)
{
    qsizetype i;
    if (Nuevo) {
        gCamposValores = ListaCamposValores(1);
        i = 0;
    } else {
        if (gCamposValores.isEmpty())
            throw KtError(9, QStringLiteral("Subscript out of range"), QStringLiteral("ModSentencias"),
                          QStringLiteral("AgregaCampoValor"));
        gCamposValores.append(CampoValor{});
        i = gCamposValores.size() - 1;
    }
    // A text goes between apostrophes with its own apostrophes doubled, so it is stored
    // exactly as the lookups find it, the word "null" included. Only a number or a code
    // value loses its apostrophes and takes the word as Null.
    const bool texto = Tipo == QLatin1String("'");
    gCamposValores[i].Campo = Campo;
    if (texto) {
        gCamposValores[i].Valor = gDB().SQLValue(QVariant(Valor), Tipo);
        return;
    }
    Valor.remove(QLatin1Char('\''));
    if (Valor.toUpper() == QLatin1String("NULL")) {
        gCamposValores[i].Valor = QStringLiteral("Null");
        return;
    }
    gCamposValores[i].Valor = gDB().SQLValue(QVariant(Valor), Tipo);
}

void AgregaCampoValor(const QString& Campo, const QString& Valor, const QString& Tipo, bool Nuevo)
{
    QString v = Valor;
    AgregaCampoValor(Campo, v, Tipo, Nuevo);
}

void ArmaSentenciaSQL(ListaCamposValores& Campos, QStringList& Sentencias, const QString& Tabla, bool EsUpdate,
                      QString& Condicion, bool Mantener)
{
    QString sentencia;
    if (EsUpdate) {
        QStringList asignaciones;
        asignaciones.reserve(Campos.size());
        for (const CampoValor& p : Campos)
            asignaciones << p.Campo + QStringLiteral(" = ") + p.Valor;
        if (!Condicion.contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            Condicion = QStringLiteral(" WHERE ") + Condicion;
        sentencia = QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") + asignaciones.join(QLatin1Char(','))
                    + QLatin1Char(' ') + Condicion;
    } else {
        sentencia = QStringLiteral("INSERT INTO ") + Tabla + QLatin1Char(' ') + QLatin1Char('(')
                    + unir(Campos, &CampoValor::Campo) + QLatin1Char(')') + QStringLiteral(" VALUES (")
                    + unir(Campos, &CampoValor::Valor) + QLatin1Char(')');
    }
    Sentencias.append(sentencia);
    Sentencias.append(QString());
    if (!Mantener)
        Campos = ListaCamposValores(1);
}

void ArmaSentenciaSQL(ListaCamposValores& Campos, QStringList& Sentencias, const QString& Tabla, bool EsUpdate,
                      const QString& Condicion, bool Mantener)
{
    QString c = Condicion;
    ArmaSentenciaSQL(Campos, Sentencias, Tabla, EsUpdate, c, Mantener);
}

void ArmaValoresInsert(QString& Texto, ListaCamposValores& Campos, bool Borrar)
{
    Texto += QLatin1Char('(') + unir(Campos, &CampoValor::Campo) + QLatin1Char(')') + QStringLiteral(" VALUES (")
             + unir(Campos, &CampoValor::Valor) + QLatin1Char(')');
    if (Borrar)
        Campos.clear();
}

void GActualizarDatoScript(QStringList& Sentencias, bool& HayError, qint32& NativeError, bool IgnoraDuplicado,
                           bool IgnoraIntegridad, QString& SqlEjecutado, QString& TextoError, bool MuestraMensaje)
{
    HayError = false;

    QStringList lote;
    QString cuerpo;
    for (const QString& s : Sentencias) {
        if (s.trimmed().isEmpty())
            continue;
        lote << s;
        cuerpo += CR + s;
    }
    if (lote.isEmpty())
        return;
    SqlEjecutado = QStringLiteral("BEGIN TRANSACTION ") + CR + CR + cuerpo + CR;

    DB_Dll& db = gDB();
    Conexion& cn = *db.gCnn;
    GuardaTransaccion transaccion(cn);
    qint32 nativo = 0;
    QString textoError;

    cn.Errors.Clear();
    try {
        transaccion.iniciar();
    } catch (const KtError&) {
        // The reason is in the error collection, read below.
    }

    // Each statement runs on its own; the first that fails ends the batch. A run-time error
    // is shown: retry runs the statement again, ignore goes on with the next one.
    // Leaving on the operator's answer rolls the batch back, so the caller must not read it
    // as written: it gets the error that made it leave.
    KtError ultimo;
    const auto tratar = [&ultimo](const KtError& e, int botones, const QString& rutina) {
        ultimo = e;
        return TratamientoErroresGeneral(e, botones, rutina);
    };
    for (qsizetype i = 0; i < lote.size() && cn.Errors.Count() == 0; ++i) {
        if (EjecutarPasoCon(tratar, QStringLiteral("GActualizarDatoScript"), 18,
                            [&] { db.EjecutaConsultaSQL(lote[i]); })
            == Desenlace::Abandonado) {
            HayError = true;
            TextoError = ultimo.description;
            platform::logLine(QStringLiteral("GActualizarDatoScript: lote abandonado y deshecho"));
            return;  // the guard rolls back
        }
    }
    if (cn.Errors.Count() == 0) {
        try {
            transaccion.confirmar();
        } catch (const KtError&) {
            // A refused commit is a failed batch: its error is in the collection.
        }
    }

    const ErroresADO& E = cn.Errors;
    if (E.Count() > 0) {
        nativo = E.Item(0).NativeError;
        HayError = true;
        const int lineas = E.Count() == 1 ? 1 : E.Count() - 1;
        for (int i = 0; i < lineas; ++i) {
            textoError += QString::number(E.Item(i).NativeError) + QStringLiteral(" : ") + E.Item(i).Description
                          + QStringLiteral("\r\n");
            TextoError = textoError;
        }
        if ((IgnoraDuplicado && nativo == Nativo::DuplicateKey) || (IgnoraIntegridad && nativo == Nativo::Constraint)) {
            TextoError = E.Item(0).Description;
            textoError.clear();
        }
        cn.Errors.Clear();
    }

    if (HayError) {
        transaccion.deshacer();
        platform::logLine(QStringLiteral("GActualizarDatoScript: lote deshecho, error %1").arg(nativo));
        RegistraError(SqlEjecutado, LibSistema::NombreEjecutable(), nativo, textoError);
        if (!textoError.trimmed().isEmpty() && MuestraMensaje)
            platform::ui().messageBox(textoError, platform::vbOKOnly | platform::vbCritical,
                                      QStringLiteral("Aviso al Operador!"));
    }
    NativeError = nativo;
}

void RegistraError(const QString& Sql, const QString& Proceso, qint32 ErrorNumber, const QString& Descripcion)
{
    Q_UNUSED(Proceso);  // the row always names this program
    try {
        DB_Dll& db = gDB();
        auto texto = [&db](const QString& v) { return db.SQLValue(QVariant(v.isNull() ? QStringLiteral("") : v)); };
        const QString sql =
            QStringLiteral("INSERT INTO AUX_ERR (Proceso,fecha,Error,Descripcion,sql,PC,Usuario) VALUES (")
            + texto(LibSistema::NombreEjecutable()) + QLatin1Char(',')
            + texto(QDateTime::currentDateTime().toString(FormatoFechaHora())) + QLatin1Char(',')
            + QString::number(ErrorNumber) + QLatin1Char(',')
            + texto(LibFunciones::CortarTextoMaximo(Descripcion, 250)) + QLatin1Char(',') + texto(Sql)
            + QLatin1Char(',') + texto(LibSistema::NombreMaquina()) + QLatin1Char(',') + texto(gUsuarioLogeado)
            + QLatin1Char(')');
        db.gCnn->Execute(sql);
    } catch (...) {
        platform::logLine(QStringLiteral("RegistraError: no se pudo grabar AUX_ERR"));
    }
    gDB().gCnn->Errors.Clear();
}
