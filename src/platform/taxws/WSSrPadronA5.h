#pragma once
// Client of the tax authority's taxpayer registry (getPersona). The registry is posted to
// the service's description address without "?wsdl"; the outputs are those of the last
// query, all empty when the registry does not know the id.
#include "platform/taxws/SoapHttp.h"

#include <QString>
#include <memory>

class WSSrPadronA5 {
public:
    // A new client; null when the HTTP library cannot start.
    static std::shared_ptr<WSSrPadronA5> Crear();

    void EstablecerTls(const platform::taxws::TlsSettings& tls) { tls_ = tls; }

    // The access ticket of WSAA::Autenticar.
    void SetTicketAcceso(const QString& ticket) { ticket_ = ticket; }
    // The represented CUIT.
    void Cuit(const QString& valor) { cuit_ = valor; }
    QString Cuit() const { return cuit_; }
    // Takes the service address (a trailing "?wsdl" dropped). True for an https address.
    bool Conectar(const QString& cache, const QString& direccion);
    // Queries the registry for an 11-digit id; anything else empties the outputs without a
    // request. An unknown id empties them too; any other failure throws KtError.
    void Consultar(const QString& idPersona);

    QString Denominacion() const { return denominacion_; }
    QString Direccion() const { return direccion_; }
    QString Localidad() const { return localidad_; }
    QString provincia() const { return provincia_; }
    QString cod_postal() const { return codPostal_; }
    // "AC" with VAT (tax 30), else "EX" (tax 32), else "NI"; "" before a taxpayer is found.
    QString imp_iva() const { return impIva_; }
    // "S" in the small-taxpayer regime, "N" otherwise; "" before a taxpayer is found.
    QString Monotributo() const { return monotributo_; }

    // Reads a getPersona answer into the outputs (exposed for the answer's own tests).
    void LeerRespuesta(const QByteArray& cuerpo);

private:
    WSSrPadronA5() = default;
    void limpiar();

    platform::taxws::TlsSettings tls_;
    QString ticket_, cuit_, direccionServicio_;
    QString denominacion_, direccion_, localidad_, provincia_, codPostal_, impIva_, monotributo_;
};
