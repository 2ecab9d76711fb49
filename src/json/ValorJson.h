#pragma once
// The values of a JSON tree: dictionary, list, text, decimal number, truth value,
// null and empty. Dictionaries and lists are shared objects, as the evaluator passes
// them around by reference.
#include "json/Decimal96.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>

class DiccionarioJson;
class ColeccionJson;

class ValorJson {
public:
    enum Tipo { Vacio, Nulo, Booleano, Numero, Texto, Diccionario, Coleccion };

    ValorJson() = default;  // empty
    static ValorJson nulo();
    ValorJson(bool b) : v_(b) {}
    ValorJson(const Decimal96& d) : v_(d) {}
    ValorJson(const QString& s) : v_(s) {}
    ValorJson(std::shared_ptr<DiccionarioJson> d);
    ValorJson(std::shared_ptr<ColeccionJson> c);

    Tipo tipo() const { return Tipo(v_.index()); }
    bool esVacio() const { return tipo() == Vacio; }
    bool esNulo() const { return tipo() == Nulo; }
    bool esTexto() const { return tipo() == Texto; }
    bool esObjeto() const { return tipo() == Diccionario || tipo() == Coleccion; }

    bool booleano() const { return std::get<bool>(v_); }
    const Decimal96& numero() const { return std::get<Decimal96>(v_); }
    const QString& texto() const { return std::get<QString>(v_); }
    // Null pointers when the value is of another kind.
    std::shared_ptr<DiccionarioJson> diccionario() const;
    std::shared_ptr<ColeccionJson> coleccion() const;

    // The value as text: a text itself, a number in its invariant form, "true" or
    // "false", "" for empty. Null, a dictionary or a list fail with KtError 13.
    QString comoTexto() const;

private:
    std::variant<std::monostate, std::nullptr_t, bool, Decimal96, QString, std::shared_ptr<DiccionarioJson>,
                 std::shared_ptr<ColeccionJson>>
        v_;
};

// "Dictionary", "Collection", "String", "Decimal", "Boolean", "Null" or "Empty".
QString TypeName(const ValorJson& v);

// Keys compared exactly, members in the order added, an index for lookups.
class DiccionarioJson {
public:
    int Count() const { return int(claves_.size()); }
    // Fails with KtError 457 when the key is already present; nothing is added then.
    void Add(const QString& clave, const ValorJson& valor);
    // Empty when the key is absent.
    ValorJson Item(const QString& clave) const;
    const QStringList& Keys() const { return claves_; }
    const ValorJson& ItemAt(int i) const { return valores_[i]; }  // 0-based, document order

private:
    int buscar(const QString& clave) const;

    QStringList claves_;
    QList<ValorJson> valores_;
    // Built once the dictionary grows past a few members; small ones are searched in order.
    QHash<QString, int> indice_;
};

// A list addressed from 1.
class ColeccionJson {
public:
    int Count() const { return int(elementos_.size()); }
    void Add(const ValorJson& valor) { elementos_.append(valor); }
    const ValorJson& Item(int i) const { return elementos_[i - 1]; }

private:
    QList<ValorJson> elementos_;
};
