#include "support/ServidorPadronFalso.h"
#include "platform/util/LibFunciones.h"
#include "startup/InstalacionConfig.h"
#include <QDir>

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Makes an RSA key of 2048 bits or an EC key on P-256. The constructor below asks for RSA just for
// the client and uses EC for the authorities and the server. The caller owns the key.
EVP_PKEY* claveNueva(bool rsa)
{
    return rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
}

// Adds one extension written in OpenSSL's configuration syntax. The context carries issuer and
// subject because values such as "hash" and "keyid:always" are worked out from those certificates,
// so the public key of `c` must be set before the call. X509_add_ext stores a copy, hence the
// local one is freed.
void extension(X509* c, X509* emisor, int nid, const char* valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emisor, c, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (e) {
        X509_add_ext(c, e, -1);
        X509_EXTENSION_free(e);
    }
}

// A certificate for `clave` named `cn`, signed by `emisor` (itself when null).
X509* emitir(EVP_PKEY* clave, const char* cn, X509* emisor, EVP_PKEY* claveEmisor, bool autoridad,
                  const char* san = nullptr)
{
    static long serie = 1;
    X509* c = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the one that admits extensions.
    X509_set_version(c, 2);
    // The counter keeps serials of one process apart, and the seconds shift them between runs: at
    // a clock ending in 12345 the first certificate gets 12345 * 100 + 1 = 1234501.
    ASN1_INTEGER_set(X509_get_serialNumber(c), serie++ + long(QDateTime::currentSecsSinceEpoch() % 100000) * 100);
    // Valid from one hour ago to one day ahead, so a small clock difference does not make a new
    // certificate "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 86400);
    X509_NAME* n = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(c, emisor ? X509_get_subject_name(emisor) : n);
    X509_set_pubkey(c, clave);
    X509* ctxEmisor = emisor ? emisor : c;
    // The subject identifier goes first: in a self-signed certificate the issuer is `c` itself,
    // and the authority identifier on the next line is copied from the one just added.
    extension(c, ctxEmisor, NID_subject_key_identifier, "hash");
    extension(c, ctxEmisor, NID_authority_key_identifier, "keyid:always");
    if (autoridad) {
        extension(c, ctxEmisor, NID_basic_constraints, "critical,CA:TRUE");
        extension(c, ctxEmisor, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        extension(c, ctxEmisor, NID_basic_constraints, "critical,CA:FALSE");
        extension(c, ctxEmisor, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    }
    // Passed for server certificates; the authorities and the client leave it null and so carry
    // neither a name for host checks nor the server usage.
    if (san) {
        extension(c, ctxEmisor, NID_subject_alt_name, san);
        extension(c, ctxEmisor, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers names, key and extensions; a later change
    // would break it. Without an issuer's key the certificate is signed with its own.
    X509_sign(c, claveEmisor ? claveEmisor : clave, EVP_sha256());
    return c;
}

// BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into the result
// before the BIO is freed.
QByteArray pem(X509* c)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    QByteArray r(p, int(n));
    BIO_free(b);
    return r;
}

// The null cipher and password leave the key unencrypted, so it can be loaded without a prompt.
// The copy is taken before the BIO goes, as for certificates.
QByteArray pem(EVP_PKEY* k)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    QByteArray r(p, int(n));
    BIO_free(b);
    return r;
}

// Replaces the file and then sets its mode with chmod, which gives exactly `modo` whatever the
// process's umask is. A short write, a failed open or a failed chmod gives false.
bool escribir(const QString& ruta, const QByteArray& datos, int modo)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(ruta).constData(), modo) == 0;
}

// The ampersand must be replaced first: done last, it would turn the "&lt;" made from "<" into
// "&amp;lt;".
QString esc(const QString& t)
{
    QString s = t;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

// Base64 of `n` random bytes. The lengths asked for below are multiples of three, so no "="
// padding appears: 30 bytes give 40 characters and 12 give 16.
QByteArray aleatorio(int n)
{
    QByteArray b(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n);
    return b.toBase64();
}
}  // namespace

