/*
 * Builds the operator's error message and the matching log line, and decides which file that line
 * goes to. Small text helpers make the prompt, title, answer word and log line, and a variant
 * argument selects the wording of the general or the class flow. Both flows show the box first,
 * take its answer and then log it, since the line contains the answer. They differ in the log: the
 * general flow opens its file before the box, the class flow picks and opens one afterwards. A
 * failure in logging or in the box never reaches the caller, who just gets the answer, or 0.
 */
#include "data/ModErrores.h"

#include "platform/os/SafeFile.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
const QString kArchivoLog = QStringLiteral("QZERR.LOG");

// The leading blank separates the tag from whatever precedes it in the title.
QString etiquetaTitulo(VarianteErrores v)
{
    return v == VarianteErrores::General ? QStringLiteral(" Aviso al operador!!! - 2 ")
                                         : QStringLiteral(" Aviso al operador!!! - 5 ");
}

QString etiquetaRespuesta(VarianteErrores v)
{
    return v == VarianteErrores::General ? QStringLiteral(" Respondio : ") : QStringLiteral(" Respondió : ");
}

// A file we may append to: it exists and is writable, or its folder is writable.
bool escribible(const QString& ruta)
{
    // A link is refused before the existence test, because exists() follows links and would report
    // a dangling one as a missing file. For a missing file the answer depends on its folder, since
    // the file would have to be created there.
    const QFileInfo fi(ruta);
    if (fi.isSymLink())
        return false;
    if (fi.exists())
        return fi.isFile() && fi.isWritable();
    const QFileInfo dir(fi.absolutePath());
    return dir.isDir() && dir.isWritable();
}

// Turns a KtError into an empty string, which both path functions read as having no folder to log
// in.
QString carpetaTemporalSegura()
{
    try {
        return LibSistema::CarpetaTemporal();
    } catch (const KtError&) {
        return QString();
    }
}
}  // namespace

QString ErroresPrompt(const KtError& err)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(err.number) + QStringLiteral(") ")
           + err.description.trimmed();
}

QString ErroresParteRutina(const QString& rutina)
{
    return rutina.isEmpty() ? QString() : QStringLiteral(" - ") + rutina;
}

// With source "DB", routine "Abrir" and the general variant the title is "DB - Abrir Aviso al
// operador!!! - 2 ". An empty routine drops the " - " as well.
QString ErroresTitulo(const KtError& err, const QString& rutina, VarianteErrores variante)
{
    return err.source + ErroresParteRutina(rutina) + etiquetaTitulo(variante);
}

QString ErroresPalabraRespuesta(int respuesta, VarianteErrores variante)
{
    switch (respuesta) {
    case platform::vbRetry: return QStringLiteral("Reintentar");
    case platform::vbIgnore: return QStringLiteral("Ignorar");
    case platform::vbAbort: return QStringLiteral("Abortar");
    case platform::vbCancel: return QStringLiteral("Cancelar");
    // This is the one answer word that depends on the variant, by its accent.
    case platform::vbYes: return variante == VarianteErrores::General ? QStringLiteral("Si") : QStringLiteral("Sí");
    case platform::vbNo: return QStringLiteral("No");
    default: return QString();
    }
}

QString ErroresLineaLog(const QDateTime& momento, const QString& rutina, const KtError& err, int respuesta,
                        VarianteErrores variante)
{
    // For error 53 "Falta", routine "Abrir" and a general retry, the text after the time is "
    // Rutina: - Abrir Mensaje Ha ocurrido el Siguiente Error (53) Falta Respondio : Reintentar".
    // Trimming removes the blank before the dash, as the label already ends in one.
    return momento.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char(' ')
           + momento.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Rutina: ")
           + ErroresParteRutina(rutina).trimmed() + QStringLiteral(" Mensaje ") + ErroresPrompt(err).trimmed()
           + etiquetaRespuesta(variante) + ErroresPalabraRespuesta(respuesta, variante);
}

