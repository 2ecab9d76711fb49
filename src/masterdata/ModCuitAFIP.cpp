/*
 * Looks up one taxpayer in the tax authority's registry and turns the answer into address fields
 * and a VAT condition code. The lookup runs in a fixed order: make both service clients, check the
 * certificate files and their permissions, obtain a login ticket, give ticket and represented CUIT
 * to the registry client, connect, query, and copy the results out. Checks made before the first
 * step end in a message box and a plain return, while a client missing inside a step is thrown as
 * a KtError. The last clients made stay in two globals, and two file-local flags can stop new ones
 * from being made.
 */
#include "masterdata/ModCuitAFIP.h"

#include "data/PasoConTratamiento.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "startup/InstalacionConfig.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

// A getter replaces the client held here whenever it makes a new one; code that still holds the
// earlier shared pointer keeps that object alive.
std::shared_ptr<WSAA> gWSAA;
std::shared_ptr<WSSrPadronA5> gWSSrPadronA5;

namespace {
// While a flag is true its getter skips creation and returns whatever the global holds, so a
// client made earlier still comes back.
bool gSinWSAA = false;
bool gSinPadron = false;

const QString kSeccion = QStringLiteral("Padron");
const QString kAviso = QStringLiteral("AVISO AL OPERADOR");
const QString kAtencion = QStringLiteral("Atencion");

QString ajuste(const char* clave)
{
    return InstalacionConfig::Valor(kSeccion, QLatin1String(clave));
}

platform::taxws::TlsSettings tlsInstalacion()
{
    platform::taxws::TlsSettings t;
    t.trustBundle = ajuste("ConfianzaTLS");
    t.cipherList = ajuste("Cifrados");
    // Only a whole number above zero is taken: "45" gives 45 seconds, while a blank, "0", "-5" or
    // "1.5" gives 30.
    bool ok = false;
    const int s = ajuste("TiempoEspera").toInt(&ok);
    t.timeoutSeconds = ok && s > 0 ? s : 30;
    return t;
}

// Hyphens, blanks and slashes go, so "30-70987654-2" becomes "30709876542"; periods and letters
// stay in the text.
QString sinSeparadores(QString s)
{
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('/'));
    return s;
}

// Whether a file others could change or read is refused; the message names it.
bool archivoSeguro(const QString& ruta, bool esClave, QString& mensaje)
{
    struct stat st{};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return true;  // existence was checked before; a race shows up when it is read
    if (esClave) {
        // The mask 077 covers all group and other permissions: 0600 and 0400 pass, while 0640
        // leaves 040 and is refused. The owner must be the effective user of the process.
        if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
            mensaje = QStringLiteral("La clave privada (.key) %1 debe pertenecer al usuario y no ser accesible "
                                     "por el grupo ni por otros usuarios (modo 0600), verifiquelo y vuelva a intentarlo")
                          .arg(ruta);
            return false;
        }
    } else if ((st.st_mode & 022) != 0) {
        // Others may read a certificate but not write it: 0644 leaves nothing under the mask 022,
        // while 0664 leaves 020 and is refused. The owner is not compared.
        mensaje = QStringLiteral("El certificado %1 no debe poder ser modificado por el grupo ni por otros usuarios, "
                                 "verifiquelo y vuelva a intentarlo")
                      .arg(ruta);
        return false;
    }
    return true;
}
}  // namespace

void SimularClientesPadronNoDisponibles(bool wsaa, bool padron)
{
    // Each call sets both flags, and they hold until the next call.
    gSinWSAA = wsaa;
    gSinPadron = padron;
}

std::shared_ptr<WSAA> ObtieneWSAA()
{
    if (!gSinWSAA) {
        if (auto nuevo = WSAA::Crear()) {
            // The TLS settings are applied before the client is stored, so the global is not
            // replaced by one still lacking them.
            nuevo->EstablecerTls(tlsInstalacion());
            gWSAA = nuevo;
        }
    }
    return gWSAA;
}

std::shared_ptr<WSSrPadronA5> ObtieneWSSrPadron()
{
    if (!gSinPadron) {
        if (auto nuevo = WSSrPadronA5::Crear()) {
            nuevo->EstablecerTls(tlsInstalacion());
            gWSSrPadronA5 = nuevo;
        }
    }
    return gWSSrPadronA5;
}

QString CondicionIvaPadron(const QString& impIva, const QString& monotributo)
{
    auto es = [](const QString& v, const char* a) { return v.compare(QLatin1String(a), Qt::CaseInsensitive) == 0; };
    if (es(impIva, "AC") || es(impIva, "S"))
        return QStringLiteral("1");
    // Here the second value decides: "NI" with "N" gives "2", while "NI" with anything else, a
    // blank included, gives "5".
    if (es(impIva, "NI") || es(impIva, "N"))
        return (es(monotributo, "NI") || es(monotributo, "N")) ? QStringLiteral("2") : QStringLiteral("5");
    if (es(impIva, "EX"))
        return QStringLiteral("4");
    // A value outside the lists, an empty one included, gets the same code as "AC".
    return QStringLiteral("1");
}