// Owns the OpenSSL objects behind the written files. The server takes `servidor` and
// `servidorClave` from here, and the login compares signers with `cliente`.
struct PkiDePrueba::Material {
    EVP_PKEY* caClave = nullptr;
    X509* ca = nullptr;
    EVP_PKEY* otraClave = nullptr;
    X509* otra = nullptr;
    EVP_PKEY* servidorClave = nullptr;
    X509* servidor = nullptr;
    EVP_PKEY* clienteClave = nullptr;
    X509* cliente = nullptr;
    ~Material()
    {
        // OpenSSL's free functions accept null, so a set that was filled in part is released as
        // well.
        for (X509* c : {ca, otra, servidor, cliente})
            X509_free(c);
        for (EVP_PKEY* k : {caClave, otraClave, servidorClave, clienteClave})
            EVP_PKEY_free(k);
    }
};

// Creates keys and certificates first, the authority before what it signs, and then writes them
// out. Failures are gathered in `ok`, which a test must look at before using the files.
PkiDePrueba::PkiDePrueba(const QString& dir) : m(std::make_unique<Material>())
{
    // File names are appended directly to the folder, so it has to end in a slash.
    carpeta = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    certificado = carpeta + QStringLiteral("Certificado.crt");
    clave = carpeta + QStringLiteral("CPrivada.key");
    autoridad = carpeta + QStringLiteral("afip_ca_info.crt");
    confianza = carpeta + QStringLiteral("confianza.pem");
    otraConfianza = carpeta + QStringLiteral("otra-confianza.pem");
    m->caClave = claveNueva(false);
    m->ca = emitir(m->caClave, "Autoridad de prueba", nullptr, nullptr, true);
    m->otraClave = claveNueva(false);
    m->otra = emitir(m->otraClave, "Otra autoridad", nullptr, nullptr, true);
    m->servidorClave = claveNueva(false);
    m->servidor = emitir(m->servidorClave, "127.0.0.1", m->ca, m->caClave, false, "IP:127.0.0.1");
    m->clienteClave = claveNueva(true);
    // The client certificate is issued by the tax authority's CA; here the test one.
    m->cliente = emitir(m->clienteClave, "cliente 20123456786", m->ca, m->caClave, false);
    // The chain stops at the first certificate that is missing or file that cannot be written,
    // leaving `ok` false.
    ok = m->ca && m->otra && m->servidor && m->cliente && escribir(certificado, pem(m->cliente), 0644)
         && escribir(clave, pem(m->clienteClave), 0600) && escribir(autoridad, pem(m->ca), 0644)
         && escribir(confianza, pem(m->ca), 0644) && escribir(otraConfianza, pem(m->otra), 0644);
    servidorClave = carpeta + QStringLiteral("servidor.key");
    servidorCertificado = carpeta + QStringLiteral("servidor.crt");
    servidorOtroNombre = carpeta + QStringLiteral("servidor-otro-nombre.crt");
    servidorAutofirmado = carpeta + QStringLiteral("servidor-autofirmado.crt");
    // Both extra certificates are made on the server's key, so one "servidor.key" goes with the
    // three server certificates and they differ just in name or signer.
    X509* otroNombre = emitir(m->servidorClave, "otro.ejemplo", m->ca, m->caClave, false, "DNS:otro.ejemplo");
    X509* autofirmado = emitir(m->servidorClave, "127.0.0.1", nullptr, nullptr, false, "IP:127.0.0.1");
    ok = ok && otroNombre && autofirmado && escribir(servidorClave, pem(m->servidorClave), 0600)
         && escribir(servidorCertificado, pem(m->servidor), 0644) && escribir(servidorOtroNombre, pem(otroNombre), 0644)
         && escribir(servidorAutofirmado, pem(autofirmado), 0644);
    // These two are not held by Material; once their PEM text is written they are released here.
    X509_free(otroNombre);
    X509_free(autofirmado);
}

// Defined here, where Material is complete: the header just declares it, and unique_ptr needs the
// full type to delete it.
PkiDePrueba::~PkiDePrueba() = default;

