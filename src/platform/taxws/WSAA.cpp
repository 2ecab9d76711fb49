/*
 * Gets an access ticket by signing a login request with a certificate and its key, and keeps it
 * for reuse. Autenticar looks first in a process-wide hash, then in a private JSON file, and only
 * then reads the key, signs the request and posts it. Both stores share one lookup key, which
 * contains the certificate's fingerprint, so the certificate is read on each call, even when a
 * kept ticket is returned. Problems detected with the ticket file are logged and do not stop the
 * login, while an unreadable certificate or key, a failed signature or a service error throws.
 */
#include "platform/taxws/WSAA.h"

#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/SafeFile.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::taxws::xmlEscape;

namespace {
const QString kFuente = QStringLiteral("WSAA");

struct Ticket {
    QString token;
    QString sign;
    QDateTime vence;
};

// One hash for the whole process, shared by all WSAA objects. It has no lock of its own, so calls
// that reach it must not overlap across threads.
QHash<QString, Ticket>& enMemoria()
{
    static QHash<QString, Ticket> h;
    return h;
}

// The margin is added to the present time: with 100 seconds left a ticket fails for a margin of
// 120 and passes for 0. An empty token or an unreadable expiry counts as expired, which also
// covers a default Ticket. Both sides are compared in UTC, whatever offset the service wrote.
bool vigente(const Ticket& t, int margen)
{
    return !t.token.isEmpty() && t.vence.isValid()
           && QDateTime::currentDateTimeUtc().addSecs(margen) < t.vence.toUTC();
}

QString textoTicket(const Ticket& t)
{
    // The text is rebuilt from the three kept parts, so a new ticket and a stored one reach the
    // caller in the same form, which LeerTicketAcceso can read. The three-argument arg() replaces
    // in one pass, so a "%1" inside a token is left alone.
    return QStringLiteral("<loginTicketResponse version=\"1.0\"><header><expirationTime>%1</expirationTime>"
                          "</header><credentials><token>%2</token><sign>%3</sign></credentials>"
                          "</loginTicketResponse>")
        .arg(xmlEscape(t.vence.toString(Qt::ISODateWithMs)), xmlEscape(t.token), xmlEscape(t.sign));
}

// ---- OpenSSL resources ----
struct Bio {
    BIO* p;
    explicit Bio(BIO* b) : p(b) {}
    ~Bio() { BIO_free_all(p); }
};
// Cert, Key and Cms start null and are filled later; the OpenSSL free functions accept null, so a
// failed load needs no special case. Copying one would free its object twice, which is why they
// are passed by reference.
struct Cert {
    X509* p = nullptr;
    ~Cert() { X509_free(p); }
};
struct Key {
    EVP_PKEY* p = nullptr;
    ~Key() { EVP_PKEY_free(p); }
};
struct Cms {
    CMS_ContentInfo* p = nullptr;
    ~Cms() { CMS_ContentInfo_free(p); }
};

// No passphrase is asked on a terminal: an encrypted key simply fails to load.
int sinFrase(char*, int, int, void*)
{
    return 0;
}

// A file that cannot be opened gives the same empty result as an empty file, and the callers treat
// both alike. At most 1 MiB is read.
QByteArray leerArchivo(const QString& ruta)
{
    QFile f(ruta);
    if (!platform::openNoFollow(f, QIODevice::ReadOnly))
        return {};
    return f.read(1024 * 1024);
}

// PEM is tried first, then DER. The second attempt needs a new BIO because the first has consumed
// its own. A BIO over memory reads the buffer in place, so datos has to outlive both.
void leerCertificado(const QString& ruta, Cert& c)
{
    const QByteArray datos = leerArchivo(ruta);
    if (!datos.isEmpty()) {
        Bio b(BIO_new_mem_buf(datos.constData(), int(datos.size())));
        c.p = PEM_read_bio_X509(b.p, nullptr, sinFrase, nullptr);
        if (!c.p) {
            Bio d(BIO_new_mem_buf(datos.constData(), int(datos.size())));
            c.p = d2i_X509_bio(d.p, nullptr);
        }
    }
    // The failed PEM attempt leaves entries in the thread's OpenSSL error queue even when DER then
    // succeeds; later TLS calls could take them for their own.
    ERR_clear_error();
    if (!c.p)
        throw KtError(5, QStringLiteral("No se pudo leer el certificado ") + ruta, kFuente);
}

void leerClave(const QString& ruta, Key& k)
{
    QByteArray datos = leerArchivo(ruta);
    if (!datos.isEmpty()) {
        Bio b(BIO_new_mem_buf(datos.constData(), int(datos.size())));
        k.p = PEM_read_bio_PrivateKey(b.p, nullptr, sinFrase, nullptr);
        if (!k.p) {
            Bio d(BIO_new_mem_buf(datos.constData(), int(datos.size())));
            k.p = d2i_PrivateKey_bio(d.p, nullptr);
        }
    }
    // Overwrites the key bytes read from disk, before the check below so that a failed load clears
    // them too. The BIOs that read this buffer are already gone.
    datos.fill('\0');
    ERR_clear_error();
    if (!k.p)
        throw KtError(5, QStringLiteral("No se pudo leer la clave privada ") + ruta, kFuente);
}

// SHA-256 of the encoded certificate as 64 hex digits. A renewed certificate has another
// fingerprint even with the same key, so its tickets are kept apart.
QString huella(X509* c)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(c, EVP_sha256(), md, &n) != 1)
        throw KtError(5, QStringLiteral("No se pudo leer el certificado"), kFuente);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex());
}

