/*
 * Asks a SQL Server for its certificate by doing the TLS handshake of a TDS connection, and
 * reports whether the certificate verifies; it stops before any login. The probe resolves and
 * connects, sends a pre-login packet and reads the server's encryption answer, then lets OpenSSL
 * run the handshake over two memory BIOs. Their bytes are carried by hand, wrapped in TDS packets,
 * because TDS puts the TLS records inside its own framing. The pre-login exchange must come first,
 * and each early exit hands back the result as filled so far.
 */
#include "platform/sql/TdsCertificateProbe.h"

#include <QByteArray>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kPrelogin = 0x12;
constexpr unsigned char kEncryptOn = 0x01, kEncryptNotSupported = 0x02;

// Owns the descriptor and closes it on every return path of the probe. The descriptor is
// non-blocking, so each transfer polls first; timeoutMs limits each single wait, not a whole
// transfer.
struct Socket {
    int fd = -1;
    int timeoutMs;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool wait(short events) const
    {
        pollfd p{fd, events, 0};
        int r;
        do
            r = ::poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        // A wake-up that carries just an error or hang-up flag, without the event asked for,
        // counts as failure, as does a timeout (r is 0).
        return r == 1 && (p.revents & events);
    }
    bool send(const QByteArray& data) const
    {
        qsizetype done = 0;
        while (done < data.size()) {
            if (!wait(POLLOUT))
                return false;
            // MSG_NOSIGNAL makes a link closed by the peer an error return here; otherwise SIGPIPE
            // could end the process.
            const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return false;
            // A short write advances by what was taken; EINTR and EAGAIN add 0 and go round to
            // wait again.
            done += n > 0 ? n : 0;
        }
        return true;
    }
    bool receive(char* to, qsizetype n) const
    {
        qsizetype done = 0;
        while (done < n) {
            if (!wait(POLLIN))
                return false;
            const ssize_t r = ::recv(fd, to + done, size_t(n - done), 0);
            // 0 means the peer closed the link before n bytes came, so a partial read is never
            // reported as success.
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN))
                return false;
            done += r > 0 ? r : 0;
        }
        return true;
    }
    // One TDS packet's payload; false when the link ends.
    bool packet(QByteArray& payload) const
    {
        char header[8];
        if (!receive(header, 8))
            return false;
        // The length is big-endian and counts the 8 header bytes: 0x00 0x1A is 26, which leaves 18
        // bytes of payload. Below 8 the resize would get a negative size.
        const int length = (static_cast<unsigned char>(header[2]) << 8) | static_cast<unsigned char>(header[3]);
        if (length < 8)
            return false;
        payload.resize(length - 8);
        return receive(payload.data(), payload.size());
    }
};

// Puts the 8-byte header before the payload. The length field has 16 bits, so the payload can be
// at most 65527 bytes; status 0x01 marks the last packet of a message.
QByteArray packet(char type, const QByteArray& payload)
{
    QByteArray p;
    const int length = int(payload.size()) + 8;
    p.append(type).append(char(0x01)).append(char(length >> 8)).append(char(length & 0xff));
    p.append(char(0)).append(char(0)).append(char(1)).append(char(0));
    return p + payload;
}

// VERSION and ENCRYPTION (on), as a client that requires encryption asks.
QByteArray prelogin()
{
    // Each option is a token, a two-byte offset and a two-byte length; 0xff ends the table. The
    // table takes 5 + 5 + 1 = 11 bytes, so VERSION data starts at 11 and, being 6 long, puts
    // ENCRYPTION at 17. Changing an option moves these offsets.
    const char options[] = {0x00, 0x00, 11, 0x00, 6, 0x01, 0x00, 17, 0x00, 1, char(0xff)};
    QByteArray p(options, sizeof options);
    // The explicit size is needed, since a zero byte would end the literal at once.
    p.append(QByteArray("\x00\x00\x00\x00\x00\x00", 6));
    p.append(char(kEncryptOn));
    return p;
}

// The ENCRYPTION option of a pre-login answer; -1 when it has none.
int encryption(const QByteArray& answer)
{
    for (qsizetype i = 0; i + 5 <= answer.size() && static_cast<unsigned char>(answer[i]) != 0xff; i += 5) {
        const int offset = (static_cast<unsigned char>(answer[i + 1]) << 8) | static_cast<unsigned char>(answer[i + 2]);
        // The offset comes from the server, so it is checked against the answer's size before the
        // byte is read.
        if (answer[i] == 0x01 && offset < answer.size())
            return static_cast<unsigned char>(answer[offset]);
    }
    return -1;
}