// Keeps a reference to `pki`, read later by the server thread, so `pki` must outlive this object.
// On a failure it returns early with port 0, which makes ok() false, and no thread is started.
ServidorPadronFalso::ServidorPadronFalso(const PkiDePrueba& pki, QString servicio)
    : pki_(pki), servicio_(std::move(servicio))
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate(ctx, pki.m->servidor) != 1
        || SSL_CTX_use_PrivateKey(ctx, pki.m->servidorClave) != 1) {
        SSL_CTX_free(ctx);
        return;
    }
    ctx_ = ctx;
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, so tests can run side by side; getsockname then
    // tells which it was.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(socket_, 8) != 0
        || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    puerto_ = ntohs(a.sin_port);
    // Started last: the thread uses the context, the socket and the port, which must be set by
    // then.
    hilo_ = std::thread([this] { atender(); });
}

// The order matters: raise the flag, wait for the thread, and then close the socket and free the
// context it was using. An idle thread notices within about 50 ms; one serving a client finishes
// that connection first.
ServidorPadronFalso::~ServidorPadronFalso()
{
    parar_ = true;
    if (hilo_.joinable())
        hilo_.join();
    if (socket_ >= 0)
        ::close(socket_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

QString ServidorPadronFalso::direccionAcceso() const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/services/LoginCms").arg(puerto_);
}

// The address carries "?wsdl", while the dispatcher compares the whole path without it. A client
// has to drop the query before posting, or it gets a 404 and a recorded problem.
QString ServidorPadronFalso::direccionPadron() const
{
    return QStringLiteral("https://127.0.0.1:%1/sr-padron/webservices/personaServiceA5?wsdl").arg(puerto_);
}

// May be called while the server runs, thanks to the lock. A second call with the same id replaces
// the earlier answer.
void ServidorPadronFalso::agregarPersona(const QString& id, const QString& personaReturn)
{
    std::lock_guard<std::mutex> g(mx_);
    personas_.insert(id, personaReturn);
}

// Returns a copy made under the lock, because the server thread may be appending; the lists below
// work alike.
QStringList ServidorPadronFalso::idsConsultados() const
{
    std::lock_guard<std::mutex> g(mx_);
    return ids_;
}
QStringList ServidorPadronFalso::cuitsRepresentadas() const
{
    std::lock_guard<std::mutex> g(mx_);
    return representadas_;
}
QStringList ServidorPadronFalso::tokensEmitidos() const
{
    std::lock_guard<std::mutex> g(mx_);
    return tokens_;
}
QStringList ServidorPadronFalso::problemas() const
{
    std::lock_guard<std::mutex> g(mx_);
    return problemas_;
}
// Takes the mutex itself, and std::mutex is not recursive, so a caller must not hold it already.
void ServidorPadronFalso::problema(const QString& p)
{
    std::lock_guard<std::mutex> g(mx_);
    problemas_.append(p);
}

// Serves connections one after another, one request each, until the destructor raises the flag.
void ServidorPadronFalso::atender()
{
    while (!parar_) {
        pollfd p{socket_, POLLIN, 0};
        // Waiting in steps of 50 ms rather than blocking in accept lets the loop see `parar_`.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int c = ::accept(socket_, nullptr, nullptr);
        if (c < 0)
            continue;
        // A client that connects and stays silent makes a read or write give up after five seconds
        // instead of holding the loop and the destructor's join.
        timeval tv{5, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, c);
        // Read for each connection, so a test can switch it between requests. The security level
        // is lowered because OpenSSL may refuse TLS 1.0 and its ciphers at a higher one.
        if (tls10_) {
            SSL_set_security_level(ssl, 0);
            SSL_set_cipher_list(ssl, "DEFAULT@SECLEVEL=0");
            SSL_set_min_proto_version(ssl, TLS1_VERSION);
            SSL_set_max_proto_version(ssl, TLS1_VERSION);
        }
        // A client that rejects the certificate ends here: no request is read and neither counter
        // moves.
        if (SSL_accept(ssl) == 1) {
            QByteArray pedido;
            char buf[8192];
            qsizetype finCabecera = -1;
            qsizetype largo = -1;
            // Bounded: a request is read up to its declared length or 4 MB.
            while (pedido.size() < 4 * 1024 * 1024) {
                const int n = SSL_read(ssl, buf, int(sizeof buf));
                if (n <= 0)
                    break;
                pedido.append(buf, n);
                if (finCabecera < 0) {
                    finCabecera = pedido.indexOf("\r\n\r\n");
                    if (finCabecera >= 0) {
                        const QByteArray cab = pedido.left(finCabecera).toLower();
                        const qsizetype i = cab.indexOf("content-length:");
                        // Header names were put in lower case, so any spelling matches, and 15 is
                        // the length of "content-length:". From "content-length: 42" it cuts " 42"
                        // and gets 42; without the header the body counts as empty.
                        largo = i < 0 ? 0 : cab.mid(i + 15, cab.indexOf('\n', i) - i - 15).trimmed().toLongLong();
                    }
                }
                // Stops at the declared length instead of waiting for the client to close. With
                // the blank line at 200 and a length of 500, that is 200 + 4 + 500 = 704 bytes.
                if (finCabecera >= 0 && pedido.size() >= finCabecera + 4 + largo)
                    break;
            }
            if (finCabecera >= 0) {
                const QByteArray linea = pedido.left(pedido.indexOf("\r\n"));
                const QList<QByteArray> partes = linea.split(' ');
                // The path is the second word of the request line; a line without one gives an
                // empty path, which ends in a 404.
                const QByteArray ruta = partes.size() > 1 ? partes.at(1) : QByteArray();
                int estado = 200;
                const QByteArray cuerpo = responder(ruta, pedido.mid(finCabecera + 4), estado);
                QByteArray estadoTexto = estado == 200   ? QByteArray(" OK")
                                         : estado == 404 ? QByteArray(" Not Found")
                                                         : QByteArray(" Internal Server Error");
                // The Location header travels inside the status text, so it lands right after the
                // status line and before Content-Type. It names the same path again.
                if (estado == 302)
                    estadoTexto = " Found\r\nLocation: https://127.0.0.1:" + QByteArray::number(puerto_) + ruta;
                const QByteArray resp = "HTTP/1.1 " + QByteArray::number(estado) + estadoTexto
                                        + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
                                        + QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo;
                SSL_write(ssl, resp.constData(), int(resp.size()));
                SSL_shutdown(ssl);
            }
        }
        // OpenSSL's error queue belongs to the thread, and entries left by this connection could
        // be taken for errors of the next. SSL_set_fd does not hand over the descriptor, so it is
        // closed separately.
        ERR_clear_error();
        SSL_free(ssl);
        ::close(c);
    }
}

// Chooses the handler by exact path. `estado` arrives as 200 and is changed just for other
// answers. A redirected query is counted here because persona(), which counts the rest, is not
// reached.
QByteArray ServidorPadronFalso::responder(const QByteArray& ruta, const QByteArray& cuerpo, int& estado)
{
    if (ruta == "/ws/services/LoginCms")
        return login(cuerpo, estado);
    if (ruta == "/sr-padron/webservices/personaServiceA5" && redirigir_) {
        ++consultas_;
        estado = 302;
        return {};
    }
    if (ruta == "/sr-padron/webservices/personaServiceA5")
        return persona(cuerpo, estado);
    problema(QStringLiteral("ruta ") + QString::fromLatin1(ruta));
    estado = 404;
    return {};
}

namespace {
// Builds a SOAP fault. The text is escaped, the code is inserted as given, so it must hold no
// markup.
QByteArray falla(const QString& codigo, const QString& texto)
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<soap:Fault><faultcode>%1</faultcode><faultstring>%2</faultstring></soap:Fault>"
                          "</soap:Body></soap:Envelope>")
        .arg(codigo, esc(texto))
        .toUtf8();
}
}  // namespace

