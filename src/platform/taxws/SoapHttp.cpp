/*
 * Sends one SOAP envelope over https with libcurl and turns a transport failure, a SOAP fault or a
 * status other than 200 into a KtError. postSoap checks the address, makes a handle for that call
 * alone, gathers the answer through a write callback and looks for a fault before it looks at the
 * status. The process-wide start of libcurl happens once, on first need, and its outcome is shared
 * by later calls.
 */
#include "platform/taxws/SoapHttp.h"

#include "platform/core/KtError.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <curl/curl.h>
#include <mutex>

namespace platform::taxws {
namespace {
const QString kFuente = QStringLiteral("SoapHttp");

// call_once makes concurrent first callers wait for the same start. The outcome is kept, so a
// start that failed stays failed until the process ends.
bool iniciarCurl()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

// libcurl may call this several times per answer, each time with a piece that is not
// zero-terminated. Returning anything but the size received aborts the transfer, so the 0 below
// reaches postSoap as a communication error.
size_t acumular(char* data, size_t size, size_t n, void* destino)
{
    auto* buf = static_cast<QByteArray*>(destino);
    const size_t total = size * n;
    // An answer of the registry is a few kilobytes; a runaway peer is cut off.
    if (buf->size() + qsizetype(total) > 8 * 1024 * 1024)
        return 0;
    buf->append(data, qsizetype(total));
    return total;
}

// Releases handle and header list on every way out of postSoap, throws included. libcurl does not
// copy the list, so it has to live until the transfer is over.
struct Easy {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~Easy()
    {
        if (headers)
            curl_slist_free_all(headers);
        if (h)
            curl_easy_cleanup(h);
    }
};
}  // namespace

bool httpAvailable()
{
    if (!iniciarCurl())
        return false;
    // A started library does not prove that a handle can be had, so one is made and dropped.
    Easy e;
    return e.h != nullptr;
}

bool isHttpsAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !url.host().isEmpty();
}

QString xmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A single pass, so the ampersand of an entity just written is not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

// Names are compared without their prefix, so soap:Fault and soapenv:Fault both match. A parse
// error ends the loop and what was read until then stands. The outputs are left untouched when
// their element is missing, and either may be null.
bool readSoapFault(const QByteArray& body, QString* code, QString* text)
{
    QXmlStreamReader r(body);
    bool enFault = false, hay = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringView n = r.name();
        if (n == QLatin1String("Fault")) {
            enFault = hay = true;
        } else if (enFault && n == QLatin1String("faultcode")) {
            const QString v = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (code)
                *code = v;
        } else if (enFault && n == QLatin1String("faultstring")) {
            const QString v = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (text)
                *text = v;
        }
    }
    return hay;
}

QByteArray postSoap(const QString& address, const QByteArray& envelope, const QByteArray& soapAction,
                    const TlsSettings& tls)
{
    if (!isHttpsAddress(address))
        throw KtError(5, QStringLiteral("La direccion del servicio debe ser https: ") + address, kFuente);
    if (!iniciarCurl())
        throw KtError(5, QStringLiteral("No se pudo iniciar el cliente HTTP"), kFuente);
    Easy e;
    if (!e.h)
        throw KtError(5, QStringLiteral("No se pudo iniciar el cliente HTTP"), kFuente);

    const QByteArray url = address.trimmed().toUtf8();
    const QByteArray ca = tls.trustBundle.toLocal8Bit();
    const QByteArray ciphers = tls.cipherList.toLatin1();
    // The quotes are sent even for an empty action, as WSAA passes: libcurl drops a custom header
    // that has nothing after its colon.
    const QByteArray accion = "SOAPAction: \"" + soapAction + "\"";
    e.headers = curl_slist_append(e.headers, "Content-Type: text/xml; charset=utf-8");
    e.headers = curl_slist_append(e.headers, accion.constData());
    // A header without a value removes the one libcurl would add itself, and with it the wait for
    // a "100 Continue" on larger posts.
    e.headers = curl_slist_append(e.headers, "Expect:");
    QByteArray respuesta;
    char error[CURL_ERROR_SIZE] = {0};
    // libcurl takes a time-out of 0 as no limit at all, hence the fallback to 30.
    const long espera = tls.timeoutSeconds > 0 ? tls.timeoutSeconds : 30;

    curl_easy_setopt(e.h, CURLOPT_URL, url.constData());
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e.h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 0L);
    // The first option checks the chain, the second that the certificate names this host; either
    // alone would let a certificate through that the other refuses.
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(e.h, CURLOPT_CAINFO, ca.constData());
    if (!ciphers.isEmpty())
        curl_easy_setopt(e.h, CURLOPT_SSL_CIPHER_LIST, ciphers.constData());
    // TLS 1.2 at least, whatever the installation's cipher list lets through.
    curl_easy_setopt(e.h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(e.h, CURLOPT_TIMEOUT, espera);
    curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT, espera);
    curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
    curl_easy_setopt(e.h, CURLOPT_POST, 1L);
    // libcurl keeps this pointer, not a copy: the envelope has to stay unchanged until
    // curl_easy_perform returns.
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, envelope.constData());
    curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, &acumular);
    curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &respuesta);
    curl_easy_setopt(e.h, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(e.h);
    if (rc != CURLE_OK) {
        const QString detalle = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
        throw KtError(5, QStringLiteral("Error de comunicacion con %1: %2").arg(address.trimmed(), detalle), kFuente);
    }
    long estado = 0;
    curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &estado);
    // The fault is sought before the status is tested because SOAP 1.1 faults come with HTTP 500;
    // the other order would lose the text and the code, which WSAA::Autenticar looks for in the
    // error's source.
    QString codigo, texto;
    if (readSoapFault(respuesta, &codigo, &texto))
        throw KtError(5, texto.isEmpty() ? codigo : texto, codigo);
    if (estado != 200)
        throw KtError(5, QStringLiteral("El servicio %1 respondio con el estado HTTP %2")
                             .arg(address.trimmed())
                             .arg(estado),
                      kFuente);
    return respuesta;
}

}  // namespace platform::taxws
