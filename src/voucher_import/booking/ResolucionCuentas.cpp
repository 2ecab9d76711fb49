// Account resolution and creation.
#include "voucher_import/run/MotorImportacion.h"

#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "masterdata/ast.h"
#include "masterdata/ModCuitAFIP.h"
#include "masterdata/ModDocumentos.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "accounting/UtilContable.h"
#include "voucher_import/readers/LectorPxSolCaja.h"
#include "voucher_import/readers/LectorPxSolVentas.h"
#include "voucher_import/record/UtilColumnas.h"

#include <algorithm>

namespace {

// The two views an account is looked up in; the name goes into the statement, so no other
// text passes.
QString vistaDeCuentas(const QString& tabla)
{
    const QString t = tabla.trimmed();
    if (t.compare(QLatin1String("VT_CLIENTES"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("VT_CLIENTES");
    if (t.compare(QLatin1String("VT_PROVEEDORES"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("VT_PROVEEDORES");
    throw KtError(5, QStringLiteral("Llamada a procedimiento o argumento no válidos: tabla ") + tabla,
                  QStringLiteral("ResolucionCuentas"), QStringLiteral("VerificarCuenta"));
}

// The first account of the view whose document, trimmed, is `documento`. The accounts
// holding it are found first by the index of the additional data, so the lookup does not
// walk every customer or supplier.
bool BuscarPorDocumento(const QString& vista, const QString& documento, Recordset& rs)
{
    const QString condicion = QStringLiteral(
        "WHERE CODIGO IN (SELECT CODIGO FROM MA_CUENTASADIC WITH (NOLOCK) WHERE LTRIM(RTRIM(NUMERO_DOCUMENTO)) = ?) "
        "AND LTRIM(RTRIM(NUMERO_DOCUMENTO)) = ?");
    return gDB().ExisteEnTabla(vista, documento, QStringLiteral("NUMERO_DOCUMENTO"), &rs, 8, condicion, true,
                               {documento.trimmed(), documento.trimmed()});
}

// An account that may be taken in several attempts: the code after `tomado` at the same
// width (its trailing digits counted one up).
QString codigoSiguiente(const QString& tomado)
{
    QString c = tomado.trimmed();
    int i = int(c.size());
    while (i > 0 && c[i - 1].isDigit())
        --i;
    if (i == c.size())
        return c + u'1';
    QString digitos = c.mid(i);
    int k = int(digitos.size()) - 1;
    while (k >= 0) {
        if (digitos[k] == u'9') {
            digitos[k] = u'0';
            --k;
        } else {
            digitos[k] = QChar(digitos[k].unicode() + 1);
            break;
        }
    }
    if (k < 0)
        digitos.prepend(u'1');
    return c.left(i) + digitos;
}

// Whether code a comes after code b (longer codes after shorter ones).
bool codigoPosterior(const QString& a, const QString& b)
{
    const QString x = a.trimmed(), y = b.trimmed();
    if (x.size() != y.size())
        return x.size() > y.size();
    return x.compare(y, Qt::CaseInsensitive) > 0;
}

// The columns of the additional-data row, in the table's order; those not given a value
// are written Null.
const char* const kColumnasAdic[] = {
    "CODIGO", "CONTACTO", "CALLE", "NUMERO", "PISO", "DEPARTAMENTO", "CPOSTAL", "LOCALIDAD", "PROVINCIA", "PAIS",
    "TELEFONO", "FAX", "MAIL", "DOCUMENTO_TIPO", "NUMERO_DOCUMENTO", "IVA", "OBSERVACIONES", "Limite_Credito",
    "idCond_Cpra_Vta", "IDCategoria", "FechaHora_Grabacion", "FechaHora_Modificacion", "IdLista", "Clase",
    "IdVendedor", "IdMotivoVta", "IdMotivoCpra", "ExentoIvaServicios", "ExentoIvaArticulos", "ExentoIVAOtros",
    "Descuento", "RETIVA_IdRetencion", "RETIBR_IdRetencion", "RETGAN_IdRetencion", "LugarEntrega", "CALLE_FIS",
    "NUMERO_FIS", "PISO_FIS", "DEPARTAMENTO_FIS", "CPOSTAL_FIS", "LOCALIDAD_FIS", "PROVINCIA_FIS", "PAIS_FIS",
    "TELEFONO_FIS", "FAX_FIS", "CodigoImputacion", "Consignacion", "ZONA", "RETIVA_NROINS", "RETIBR_NROINS",
    "RETGAN_NROINS", "Clave", "IdVendedor1", "IdVendedor2", "IdVendedor3", "IdVendedor4", "IdVendedor5",
    "Limite_Credito1", "Limite_Credito2", "Limite_Credito3", "Limite_Credito4", "Limite_Credito5", "DatosPago",
    "WEB", "FCC_Sin_OC", "Dto1", "Dto2", "Dto3", "OCCambiaCosto", "idCond_Cpra_Vta_Vdor1", "idCond_Cpra_Vta_Vdor2",
    "idCond_Cpra_Vta_Vdor3", "idCond_Cpra_Vta_Vdor4", "idCond_Cpra_Vta_Vdor5", "EmiteSobresPorOP", "ProveedorLocal",
    "ProveedorCompartido", "idDepositoEntregaOC", "FhVtoExento", "RETIBR_IdRetencionOnLine", "SIAP_IVA_REG_RET_PERC",
    "IdListaRMTRF", "Clasificacion", "RETSUSS_IdRetencion"};

const char* const kCerosAdic[] = {"Limite_Credito", "ExentoIvaServicios", "ExentoIvaArticulos", "ExentoIVAOtros",
                                  "Descuento", "Consignacion", "Limite_Credito1", "Limite_Credito2", "Limite_Credito3",
                                  "Limite_Credito4", "Limite_Credito5", "FCC_Sin_OC", "Dto1", "Dto2", "Dto3",
                                  "OCCambiaCosto", "EmiteSobresPorOP", "ProveedorLocal", "ProveedorCompartido"};

struct DatosAlta {
    bool cliente = true;
    QString nombre, documento, calle;
    QVariant cpostal;   // Null for customers
    QString localidad, provincia;
};

// The guard of a conditional insert: no row of the table holds the code. The code goes in
// as a literal so that every mark stays in the VALUES list, whatever form the engine's
// translation gives the statement.
QString SinCodigo(const QString& tabla, const QString& codigo)
{
    return QStringLiteral("IF NOT EXISTS (SELECT 1 FROM ") + tabla + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE CODIGO = ")
           + gDB().SQLValue(codigo, QStringLiteral("'")) + QStringLiteral(") ");
}

// The account row, added only when no MA_CUENTAS row holds the code.
void insertarCuenta(const QString& codigo, const DatosAlta& d)
{
    const QString sql =
        SinCodigo(QStringLiteral("MA_CUENTAS"), codigo)
        + QStringLiteral(
            "INSERT INTO MA_CUENTAS (CODIGO, DV, DESCRIPCION, TITULO, AJUSTE, INDICE, BLOQUEO, MANUAL, MANUAL_HABER, "
            "FechaHora_Grabacion, FechaHora_Modificacion, Libro_Iva_Compras, Libro_Iva_Ventas, Bienes, "
            "Codigo_Deprec_Acumulada, Codigo_Deprec_Ejercicio, Dada_De_Baja, TipoVista, PideVencimiento, "
            "CuentaPrincipal, CajaYBanco, CodigoOpcional, MedioDePago, Moneda, NoPideDatosTarjeta, Terceros, "
            "CodTarjeta_ConcAuto, usaCCostos, CC_DIST) "
            "VALUES (?, NULL, ?, 0, 0, '0', 0, '', NULL, NULL, NULL, 0, 1, 0, NULL, NULL, 0, ?, 1, '', 0, '', NULL, "
            "NULL, 0, 0, NULL, 0, NULL)");
    EjecutaSentenciaParametros(gDB(), sql, {codigo, d.nombre, d.cliente ? QStringLiteral("CL") : QStringLiteral("PR")});
}

// The additional-data row, added only when no MA_CUENTASADIC row holds the code.
void insertarAdicional(const QString& codigo, const DatosAlta& d)
{
    QHash<QString, QVariant> valores{
        {QStringLiteral("CODIGO"), codigo},
        {QStringLiteral("CALLE"), d.calle},
        {QStringLiteral("CPOSTAL"), d.cpostal},
        {QStringLiteral("LOCALIDAD"), d.localidad},
        {QStringLiteral("PROVINCIA"), d.provincia},
        {QStringLiteral("PAIS"), QStringLiteral("   1")},
        {QStringLiteral("DOCUMENTO_TIPO"), QStringLiteral("   1")},
        {QStringLiteral("NUMERO_DOCUMENTO"), d.documento},
        {QStringLiteral("IVA"), QStringLiteral("   1")},
        {QStringLiteral("idCond_Cpra_Vta"), QStringLiteral("   1")},
        {QStringLiteral("FechaHora_Grabacion"), FechaServidor()},
        {QStringLiteral("Clase"), 1},
        {QStringLiteral("IdMotivoVta"), QStringLiteral("   1")},
        {QStringLiteral("OBSERVACIONES"), QString(QLatin1String(""))},
        {QStringLiteral("CodigoImputacion"), QString(QLatin1String(""))},
    };
    for (const char* c : kCerosAdic)
        valores.insert(QLatin1String(c), 0);
    QStringList columnas, marcas;
    QVariantList ligados;
    for (const char* c : kColumnasAdic) {
        const QString col = QLatin1String(c);
        columnas << col;
        const auto it = valores.constFind(col);
        if (it == valores.constEnd() || it->isNull()) {
            marcas << QStringLiteral("NULL");
        } else {
            marcas << QStringLiteral("?");
            ligados << *it;
        }
    }
    const QString sql = SinCodigo(QStringLiteral("MA_CUENTASADIC"), codigo) + QStringLiteral("INSERT INTO MA_CUENTASADIC (")
                        + columnas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                        + marcas.join(QStringLiteral(", ")) + QStringLiteral(")");
    EjecutaSentenciaParametros(gDB(), sql, ligados);
}

// Whether a row of the table holds the code; inside the write transaction the read keeps
// its key range on SQL Server until the commit.
bool tieneCodigo(const QString& tabla, const QString& codigo)
{
    Recordset rs;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("SELECT COUNT(*) AS N FROM ") + tabla
                                 + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE CODIGO = ?"),
                             {codigo}, rs);
    return !rs.Eof() && rs.value(0).toLongLong() > 0;
}

// The chart's code length, from the digits of its levels (0 when they are not set).
int LargoDelPlan()
{
    int n = 0;
    for (int k = 1; k <= 6; ++k)
        n += gDigitosCuenta[k];
    return n;
}

// A code of the title's range: the title's digits, then digits up to the chart's length.
bool CodigoDelTitulo(const QString& codigo, const QString& titulo, int largo)
{
    if (largo <= titulo.size())
        return true;  // no chart length to hold it to
    if (codigo.size() != largo || !codigo.startsWith(titulo, Qt::CaseInsensitive))
        return false;
    for (qsizetype i = titulo.size(); i < codigo.size(); ++i)
        if (!codigo[i].isDigit())
            return false;
    return true;
}

// The lowest code of the title's range no account holds, "" when the range is full: used
// when the code after the greatest one would leave the range.
QString PrimerCodigoLibre(const QString& titulo, int largo)
{
    if (largo <= titulo.size())
        return QString();
    QString candidato = titulo + QString(largo - titulo.size() - 1, u'0') + u'1';
    Recordset rs;
    AbrirRecordsetParametros(gDB(), QStringLiteral("SELECT CODIGO FROM MA_CUENTAS WHERE CODIGO LIKE ? ORDER BY CODIGO"),
                             {titulo + QString(largo - titulo.size(), u'_')}, rs);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString c = rs.texto(QStringLiteral("CODIGO")).trimmed();
        if (!CodigoDelTitulo(c, titulo, largo) || c < candidato)
            continue;
        if (c != candidato)
            break;
        candidato = codigoSiguiente(candidato);
    }
    return CodigoDelTitulo(candidato, titulo, largo) ? candidato : QString();
}

// The account of the side that holds the document (as given, or as a CUIT with hyphens),
// "" none. Inside the write transaction: what every other import has committed.
QString CuentaDelDocumento(bool cliente, const QString& documento)
{
    const QString cuit = documento.trimmed();
    if (EsDocumentoGenerico(cuit))
        return QString();
    const QString vista = cliente ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
    Recordset rs;
    bool encontrada = BuscarPorDocumento(vista, cuit, rs);
    if (!encontrada && cuit.size() == 11 && !cuit.contains(u'-'))
        encontrada = BuscarPorDocumento(vista, cuit.left(2) + u'-' + cuit.mid(2, 8) + u'-' + cuit.right(1), rs);
    return encontrada ? LibFunciones::ValorSinNulo(rs.value(QStringLiteral("CODIGO"))).trimmed() : QString();
}

// Both rows of a new account in one write transaction, under the next code of the title.
// A code another import took meanwhile (a row already holds it, or a duplicate key) moves
// on to the next code. `dado`, when not empty, is tried first if it is a code of the
// title's range (*descartado tells it was not). Codes never leave the title's range nor the
// chart's length. False when no account could be created (the failure is left in the
// connection's Errors). An account another import created for the same document since it
// was looked up is taken instead (*reutilizada), never a second one.
bool crearCuenta(const QString& titulo, const QString& dado, const DatosAlta& d, QString& creada,
                 bool* descartado = nullptr, bool* reutilizada = nullptr, bool soloDado = false)
{
    constexpr int kIntentos = 50;
    // No account for a document the tax site could not have issued (the entry's checks say why).
    if (!MotivoDocumentoParaAlta(d.documento).isEmpty())
        return false;
    Conexion& cn = *gDB().gCnn;
    QString tomado;
    bool probarDado = true;
    for (int intento = 0; intento < kIntentos; ++intento) {
        const int nivel = cn.nivelTransaccion();
        QString codigo;
        bool esDado = false;
        try {
            cn.BeginTrans();
            if (const QString existente = CuentaDelDocumento(d.cliente, d.documento); !existente.isEmpty()) {
                cn.RollbackTrans();
                creada = existente;
                if (reutilizada)
                    *reutilizada = true;
                return true;
            }
            codigo = UltimoClienteProveedor(titulo).trimmed();
            if (codigo.isEmpty()) {
                cn.RollbackTrans();
                return false;
            }
            if (!tomado.isEmpty() && !codigoPosterior(codigo, tomado))
                codigo = codigoSiguiente(tomado);
            const int largo = LargoDelPlan();
            if (!CodigoDelTitulo(codigo, titulo, largo)) {
                codigo = PrimerCodigoLibre(titulo, largo);
                if (codigo.isEmpty() || (!tomado.isEmpty() && codigo == tomado)) {
                    cn.RollbackTrans();
                    return false;
                }
            }
            if (probarDado && !dado.trimmed().isEmpty()) {
                if (CodigoDelTitulo(dado.trimmed(), titulo, largo) && dado.trimmed().size() == codigo.size()) {
                    codigo = dado.trimmed();
                    esDado = true;
                } else if (descartado) {
                    *descartado = true;
                }
            }
            probarDado = false;
            // Only the code the line names will do: no other code stands for it.
            if (soloDado && !esDado) {
                cn.RollbackTrans();
                return false;
            }
            if (tieneCodigo(QStringLiteral("MA_CUENTAS"), codigo) || tieneCodigo(QStringLiteral("MA_CUENTASADIC"), codigo)) {
                if (soloDado) {
                    cn.RollbackTrans();
                    return false;
                }
                cn.RollbackTrans();
                if (!esDado)
                    tomado = codigo;
                continue;
            }
            insertarCuenta(codigo, d);
            insertarAdicional(codigo, d);
            // A count of rows is not told alike by every engine (nor through a synonym):
            // the rows themselves show that both went in.
            if (!tieneCodigo(QStringLiteral("MA_CUENTAS"), codigo)
                || !tieneCodigo(QStringLiteral("MA_CUENTASADIC"), codigo)) {
                cn.RollbackTrans();
                return false;
            }
            cn.CommitTrans();
            creada = codigo;
            return true;
        } catch (const KtError& e) {
            const bool duplicado = !cn.Errors.items().isEmpty() && cn.Errors[0].NativeError == Nativo::DuplicateKey;
            const ErroresADO errores = cn.Errors;
            if (cn.transaccionPerdida() || cn.nivelTransaccion() > nivel) {
                try {
                    cn.RollbackTrans();
                } catch (const KtError&) {
                }
            }
            cn.Errors = errores;
            if (!duplicado || codigo.isEmpty())
                return false;
            if (!esDado)
                tomado = codigo;
        }
    }
    return false;
}

}  // namespace

QString MotorImportacion::VerificarCuenta(QString& Cuenta, const QString& Cuit, QString& Razon, const QString& Calle,
                                          const QString& TablaActiva, bool Ventas, bool altaCuentaAuto,
                                          bool& hayCtaInexistente, bool* porCrear)
{
    hayCtaInexistente = false;
    if (porCrear)
        *porCrear = false;
    // Compare-only writes nothing: no account is created either (one left for later is only
    // named, as booking would create it).
    if (SoloComparar() && !porCrear)
        altaCuentaAuto = false;
    const QString vista = vistaDeCuentas(TablaActiva);
    const bool generico = EsDocumentoGenerico(Cuit);
    const auto noResuelta = [&] {
        Informar(ResultadoComprobante::LineaRechazada,
                 kTextoCuentaInexistente + Cuit + QStringLiteral(" | Razon : ") + Razon);
        hayCtaInexistente = true;
    };
    const auto crear = [&]() -> bool {
        // Left for later: the voucher first passes its checks, so a refused one creates nothing.
        if (porCrear) {
            *porCrear = Ventas ? !Cuit.isEmpty() : true;
            return *porCrear;
        }
        QString calle = Calle;
        return Ventas ? AltaCliente(Razon, Cuit, Cuenta, calle) : AltaProveedor(Razon, Cuit, Cuenta, calle, false);
    };
    // A generic document names nobody, but a line that names its account gets that very code,
    // when it is one of the side's title; never another.
    const auto crearConCodigo = [&]() -> bool {
        const QString titulo = Cfg(Ventas ? QStringLiteral("TituloClientes") : QStringLiteral("TituloProveedores")).trimmed();
        if (!CodigoDelTitulo(Cuenta.trimmed(), titulo, LargoDelPlan()))
            return false;
        if (porCrear) {
            *porCrear = true;
            return true;
        }
        QString calle = Calle;
        return Ventas ? AltaCliente(Razon, Cuit, Cuenta, calle, true) : AltaProveedor(Razon, Cuit, Cuenta, calle, false, true);
    };

    bool porOmision = false;
    Recordset rs;
    const QString cuit = Cuit.trimmed();
    // An empty document names nobody: it would match any account stored without one. The
    // account found for a CUIT is kept for the run (one the run creates is found then).
    QString hallada;
    const auto porDocumento = [&] {
        const QString clave = vista + u'|' + cuit;
        if (auto it = estado_.CuentaPorDocumento.constFind(clave); it != estado_.CuentaPorDocumento.constEnd()) {
            hallada = it.value();
            return true;
        }
        bool encontrada = !cuit.isEmpty() && BuscarPorDocumento(vista, cuit, rs);
        if (!encontrada && !cuit.isEmpty())
            encontrada = BuscarPorDocumento(vista, cuit.left(2) + u'-' + cuit.mid(2, 8) + u'-' + cuit.right(1), rs);
        if (encontrada) {
            hallada = LibFunciones::ValorSinNulo(rs.value(QStringLiteral("CODIGO")));
            estado_.CuentaPorDocumento.insert(clave, hallada);
        }
        return encontrada;
    };
    // The view's name of an account found in it, kept for the run.
    const auto enVista = [&](QString& razon) {
        const QString clave = vista + u'|' + Cuenta;
        if (auto it = estado_.RazonPorCuenta.constFind(clave); it != estado_.RazonPorCuenta.constEnd()) {
            razon = it.value();
            return true;
        }
        if (!gDB().ExisteEnTabla(vista, Cuenta, QStringLiteral("CODIGO"), &rs, 8, QString(), true))
            return false;
        razon = LibFunciones::ValorSinNulo(rs.value(QStringLiteral("razon_social"))).trimmed();
        estado_.RazonPorCuenta.insert(clave, razon);
        return true;
    };
    if (!Cuenta.trimmed().isEmpty()) {
        if (QString razon; enVista(razon)) {
            Razon = razon;
        } else if (altaCuentaAuto && !generico && porDocumento()) {
            // The account an earlier run created for this CUIT: a second one would book
            // the same vouchers again.
            Cuenta = hallada;
        } else if (altaCuentaAuto && generico && !cuit.isEmpty()) {
            if (!crearConCodigo()) {
                noResuelta();
                return Cuenta;
            }
        } else if (!altaCuentaAuto || generico || cuit.isEmpty() || !crear()) {
            // No account is created for nobody: without a document it would be a new one
            // on every run, each booking the voucher again.
            noResuelta();
            return Cuenta;
        }
    } else {
        if (porDocumento()) {
            Cuenta = hallada;
        } else if (!altaCuentaAuto || generico || cuit.isEmpty()) {
            // Nobody to create: a sale without a document is the final consumer's.
            Cuenta = Ventas ? estado_.CuentaConsumidorFinal.trimmed() : estado_.CuentaProveedoresVarios;
            porOmision = true;
        } else if (!crear()) {
            noResuelta();
            return Cuenta;
        }
    }

    // No voucher goes on account "" nor on a fallback account the chart does not hold.
    if (porCrear && *porCrear)
        return Cuenta;
    if (Cuenta.trimmed().isEmpty()) {
        noResuelta();
    } else if (porOmision) {
        const QString clave = estado_.NroTransmision + u'|' + Cuenta.trimmed();
        auto it = estado_.CuentasPorOmisionVerificadas.constFind(clave);
        if (it == estado_.CuentasPorOmisionVerificadas.constEnd())
            it = estado_.CuentasPorOmisionVerificadas.insert(
                clave, gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), Cuenta, QStringLiteral("Codigo"), nullptr, 8,
                                           QString(), true));
        if (!it.value())
            noResuelta();
    }
    return Cuenta;
}

bool MotorImportacion::AltaCliente(const QString& nombre, const QString& Cuit, QString& Cuenta, const QString& Calle,
                                   bool soloCodigoDado)
{
    if (Cuit.isEmpty())
        return false;
    DatosAlta d;
    d.cliente = true;
    d.nombre = nombre.trimmed().isEmpty() ? QStringLiteral(".") : nombre;
    d.documento = Cuit;
    d.calle = Calle;
    d.cpostal = QVariant();
    d.localidad = QStringLiteral(".");
    d.provincia = QStringLiteral("   1");
    QString creada;
    bool descartado = false, reutilizada = false;
    if (!crearCuenta(Cfg(QStringLiteral("TituloClientes")).trimmed(), Cuenta, d, creada, &descartado, &reutilizada,
                     soloCodigoDado))
        return false;
    if (descartado && !reutilizada)
        Informar(ResultadoComprobante::Aviso,
                 QStringLiteral("Codigo %1 fuera del titulo de clientes, se creo la cuenta %2 - CUIT : %3 | Razon : %4")
                     .arg(Cuenta.trimmed(), creada, Cuit, nombre));
    Cuenta = creada;
    return true;
}

bool MotorImportacion::AltaProveedor(const QString& nombre, const QString& Cuit, QString& Cuenta, QString& Calle,
                                     bool ObtenerDatosDeAfip, bool soloCodigoDado)
{
    DatosAlta d;
    d.cliente = false;
    d.nombre = nombre;
    d.documento = Cuit.isEmpty() ? QStringLiteral("1") : Cuit;
    d.calle = Calle;
    d.cpostal = QString(QLatin1String(""));
    d.localidad = QStringLiteral(".");
    d.provincia = LibFunciones::AlinearCodigo(QStringLiteral("1"), 4);
    if (ObtenerDatosDeAfip) {
        QString numero = Cuit;
        for (const QChar c : {QLatin1Char('-'), QLatin1Char('/'), QLatin1Char('.'), QLatin1Char(' ')})
            numero.remove(c);
        QString denominacion, direccion, localidad, cpostal, provincia, condIva;
        consultaPadronContribuyentesAFIP(numero, denominacion, QString(), QString(), direccion, localidad, cpostal,
                                         provincia, condIva);
        const QString codigo = obtenerCodigoProvincia(provincia);
        d.provincia = codigo.isEmpty() ? codigo : LibFunciones::AlinearCodigo(codigo, 4);
        d.localidad = localidad;
        d.cpostal = cpostal;
        if (!direccion.trimmed().isEmpty())
            Calle = direccion;
        d.calle = Calle;
    }
    QString creada;
    // A code the file gives is tried first, as for customers: the next run finds it. One
    // outside the title is not used, and the report says so.
    bool descartado = false, reutilizada = false;
    if (!crearCuenta(Cfg(QStringLiteral("TituloProveedores")).trimmed(), Cuenta, d, creada, &descartado, &reutilizada,
                     soloCodigoDado))
        return false;
    if (descartado && !reutilizada)
        Informar(ResultadoComprobante::Aviso,
                 QStringLiteral("Codigo %1 fuera del titulo de proveedores, se creo la cuenta %2 - CUIT : %3 | Razon : %4")
                     .arg(Cuenta.trimmed(), creada, Cuit, nombre));
    Cuenta = creada;
    return true;
}

QString MotorImportacion::obtenerCodigoProvincia(const QString& nombreProv)
{
    static const struct {
        const char* nombre;
        const char* codigo;
    } kProvincias[] = {
        {"CIUDAD AUTONOMA BUENOS AIRES", "0"}, {"BUENOS AIRES", "1"}, {"CHACO", "6"}, {"RIO NEGRO", "16"},
        {"CORDOBA", "4"}, {"SANTA FE", "21"}, {"CHUBUT", "7"},
    };
    const QString n = nombreProv.trimmed();
    for (const auto& p : kProvincias)
        if (n.compare(QLatin1String(p.nombre), Qt::CaseInsensitive) == 0)
            return QLatin1String(p.codigo);
    return {};
}

QString CuentaAsientoVtas(const QString& Tco, const QString& Suc, const QString& Nro, const QString& Letra)
{
    // The import writes the type trimmed, the suite right-aligned: ask for every form.
    const QStringList tcs = contable::VariantesCodigo(Tco);
    QVariantList valores;
    for (const QString& t : tcs)
        valores << t;
    valores << Suc.trimmed() << Nro << Letra;
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 CUENTA FROM MV_ASIENTOS  with(nolock)   WHERE TC IN (")
                             + contable::Marcadores(int(tcs.size()))
                             + QStringLiteral(") AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ? and secuencia = 1"),
                         valores, rs);
    if (!rs.isOpen() || rs.Eof())
        return QString();
    return rs.texto(QStringLiteral("CUENTA"));
}

namespace {

// Words of a cash movement's description that choose its counter account, first match wins.
struct Palabra {
    const char* palabra;
    const char* cuenta;
};
constexpr Palabra kPalabras[] = {
    {"echeq", "111010002"}, {"RET IIBB", "21205"}, {"RET IVA", "21204"}, {"RET IMP GAN", "11210"}, {"RET SUSS", "21210"},
};

// One hotel's accounts, the default when the site maps none of its own.
QString cuentaTablaHotel(const QString& cuentaHotel)
{
    static const QHash<QString, QString> tabla{
        {QStringLiteral("27563"), QStringLiteral("111010001")}, {QStringLiteral("30250"), QStringLiteral("112010001")},
        {QStringLiteral("30251"), QStringLiteral("111010008")}, {QStringLiteral("30252"), QStringLiteral("11210")},
        {QStringLiteral("30253"), QStringLiteral("111020001")}, {QStringLiteral("38936"), QStringLiteral("111010010")},
        {QStringLiteral("50784"), QStringLiteral("111010007")}, {QStringLiteral("85807"), QStringLiteral("111020002")},
        {QStringLiteral("85808"), QStringLiteral("111010002")}, {QStringLiteral("89804"), QStringLiteral("111010014")},
    };
    return tabla.value(cuentaHotel);
}

// The hotel account's number as the mapping compares it: its leading digits without
// leading zeros; "" when it starts with none.
QString numeroCuentaHotel(const QString& cuentaHotel)
{
    int i = 0;
    while (i < cuentaHotel.size() && cuentaHotel.at(i).isDigit())
        ++i;
    if (i == 0)
        return QString();
    QString n = cuentaHotel.left(i);
    while (n.size() > 1 && n.startsWith(QLatin1Char('0')))
        n.remove(0, 1);
    return n;
}

}  // namespace

QString MotorImportacion::ContrapartidaCaja(const QString& descripcion, const QString& cuentaHotel, bool* esEcheq,
                                            QString* nroEcheq, bool* sinMapeo)
{
    if (sinMapeo)
        *sinMapeo = false;
    for (const Palabra& p : kPalabras) {
        const QString palabra = QString::fromLatin1(p.palabra);
        const qsizetype i = descripcion.indexOf(palabra, 0, Qt::CaseInsensitive);
        if (i < 0)
            continue;
        if (palabra == u"echeq") {
            if (esEcheq)
                *esEcheq = true;
            if (nroEcheq)
                *nroEcheq = descripcion.mid(i + palabra.size()).trimmed();
        }
        return QString::fromLatin1(p.cuenta);
    }
    const QString hotel = cuentaHotel.trimmed();
    auto it = estado_.MapeoHotel.constFind(hotel);
    if (it == estado_.MapeoHotel.constEnd()) {
        QString codigo;
        const QString numero = numeroCuentaHotel(hotel);
        if (!numero.isEmpty()) {
            Recordset rs;
            AbrirRecordsetParametros(
                gDB(), QStringLiteral("SELECT TOP 1 CODIGO FROM MA_CUENTASADIC WITH(NOLOCK) WHERE OBSERVACIONES = ?"),
                {numero}, rs);
            if (!rs.Eof())
                codigo = rs.texto(QStringLiteral("CODIGO")).trimmed();
        }
        it = estado_.MapeoHotel.insert(hotel, codigo);
    }
    if (!it.value().isEmpty())
        return it.value();
    const QString tabla = cuentaTablaHotel(hotel);
    if (!tabla.isEmpty())
        return tabla;
    if (sinMapeo)
        *sinMapeo = true;
    return QStringLiteral("511");
}

bool MotorImportacion::ResolverCuenta()
{
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    const TipoImportacion tipo = e.Tipo;
    const bool ventas = EsDeVentas(tipo);
    cuentaPorCrear_ = false;
    contrapartidaSinMapeo_ = false;
    bool inexistente = false;  // VerificarCuenta refused the line and reported it
    QString detalle = c.Razon;
    switch (tipo) {
    case TipoImportacion::PxSolCaja: {
        c.CuentaContrapartida = ContrapartidaCaja(c.Razon, c.CuentaHotel, &c.EsEcheq, &c.NroEcheq, &contrapartidaSinMapeo_);
        // A movement has no number of its own: identical ones (two equal payments of a day)
        // are told apart by how many of them the file holds.
        const QString identidad = QStringList{c.CuentaContrapartida.trimmed(), c.FechaTexto(),
                                              DetalleComparable(DetalleMovimiento(c.Razon, c.Cuenta)), c.Total.toString(),
                                              c.CodigoMoneda,
                                              c.Reserva, c.EsDevolucion ? QStringLiteral("D") : QString()}
                                      .join(QChar(0x1F));
        c.Ocurrencia = ++e.OcurrenciasCaja[identidad];
        detalle.clear();
        break;
    }
    case TipoImportacion::VentasPersonalizado:
    case TipoImportacion::ComprasPersonalizado:
        VerificarCuenta(c.Cuenta, c.Cuit, c.Razon, c.Calle, e.TablaActiva, ventas, opciones_.altaCuentaAuto,
                        inexistente, &cuentaPorCrear_);
        detalle = c.Razon;
        break;
    case TipoImportacion::ArcaRecibidos:
    case TipoImportacion::ArcaEmitidos:
        // A sale already in the books keeps the account it was booked on.
        c.Cuenta = ventas ? CuentaAsientoVtas(c.TC, c.Suc, c.Nro, c.Letra) : QString();
        if (c.Cuenta.isEmpty()) {
            if (EsDocumentoGenerico(c.Cuit)) {
                c.Cuenta = ventas ? e.CuentaConsumidorFinal : e.CuentaProveedoresVarios;
            } else {
                QString cuenta;
                c.Cuenta = VerificarCuenta(cuenta, c.Cuit, c.Razon, QStringLiteral("."), e.TablaActiva, ventas,
                                           e.AltaCuentaAuto, inexistente, &cuentaPorCrear_);
            }
        }
        break;
    case TipoImportacion::PxSolVentas: {
        // The voucher keeps the line's name, whatever the account's own.
        const QString razon = c.Razon;
        c.Cuenta = VerificarCuenta(c.Cuenta, c.Cuit, c.Razon, QStringLiteral("."), e.TablaActiva, ventas,
                                   opciones_.altaCuentaAuto, inexistente, &cuentaPorCrear_);
        c.Razon = razon;
        detalle.clear();
        break;
    }
    case TipoImportacion::Pedidos:
        break;
    }
    // One control row per voucher read; a refusal gives it its reason.
    GrabaControlDelComprobante(detalle);
    if (inexistente) {
        MarcarControlDelComprobante(MensajeRechazo(ultimoMotivo_));
        return false;
    }
    if (c.Cuenta.trimmed().isEmpty() && !cuentaPorCrear_) {
        const QString cuit = c.Cuit.trimmed();
        Informar(ResultadoComprobante::LineaRechazada,
                 QStringLiteral("sin cuenta para el CUIT %1 (%2), no se importo")
                     .arg(cuit.isEmpty() ? QStringLiteral("vacio") : cuit,
                          ventas ? QStringLiteral("configure CUENTACONSUMIDORFINAL o de de alta al cliente")
                                 : QStringLiteral("configure CUENTAPROVEEDORESVARIOS o de de alta al proveedor")));
        MarcarControlDelComprobante(MensajeRechazo(ultimoMotivo_));
        return false;
    }
    return true;
}

bool MotorImportacion::CrearCuentaPendiente()
{
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    const bool ventas = EsDeVentas(e.Tipo);
    const QString calle = EsPersonalizado(e.Tipo) ? c.Calle : QStringLiteral(".");
    const bool alta = EsArca(e.Tipo) ? e.AltaCuentaAuto : opciones_.altaCuentaAuto;
    // The voucher may name a code (custom files) or only its CUIT (the tax-site lists).
    QString cuenta = EsArca(e.Tipo) ? QString() : c.Cuenta;
    const QString razon = c.Razon;
    QString r = razon;
    bool falta = false;
    const QString creada = VerificarCuenta(cuenta, c.Cuit, r, calle, e.TablaActiva, ventas, alta, falta);
    if (e.Tipo != TipoImportacion::PxSolVentas)
        c.Razon = r;
    cuentaPorCrear_ = false;
    if (falta || creada.trimmed().isEmpty()) {
        MarcarControlDelComprobante(MensajeRechazo(ultimoMotivo_));
        return false;
    }
    c.Cuenta = creada;
    // The control row names the account the voucher is booked on.
    if (controlesPendientes_.size() > controlesDeLinea_)
        controlesPendientes_.last().Cuenta = creada;
    return true;
}

