/*
 * Finds and creates the program's private data folders and fills the lookup-definitions file with
 * its defaults. Each row of the built-in table is turned into one fixed-width record, which is
 * written after the last whole record of the file. The caller has to name the file through
 * LibConsultas::ArchivoConsultas before it asks for the defaults.
 */
#include "startup/ModConsultas.h"

#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/text/Windows1252.h"
#include "platform/util/LibSistema.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
// Fields of 100 + 100 + 500 + 500 bytes plus 2 for CR LF. File offsets are multiples of this, so
// it has to change together with the widths in RegistroConsulta.
constexpr int LargoRegistro = 1202;

// Cuts and pads after the conversion, so the width counts stored bytes: "CLIENTES" in a width of
// 100 gets 92 blanks, and a longer text loses its end.
QByteArray campo(const QString& texto, int ancho)
{
    QByteArray b = platform::toWindows1252(texto).left(ancho);
    b.append(QByteArray(ancho - b.size(), ' '));
    return b;
}

struct Consulta {
    const char* nombre;
    const char* tabla;
    const char* campos;
};
constexpr Consulta kPredeterminadas[] = {
    {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
    {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
    {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
    {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
    {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
    {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
    {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
    {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
    {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
    {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
    {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
};
}  // namespace

QString CarpetaDatosPrograma()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated as unset, as the XDG rules ask.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString carpeta = base + QStringLiteral("/KTImportarComprobantes/");
    // The path is returned even when the folder could not be made.
    if (platform::makePrivatePath(carpeta))
        platform::tightenOwnFolder(carpeta);
    return carpeta;
}

QString CarpetaInformes()
{
    const QString carpeta = CarpetaDatosPrograma() + QStringLiteral("informes/");
    if (platform::makePrivatePath(carpeta))
        platform::tightenOwnFolder(carpeta);
    return carpeta;
}

QByteArray RegistroConsulta(const QString& nombre, const QString& tabla, const QString& campos, const QString& filtro)
{
    QByteArray r;
    r.reserve(LargoRegistro);
    r += campo(nombre.trimmed(), 100);
    r += campo(tabla, 100);
    r += campo(campos.trimmed(), 500);
    r += campo(filtro.trimmed(), 500);
    r += "\r\n";
    return r;
}

void CreaConsultasPredeterminadas()
{
    const QString ruta = LibConsultas::ArchivoConsultas();
    QFile f(ruta);
    if (!f.open(QIODevice::ReadWrite))
        throw KtError(75, QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString()), QString(),
                      QStringLiteral("CreaConsultasPredeterminadas"));
    for (const Consulta& c : kPredeterminadas) {
        // Integer division leaves out a partial last record: with 2500 bytes, 2500 / 1202 + 1 = 3,
        // so writing starts at byte 2404 and covers the incomplete tail.
        const qint64 registro = f.size() / LargoRegistro + 1;
        const QByteArray datos = RegistroConsulta(QString::fromLatin1(c.nombre), QString::fromLatin1(c.tabla),
                                                  QString::fromLatin1(c.campos));
        if (!f.seek((registro - 1) * LargoRegistro) || f.write(datos) != datos.size())
            throw KtError(61, QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString()), QString(),
                          QStringLiteral("CreaConsultasPredeterminadas"));
    }
    f.close();
}
