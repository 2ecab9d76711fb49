#include "masterdata_import/ImportacionVendedores.h"

#include "data/DB_Dll.h"
#include "data/ModSentencias.h"
#include "masterdata/ModArticulos.h"
#include "masterdata/ModReferencias.h"
#include "platform/util/LibFunciones.h"

namespace {

QString BuscarVendedorPorDocumento(const QString& numero)
{
    return gDB().DatosTabla(QStringLiteral("V_TA_VENDEDORES"), numero, QStringLiteral("IdVendedor"),
                            QStringLiteral("NumeroDocumento"))
        .toString();
}

bool EsNumero(const QString& v)
{
    bool ok = false;
    v.trimmed().toDouble(&ok);
    return ok;
}

// A reference value (province, country) as a code: a number must exist; a description is
// found or created, and added to the table when that gives nothing. "" when it cannot be
// resolved; *inexistente tells a missing number from a description that could not be added.
QString ResolverConAlta(const QString& tabla, QString& valor, bool* inexistente)
{
    *inexistente = false;
    if (valor.isEmpty())
        valor = QStringLiteral("   1");
    if (EsNumero(valor)) {
        if (BuscarCodigoReferencia(tabla, valor, QStringLiteral("Codigo"), QStringLiteral("CODIGO")).isEmpty()) {
            *inexistente = true;
            return QString();
        }
        return valor;
    }
    QString codigo = BuscarCodigoReferencia(tabla, valor, QStringLiteral("Codigo"), QStringLiteral("DESCRIPCION"));
    if (codigo.isEmpty())
        codigo = AltaEnTablaReferencia(tabla, valor, QStringLiteral("Codigo"), QStringLiteral("Descripcion"));
    return codigo;
}

}  // namespace

QString CodigoDelCuitVendedor(QString& Numero)
{
    QString codigo = BuscarVendedorPorDocumento(Numero);
    if (!codigo.isEmpty())
        return codigo;
    const QString limpio = LibFunciones::QuitarCaracteres(Numero, QStringLiteral("-/\\. "));
    codigo = BuscarVendedorPorDocumento(limpio);
    if (!codigo.isEmpty())
        return codigo;
    Numero = limpio.trimmed();
    if (Numero.size() > 6) {
        for (const QChar sep : {QLatin1Char('-'), QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('.'), QLatin1Char(' ')}) {
            const QString candidato = Numero.left(2) + sep + Numero.mid(2, Numero.size() - 3) + sep + Numero.right(1);
            codigo = BuscarVendedorPorDocumento(candidato);
            if (!codigo.isEmpty())
                return codigo;
        }
    }
    return QString();
}

ImportacionVendedores::ImportacionVendedores() : ImportacionMaestros(QStringLiteral("VENDEDORES")) {}

