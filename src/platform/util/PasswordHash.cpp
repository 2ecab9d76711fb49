/*
 * Makes and checks salted password hashes with OpenSSL. hash() draws a salt, derives the key and
 * writes both with the iteration count into one text; verify() parses that text and repeats the
 * derivation with the stored parameters. Old hashes therefore keep working when the default count
 * changes. Both go through derive(), which counts its calls.
 */
#include "platform/util/PasswordHash.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
const char kPrefix[] = "pbkdf2-sha256";
const int kSalt = 16;
const int kHash = 32;

std::atomic<quint64> gDerivations{0};

QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int length)
{
    // Counted before the OpenSSL call, so a failed derivation counts too.
    ++gDerivations;
    const QByteArray pw = password.toUtf8();
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                          salt.size(), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return QByteArray();
    return out;
}

// The other fields mean something only when ok is true; a rejected text may leave iterations
// filled.
struct Parsed {
    bool ok = false;
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

Parsed parse(const QString& stored)
{
    Parsed p;
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    // Base64 has no "$", so a well-formed text splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != QLatin1String(kPrefix))
        return p;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    // Bounds the work a stored text can ask of verify(), and sets the floor that hash() raises
    // smaller counts to.
    if (!ok || p.iterations < 1000 || p.iterations > 10000000)
        return p;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() < 16)
        return p;
    p.salt = *salt;
    p.hash = *hash;
    p.ok = true;
    return p;
}
}  // namespace

QString PasswordHash::hash(const QString& password, int iterations)
{
    if (iterations < 1000)
        iterations = 1000;
    QByteArray salt(kSalt, '\0');
    // Without random bytes there is no hash: the empty result is a failure the caller must check,
    // and verify() rejects it.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSalt) != 1)
        return QString();
    const QByteArray h = derive(password, salt, iterations, kHash);
    if (h.isEmpty())
        return QString();
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kPrefix))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(h.toBase64()));
}

bool PasswordHash::verify(const QString& password, const QString& stored)
{
    const Parsed p = parse(stored);
    if (!p.ok)
        return false;
    const QByteArray h = derive(password, p.salt, p.iterations, int(p.hash.size()));
    // A failed derivation is empty while a parsed hash has at least 16 bytes, so it ends here. The
    // comparison below needs equal lengths.
    if (h.size() != p.hash.size())
        return false;
    return CRYPTO_memcmp(h.constData(), p.hash.constData(), size_t(h.size())) == 0;
}

bool PasswordHash::isHash(const QString& stored) { return parse(stored).ok; }

quint64 PasswordHash::derivations() { return gDerivations.load(); }
