/*
 * Reads a JSON array and runs its elements in order, joining what each one yields into a single
 * text. Eval hands nested lists and dictionaries to ExecCommand, which sends the members of a
 * dictionary through ejecutarMiembro; that in turn calls ExecCommand on the arguments it needs, so
 * an argument can be a command itself. Variables belong to the object, so those set in one Eval
 * are still there in the next. A failure part-way loses the collected output, but boxes already
 * shown and variables already set stay.
 */
#include "json/cJSONScript.h"

#include "json/JSON.h"
#include "json/cStringBuilder.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"

#include <optional>

namespace {

[[noreturn]] void noSirve(const char* rutina)
{
    throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("cJSONScript"), QString::fromLatin1(rutina));
}

// Lowers the depth on every way out of ExecCommand, a raised error included, so that
// later evaluations on the object start from where they should.
struct GuardaNivel {
    qint32& nivel;
    explicit GuardaNivel(qint32& n) : nivel(n) { ++nivel; }
    ~GuardaNivel() { --nivel; }
};

// The output of one call, collected in a builder; a single piece is handed on as it is,
// so that the many one-piece calls allocate no buffer.
class Salida {
public:
    void Append(const QString& s)
    {
        if (s.isEmpty())
            return;
        // Empty pieces were turned away above, so an empty primero_ means no piece yet. With "a"
        // then "b", "a" waits here and the builder is made at "b", taking both in order.
        if (!sb_ && primero_.isEmpty()) {
            primero_ = s;
            return;
        }
        if (!sb_) {
            sb_.emplace();
            sb_->Append(primero_);
        }
        sb_->Append(s);
    }
    QString toString() const { return sb_ ? sb_->toString() : primero_; }

private:
    QString primero_;
    std::optional<cStringBuilder> sb_;
};

}  // namespace