void ImportacionVendedores::ProcesarLinea(QStringList& c)
{
    QString& codigo = c[0];
    QString& nombre = c[1];
    QString& iva = c[2];
    QString& tipoDoc = c[3];
    QString& documento = c[4];
    QString& provincia = c[9];
    QString& pais = c[10];

    if (codigo.size() > 4) {
        LineaError(QStringLiteral("el codigo puede tener hasta 4 caracteres, revise el codigo ") + codigo);
        return;
    }
    Progreso(QStringLiteral("Procesando...") + codigo + QLatin1Char(' ') + nombre);
    if (codigo == u"0")
        codigo.clear();
    documento.remove(QLatin1Char('-'));
    if (!documento.isEmpty() && codigo.isEmpty())
        codigo = CodigoDelCuitVendedor(documento).trimmed();
    if (nombre.isEmpty()) {
        LineaError(QStringLiteral("Debe informar EL NOMBRE para el codigo ") + codigo, false);
        return;
    }
    // A salesperson known by name is updated; a new one is only numbered once every check
    // passed, and is written whole by the line's one statement.
    if (codigo.isEmpty())
        codigo = gDB().DatosTabla(QStringLiteral("V_TA_VENDEDORES"),
                                  LibFunciones::CortarTextoMaximo(nombre, 100).remove(QLatin1Char('\'')),
                                  QStringLiteral("IdVendedor"), QStringLiteral("Nombre"), 8, QString(), false)
                     .toString()
                     .trimmed();
    // The error lines name the salesperson by code, or by name while it has none.
    const QString cuenta = codigo.isEmpty() ? nombre : codigo;

    if (iva.isEmpty()) {
        LineaError(QStringLiteral("Debe informar la condición de iva para la cuenta ") + cuenta);
        return;
    }
    const QString codIva = BuscarCodigoReferencia(QStringLiteral("TA_CONDIVA"), iva, QStringLiteral("Codigo"),
                                                  QStringLiteral("codigo"));
    if (codIva.isEmpty()) {
        LineaError(QStringLiteral("La condición de iva informada para la cuenta ") + cuenta
                   + QStringLiteral(" es inexistente. Verifique la tabla de condiciones de IVA (Archivos > Tablas > "
                                    "Tablas de Referencia)."));
        return;
    }
    iva = codIva;

    if (tipoDoc.isEmpty())
        tipoDoc = QStringLiteral("   1");
    if (EsNumero(tipoDoc)) {
        if (BuscarCodigoReferencia(QStringLiteral("TA_TIPODOCUMENTO"), tipoDoc, QStringLiteral("Codigo"),
                                   QStringLiteral("CODIGO"))
                .isEmpty()) {
            LineaError(QStringLiteral("El tipo de documento informado para la cuenta ") + cuenta
                       + QStringLiteral(" es inexistente. Verifique la tabla de tipos de documento (Archivos > Tablas > "
                                        "Tablas de Referencia)."));
            return;
        }
    } else {
        tipoDoc = BuscarCodigoReferencia(QStringLiteral("TA_TIPODOCUMENTO"), tipoDoc, QStringLiteral("Codigo"),
                                         QStringLiteral("DESCRIPCION"));
    }

    bool inexistente = false;
    QString codProv = ResolverConAlta(QStringLiteral("TA_ESTADOS"), provincia, &inexistente);
    if (codProv.isEmpty()) {
        LineaError(inexistente
                       ? QStringLiteral("La provincia informada para la cuenta ") + cuenta
                             + QStringLiteral(" es inexistente. Verifique la tabla de provincias (Archivos > Tablas > "
                                              "Tablas de Referencia).")
                       : QStringLiteral("La provincia informada para la cuenta ") + cuenta
                             + QStringLiteral(" es inexistente y no puede darse de alta. Hagalo manualmente desde la "
                                              "tabla de provincias (Archivos > Tablas > Tablas de Referencia)."));
        return;
    }
    provincia = codProv;
    const QString codPais = ResolverConAlta(QStringLiteral("TA_PAISES"), pais, &inexistente);
    if (codPais.isEmpty()) {
        LineaError(inexistente
                       ? QStringLiteral("El país informado para la cuenta ") + cuenta
                             + QStringLiteral(" es inexistente. Verifique la tabla de paises (Archivos > Tablas > "
                                              "Tablas de Referencia).")
                       : QStringLiteral("El pais informado para la cuenta ") + cuenta
                             + QStringLiteral(" es inexistente y no puede darse de alta. Hagalo manualmente desde la "
                                              "tabla de paises (Archivos > Tablas > Tablas de Referencia)."));
        return;
    }
    pais = codPais;

    if (codigo.isEmpty()) {
        codigo = ProximoCodigoCorto(QStringLiteral("V_TA_VENDEDORES"), QStringLiteral("IdVendedor"), true).trimmed();
        if (codigo.isEmpty()) {
            // Every code is taken: the row is never lost unseen.
            LineaError(QStringLiteral("No se pudo obtener el codigo del vendedor ") + nombre);
            return;
        }
    }

    const QString id = LibFunciones::AlinearCodigo(codigo, 4);
    const bool existe = gDB().ExisteEnTabla(QStringLiteral("v_ta_vendedores"), codigo, QStringLiteral("idVendedor"));
    auto corta = [](const QString& v, int n) { return LibFunciones::CortarTextoMaximo(v, n); };
    AgregaCampoValor(QStringLiteral("IdVendedor"), id, QStringLiteral("'"), true);
    AgregaCampoValor(QStringLiteral("Nombre"), corta(nombre, 100), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("Domicilio"), corta(c[5], 100), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("Localidad"), corta(c[6], 100), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("IdProvincia"), LibFunciones::AlinearCodigo(provincia, 4), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("CodigoPostal"), corta(c[7], 10), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("IdTipoDocumento"), LibFunciones::AlinearCodigo(tipoDoc, 4), QStringLiteral("'"),
                     false);
    AgregaCampoValor(QStringLiteral("NumeroDocumento"), corta(documento, 13), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("IdCondIva"), LibFunciones::AlinearCodigo(iva, 4), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("Telefono"), corta(c[8], 100), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("E_Mail"), corta(c[11], 100), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("NOTAS"), corta(c[12], 200), QStringLiteral("'"), false);
    QStringList sentencias;
    const QString condicion = existe ? QStringLiteral("where idvendedor = ") + gDB().SQLValue(id) : QString();
    ArmaSentenciaSQL(gCamposValores, sentencias, QStringLiteral("v_ta_vendedores"), existe, condicion);
    EjecutarLote(sentencias, codigo);
}
