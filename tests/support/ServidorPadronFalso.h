#pragma once
// A loopback stand-in of the tax authority's login and registry services for tests:
// https on 127.0.0.1 at an ephemeral port, under a throwaway authority made at test time.
// It checks the signed login request against the test certificate and the service name,
// answers tickets and registry queries in the services' shapes, and counts requests.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// The files a lookup needs, written into `carpeta`: the client's "Certificado.crt" (0644)
// and "CPrivada.key" (0600), the tax authority's "afip_ca_info.crt" (0644), the server
// authority "confianza.pem" and another authority "otra-confianza.pem". For servers of
// other tests: the server's key "servidor.key" (0600) with its certificates, issued by the
// server authority for 127.0.0.1 ("servidor.crt") and for another name
// ("servidor-otro-nombre.crt"), and signed by itself ("servidor-autofirmado.crt").
struct PkiDePrueba {
    explicit PkiDePrueba(const QString& carpeta);
    ~PkiDePrueba();
    bool ok = false;
    QString carpeta, certificado, clave, autoridad, confianza, otraConfianza;
    QString servidorClave, servidorCertificado, servidorOtroNombre, servidorAutofirmado;
    struct Material;
    std::unique_ptr<Material> m;
};

class ServidorPadronFalso {
public:
    explicit ServidorPadronFalso(const PkiDePrueba& pki, QString servicio = QStringLiteral("ws_sr_padron_a5"));
    ~ServidorPadronFalso();
    bool ok() const { return puerto_ != 0; }
    QString direccionAcceso() const;
    QString direccionPadron() const;  // with "?wsdl", as configured

    // The personaReturn children answered for an id; unknown ids get the "not found" fault.
    void agregarPersona(const QString& id, const QString& personaReturn);
    void ticketSegundos(int s) { ticketSegundos_ = s; }
    void rechazarYaAutenticado(bool v) { yaAutenticado_ = v; }
    // The registry answers 302 to its own address (a client must not follow it).
    void redirigirPadron(bool v) { redirigir_ = v; }
    // Handshakes at TLS 1.0 only, any cipher (an old server).
    void soloTls10(bool v) { tls10_ = v; }

    int logins() const { return logins_; }
    int consultas() const { return consultas_; }
    QStringList idsConsultados() const;
    QStringList cuitsRepresentadas() const;
    QStringList tokensEmitidos() const;
    QStringList problemas() const;  // requests the fake found wrong (bad CMS, service, ticket)

private:
    void atender();
    QByteArray responder(const QByteArray& ruta, const QByteArray& cuerpo, int& estado);
    QByteArray login(const QByteArray& cuerpo, int& estado);
    QByteArray persona(const QByteArray& cuerpo, int& estado);
    void problema(const QString& p);

    const PkiDePrueba& pki_;
    QString servicio_;
    int socket_ = -1;
    quint16 puerto_ = 0;
    void* ctx_ = nullptr;
    std::atomic<bool> parar_{false};
    std::atomic<int> ticketSegundos_{43200};
    std::atomic<bool> yaAutenticado_{false};
    std::atomic<bool> redirigir_{false};
    std::atomic<bool> tls10_{false};
    std::atomic<int> logins_{0}, consultas_{0};
    mutable std::mutex mx_;
    QHash<QString, QString> personas_;
    QStringList ids_, representadas_, tokens_, signs_, problemas_;
    std::thread hilo_;
};

// A registry test's surroundings under `carpeta`: no proxy, a private configuration folder
// "config", a site key of its own and an empty "certs" folder for the test certificates.
bool PrepararEntornoPadron(const QString& carpeta);

// The installation's [Padron] settings pointing at the stand-in and the test certificates.
QMap<QString, QString> AjustesPadron(const ServidorPadronFalso& srv, const PkiDePrueba& pki);

// Writes `ajustes` as the [Padron] section of an installation file at `ruta` (0600, replacing
// an earlier one) and makes it the program's installation file.
bool EscribirInstalacionPadron(const QString& ruta, const QMap<QString, QString>& ajustes);
