#pragma once
// Client of the tax authority's login service: turns a certificate and its private key into
// an access ticket for a named service. The service refuses a second ticket while one is
// valid, so tickets are kept per service, certificate and login address until shortly
// before they expire: in memory and in a file of the user's configuration folder
// (mode 0600, token and sign encrypted under the site key).
#include "platform/taxws/SoapHttp.h"

#include <QDateTime>
#include <QString>
#include <memory>

class WSAA {
public:
    // A new client; null when the HTTP library cannot start.
    static std::shared_ptr<WSAA> Crear();

    void EstablecerTls(const platform::taxws::TlsSettings& tls) { tls_ = tls; }

    // The access ticket for `servicio` (an XML text with token, sign and expiration, handed
    // unchanged to the registry client). `cache`, `pendiente` and the last three arguments
    // are accepted for the callers' sake and not used. Throws KtError on a failure.
    QString Autenticar(const QString& servicio, const QString& certificado, const QString& clavePrivada,
                       const QString& direccion, QString& cache, QString& pendiente, const QString& a7 = QString(),
                       const QString& a8 = QString(), const QString& a9 = QString());

    // The file of kept tickets.
    static QString ArchivoTickets();
    // Forgets the tickets kept in memory (the file stays), as a new run would start.
    static void OlvidarTicketsEnMemoria();
    // Tickets are renewed this many seconds before they expire.
    static constexpr int kMargenSegundos = 120;

private:
    WSAA() = default;
    platform::taxws::TlsSettings tls_;
};

// The parts of an access ticket text; false when it is no ticket.
bool LeerTicketAcceso(const QString& ticket, QString* token, QString* sign, QDateTime* vence);
