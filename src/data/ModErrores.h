#pragma once
// Error treatment and the error log `QZERR.LOG`. The module routine
// `TratamientoErroresGeneral` is here; DB_Dll::TratamientoErrores is built from the same
// pieces with the class variant.
#include "platform/core/KtError.h"

#include <QDateTime>
#include <QString>

// Which of the two error-treatment routines a helper works for.
enum class VarianteErrores {
    General,  // TratamientoErroresGeneral: tag " - 2 ", "Si", " Respondio : "
    Clase     // DB_Dll.TratamientoErrores: tag " - 5 ", "Sí", " Respondió : "
};

// "Ha ocurrido el Siguiente Error (" + number + ") " + trimmed description.
QString ErroresPrompt(const KtError& err);
// " - " + rutina, or "" when rutina is empty.
QString ErroresParteRutina(const QString& rutina);
// err.source + routine part + the variant's tag.
QString ErroresTitulo(const KtError& err, const QString& rutina, VarianteErrores variante);
// The word for an answer ("" for 1 and unknown answers).
QString ErroresPalabraRespuesta(int respuesta, VarianteErrores variante);
// The QZERR.LOG line without its CR LF: date mm-dd-yyyy, " ", hh:mm:ss, " Rutina: ",
// trimmed routine part, " Mensaje ", trimmed prompt, answer label, answer word.
QString ErroresLineaLog(const QDateTime& momento, const QString& rutina, const KtError& err, int respuesta,
                        VarianteErrores variante);
// Appends the line + CR LF (Windows-1252) to `ruta`, creating it (mode 0600) when missing,
// never through a symlink. False on any failure (nothing raised).
bool ErroresAgregarLinea(const QString& ruta, const QString& linea);
// The general routine's log: <private temporary folder>/QZERR.LOG.
QString ErroresRutaLogGeneral();
// The class routine's log: `archivoErrores` when set and writable (or creatable), else
// beside the program when writable, else the private temporary folder.
QString ErroresRutaLogClase(const QString& archivoErrores);

// Shows the error through the seam (style `botones`, 18 by default), appends the line to
// the general log and returns the answer (0 for an error number 0: no box, the log file is
// only created). Never raises.
int TratamientoErroresGeneral(const KtError& err, int botones = 18, const QString& rutina = QString());
// The class routine's whole flow, for DB_Dll::TratamientoErrores(err, botones, rutina) to call
// with its ArchivoErrores (gLogErr). Error number 0: returns 0, touches nothing.
int TratamientoErroresClase(const KtError& err, int botones, const QString& rutina, const QString& archivoErrores);
