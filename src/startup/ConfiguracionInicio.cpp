/*
 * Fills the program's global settings at startup from the configuration table and the user's row.
 * CfgMasUsadas sets the reader and the table name first, because the later steps read through Cfg,
 * and runs each step under paso so that one failure does not stop the rest. The business unit is
 * loaded before the company data, which is looked up by it. DatosEmpresaUnidadNegocio prefers the
 * unit's own data and fills what is still empty from the general settings.
 */
#include "startup/ConfiguracionInicio.h"

#include "data/DB_Dll.h"
#include "platform/core/Log.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/Moneda.h"
#include "startup/Configuracion.h"
#include "startup/Globales.h"

#include <cmath>
#include <functional>

namespace {

const QString kUnidadPorDefecto = QStringLiteral("   1");

bool esSi(const QString& clave)
{
    // The value is not trimmed, so only "SI" in any case is a yes; a missing key (" ") and a
    // failed read ("") are both a no.
    return Cfg(clave).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

// A colour setting as a whole number; false when its text is no number.
bool leeColor(const QString& clave, qint32& color)
{
    bool esNumero = false;
    const Moneda m = LibFunciones::TextoAMoneda(Cfg(clave), &esNumero);
    if (!esNumero)
        return false;
    const double d = std::nearbyint(m.round(0).toDouble());
    // Checked before the cast, because converting a double outside the range of qint32 is
    // undefined in C++. Each refusal leaves color as it was, so a bad setting keeps the value
    // already in the global.
    if (d < double(INT32_MIN) || d > double(INT32_MAX))
        return false;
    color = qint32(d);
    return true;
}

// Each step of the load ignores its own failure and the load goes on.
void paso(const char* nombre, const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        platform::logLine(QStringLiteral("CfgMasUsadas (%1): %2").arg(QLatin1String(nombre), QString::fromUtf8(e.what())));
    } catch (...) {
        // Catches what does not derive from std::exception, so nothing thrown by a step gets past
        // this function.
        platform::logLine(QStringLiteral("CfgMasUsadas (%1): error").arg(QLatin1String(nombre)));
    }
}

}  // namespace

QString CargaUnidadNegocioUsuario(const QString& Usuario)
{
    // Not the previous user's unit: a user without a row or unit gets the default.
    gUnidadNegocio.clear();
    try {
        DB_Dll& db = gDB();
        const QString sql = QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ")
                            + db.SQLValue(QVariant(Usuario.isNull() ? QStringLiteral("") : Usuario),
                                          QStringLiteral("'"));
        Recordset rs;
        db.AbrirRecordset(sql, rs, nullptr, adOpenForwardOnly, adLockReadOnly, -1, true);
        // A recordset that did not open is treated like a user without a row.
        if (rs.isOpen() && !rs.Eof())
            gUnidadNegocio = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("UNegocio")));
        db.CierraRecordset(rs);
    } catch (const std::exception& e) {
        platform::logLine(QStringLiteral("CargaUnidadNegocioUsuario: %1").arg(QString::fromUtf8(e.what())));
    }
    // Reached after a caught exception too, so the failed lookup also ends in the default unit.
    if (gUnidadNegocio.isEmpty())
        gUnidadNegocio = kUnidadPorDefecto;
    return gUnidadNegocio;
}

void CfgMasUsadas(const QString& ProgramaPath)
{
    Q_UNUSED(ProgramaPath);
    InstalarLectorCfg();
    // Set before the first Cfg call. Not being blank, it is left alone by the default that Cfg
    // would otherwise apply.
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    paso("cache", [] { CfgCachePrecargarConfiguracion(true); });
    paso("TituloClientes", [] { gTituloClientes = Cfg(QStringLiteral("TituloClientes")).trimmed(); });
    paso("CantidadDecimales", [] { gCantidadDecimales = Cfg(QStringLiteral("CantidadDecimales")); });
    paso("SS_CONFIDENCIALIDAD", [] { gConfidencialidad = esSi(QStringLiteral("SS_CONFIDENCIALIDAD")); });
    // gUsuarioLogeado has to be set before the load, or the unit is looked up for the wrong user.
    paso("UNegocio", [] { CargaUnidadNegocioUsuario(gUsuarioLogeado); });
    paso("UNIDADDEMEDIDA_KG", [] { gUnidadMedidaKG = Cfg(QStringLiteral("UNIDADDEMEDIDA_KG")).trimmed(); });
    paso("colores", [] {
        leeColor(QStringLiteral("CFondo"), gColorFondo);
        leeColor(QStringLiteral("CLetra"), gColorLetra);
        // The results of leeColor are not looked at: a colour that could not be read takes part in
        // this comparison with the value its global already had.
        if (gColorFondo == gColorLetra) {
            // Text the colour of its background cannot be read: back to the suite's pair.
            GrabaDfg(QStringLiteral("CFondo"), 16774118, QString(), false, QStringLiteral("DATOS"), true, false);
            GrabaDfg(QStringLiteral("CLetra"), 0, QString(), false, QStringLiteral("DATOS"), true, false);
        }
    });
    paso("UTILIZARFECHADIA", [] { gUtilizarFechaDia = esSi(QStringLiteral("UTILIZARFECHADIA")); });
    paso("AsignacionAutomaticaDeLoteING", [] { gAsignaLoteING = esSi(QStringLiteral("AsignacionAutomaticaDeLoteING")); });
    paso("AsignacionAutomaticaDeLoteINGOP",
         [] { gAsignaLoteINGOP = esSi(QStringLiteral("AsignacionAutomaticaDeLoteINGOP")); });
    paso("DatosEmpresaUnidadNegocio", [] {
        QString razon, cuit, inicio, iibb, iva, pdv, domicilio;
        DatosEmpresaUnidadNegocio(gUnidadNegocio, razon, cuit, inicio, iibb, iva, pdv, domicilio);
    });
}

