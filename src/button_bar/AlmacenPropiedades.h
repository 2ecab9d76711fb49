#pragma once
// The host's saved properties as the bar uses them: read a key with a default, write a key
// with a default (a value equal to its default is left out). Keys ignore case.
#include <QMap>
#include <QString>
#include <QVariant>

class AlmacenPropiedades {
public:
    virtual ~AlmacenPropiedades() = default;
    virtual QVariant Leer(const QString& clave, const QVariant& porDefecto) const = 0;
    // An invalid default means none: the value is always stored.
    virtual void Escribir(const QString& clave, const QVariant& valor, const QVariant& porDefecto = QVariant()) = 0;
};

class AlmacenMemoria : public AlmacenPropiedades {
public:
    QVariant Leer(const QString& clave, const QVariant& porDefecto) const override
    {
        const auto it = valores_.constFind(clave.toUpper());
        return it == valores_.constEnd() ? porDefecto : it.value();
    }
    void Escribir(const QString& clave, const QVariant& valor, const QVariant& porDefecto = QVariant()) override
    {
        if (porDefecto.isValid() && valor == porDefecto)
            valores_.remove(clave.toUpper());
        else
            valores_.insert(clave.toUpper(), valor);
    }
    bool Contiene(const QString& clave) const { return valores_.contains(clave.toUpper()); }
    qsizetype Cantidad() const { return valores_.size(); }

private:
    QMap<QString, QVariant> valores_;
};
