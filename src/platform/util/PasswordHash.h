#pragma once
// Salted PBKDF2-HMAC-SHA256 hashes for application users' passwords (never decoded).
// Stored form: "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" (no commas,
// no line breaks).
#include <QString>

class PasswordHash {
public:
    static constexpr int IteracionesPorDefecto = 210000;
    // A fresh random 16-byte salt each call.
    static QString hash(const QString& password, int iterations = IteracionesPorDefecto);
    // Constant-time comparison; false for a malformed stored text.
    static bool verify(const QString& password, const QString& stored);
    // Whether the text looks like a hash made by hash().
    static bool isHash(const QString& stored);
    // Key derivations done by this process (hash and verify each do one): what a refused
    // login costs, counted, not timed.
    static quint64 derivations();
};