// The outputs are not cleared on entry. With an empty unit, or one without a row, the values
// passed in stay, and only the empty ones are filled from the general settings.
void DatosEmpresaUnidadNegocio(const QString& UnidadNegocio, QString& RazonSocial, QString& Cuit,
                               QString& InicioActividades, QString& IngresosBrutos, QString& CondicionIva,
                               QString& PuntoVenta, QString& Domicilio)
{
    if (!UnidadNegocio.isEmpty()) {
        Recordset rs;
        DB_Dll& db = gDB();
        if (db.ExisteEnTabla(QStringLiteral("v_ta_unidadNegocio"), LibFunciones::AlinearCodigo(UnidadNegocio),
                             QStringLiteral("codigo"), &rs, 8, QString(), true)) {
            RazonSocial = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("razon_social")));
            Cuit = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("Cuit")));
            // Read before the recordset is closed, but assigned only at the end of the block.
            const QString pdv = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("PDV"))).trimmed();
            db.CierraRecordset(rs);
            // The Cuit decides for the whole set: without one, the unit's name is dropped too, so
            // that the general settings supply a matching name and Cuit and not a mixture. The
            // point of sale is the unit's in both cases and has no general setting to fall back
            // on.
            if (!Cuit.isEmpty()) {
                const QString u = UnidadNegocio.trimmed();
                // Codes may carry leading blanks, so the trimmed one is used: "   1" gives the key
                // INICIO_ACTIVIDADES_UN_1. Trimming the value matters as well, since it turns the
                // " " of a missing key into "", which the tests below need in order to fall back.
                InicioActividades = Cfg(QStringLiteral("INICIO_ACTIVIDADES_UN_") + u).trimmed();
                IngresosBrutos = Cfg(QStringLiteral("INGRESOS_BRUTOS_UN_") + u).trimmed();
                CondicionIva = Cfg(QStringLiteral("CONDICIONIVA_UN_") + u).trimmed();
                Domicilio = Cfg(QStringLiteral("DOMICILIO_UN_") + u).trimmed();
            } else {
                RazonSocial.clear();
                InicioActividades.clear();
                IngresosBrutos.clear();
                CondicionIva.clear();
                Domicilio.clear();
            }
            PuntoVenta = pdv;
        }
    }
    if (RazonSocial.isEmpty())
        RazonSocial = Cfg(QStringLiteral("NOMBRE"));
    if (Cuit.isEmpty())
        Cuit = Cfg(QStringLiteral("cuit"));
    if (CondicionIva.isEmpty())
        CondicionIva = Cfg(QStringLiteral("CONDIVAEMPRESA"));
    if (InicioActividades.isEmpty())
        InicioActividades = Cfg(QStringLiteral("INICIOACTIVIDADES")).trimmed();
    if (IngresosBrutos.isEmpty())
        IngresosBrutos = Cfg(QStringLiteral("NROINGRESOSBRUTOS")).trimmed();
    // The parts are joined with fixed gaps: CALLE "Mitre", NUMERO "100", PISO "2" and Departamento
    // "B" give "Mitre 100  2 B". A missing part adds the single space that Cfg returns for it.
    if (Domicilio.isEmpty())
        Domicilio = Cfg(QStringLiteral("CALLE")) + QLatin1Char(' ') + Cfg(QStringLiteral("NUMERO"))
                    + QStringLiteral("  ") + Cfg(QStringLiteral("PISO")) + QLatin1Char(' ')
                    + Cfg(QStringLiteral("Departamento"));
}
