#pragma once
// The INI reader of the outside utility library, with Windows INI
// semantics: section and key names compared without regard to case (blanks around them
// ignored), the first matching section and key win, the value trimmed, lines starting
// with ";" (or "#") are comments. A value wrapped in double quotes loses them. The file is
// read as UTF-8 when it is valid UTF-8 (a byte-order mark is skipped), else Windows-1252.
#include <QString>

class LibIni {
public:
    // The key's text, or `porDefecto` when the file, the section or the key is missing.
    // A bare file name (no "/") is looked for first in the user's configuration folder
    // (LibSistema::CarpetaConfiguracion), then beside the program.
    static QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                           const QString& porDefecto = QString());
    // The path LeerIni reads for `archivo` (the first that exists; for a bare name that
    // exists nowhere, the configuration-folder path).
    static QString RutaIni(const QString& archivo);
    // The program's INI file name.
    static QString ArchivoPrograma() { return QStringLiteral("hx417tb.ini"); }
};