// The login request signed as CMS SignedData (content attached, signer certificate
// included, SHA-256), DER.
QByteArray firmar(const QByteArray& tra, X509* cert, EVP_PKEY* key)
{
    Cms cms;
    // CMS_PARTIAL leaves the structure open, so that the signer can be added with SHA-256 named
    // explicitly; CMS_final then digests the data and completes it. CMS_BINARY keeps line ends
    // from being converted. Without CMS_DETACHED the request travels inside the signature.
    const unsigned flags = CMS_BINARY | CMS_PARTIAL;
    cms.p = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
    bool ok = cms.p && CMS_add1_signer(cms.p, cert, key, EVP_sha256(), flags) != nullptr;
    if (ok) {
        Bio datos(BIO_new_mem_buf(tra.constData(), int(tra.size())));
        ok = CMS_final(cms.p, datos.p, nullptr, CMS_BINARY) == 1;
    }
    QByteArray der;
    if (ok) {
        Bio out(BIO_new(BIO_s_mem()));
        ok = i2d_CMS_bio(out.p, cms.p) == 1;
        // The pointer obtained here belongs to the BIO, so the bytes are copied before its scope
        // ends.
        char* p = nullptr;
        const long n = BIO_get_mem_data(out.p, &p);
        if (ok && n > 0)
            der = QByteArray(p, int(n));
    }
    ERR_clear_error();
    if (!ok || der.isEmpty())
        throw KtError(5, QStringLiteral("No se pudo firmar el pedido de acceso"), kFuente);
    return der;
}

// ---- the file of kept tickets ----
QJsonObject leerArchivoTickets()
{
    const QString ruta = WSAA::ArchivoTickets();
    struct stat st{};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0)
        return {};
    // lstat describes the entry itself, so a symbolic link is no regular file and is refused. No
    // permission bit for group or others may be set: 0600 passes, 0640 does not (0640 & 077 is
    // 040).
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        platform::logLine(QStringLiteral("Tickets de acceso: %1 no es un archivo privado del usuario; no se usa")
                              .arg(ruta));
        return {};
    }
    return QJsonDocument::fromJson(leerArchivo(ruta)).object();
}

// True says that an entry was found and decoded, not that it is still valid: the caller has to
// test it with vigente.
bool buscarEnArchivo(const QString& clave, Ticket& t)
{
    const QJsonObject o = leerArchivoTickets().value(clave).toObject();
    if (o.isEmpty())
        return false;
    try {
        t.vence = QDateTime::fromString(o.value(QLatin1String("vence")).toString(), Qt::ISODateWithMs);
        t.token = LibFunciones::DecodificarClave(o.value(QLatin1String("token")).toString());
        t.sign = LibFunciones::DecodificarClave(o.value(QLatin1String("sign")).toString());
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("Tickets de acceso: no se pudo descifrar un ticket guardado (%1)")
                              .arg(e.description));
        return false;
    }
    return true;
}

