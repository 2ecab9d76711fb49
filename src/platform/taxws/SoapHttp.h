#pragma once
// The SOAP 1.1 transport of the tax-authority clients: one POST over https with the peer's
// certificate and host name verified, no redirects, a time-out, and the helpers both
// clients share to write and read their XML.
#include <QByteArray>
#include <QString>

namespace platform::taxws {

struct TlsSettings {
    QString trustBundle;   // PEM file of trusted authorities; empty: the system's
    QString cipherList;    // OpenSSL cipher list; empty: the library's default
    int timeoutSeconds = 30;
};

// Whether the HTTP library can start (a client that cannot is reported, not used).
bool httpAvailable();

// True for an "https://" address (any case) with a host.
bool isHttpsAddress(const QString& address);

// POSTs `envelope` (text/xml) to `address`. Returns the body of a 200 answer. A SOAP fault
// throws KtError whose description is the fault's text and whose source is the fault code;
// a transport failure or another status throws KtError naming the address.
QByteArray postSoap(const QString& address, const QByteArray& envelope, const QByteArray& soapAction,
                    const TlsSettings& tls);

// Text escaped for an XML element or attribute.
QString xmlEscape(const QString& text);

// The fault code and text of a SOAP fault answer; false when `body` holds no fault.
bool readSoapFault(const QByteArray& body, QString* code, QString* text);

}  // namespace platform::taxws
