#pragma once
// Taxpayer lookup at the tax authority's registry (login ticket, then getPersona).
//
// Installation settings, section [Padron] of the installation file:
//   DireccionAcceso     login address (.../ws/services/LoginCms); no built-in host
//   DireccionPadron     registry description address (.../personaServiceA5?wsdl)
//   Servicio            service name, default "ws_sr_padron_a5"
//   CuitRepresentada    represented CUIT when CuitSistemas is blank
//   CarpetaCertificado  folder of "Certificado.crt", "CPrivada.key" (and of the
//                       authority's "afip_ca_info.crt" when no path is configured);
//                       default the program's folder
//   ConfianzaTLS        PEM file of trusted server authorities; default the system's
//   Cifrados            OpenSSL cipher list; empty by default
//   TiempoEspera        seconds per request, default 30
#include "platform/taxws/WSAA.h"
#include "platform/taxws/WSSrPadronA5.h"

#include <QString>
#include <memory>

extern std::shared_ptr<WSAA> gWSAA;
extern std::shared_ptr<WSSrPadronA5> gWSSrPadronA5;

// A new login client kept in gWSAA; a failing creation leaves gWSAA as it was.
std::shared_ptr<WSAA> ObtieneWSAA();
// A new registry client kept in gWSSrPadronA5; likewise.
std::shared_ptr<WSSrPadronA5> ObtieneWSSrPadron();

// Fills the taxpayer's name, address, locality, postal code and province of `Cuit` from the
// registry (all "" when it gives nothing) and CondIva with the suite's VAT condition code.
// The third, fourth and last three arguments are not used. A missing client or file ends
// the lookup with its message; other errors go to the error treatment.
void consultaPadronContribuyentesAFIP(const QString& Cuit, QString& Denominacion, const QString& TipoDocumento,
                                      const QString& Argumento4, QString& Direccion, QString& Localidad,
                                      QString& CodPostal, QString& Provincia, QString& CondIva,
                                      const QString& Argumento10 = QString(), const QString& Argumento11 = QString(),
                                      bool EsTipoDocumento3 = false);

// The suite's VAT condition code for the registry's imp_iva and Monotributo.
QString CondicionIvaPadron(const QString& impIva, const QString& monotributo);

// Test seam: makes the getters fail as a client that cannot start would (false restores).
void SimularClientesPadronNoDisponibles(bool wsaa, bool padron);
