#pragma once
// Why a SQL Server link that checks the server's certificate could not be opened, when the
// driver does not say: the server's pre-login is asked for encryption and its certificate
// checked against the same authorities and name, as the driver does, and nothing else is
// sent (no login).
#include <QString>

namespace platform {

struct TdsCertificateCheck {
    enum class Result {
        Accepted,      // the certificate passes: the failure was something else
        Refused,       // the certificate does not pass; `why` says how
        NotEncrypted,  // the server answered that it does not encrypt
        Unknown        // not reached, not understood, or a named instance (no port to ask)
    };
    Result result = Result::Unknown;
    QString why;
};

// `server` as the program names it ("host", "host,port"; "host\instance" is not probed);
// `authorities` a PEM file, or "" / "system" for the system's.
TdsCertificateCheck probeTdsCertificate(const QString& server, const QString& authorities, int timeoutMs = 5000);

}  // namespace platform
