/*
 * Reads the installation's own settings by section and key from a file closed to group and others,
 * and compares secrets in constant time. Valor resolves the path through Archivo, checks the
 * permissions at each call and then reads, so a refused file looks like a missing key to its
 * callers. Aplicar uses Valor to pass on the site key location.
 */
#include "startup/InstalacionConfig.h"

#include "data/Conexion.h"
#include "startup/ModEstadisticas.h"

#include "platform/core/Log.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibIni.h"
#include "platform/util/LibSistema.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSet>

#include <openssl/crypto.h>

namespace {
QString& archivoForzado()
{
    static QString s;
    return s;
}
// Refusals are logged once per file, not at every read.
QSet<QString>& avisados()
{
    static QSet<QString> s;
    return s;
}
}  // namespace

QString InstalacionConfig::Archivo()
{
    if (!archivoForzado().isEmpty())
        return archivoForzado();
    return LibSistema::CarpetaConfiguracion() + NombreArchivo();
}

void InstalacionConfig::EstablecerArchivo(const QString& ruta)
{
    archivoForzado() = ruta;
    // Setting a file, even the same one again, lets its refusal be logged once more.
    avisados().clear();
}

bool InstalacionConfig::ArchivoProtegido(const QString& ruta, QString* motivo)
{
    const QFileInfo fi(ruta);
    if (!fi.exists() || !fi.isFile()) {
        if (motivo)
            *motivo = QStringLiteral("no existe");
        return false;
    }
    const QFileDevice::Permissions otros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One bit is enough to refuse: 0640 fails on ReadGroup, while 0600 and 0400 pass.
    if (fi.permissions() & otros) {
        if (motivo)
            *motivo = QStringLiteral("otros usuarios pueden leerlo (se requiere modo 0600)");
        return false;
    }
    return true;
}

QString InstalacionConfig::Valor(const QString& seccion, const QString& clave)
{
    const QString ruta = Archivo();
    QString motivo;
    // Tested ahead of ArchivoProtegido, which would answer "no existe" and cause a log line for a
    // normal situation.
    if (!QFileInfo::exists(ruta))
        return QString();  // an installation without settings of its own
    if (!ArchivoProtegido(ruta, &motivo)) {
        if (!avisados().contains(ruta)) {
            avisados().insert(ruta);
            platform::logLine(QStringLiteral("Configuracion de instalacion %1: %2").arg(ruta, motivo));
        }
        return QString();
    }
    return LibIni::LeerIni(ruta, seccion, clave, QString()).trimmed();
}

void InstalacionConfig::Aplicar()
{
    const QString clave = Valor(QStringLiteral("Sitio"), QStringLiteral("ArchivoClave"));
    // Without a configured location the library keeps the one it already has.
    if (!clave.isEmpty())
        LibFunciones::EstablecerArchivoClave(clave);
    // Every SQL Server link follows [BaseDeDatos] Cifrado / ValidarCertificado.
    setPoliticaCifradoSqlServer([](QString* motivo) { return AtributosCifradoBase(controladorOdbcSqlServer(), motivo); });
}

bool SecretosIguales(const QString& a, const QString& b)
{
    // Two empty strings have equal digests, so without this test two unset secrets would match.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Digests first, so the comparison time says nothing about the lengths either.
    const QByteArray da = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray db = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    // SHA-256 gives 32 bytes for both sides, so the length of one serves for the two.
    return CRYPTO_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0;
}
