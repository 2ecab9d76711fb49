/*
 * Formats the program version and fills the status bar's panels from the database object, the
 * logged-in user and the current cash register. A SERVER panel that already has text marks the bar
 * as filled. Filling it can change shared state: an empty gCaja becomes "1", and a register
 * without a description gets a row in the registers table.
 */
#include "forms_support/ModBarraEstado.h"

#include "data/DB_Dll.h"
#include "forms_support/BarraEstado.h"
#include "platform/util/LibFunciones.h"
#include "startup/Globales.h"

#include <QCoreApplication>
#include <QLabel>

QString TextoVersionPrograma()
{
    const QStringList partes = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    // A missing or non-numeric part counts as 0, so version "2.7" shows as "V.2.7.0".
    auto parte = [&](int i) { return QString::number(partes.value(i).toInt()); };
    return QStringLiteral("V.") + parte(0) + QLatin1Char('.') + parte(1) + QLatin1Char('.') + parte(2);
}

namespace {

void Texto(BarraEstado* b, const char* clave, const QString& texto)
{
    if (QLabel* p = b->Panel(QLatin1String(clave)))
        p->setText(texto);
}

QString DescripcionCaja(const QString& tabla, const QString& caja)
{
    try {
        return gDB()
            .DatosTabla(tabla, caja.trimmed(), QStringLiteral("Descripcion"), QStringLiteral("IdCajas"), 8, QString(),
                        true, true)
            .toString();
    } catch (const KtError&) {
        // A failed lookup looks the same as a register without a description, so the caller then
        // tries to insert it.
        return QString();
    }
}

}  // namespace

void InicializaBarraEstado(BarraEstado* Barra, const QString& Mensaje)
{
    if (!Barra)
        return;
    Texto(Barra, "MENSAJE", Mensaje);
    // A second call on the same bar only changes the message.
    if (QLabel* srv = Barra->Panel(QStringLiteral("SERVER")); !srv || !srv->text().isEmpty())
        return;

    // The weights add up to 100; panels are numbered from 1, hence i + 1 below.
    const int pesos[BarraEstado::CantidadPaneles] = {5, 15, 15, 15, 10, 10, 30};
    for (int i = 0; i < BarraEstado::CantidadPaneles; ++i)
        Barra->setAnchoRelativo(i + 1, pesos[i]);

    DB_Dll& db = gDB();
    Texto(Barra, "SERVER", QStringLiteral("Srv: ") + db.gServidor);
    Texto(Barra, "USUARIO", QStringLiteral("Uid: ") + (gUsuarioLogeado.isEmpty() ? db.gUsuario : gUsuarioLogeado));
    Texto(Barra, "BASEDEDATOS", QStringLiteral("Db: ") + db.gDBName);
    if (QLabel* p = Barra->Panel(QStringLiteral("BASEDEDATOS")))
        p->setToolTip(p->text());

    // A reference, so the default register is stored in gCaja for the rest of the program.
    QString& caja = gCaja;
    if (caja.isEmpty())
        caja = QStringLiteral("1");
    if (DescripcionCaja(QStringLiteral("@Admin_V_TA_Cajas"), caja).trimmed().isEmpty()) {
        // A failed insert is ignored: the bar is still filled.
        try {
            db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES (") +
                                  db.SQLValue(LibFunciones::AlinearCodigo(caja.trimmed(), 4)) + QLatin1Char(',') +
                                  db.SQLValue(QStringLiteral("CAJA ") + caja) + QLatin1Char(')'));
        } catch (const KtError&) {
        }
    }
    Texto(Barra, "CAJA", caja + QLatin1Char(' ') + DescripcionCaja(QStringLiteral("V_TA_Cajas"), caja));

    Texto(Barra, "VERSION", TextoVersionPrograma());
    for (const char* clave : {"SERVER", "USUARIO", "BASEDEDATOS", "CAJA"})
        if (QLabel* p = Barra->Panel(QLatin1String(clave)))
            p->setToolTip(p->text());
}
