#include "masterdata_import/ImportacionMaestros.h"

#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/ModSentencias.h"
#include "data/PasoConTratamiento.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/text/LineReader.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/ModConsultas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>

namespace {

int Dialogo(const KtError& e, int botones, const QString& rutina)
{
    return LibFunciones::DialogoError(e, botones, rutina);
}

const QString kFormatoIncorrecto = QStringLiteral("El archivo seleccionado no tiene el formato correcto.");

// False when a line of the file holds what its encoding does not allow (a binary file, a
// text saved in another encoding): such a file is refused before anything is written. A
// file that cannot be opened passes here; opening it for the run tells why.
// Whether every line decodes; each line read is handed to `ver` (the file's amounts).
bool TextoLegible(const QString& ruta, const std::function<void(const QString&)>& ver)
{
    platform::LineReader lector;
    if (!lector.open(ruta))
        return true;
    platform::LineReader::Line l;
    for (qint64 n = 1; !lector.sawInvalid() && lector.next(l); ++n) {
        if (!l.tooLong)
            ver(l.text);
        if ((n & 1023) == 0)
            QCoreApplication::processEvents();
    }
    return !lector.sawInvalid();
}

struct MarcaEnCurso {
    bool& b;
    explicit MarcaEnCurso(bool& v) : b(v) { b = true; }
    ~MarcaEnCurso() { b = false; }
};

}  // namespace

ImportacionMaestros::ImportacionMaestros(QString tipo) : tipo_(std::move(tipo)) {}

bool ImportacionMaestros::EsTitulo(const QString& primeraCelda) const
{
    return primeraCelda.compare(QLatin1String("Codigo"), Qt::CaseInsensitive) == 0;
}

void ImportacionMaestros::Progreso(const QString& texto)
{
    if (progreso_)
        progreso_(texto);
}

void ImportacionMaestros::ProgresoLinea(const QStringList& celdas)
{
    Progreso(QStringLiteral("Procesando...") + celdas.value(0) + QLatin1Char(' ') + celdas.value(1));
}

QString ImportacionMaestros::NombreArchivoErrores(const QString& prefijo, const QDateTime& m)
{
    // Zero-padded, year first: the error files list in the order of their runs.
    return prefijo + m.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".txt");
}

void ImportacionMaestros::LineaError(const QString& texto, bool marca)
{
    if (archivoErrores_.isEmpty()) {
        // Created exclusively: a run never writes into a file another run left behind.
        QFile f;
        int error = 0;
        archivoErrores_ = platform::createUnique(f, nombreBase_.chopped(4), QStringLiteral(".txt"), &error);
        if (archivoErrores_.isEmpty() && error == EEXIST)
            throw KtError(58, QStringLiteral("File already exists"), QString(), QStringLiteral("GrabarLineaErrores"));
        if (archivoErrores_.isEmpty())
            throw KtError(75, QStringLiteral("No se puede crear el archivo ") + nombreBase_, QString(),
                          QStringLiteral("GrabarLineaErrores"));
    }
    GrabarLineaErrores(texto, archivoErrores_);
    if (marca)
        errorCorrida_ = true;
}

bool ImportacionMaestros::EjecutarLote(QStringList& sentencias, const QString& codigo, QString* textoError)
{
    bool hayError = false;
    qint32 nativo = 0;
    QString ejecutado, texto;
    GActualizarDatoScript(sentencias, hayError, nativo, true, false, ejecutado, texto, true);
    if (textoError)
        *textoError = texto;
    if (texto.isEmpty())
        return true;
    LineaError(texto + QStringLiteral(" Cuenta informada : ") + codigo);
    return false;
}

