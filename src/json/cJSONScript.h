#pragma once
// Turns a JSON array of literal texts and command objects into text: message and
// input boxes (through the user-interaction seam), variables kept by the object,
// conditions, choices, and "<%NAME(args)%>" placeholders for a later stage.
// A value that a step cannot use fails with KtError 13 to the caller of Eval, and
// nothing is returned.
#include "json/ValorJson.h"

#include <QHash>
#include <QString>
#include <utility>

class cJSONScript {
public:
    // The concatenated output; "" after showing the "Parser Error" box when the text
    // does not read cleanly.
    QString Eval(const QString& sJSON);
    // One value's output. Calls nested more than 40 deep give "ERROR: Nesting level exceeded.".
    QString ExecCommand(const ValorJson& value);

private:
    QString ejecutarComando(const DiccionarioJson& comandos);
    QString ejecutarMiembro(const QString& clave, const ValorJson& valor);

    // A variable's name is kept as read: a name given as a number is another key than
    // the same digits given as a text. The key is the kind and the value's text (or the
    // object's address for a dictionary or a list).
    using ClaveVariable = std::pair<int, QString>;
    QHash<ClaveVariable, QString> m_variables;
    qint32 m_nivel = 0;
};