// Tries each resolved address in turn and returns the first connected descriptor, which the caller
// then owns, or -1. The timeout applies per address, so several silent ones add up.
int connectTo(const QByteArray& host, const QByteArray& port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0)
        return -1;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            return fd;
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t len = sizeof error;
            // Poll also reports a refused connection as ready, so SO_ERROR decides whether it
            // really succeeded.
            if (::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
                return fd;
        }
        ::close(fd);
    }
    return -1;
}
}  // namespace

TdsCertificateCheck probeTdsCertificate(const QString& server, const QString& authorities, int timeoutMs)
{
    TdsCertificateCheck c;
    QString host = server.trimmed(), port = QStringLiteral("1433");
    // "db1,1533" gives host "db1" and port "1533"; without a comma the port stays 1433.
    if (const qsizetype comma = host.indexOf(u','); comma > 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    // A backslash names an instance, which is not resolved to a port here, so no connection is
    // tried.
    if (host.isEmpty() || host.contains(u'\\'))
        return c;
    Socket s{connectTo(host.toUtf8(), port.toUtf8(), timeoutMs), timeoutMs};
    QByteArray answer;
    if (s.fd < 0 || !s.send(packet(kPrelogin, prelogin())) || !s.packet(answer))
        return c;
    const int offered = encryption(answer);
    // Any other answer goes on to the handshake.
    if (offered == kEncryptNotSupported || offered < 0) {
        c.result = TdsCertificateCheck::Result::NotEncrypted;
        return c;
    }

    std::unique_ptr<SSL_CTX, decltype(&::SSL_CTX_free)> ctx(::SSL_CTX_new(::TLS_client_method()), &::SSL_CTX_free);
    if (!ctx)
        return c;
    ::SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    const QByteArray file = authorities.toLocal8Bit();
    // An empty setting or "system" uses OpenSSL's default store; anything else is the path of a
    // file of authorities.
    if (authorities.isEmpty() || authorities == u"system" ? ::SSL_CTX_set_default_verify_paths(ctx.get()) != 1
                                                          : ::SSL_CTX_load_verify_locations(ctx.get(), file.constData(),
                                                                                            nullptr) != 1)
        return c;
    std::unique_ptr<SSL, decltype(&::SSL_free)> ssl(::SSL_new(ctx.get()), &::SSL_free);
    BIO* in = ::BIO_new(::BIO_s_mem());
    BIO* out = ::BIO_new(::BIO_s_mem());
    // Until SSL_set_bio both BIOs must be freed by hand; BIO_free accepts null.
    if (!ssl || !in || !out) {
        ::BIO_free(in);
        ::BIO_free(out);
        return c;
    }
    ::SSL_set_bio(ssl.get(), in, out);  // owned by the connection from here
    const QByteArray name = host.toUtf8();
    X509_VERIFY_PARAM* param = ::SSL_get0_param(ssl.get());
    unsigned char address[sizeof(in6_addr)];
    const bool numeric = ::inet_pton(AF_INET, name.constData(), address) == 1 || ::inet_pton(AF_INET6, name.constData(), address) == 1;
    // A host name is sent as SNI and matched against the certificate's names. An IP address is not
    // allowed in SNI and is matched against the certificate's IP entries.
    if (!numeric) {
        ::SSL_set_tlsext_host_name(ssl.get(), name.constData());
        ::X509_VERIFY_PARAM_set1_host(param, name.constData(), 0);
    } else {
        ::X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    }
    ::SSL_set_connect_state(ssl.get());
    // The handshake travels inside pre-login packets.
    for (int round = 0; round < 32; ++round) {
        ::ERR_clear_error();
        const int r = ::SSL_do_handshake(ssl.get());
        QByteArray flight(int(::BIO_ctrl_pending(out)), Qt::Uninitialized);
        // Sent before the result is looked at, because even a finished or failed handshake may
        // leave last bytes, such as an alert, for the server.
        if (!flight.isEmpty()) {
            ::BIO_read(out, flight.data(), int(flight.size()));
            if (!s.send(packet(kPrelogin, flight)))
                break;
        }
        // With SSL_VERIFY_PEER set, completion means that the chain and the host check both
        // passed.
        if (r == 1) {
            c.result = TdsCertificateCheck::Result::Accepted;
            return c;
        }
        // WANT_READ means the input BIO ran dry, so another packet is needed; a TLS message split
        // over packets just takes more rounds. Any other error ends the probe, as Refused only
        // when verification itself failed.
        if (::SSL_get_error(ssl.get(), r) != SSL_ERROR_WANT_READ) {
            const long verdict = ::SSL_get_verify_result(ssl.get());
            if (verdict != X509_V_OK) {
                c.result = TdsCertificateCheck::Result::Refused;
                c.why = QString::fromUtf8(::X509_verify_cert_error_string(verdict));
            }
            return c;
        }
        QByteArray payload;
        if (!s.packet(payload))
            break;
        ::BIO_write(in, payload.constData(), int(payload.size()));
    }
    return c;
}

}  // namespace platform