bool ImportacionMaestros::Importar(const QString& rutaIngresada)
{
    if (enCurso_)
        return false;
    MarcaEnCurso marca(enCurso_);
    const CacheDeImportacion cache(gDB().gCnn);

    QString ruta = rutaIngresada.trimmed();
    if (ruta.isEmpty()) {
        platform::ui().messageBox(QStringLiteral("Debe seleccionar un archivo a importar"), platform::vbInformation,
                                  QStringLiteral("Aviso"));
        return false;
    }
    errorCorrida_ = false;
    archivoErrores_.clear();
    // A run ended from the error dialog inside its loop leaves no "Procesando..." behind.
    struct FinCorrida {
        ImportacionMaestros& imp;
        bool enBucle = false;
        ~FinCorrida()
        {
            if (enBucle)
                imp.Progreso(QStringLiteral("..."));
        }
    } fin{*this};

    const QString origen = ruta;
    QString carpeta;
    QDateTime momento;
    const Desenlace prep = EjecutarPasoCon(Dialogo, QStringLiteral("Importar"), 18, [&] {
        // The error file outlives the run: the data folder, not the temporary one.
        carpeta = LibFunciones::AgregarBarra(CarpetaInformes());
        momento = FechaServidor();
    });
    if (prep != Desenlace::Hecho)
        return false;

    const bool libro = ruta.contains(QLatin1String(".xls"), Qt::CaseInsensitive);
    if (libro) {
        // A workbook that cannot be converted is never read as text: retry converts again,
        // any other answer ends the run.
        for (;;) {
            try {
                QString r = ruta;
                ConvertirArchivoATexto(r, QStringLiteral("Datos$"));
                ruta = r;
                break;
            } catch (const KtError& e) {
                if (LibFunciones::DialogoError(e, 18, QStringLiteral("ConvertirArchivoATexto")) != platform::vbRetry)
                    return false;
            }
        }
    }
    nombreBase_ = carpeta + NombreArchivoErrores(PrefijoErrores(), momento);

    convencion_ = platform::AmountConvention();
    const auto observar = [this](const QString& linea) {
        QStringList celdas = linea.split(QLatin1Char('\t'));
        if (celdas.size() <= platform::LineReader::kMaxFields)
            ObservarImportes(celdas);
    };
    if (!TextoLegible(ruta, observar)) {
        platform::ui().messageBox(kFormatoIncorrecto, platform::vbExclamation, QStringLiteral("Aviso"));
        return false;
    }
    if (!AntesDelBucle())
        return false;

    // Read as a stream of bounded lines, each decoded as the file's encoding has it.
    platform::LineReader archivo;
    for (;;) {
        if (archivo.open(ruta))
            break;
        const KtError e(53, QStringLiteral("No se puede abrir el archivo ") + ruta + QStringLiteral(": ")
                                + archivo.errorString(),
                        QString(), QStringLiteral("Importar"));
        if (LibFunciones::DialogoError(e, 18, QStringLiteral("Importar")) != platform::vbRetry)
            return false;
    }

    bool primera = true;
    int numero = 0;
    // Where a line is, for the error file. A workbook's work file lacks the title row: its
    // line n is the sheet's row n + 1.
    const auto lugar = [&] {
        return (libro ? QStringLiteral("La fila %1 de la hoja Datos del archivo ")
                      : QStringLiteral("La linea %1 del archivo "))
                   .arg(libro ? numero + 1 : numero)
               + origen;
    };
    fin.enBucle = true;
    do {
        QCoreApplication::processEvents();
        Progreso(QStringLiteral("Procesando..."));
        platform::LineReader::Line leida;
        bool hayLinea = false;
        const Desenlace lectura = EjecutarPasoCon(Dialogo, QStringLiteral("Importar"), 18, [&] {
            if (archivo.atEnd() || !archivo.next(leida))
                throw KtError(62, primera ? QStringLiteral("El archivo esta vacio") : QStringLiteral("Fin de archivo inesperado"),
                              QString(), QStringLiteral("Importar"));
            hayLinea = true;
            ++numero;
        });
        primera = false;
        if (lectura == Desenlace::Abandonado)
            return false;
        if (!hayLinea)
            continue;
        // Lines too big for any layout are refused with their place; the rest of the file is
        // still imported.
        if (leida.tooLong) {
            LineaError(lugar()
                       + QStringLiteral(" tiene mas de %1 bytes; no se importa").arg(platform::LineReader::kMaxLineBytes));
            continue;
        }
        const QString& linea = leida.text;
        if (linea.trimmed().isEmpty())
            continue;
        if (const qsizetype n = linea.count(QLatin1Char('\t')) + 1; n > platform::LineReader::kMaxFields) {
            LineaError(lugar() + QStringLiteral(" tiene %1 columnas, mas de %2; no se importa")
                                     .arg(n)
                                     .arg(platform::LineReader::kMaxFields));
            continue;
        }

        QStringList celdas = linea.split(QLatin1Char('\t'));
        for (QString& c : celdas)
            c = c.trimmed();
        if (EsTitulo(celdas.value(0)))
            continue;
        if (celdas.size() < CeldasRequeridas()) {
            // Refused with its place, so the rest of the file is still imported.
            LineaError(lugar() + QStringLiteral(" tiene %1 columnas y se requieren %2; no se importa")
                                     .arg(celdas.size())
                                     .arg(CeldasRequeridas()));
            continue;
        }
        while (celdas.size() < CeldasTotales())
            celdas.append(QString());
        ProgresoLinea(celdas);
        const QStringList leidas = celdas;
        const Desenlace d = EjecutarPasoCon(Dialogo, QStringLiteral("Importar"), 18, [&] {
            celdas = leidas;
            ProcesarLinea(celdas);
        });
        if (d == Desenlace::Abandonado)
            return false;
    } while (!archivo.atEnd() || primera);

    archivo.close();
    fin.enBucle = false;
    Progreso(QStringLiteral("Finalizado"));
    // Every form says so when lines were left out, wherever the error file is shown; the
    // notice names the file to look at, so it stays until the user closes it.
    if (!archivoErrores_.isEmpty()) {
        platform::ui().timedNotice(QStringLiteral("se detectaron errores, verifique el archivo ") + archivoErrores_, 0,
                                   QStringLiteral("ATENCION"), 0);
        if (errorCorrida_)
            AbrirDocumento(archivoErrores_);
    }
    return true;
}