// Takes the signed request out of the SOAP body, checks signature, signer and service in that
// order, and answers a ticket. Refused logins count too, as the counter moves first.
QByteArray ServidorPadronFalso::login(const QByteArray& cuerpo, int& estado)
{
    ++logins_;
    QXmlStreamReader r(cuerpo);
    QString in0;
    bool nsOk = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("loginCms"))
            nsOk = r.namespaceUri() == QLatin1String("http://wsaa.view.sua.dvadac.desein.afip.gov");
        else if (r.isStartElement() && r.name() == QLatin1String("in0"))
            in0 = r.readElementText().trimmed();
    }
    if (!nsOk)
        problema(QStringLiteral("loginCms fuera de su espacio de nombres"));
    // The signature must verify and its signer be the test certificate.
    const QByteArray der = QByteArray::fromBase64(in0.toLatin1());
    // The BIO reads `der` in place, so the array has to live until the parsing is done.
    BIO* b = BIO_new_mem_buf(der.constData(), int(der.size()));
    CMS_ContentInfo* cms = d2i_CMS_bio(b, nullptr);
    BIO_free(b);
    QByteArray contenido;
    bool firmaOk = false;
    if (cms) {
        BIO* out = BIO_new(BIO_s_mem());
        // The signature is checked but the signer's chain is not; identity is settled below by
        // requiring one signer equal to the client certificate. The signed content comes out in
        // `out`.
        if (CMS_verify(cms, nullptr, nullptr, nullptr, out, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1) {
            STACK_OF(X509)* firmantes = CMS_get0_signers(cms);
            firmaOk = firmantes && sk_X509_num(firmantes) == 1
                      && X509_cmp(sk_X509_value(firmantes, 0), pki_.m->cliente) == 0;
            // The stack belongs to the caller but its certificates belong to the CMS, so the stack
            // alone is freed.
            sk_X509_free(firmantes);
            char* p = nullptr;
            const long n = BIO_get_mem_data(out, &p);
            contenido = QByteArray(p, int(n));
        }
        BIO_free(out);
        CMS_ContentInfo_free(cms);
    }
    ERR_clear_error();
    if (!firmaOk) {
        problema(QStringLiteral("CMS invalido"));
        estado = 500;
        return falla(QStringLiteral("ns1:cms.bad"), QStringLiteral("CMS no es valido"));
    }
    // The service name is read from the verified content, not from the envelope around it.
    QString servicio;
    QXmlStreamReader tra(contenido);
    while (!tra.atEnd()) {
        tra.readNext();
        if (tra.isStartElement() && tra.name() == QLatin1String("service"))
            servicio = tra.readElementText();
    }
    if (servicio != servicio_) {
        problema(QStringLiteral("servicio ") + servicio);
        estado = 500;
        return falla(QStringLiteral("ns1:coe.notAuthorized"), QStringLiteral("Computador no autorizado a acceder al servicio"));
    }
    if (yaAutenticado_) {
        estado = 500;
        return falla(QStringLiteral("ns1:coe.alreadyAuthenticated"),
                     QStringLiteral("El CEE ya posee un TA valido para el acceso al WSN solicitado"));
    }
    const QString token = QStringLiteral("TOKENSECRETO") + QString::fromLatin1(aleatorio(30));
    const QString sign = QStringLiteral("SIGNSECRETO") + QString::fromLatin1(aleatorio(12));
    {
        // Token and sign are appended under one lock so that equal positions in both lists form a
        // ticket, which persona() relies on.
        std::lock_guard<std::mutex> g(mx_);
        tokens_.append(token);
        signs_.append(sign);
    }
    // Times are written at offset -03:00: 15:00 UTC reads 12:00-03:00. The default of 43200
    // seconds makes the ticket end twelve hours later.
    const QDateTime ahora = QDateTime::currentDateTime();
    const QString respuesta =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<loginTicketResponse "
                       "version=\"1.0\"><header><source>CN=wsaahomo</source><destination>cliente</destination>"
                       "<uniqueId>%1</uniqueId><generationTime>%2</generationTime><expirationTime>%3</expirationTime>"
                       "</header><credentials><token>%4</token><sign>%5</sign></credentials></loginTicketResponse>")
            .arg(QString::number(ahora.toSecsSinceEpoch()), ahora.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODateWithMs),
                 ahora.addSecs(ticketSegundos_).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODateWithMs), token, sign);
    // The ticket is XML carried as text inside another XML, so it is escaped here and the client
    // parses twice.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
                          "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
                          "<loginCmsResponse xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><loginCmsReturn>%1"
                          "</loginCmsReturn></loginCmsResponse></soapenv:Body></soapenv:Envelope>")
        .arg(esc(respuesta))
        .toUtf8();
}