// Rewrites the whole file: the entries it holds are read, expired ones dropped and this one added
// or replaced. The failures handled here only log, since the caller already has the ticket in
// memory.
void guardarEnArchivo(const QString& clave, const Ticket& t)
{
    const QString ruta = WSAA::ArchivoTickets();
    const QString carpeta = QFileInfo(ruta).absolutePath();
    QString motivo;
    struct stat st{};
    // An existing folder will do when only its owner can write in it; a new one is made 0700.
    const bool existe = ::lstat(QFile::encodeName(carpeta).constData(), &st) == 0;
    // Looser than the test on the file, since others may list the folder but not replace what is
    // in it: 0755 passes, 0775 does not (0775 & 022 is 020).
    if (existe && (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0))
        motivo = QStringLiteral("no es una carpeta del usuario cerrada a la escritura de otros");
    if (!motivo.isEmpty() || (!existe && !platform::ensurePrivateDir(carpeta, &motivo))) {
        platform::logLine(QStringLiteral("Tickets de acceso: carpeta %1 no usable (%2)").arg(carpeta, motivo));
        return;
    }
    // Empty when the file is absent or was refused as not private; the rewrite then starts with
    // this ticket alone.
    QJsonObject todo = leerArchivoTickets();
    // Expired tickets are of no use to anyone: dropped on every write.
    for (auto it = todo.begin(); it != todo.end();) {
        const QDateTime v =
            QDateTime::fromString(it.value().toObject().value(QLatin1String("vence")).toString(), Qt::ISODateWithMs);
        // An unreadable date counts as expired. No margin is applied: a ticket in its last two
        // minutes stays, as Autenticar may still need it when the service refuses a new one.
        if (!v.isValid() || v.toUTC() <= QDateTime::currentDateTimeUtc())
            it = todo.erase(it);
        else
            ++it;
    }
    QJsonObject o;
    try {
        // The expiry is stored as plain text, so the loop above can drop entries without decoding
        // them.
        o.insert(QLatin1String("vence"), t.vence.toString(Qt::ISODateWithMs));
        o.insert(QLatin1String("token"), LibFunciones::CodificarClave(t.token));
        o.insert(QLatin1String("sign"), LibFunciones::CodificarClave(t.sign));
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("Tickets de acceso: no se guarda el ticket (%1)").arg(e.description));
        return;
    }
    todo.insert(clave, o);
    if (!platform::writePrivateFile(ruta, QJsonDocument(todo).toJson(QJsonDocument::Compact)))
        platform::logLine(QStringLiteral("Tickets de acceso: no se pudo escribir %1").arg(ruta));
}

// The loginTicketResponse carried (escaped) in loginCmsReturn.
Ticket leerRespuestaLogin(const QByteArray& cuerpo)
{
    QString interior;
    QXmlStreamReader r(cuerpo);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("loginCmsReturn")) {
            // readElementText undoes the escaping, so the result is an XML document of its own,
            // parsed from its start by LeerTicketAcceso.
            interior = r.readElementText();
            break;
        }
    }
    Ticket t;
    if (!interior.isEmpty() && LeerTicketAcceso(interior, &t.token, &t.sign, &t.vence))
        return t;
    throw KtError(5, QStringLiteral("La respuesta del servicio de acceso no trae un ticket"), kFuente);
}
}  // namespace

// The three elements are found by name at any depth. Malformed XML or an empty token or sign gives
// false with the outputs untouched. A missing expiry is no failure: vence then becomes an invalid
// date, and the caller decides what that means. Null outputs are skipped.
bool LeerTicketAcceso(const QString& ticket, QString* token, QString* sign, QDateTime* vence)
{
    QXmlStreamReader r(ticket);
    QString tk, sg, ve;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("token"))
            tk = r.readElementText().trimmed();
        else if (r.name() == QLatin1String("sign"))
            sg = r.readElementText().trimmed();
        else if (r.name() == QLatin1String("expirationTime"))
            ve = r.readElementText().trimmed();
    }
    if (r.hasError() || tk.isEmpty() || sg.isEmpty())
        return false;
    if (token)
        *token = tk;
    if (sign)
        *sign = sg;
    if (vence)
        *vence = QDateTime::fromString(ve, Qt::ISODateWithMs);
    return true;
}

