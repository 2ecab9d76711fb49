/*
 * Looks up one taxpayer in the registry and leaves the answer in fields that the getters return.
 * The service address, the ticket and the represented CUIT have to be set before Consultar, which
 * checks them, posts the request through postSoap and hands the body to LeerRespuesta. That method
 * walks the XML once, keeping the path of open elements to tell where a value belongs. Each query
 * clears the outputs first, so a failed one leaves nothing of the taxpayer before.
 */
#include "platform/taxws/WSSrPadronA5.h"

#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/taxws/WSAA.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

using platform::taxws::xmlEscape;

namespace {
const QString kFuente = QStringLiteral("WSSrPadronA5");
const QString kNoExiste = QStringLiteral("No existe persona con ese Id");

// Checks the form only; the check digit is not computed. Callers trim first, which matters because
// "$" also matches before a final line break.
bool onceDigitos(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{11}$"));
    return re.match(s).hasMatch();
}
}  // namespace

std::shared_ptr<WSSrPadronA5> WSSrPadronA5::Crear()
{
    if (!platform::taxws::httpAvailable())
        return nullptr;
    return std::shared_ptr<WSSrPadronA5>(new WSSrPadronA5());
}

bool WSSrPadronA5::Conectar(const QString& cache, const QString& direccion)
{
    Q_UNUSED(cache);
    QString d = direccion.trimmed();
    // The five characters of "?wsdl" without its "w" would not do: the suffix has six, and the
    // chop below takes five.
    if (d.endsWith(QLatin1String("?wsdl"), Qt::CaseInsensitive))
        d.chop(5);
    // Stored even when the result is false; postSoap would then throw on the first query.
    direccionServicio_ = d;
    return platform::taxws::isHttpsAddress(d);
}

// Clears the outputs only. Ticket, CUIT, address and TLS settings stay for the next query.
void WSSrPadronA5::limpiar()
{
    denominacion_.clear();
    direccion_.clear();
    localidad_.clear();
    provincia_.clear();
    codPostal_.clear();
    impIva_.clear();
    monotributo_.clear();
}

void WSSrPadronA5::Consultar(const QString& idPersona)
{
    limpiar();
    const QString id = idPersona.trimmed();
    if (!onceDigitos(id)) {
        platform::logLine(QStringLiteral("Padron: \"%1\" no es una CUIT de 11 digitos; no se consulta").arg(id));
        return;
    }
    const QString representada = cuit_.trimmed();
    if (!onceDigitos(representada))
        throw KtError(5, QStringLiteral("La CUIT representada \"%1\" no es una CUIT de 11 digitos").arg(representada),
                      kFuente);
    QString token, sign;
    // The expiry is not asked for: an outdated ticket is sent, and it is left to the service to
    // judge it.
    if (!LeerTicketAcceso(ticket_, &token, &sign, nullptr))
        throw KtError(5, QStringLiteral("No hay un ticket de acceso para consultar el padron"), kFuente);
    if (direccionServicio_.isEmpty())
        throw KtError(5, QStringLiteral("No se informo la direccion del servicio de padron"), kFuente);

    const QString sobre =
        QStringLiteral("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:a5=\"http://a5.soap.ws.server.puc.sr/\"><soapenv:Header/><soapenv:Body><a5:getPersona>"
                       "<token>%1</token><sign>%2</sign><cuitRepresentada>%3</cuitRepresentada>"
                       "<idPersona>%4</idPersona></a5:getPersona></soapenv:Body></soapenv:Envelope>")
            .arg(xmlEscape(token), xmlEscape(sign), xmlEscape(representada), xmlEscape(id));
    QByteArray cuerpo;
    try {
        cuerpo = platform::taxws::postSoap(direccionServicio_, sobre.toUtf8(), QByteArray(), tls_);
    } catch (const KtError& e) {
        // postSoap puts the fault's text in description. An unknown id is told apart by this
        // wording alone, so with any other wording it would surface as an error.
        if (e.description.contains(kNoExiste, Qt::CaseInsensitive))
            return;  // not in the registry: empty outputs
        throw;
    }
    LeerRespuesta(cuerpo);
}

void WSSrPadronA5::LeerRespuesta(const QByteArray& cuerpo)
{
    limpiar();
    QXmlStreamReader r(cuerpo);
    // Names of the open elements, outermost first. A start element is appended at the end of the
    // loop and an end element removes the last one. Elements read with readElementText must not be
    // appended, since their end never reaches the loop.
    QStringList camino;
    QString razon, apellido, nombre;
    QSet<QString> impuestos;
    bool hayPersona = false, monotributo = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            if (!camino.isEmpty())
                camino.removeLast();
            continue;
        }
        if (!r.isStartElement())
            continue;
        const QString n = r.name().toString();
        const int prof = int(camino.size());
        const QString padre = prof >= 1 ? camino.at(prof - 1) : QString();
        const QString abuelo = prof >= 2 ? camino.at(prof - 2) : QString();
        if (n == QLatin1String("datosMonotributo") && camino.contains(QLatin1String("personaReturn")))
            monotributo = true;
        if (n == QLatin1String("datosGenerales"))
            hayPersona = true;
        QString* destino = nullptr;
        // A value counts only in its place: a nombre whose parent is not datosGenerales is
        // ignored.
        if (padre == QLatin1String("datosGenerales")) {
            if (n == QLatin1String("razonSocial"))
                destino = &razon;
            else if (n == QLatin1String("apellido"))
                destino = &apellido;
            else if (n == QLatin1String("nombre"))
                destino = &nombre;
        } else if (padre == QLatin1String("domicilioFiscal") && abuelo == QLatin1String("datosGenerales")) {
            if (n == QLatin1String("direccion"))
                destino = &direccion_;
            else if (n == QLatin1String("localidad"))
                destino = &localidad_;
            else if (n == QLatin1String("codPostal"))
                destino = &codPostal_;
            else if (n == QLatin1String("descripcionProvincia"))
                destino = &provincia_;
        } else if (padre == QLatin1String("impuesto") && abuelo == QLatin1String("datosRegimenGeneral")
                   && n == QLatin1String("idImpuesto")) {
            // Collected in a set and judged after the loop, so the order of the taxes in the
            // answer does not matter.
            impuestos.insert(r.readElementText().trimmed());
            continue;  // readElementText consumed the end element
        }
        if (destino) {
            *destino = r.readElementText().trimmed();
            continue;
        }
        camino.append(n);
    }
    // The address fields are written during the walk, so a document that breaks off halfway has to
    // be cleared again.
    if (r.hasError()) {
        limpiar();
        throw KtError(5, QStringLiteral("Respuesta ilegible del servicio de padron: ") + r.errorString(), kFuente);
    }
    // Without datosGenerales the outputs stay empty, the VAT status included: it is "" here and
    // not "NI".
    if (!hayPersona) {
        limpiar();
        return;
    }
    // trimmed() removes the joining blank when only one of the two names is present.
    denominacion_ = !razon.isEmpty() ? razon : (apellido + QLatin1Char(' ') + nombre).trimmed();
    // Tax 30 is tested first and wins: 30 and 32 together give "AC", 32 alone "EX", neither "NI".
    impIva_ = impuestos.contains(QStringLiteral("30"))   ? QStringLiteral("AC")
              : impuestos.contains(QStringLiteral("32")) ? QStringLiteral("EX")
                                                         : QStringLiteral("NI");
    monotributo_ = monotributo ? QStringLiteral("S") : QStringLiteral("N");
}