// Reads the query's fields, notes its id and CUIT even when it is refused, then checks the ticket
// before the person. The parameters must come without a namespace; a qualified one is recorded as
// a problem and not read.
QByteArray ServidorPadronFalso::persona(const QByteArray& cuerpo, int& estado)
{
    ++consultas_;
    QXmlStreamReader r(cuerpo);
    QString token, sign, representada, id;
    bool nsOk = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringView n = r.name();
        if (n == QLatin1String("getPersona"))
            nsOk = r.namespaceUri() == QLatin1String("http://a5.soap.ws.server.puc.sr/");
        else if (!r.namespaceUri().isEmpty() && n != QLatin1String("Envelope") && n != QLatin1String("Body")
                 && n != QLatin1String("Header"))
            problema(QStringLiteral("elemento calificado ") + n.toString());
        else if (n == QLatin1String("token"))
            token = r.readElementText();
        else if (n == QLatin1String("sign"))
            sign = r.readElementText();
        else if (n == QLatin1String("cuitRepresentada"))
            representada = r.readElementText();
        else if (n == QLatin1String("idPersona"))
            id = r.readElementText();
    }
    QString datos;
    bool conocida = false, ticketOk = false;
    {
        std::lock_guard<std::mutex> g(mx_);
        ids_.append(id);
        representadas_.append(representada);
        const qsizetype i = tokens_.indexOf(token);
        // The sign has to be the one issued with that token; a sign from another ticket does not
        // match.
        ticketOk = i >= 0 && signs_.at(i) == sign;
        conocida = personas_.contains(id);
        datos = personas_.value(id);
    }
    // Recorded after the lock above is released, since problema() takes the same mutex. A wrong
    // namespace alone does not refuse the query.
    if (!nsOk)
        problema(QStringLiteral("getPersona fuera de su espacio de nombres"));
    if (!ticketOk) {
        problema(QStringLiteral("ticket desconocido"));
        estado = 500;
        return falla(QStringLiteral("ns0:Server"), QStringLiteral("token invalido"));
    }
    if (!conocida) {
        estado = 500;
        return falla(QStringLiteral("ns0:Server"), QStringLiteral("No existe persona con ese Id"));
    }
    // The stored children are inserted as they are, so agregarPersona must be given well-formed
    // XML, already escaped.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<ns2:getPersonaResponse xmlns:ns2=\"http://a5.soap.ws.server.puc.sr/\"><personaReturn>%1"
                          "<metadata><fechaHora>%2</fechaHora><servidor>prueba</servidor></metadata></personaReturn>"
                          "</ns2:getPersonaResponse></soap:Body></soap:Envelope>")
        .arg(datos, QDateTime::currentDateTime().toString(Qt::ISODate))
        .toUtf8();
}

