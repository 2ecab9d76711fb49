#pragma once
// The installation settings that no built-in value may stand for: the database login,
// the statistics database and its login, the remote statistics server and its login, the
// site key location and the product's web address. They live in a protected file,
// "instalacion.ini" in the program's configuration folder, readable by its owner only
// (mode 0600); a file that others may read is refused and nothing of it is used.
//
//   [BaseDeDatos]   Usuario, Clave              login of the main database
//                   Cifrado (si), ValidarCertificado (no), ConfianzaTLS (the system's
//                   authorities): every link to the main server
//   [Estadisticas]  Base, Usuario, Clave        statistics database (on the embedded
//                                               engine: a file, relative to the main one)
//   [Remoto]        Servidor, ServidorAlternativo, Base, Usuario, Clave,
//                   HostRetirado1, HostRetirado2, HostReemplazo,
//                   Cifrado (si), ValidarCertificado (si), ConfianzaTLS
//   [Sitio]         ArchivoClave, DireccionWeb
//   [Padron]        DireccionAcceso, DireccionPadron, Servicio, CuitRepresentada,
//                   CarpetaCertificado, ConfianzaTLS, Cifrados, TiempoEspera
//                   (taxpayer registry; see masterdata/ModCuitAFIP.h)
//
// An empty or missing value is "not configured" and never matches anything.
#include <QString>

class InstalacionConfig {
public:
    static QString NombreArchivo() { return QStringLiteral("instalacion.ini"); }
    // The file read: set by a test, else <configuration folder>/instalacion.ini.
    static QString Archivo();
    static void EstablecerArchivo(const QString& ruta);

    // The value of the key, trimmed; "" when the file is missing, refused, or lacks it.
    static QString Valor(const QString& seccion, const QString& clave);
    // Whether the file exists and is protected (owner-only permissions). *motivo says why not.
    static bool ArchivoProtegido(const QString& ruta, QString* motivo = nullptr);

    // The login pairs of the installation.
    static QString UsuarioBase() { return Valor(QStringLiteral("BaseDeDatos"), QStringLiteral("Usuario")); }
    static QString ClaveBase() { return Valor(QStringLiteral("BaseDeDatos"), QStringLiteral("Clave")); }

    // Applies what the program must know before anything else (the site key location, the
    // encryption of every SQL Server link).
    static void Aplicar();
};

// Constant-time comparison of two secrets; false when either is empty.
bool SecretosIguales(const QString& a, const QString& b);
