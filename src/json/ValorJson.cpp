/*
 * Gives JSON values their kind-dependent reads and dictionaries their keyed storage. A value's
 * kind is the index of the alternative its variant holds, so the order of Tipo must match the
 * order of those alternatives. A dictionary keeps keys and values in two parallel lists, and Add
 * and Item find a key's position through the same search.
 */
#include "json/ValorJson.h"

#include "platform/core/KtError.h"

ValorJson ValorJson::nulo()
{
    ValorJson v;
    v.v_ = nullptr;
    return v;
}

ValorJson::ValorJson(std::shared_ptr<DiccionarioJson> d) : v_(std::move(d)) {}
ValorJson::ValorJson(std::shared_ptr<ColeccionJson> c) : v_(std::move(c)) {}

std::shared_ptr<DiccionarioJson> ValorJson::diccionario() const
{
    if (auto p = std::get_if<std::shared_ptr<DiccionarioJson>>(&v_))
        return *p;
    return nullptr;
}

std::shared_ptr<ColeccionJson> ValorJson::coleccion() const
{
    if (auto p = std::get_if<std::shared_ptr<ColeccionJson>>(&v_))
        return *p;
    return nullptr;
}

QString ValorJson::comoTexto() const
{
    switch (tipo()) {
    case Vacio:
        return QString();
    case Booleano:
        return booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case Numero:
        return numero().toString();
    case Texto:
        return texto();
    default:
        throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("JSON"));
    }
}

QString TypeName(const ValorJson& v)
{
    switch (v.tipo()) {
    case ValorJson::Vacio: return QStringLiteral("Empty");
    case ValorJson::Nulo: return QStringLiteral("Null");
    case ValorJson::Booleano: return QStringLiteral("Boolean");
    case ValorJson::Numero: return QStringLiteral("Decimal");
    case ValorJson::Texto: return QStringLiteral("String");
    case ValorJson::Diccionario: return QStringLiteral("Dictionary");
    case ValorJson::Coleccion: return QStringLiteral("Collection");
    }
    return QString();
}

namespace {
constexpr int kSinIndice = 8;  // members searched in order before an index pays
}

int DiccionarioJson::buscar(const QString& clave) const
{
    // With eight keys or fewer the hash is still empty, so this test must agree with the one in
    // Add that fills it.
    if (claves_.size() <= kSinIndice)
        return int(claves_.indexOf(clave));
    return indice_.value(clave, -1);
}

void DiccionarioJson::Add(const QString& clave, const ValorJson& valor)
{
    if (buscar(clave) >= 0)
        throw KtError(457, QStringLiteral("This key is already associated with an element of this collection"),
                      QStringLiteral("Dictionary"));
    claves_.append(clave);
    valores_.append(valor);
    // The ninth key enters all nine positions, 0 to 8, at once; later ones enter only their own,
    // the tenth at 9.
    if (claves_.size() == kSinIndice + 1) {
        for (int i = 0; i < claves_.size(); ++i)
            indice_.insert(claves_[i], i);
    } else if (claves_.size() > kSinIndice) {
        indice_.insert(clave, int(claves_.size()) - 1);
    }
}

ValorJson DiccionarioJson::Item(const QString& clave) const
{
    const int i = buscar(clave);
    // A member stored as empty reads the same as an absent key.
    return i < 0 ? ValorJson() : valores_[i];
}