bool PrepararEntornoPadron(const QString& carpeta)
{
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(v);
    const QDir dir(carpeta);
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    if (!QDir().mkpath(dir.filePath(QStringLiteral("config"))))
        return false;
    LibFunciones::EstablecerArchivoClave(dir.filePath(QStringLiteral("clave-sitio.key")));
    return QDir().mkpath(dir.filePath(QStringLiteral("certs")));
}

// Trusts the authority that signed the server's certificate. A test that wants another case
// changes entries of the returned map before writing it.
QMap<QString, QString> AjustesPadron(const ServidorPadronFalso& srv, const PkiDePrueba& pki)
{
    return {{QStringLiteral("DireccionAcceso"), srv.direccionAcceso()},
            {QStringLiteral("DireccionPadron"), srv.direccionPadron()},
            {QStringLiteral("CuitRepresentada"), QStringLiteral("20-99999999-1")},
            {QStringLiteral("CarpetaCertificado"), pki.carpeta},
            {QStringLiteral("ConfianzaTLS"), pki.confianza},
            {QStringLiteral("TiempoEspera"), QStringLiteral("10")}};
}

// Writes one "key=value" line per entry, in key order. The program is pointed at the file just
// when it was written whole and its permissions were set, so a false result leaves the earlier
// choice in place.
bool EscribirInstalacionPadron(const QString& ruta, const QMap<QString, QString>& ajustes)
{
    QByteArray ini = "[Padron]\n";
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it)
        ini += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    QFile::remove(ruta);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
        return false;
    f.close();
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    InstalacionConfig::EstablecerArchivo(ruta);
    return true;
}