QString cJSONScript::Eval(const QString& sJSON)
{
    const ValorJson arbol = JSON::JsonParse(sJSON);
    const QString errores = JSON::ErroresParser();
    // The reader may hand back a partial tree along with its errors; none of it is run, so a
    // malformed text has no effect beyond the box.
    if (!errores.isEmpty() || arbol.esVacio()) {
        platform::ui().messageBox(errores, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Parser Error"));
        return QString();
    }
    if (const auto dic = arbol.diccionario()) {
        // An object's entries would be asked for by number, which it does not have.
        if (dic->Count() > 0)
            noSirve("Eval");
        return QString();
    }
    const auto lista = arbol.coleccion();
    Salida salida;
    const int n = lista->Count();
    for (int i = 1; i <= n; ++i) {
        const ValorJson& e = lista->Item(i);
        switch (e.tipo()) {
        case ValorJson::Nulo:
            salida.Append(QStringLiteral("null"));
            break;
        case ValorJson::Texto:
            salida.Append(e.texto());
            break;
        case ValorJson::Diccionario:
        case ValorJson::Coleccion:
            salida.Append(ExecCommand(e));
            break;
        // A number or truth value directly in the top array fails, although inside a nested list
        // ExecCommand turns it into text.
        default:
            noSirve("Eval");
        }
    }
    return salida.toString();
}

QString cJSONScript::ExecCommand(const ValorJson& value)
{
    // Tested before the guard counts this call: with 41 calls still running the count is 41, and
    // the next one gives this text instead of recursing.
    if (m_nivel > 40)
        return QStringLiteral("ERROR: Nesting level exceeded.");
    GuardaNivel guarda(m_nivel);
    switch (value.tipo()) {
    case ValorJson::Nulo:
        return QStringLiteral("null");
    case ValorJson::Texto:
        return value.texto();
    case ValorJson::Booleano:
        return value.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case ValorJson::Coleccion: {
        const auto lista = value.coleccion();
        Salida salida;
        for (int i = 1; i <= lista->Count(); ++i)
            salida.Append(ExecCommand(lista->Item(i)));
        return salida.toString();
    }
    case ValorJson::Diccionario:
        return ejecutarComando(*value.diccionario());
    default:  // a number or empty
        return value.comoTexto().replace(u',', u'.');
    }
}

QString cJSONScript::ejecutarComando(const DiccionarioJson& comandos)
{
    const QStringList claves = comandos.Keys();
    const int n = comandos.Count();
    Salida salida;
    for (int i = 0; i < n; ++i)
        salida.Append(ejecutarMiembro(claves[i], comandos.ItemAt(i)));
    return salida.toString();
}

QString cJSONScript::ejecutarMiembro(const QString& clave, const ValorJson& valor)
{
    QString argTexto;
    std::shared_ptr<DiccionarioJson> args;
    if (valor.esTexto())
        argTexto = valor.texto();
    else if (!valor.esObjeto())
        noSirve("ExecCommand");
    else
        args = valor.diccionario();  // null for a list

    const QString palabra = clave.toLower();
    static const QStringList kTabla = {
        QStringLiteral("alert"), QStringLiteral("input"), QStringLiteral("switch"),
        QStringLiteral("set"), QStringLiteral("get"), QStringLiteral("if")};
    if (kTabla.contains(palabra) && !args)
        noSirve("ExecCommand");  // no named members to read
    // Usable only past the check above, since it dereferences args. Argument names must match
    // exactly, unlike the command word; a missing one comes back empty, which ExecCommand turns
    // into "".
    auto arg = [&](const char* nombre) { return args->Item(QString::fromLatin1(nombre)); };

    if (palabra == u"alert") {
        const QString mensaje = ExecCommand(arg("message"));
        const QString titulo = ExecCommand(arg("title"));
        platform::ui().messageBox(mensaje, platform::vbOKOnly | platform::vbInformation, titulo);
        return QString();
    }
    if (palabra == u"input") {
        const QString pregunta = ExecCommand(arg("prompt"));
        const QString titulo = ExecCommand(arg("title"));
        const QString porDefecto = ExecCommand(arg("default"));
        bool aceptado = false;
        const QString r = platform::ui().inputBox(pregunta, titulo, porDefecto, &aceptado);
        return aceptado ? r : QString();
    }
    if (palabra == u"switch") {
        // The default runs first and in every case, so a command inside it takes effect even when
        // an item matches and replaces its result.
        QString resultado = ExecCommand(arg("default"));
        const QString buscado = ExecCommand(arg("case")).toLower();
        const ValorJson items = arg("items");
        if (const auto lista = items.coleccion()) {
            for (int i = 1; i <= lista->Count(); ++i) {
                const auto elemento = lista->Item(i).diccionario();
                if (!elemento)
                    noSirve("ExecCommand");
                // A null case compares as unknown: it never matches.
                const ValorJson caso = elemento->Item(QStringLiteral("case"));
                // The case is read as plain text, not run, so an object here fails with KtError
                // 13; a missing one is "" and matches an empty search. The first match ends the
                // walk, and only its "return" is run.
                if (!caso.esNulo() && caso.comoTexto().toLower() == buscado) {
                    resultado = ExecCommand(elemento->Item(QStringLiteral("return")));
                    break;
                }
            }
        } else if (const auto dic = items.diccionario(); !dic || dic->Count() > 0) {
            // Missing, or walking a dictionary would give its keys, which are no objects.
            noSirve("ExecCommand");
        }
        return resultado;
    }
    if (palabra == u"set") {
        const ValorJson nombre = arg("name");
        ClaveVariable k;
        if (nombre.esObjeto())
            k = {nombre.tipo(), QString::number(quintptr(nombre.tipo() == ValorJson::Diccionario
                                                            ? static_cast<const void*>(nombre.diccionario().get())
                                                            : static_cast<const void*>(nombre.coleccion().get())))};
        else
            k = {nombre.tipo(), nombre.esNulo() ? QString() : nombre.comoTexto()};
        // The value is run before the insert, which replaces any earlier value under the same kind
        // and name.
        m_variables.insert(k, ExecCommand(arg("value")));
        return QString();
    }
    if (palabra == u"get") {
        const QString nombre = arg("name").comoTexto();
        // The lookup uses the Texto kind whatever kind the name had, so it finds just the
        // variables that "set" stored under a text name.
        QString resultado = ExecCommand(ValorJson(m_variables.value({ValorJson::Texto, nombre})));
        // An unset variable and one holding "" look the same here; both give the default, which is
        // run only now.
        if (resultado.isEmpty())
            resultado = ExecCommand(arg("default"));
        return resultado;
    }
    if (palabra == u"if") {
        const QString a = ExecCommand(arg("value1"));
        const QString b = ExecCommand(arg("value2"));
        const ValorJson tipoLeido = arg("type");  // null holds for no kind
        const QString tipo = tipoLeido.esNulo() ? QString() : tipoLeido.comoTexto().toLower();
        bool cumple = false;
        // Equality ignores case while the orderings compare character codes, so "10" is lt "9"
        // because "1" comes before "9". An unknown or missing type leaves cumple false and takes
        // the "false" branch.
        if (tipo == u"eq")
            cumple = a.toLower() == b.toLower();
        else if (tipo == u"gt")
            cumple = QString::compare(a, b, Qt::CaseSensitive) > 0;
        else if (tipo == u"lt")
            cumple = QString::compare(a, b, Qt::CaseSensitive) < 0;
        else if (tipo == u"gte")
            cumple = QString::compare(a, b, Qt::CaseSensitive) >= 0;
        else if (tipo == u"lte")
            cumple = QString::compare(a, b, Qt::CaseSensitive) <= 0;
        return ExecCommand(arg(cumple ? "true" : "false"));
    }
    // Only a text gets through: numbers, truth values and null were refused on entry, and
    // comoTexto fails for objects.
    if (palabra == u"return")
        return valor.comoTexto();

    // Any other word is a placeholder for a later stage; its arguments go as given.
    QString argumentos = argTexto;
    if (args) {
        for (int i = 0; i < args->Count(); ++i) {
            if (i > 0)
                argumentos += u',';
            // Values are joined in document order without their names and are not run:
            // {"user":{"a":"x","b":true}} gives <%USER(x,true)%>. A null or nested object fails in
            // comoTexto.
            argumentos += args->ItemAt(i).comoTexto();
        }
    }
    return QStringLiteral("<%") + clave.toUpper() + u'(' + argumentos + QStringLiteral(")%>");
}