QString ImportacionMaestros::CarpetaCopiasModelo()
{
    return LibSistema::CarpetaDocumentos();
}

QString ImportacionMaestros::CopiarModelo(const QString& tipo, const QString& carpetaPrograma, const QString& carpetaCopias)
{
    const QString carpeta = LibFunciones::AgregarBarra(carpetaPrograma);
    const QString modelo = carpeta + QStringLiteral("MODELO_IMPORTACION_") + tipo + QStringLiteral(".xls");
    if (!ExisteArchivo(modelo)) {
        platform::ui().messageBox(QStringLiteral("No existe el archivo. Solicitelo al encargado de sistemas"),
                                  platform::vbInformation, QStringLiteral("Aviso"));
        return QString();
    }
    // The user's copy goes where the user keeps documents (the program folder is not theirs
    // and the temporary folder is emptied); it never replaces a file already there.
    const QString destino = carpetaCopias.isEmpty() ? CarpetaCopiasModelo() : carpetaCopias;
    const QString base = LibFunciones::AgregarBarra(destino) + QStringLiteral("IMPORTACION_") + tipo
                         + QTime::currentTime().toString(QStringLiteral("hhmmss"));
    QString copia;
    const Desenlace d = EjecutarPasoCon(Dialogo, QStringLiteral("cmdVerEjemplo"), 18, [&] {
        if (destino.isEmpty() || !QDir().mkpath(destino))
            throw KtError(75, QStringLiteral("No se pudo copiar el archivo modelo a ") + destino, QString(),
                          QStringLiteral("cmdVerEjemplo"));
        QFile fuente(modelo);
        if (!fuente.open(QIODevice::ReadOnly))
            throw KtError(75, QStringLiteral("No se pudo copiar el archivo modelo a ") + destino, QString(),
                          QStringLiteral("cmdVerEjemplo"));
        QFile f;
        const QString nombre = platform::createUnique(f, base, QStringLiteral(".xls"));
        if (!nombre.isEmpty()) {
            // The mode set on the open file: by its name it could be another file by then.
            const bool bien = platform::copyRest(fuente, f)
                              && f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            f.close();
            if (bien) {
                copia = nombre;
                return;
            }
            QFile::remove(nombre);
        }
        throw KtError(75, QStringLiteral("No se pudo copiar el archivo modelo a ") + base + QStringLiteral(".xls"),
                      QString(), QStringLiteral("cmdVerEjemplo"));
    });
    if (d != Desenlace::Hecho)
        return QString();
    if (!AbrirDocumento(copia))
        platform::ui().messageBox(QStringLiteral("No se pudo abrir el archivo ") + copia, platform::vbExclamation,
                                  QStringLiteral("Aviso"));
    return copia;
}