std::shared_ptr<WSAA> WSAA::Crear()
{
    if (!platform::taxws::httpAvailable())
        return nullptr;
    // The constructor is private, which std::make_shared could not call.
    return std::shared_ptr<WSAA>(new WSAA());
}

QString WSAA::ArchivoTickets()
{
    // The name is appended as it is, so the folder has to end with a separator.
    return LibSistema::CarpetaConfiguracion() + QStringLiteral("tickets-acceso.json");
}

void WSAA::OlvidarTicketsEnMemoria()
{
    enMemoria().clear();
}

QString WSAA::Autenticar(const QString& servicio, const QString& certificado, const QString& clavePrivada,
                         const QString& direccion, QString& cache, QString& pendiente, const QString& a7,
                         const QString& a8, const QString& a9)
{
    Q_UNUSED(cache);
    Q_UNUSED(pendiente);
    Q_UNUSED(a7);
    Q_UNUSED(a8);
    Q_UNUSED(a9);
    // postSoap tests this too, but here a wrong address is reported even when a ticket is kept,
    // and before any file is read.
    if (!platform::taxws::isHttpsAddress(direccion))
        throw KtError(5, QStringLiteral("La direccion del servicio de acceso debe ser https: ") + direccion, kFuente);
    Cert cert;
    leerCertificado(certificado, cert);
    const QString clave = servicio.trimmed() + QLatin1Char('|') + huella(cert.p) + QLatin1Char('|')
                          + direccion.trimmed();

    // A missing entry gives an empty Ticket, which vigente rejects. What t holds after both
    // lookups also matters further down, where the service may refuse to issue a new ticket.
    Ticket t = enMemoria().value(clave);
    if (vigente(t, kMargenSegundos))
        return textoTicket(t);
    if (buscarEnArchivo(clave, t) && vigente(t, kMargenSegundos)) {
        enMemoria().insert(clave, t);
        return textoTicket(t);
    }

    Key key;
    leerClave(clavePrivada, key);
    // Tested before signing, so that a mismatched pair is reported with both file names.
    if (X509_check_private_key(cert.p, key.p) != 1) {
        ERR_clear_error();
        throw KtError(5, QStringLiteral("La clave privada %1 no corresponde al certificado %2")
                             .arg(clavePrivada, certificado),
                      kFuente);
    }
    // These times bound the request, not the ticket. At 12:00 UTC it runs from 11:50 to 12:10,
    // which leaves room for clocks that differ by some minutes.
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    const QString tra =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><loginTicketRequest version=\"1.0\"><header>"
                       "<uniqueId>%1</uniqueId><generationTime>%2</generationTime>"
                       "<expirationTime>%3</expirationTime></header><service>%4</service></loginTicketRequest>")
            .arg(QString::number(quint32(ahora.toSecsSinceEpoch())), ahora.addSecs(-600).toString(Qt::ISODate),
                 ahora.addSecs(600).toString(Qt::ISODate), xmlEscape(servicio.trimmed()));
    // Base64 uses letters, digits, "+", "/" and "=" only, so the result goes into the envelope
    // without escaping.
    const QByteArray cms = firmar(tra.toUtf8(), cert.p, key.p).toBase64();
    const QByteArray sobre =
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:wsaa=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><soapenv:Header/><soapenv:Body>"
        "<wsaa:loginCms><wsaa:in0>"
        + cms + "</wsaa:in0></wsaa:loginCms></soapenv:Body></soapenv:Envelope>";
    QByteArray cuerpo;
    try {
        cuerpo = platform::taxws::postSoap(direccion, sobre, QByteArray(), tls_);
    } catch (const KtError& e) {
        // Refused because a ticket is still valid: the one kept, if any, is that ticket.
        if (e.source.contains(QLatin1String("alreadyAuthenticated")) && vigente(t, 0)) {
            enMemoria().insert(clave, t);
            return textoTicket(t);
        }
        throw;
    }
    t = leerRespuestaLogin(cuerpo);
    // Without a readable expiry twelve hours are assumed, counted from before the request was
    // sent: one built at 08:00 gives 20:00.
    if (!t.vence.isValid())
        t.vence = ahora.addSecs(12 * 3600);
    enMemoria().insert(clave, t);
    guardarEnArchivo(clave, t);
    return textoTicket(t);
}