void consultaPadronContribuyentesAFIP(const QString& Cuit, QString& Denominacion, const QString& TipoDocumento,
                                      const QString& Argumento4, QString& Direccion, QString& Localidad,
                                      QString& CodPostal, QString& Provincia, QString& CondIva,
                                      const QString& Argumento10, const QString& Argumento11, bool EsTipoDocumento3)
{
    Q_UNUSED(TipoDocumento);
    Q_UNUSED(Argumento4);
    Q_UNUSED(Argumento10);
    Q_UNUSED(Argumento11);
    Q_UNUSED(EsTipoDocumento3);
    const QString rutina = QStringLiteral("consultaPadronContribuyentesAFIP");
    // Cleared before the first check, so that an early return cannot leave a previous taxpayer's
    // data in the caller's variables. CondIva is not cleared and keeps its value until the last
    // step.
    Denominacion.clear();
    Direccion.clear();
    Localidad.clear();
    Provincia.clear();
    CodPostal.clear();

    auto& ui = platform::ui();
    if (!ObtieneWSAA()) {
        ui.messageBox(QStringLiteral("No se encuentra la biblioteca WSAA.DLL o la misma no esta registrada "
                                     "correctamente, verifiquelo y vuelva a intentarlo"),
                      platform::vbOKOnly | platform::vbCritical, kAviso);
        return;
    }
    if (!ObtieneWSSrPadron()) {
        ui.messageBox(QStringLiteral("No se encuentra la biblioteca ws_sr_padron.DLL o la misma no esta registrada "
                                     "correctamente, verifiquelo y vuelva a intentarlo"),
                      platform::vbOKOnly | platform::vbCritical, kAviso);
        return;
    }

    QString carpeta = ajuste("CarpetaCertificado");
    if (carpeta.isEmpty())
        carpeta = LibSistema::CarpetaPrograma();
    // The file names are appended directly, so the folder has to end in a separator from here on.
    carpeta = LibFunciones::BarraFinal(carpeta);
    const QString certificado = carpeta + QStringLiteral("Certificado.crt");
    const QString clave = carpeta + QStringLiteral("CPrivada.key");
    // A configured path is used whole, not relative to carpeta.
    QString autoridad = Cfg(QStringLiteral("rutaCertificadoAutCertificanteFE")).trimmed();
    if (autoridad.isEmpty())
        autoridad = carpeta + QStringLiteral("afip_ca_info.crt");

    const int estiloAviso = platform::vbOKOnly | platform::vbInformation;
    if (!QFileInfo::exists(certificado)) {
        ui.messageBox(QStringLiteral("La ruta informada del certificado (.crt) es incorrecta, verifiquelo y vuelva a "
                                     "intentarlo"),
                      estiloAviso, kAtencion);
        return;
    }
    if (!QFileInfo::exists(clave)) {
        ui.messageBox(QStringLiteral("La ruta de la clave privada (.key) informada es incorrecta, verifiquelo y vuelva "
                                     "a intentarlo"),
                      estiloAviso, kAtencion);
        return;
    }
    if (!QFileInfo::exists(autoridad)) {
        ui.messageBox(QStringLiteral("La ruta informada del certificado de la autoridad certificante(.crt) es "
                                     "incorrecta, verifiquelo y vuelva a intentarlo"),
                      estiloAviso, kAtencion);
        return;
    }
    // The key must be the user's alone, and nobody else may swap the certificates.
    QString mensaje;
    // The tests stop at the first refusal, so mensaje names a single file, the key before the
    // certificates.
    if (!archivoSeguro(clave, true, mensaje) || !archivoSeguro(certificado, false, mensaje)
        || !archivoSeguro(autoridad, false, mensaje)) {
        ui.messageBox(mensaje, estiloAviso, kAtencion);
        return;
    }

    RutinaConTratamiento r(rutina);
    QString representada, consultada, ticket;
    std::shared_ptr<WSAA> wsaa;
    std::shared_ptr<WSSrPadronA5> padron;
    // CuitSistemas wins unless it is blank. Separators are removed after the choice, so either
    // source may be written with hyphens.
    r.paso([&] {
        representada = CfgQZ(QStringLiteral("CuitSistemas")).trimmed();
        if (representada.isEmpty())
            representada = ajuste("CuitRepresentada");
        representada = sinSeparadores(representada);
        consultada = sinSeparadores(Cuit);
    });
    // Each getter call tries to make a new client, so these need not be the objects from the
    // checks above. The later steps share these two pointers, because ticket, CUIT and connection
    // must all reach the same registry client.
    r.paso([&] {
        padron = ObtieneWSSrPadron();
        wsaa = ObtieneWSAA();
    });
    r.paso([&] {
        if (!wsaa)
            throw KtError(91, QStringLiteral("No se encuentra el cliente del servicio de acceso"), rutina);
        // Both texts are local to this step, so nothing the call leaves in them carries over to
        // another lookup.
        QString cache, pendiente;
        QString servicio = ajuste("Servicio");
        if (servicio.isEmpty())
            servicio = QStringLiteral("ws_sr_padron_a5");
        ticket = wsaa->Autenticar(servicio, certificado, clave, ajuste("DireccionAcceso"), cache, pendiente);
    });
    // Wraps a step so that it tests the registry client before using it, which turns a null
    // pointer into a KtError. The callable is copied into the returned lambda, while padron is
    // captured by reference and read when the step runs.
    auto conPadron = [&](auto&& f) {
        return [&, f] {
            if (!padron)
                throw KtError(91, QStringLiteral("No se encuentra el cliente del padron"), rutina);
            f();
        };
    };
    // The order matters: ticket and represented CUIT are set before connecting, and the query
    // comes last because the next step reads its answer from the same object.
    r.paso(conPadron([&] { padron->SetTicketAcceso(ticket); }));
    r.paso(conPadron([&] { padron->Cuit(representada); }));
    r.paso(conPadron([&] { padron->Conectar(QString(), ajuste("DireccionPadron")); }));
    r.paso(conPadron([&] { padron->Consultar(consultada); }));
    r.paso(conPadron([&] {
        Denominacion = padron->Denominacion();
        Direccion = padron->Direccion();
        Localidad = padron->Localidad();
        Provincia = padron->provincia();
        CodPostal = padron->cod_postal();
        CondIva = CondicionIvaPadron(padron->imp_iva(), padron->Monotributo());
    }));
}