bool ErroresAgregarLinea(const QString& ruta, const QString& linea)
{
    if (ruta.isEmpty())
        return false;
    QFile f(ruta);
    if (!platform::openNoFollow(f, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = platform::toWindows1252(linea) + "\r\n";
    // A short write counts as a failure, so the byte count is compared and not just tested for -1.
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}

QString ErroresRutaLogGeneral()
{
    // The test is on "temp" but the folder comes from "tmp"; both the normal case and the
    // fallback land in the private temporary folder.
    auto env = [](const char* lower, const char* upper) {
        // Environment names are case-sensitive here, so the lower-case one is tried first and the
        // upper-case one only when that is unset or empty.
        QString v = qEnvironmentVariable(lower);
        if (v.isEmpty())
            v = qEnvironmentVariable(upper);
        return v;
    };
    QString carpeta;
    if (!env("temp", "TEMP").isEmpty()) {
        const QString tmp = env("tmp", "TMP").trimmed();
        // A relative path is refused because it would move with the current directory.
        if (!tmp.isEmpty() && QDir::isAbsolutePath(tmp) && QFileInfo(tmp).isDir()) {
            // The user id in the name gives each user a separate folder inside a shared temporary
            // directory.
            const QString privada =
                QDir(tmp).absoluteFilePath(QStringLiteral("KTImportarComprobantes-%1").arg(::getuid()));
            if (platform::ensurePrivateDir(privada))
                carpeta = privada;
        }
    }
    if (carpeta.isEmpty())
        carpeta = carpetaTemporalSegura();
    if (carpeta.isEmpty())
        return QString();
    return LibFunciones::AgregarBarra(carpeta) + kArchivoLog;
}

QString ErroresRutaLogClase(const QString& archivoErrores)
{
    // Trimming serves only to detect a blank setting; the path is tested and returned as it was
    // given.
    if (!archivoErrores.trimmed().isEmpty() && escribible(archivoErrores))
        return archivoErrores;
    const QString alLado = LibSistema::CarpetaPrograma() + kArchivoLog;
    if (escribible(alLado))
        return alLado;
    const QString tmp = carpetaTemporalSegura();
    return tmp.isEmpty() ? QString() : tmp + kArchivoLog;
}

int TratamientoErroresGeneral(const KtError& err, int botones, const QString& rutina)
{
    // 0 stays the result when no box is shown or when showing it throws.
    int respuesta = 0;
    QString ruta;
    try {
        // If finding the path throws, it stays empty and the routine goes on without a log.
        ruta = ErroresRutaLogGeneral();
    } catch (...) {
    }
    // The log is opened (created when missing) before the box and kept open during it.
    QFile log(ruta);
    bool abierto = false;
    try {
        abierto = !ruta.isEmpty() && platform::openNoFollow(log, QIODevice::WriteOnly | QIODevice::Append);
    } catch (...) {
    }
    if (err.number != 0) {
        try {
            respuesta = platform::ui().messageBox(ErroresPrompt(err), botones,
                                                  ErroresTitulo(err, rutina, VarianteErrores::General));
        } catch (...) {
            respuesta = 0;
        }
        try {
            // The time is read after the box closes, so the line carries the moment of the answer.
            // If the box failed, the line is still written, with no answer word.
            const QString linea = ErroresLineaLog(QDateTime::currentDateTime(), rutina, err, respuesta,
                                                  VarianteErrores::General);
            if (abierto)
                log.write(platform::toWindows1252(linea) + "\r\n");
        } catch (...) {
        }
    }
    if (abierto)
        log.close();
    return respuesta;
}

int TratamientoErroresClase(const KtError& err, int botones, const QString& rutina, const QString& archivoErrores)
{
    if (err.number == 0)
        return 0;
    int respuesta = 0;
    try {
        respuesta = platform::ui().messageBox(ErroresPrompt(err), botones,
                                              ErroresTitulo(err, rutina, VarianteErrores::Clase));
    } catch (...) {
        respuesta = 0;
    }
    try {
        const QString linea =
            ErroresLineaLog(QDateTime::currentDateTime(), rutina, err, respuesta, VarianteErrores::Clase);
        // The result is ignored on purpose of the flow: an empty path or a failed append must not
        // change the answer returned.
        ErroresAgregarLinea(ErroresRutaLogClase(archivoErrores), linea);
    } catch (...) {
    }
    return respuesta;
}
