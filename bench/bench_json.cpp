// The JSON command path and the string builder:
//  1. reading a generated command text of 5 MB (goal: under 1 s), and evaluating it;
//  2. appending 1,000,000 ten-character pieces to a builder (goal: under 200 ms).
// Run by hand: bench_json
#include "json/JSON.h"
#include "json/cJSONScript.h"
#include "json/cStringBuilder.h"
#include "platform/ui/UserInteraction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

QTextStream out(stdout);

// Literal texts, variables, conditions, choices and placeholders, repeated to `bytes`.
QString textoDeComandos(qsizetype bytes)
{
    QString t = QStringLiteral("[");
    t.reserve(bytes + 1024);
    for (int i = 0; t.size() < bytes; ++i) {
        t += QStringLiteral(
                 "'Line %1: ', {\"set\": {\"name\": \"n\", \"value\": \"v%1\"}}, "
                 "{\"if\": {\"value1\": {\"get\": {\"name\": \"n\"}}, \"value2\": \"v5\", \"type\": \"gt\", "
                 "\"true\": \"big\", \"false\": \"small\"}}, "
                 "{\"switch\": {\"case\": \"B\", \"default\": \"none\", \"items\": [{\"case\": \"a\", \"return\": \"1\"}, "
                 "{\"case\": \"b\", \"return\": \"2\"}]}}, "
                 "{\"total\": {\"x\": %1, \"y\": 2.5, \"z\": \"t\\u0041\\n\"}}, [1.5, true, null], ")
                 .arg(i);
    }
    t += QStringLiteral("'end']");
    return t;
}

void cifra(const QString& que, double valor, const QString& unidad, const QString& meta)
{
    out << que << ": " << QString::number(valor, 'f', 1) << ' ' << unidad << "   (goal: " << meta << ")\n";
    out.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
    QElapsedTimer reloj;

    // First, on a fresh heap: the millions of small blocks that a freed tree leaves behind
    // would otherwise be consolidated by the builder's first large allocation.
    {
        const QString pieza = QStringLiteral("0123456789");
        reloj.start();
        cStringBuilder sb;
        for (int i = 0; i < 1000000; ++i)
            sb.Append(pieza);
        const qint64 ms = reloj.elapsed();
        if (sb.Length() != 10000000)
            return 1;
        cifra(QStringLiteral("1,000,000 appends of 10 characters"), double(ms), QStringLiteral("ms"),
              QStringLiteral("under 200 ms"));
        cifra(QStringLiteral("append speed"), 20.0 * 1000.0 / qMax<qint64>(ms, 1), QStringLiteral("MB/s"),
              QStringLiteral("over 100 MB/s"));
    }

    const QString texto = textoDeComandos(5 * 1024 * 1024);
    const double mb = double(texto.size()) / (1024.0 * 1024.0);
    {
        reloj.restart();
        const ValorJson arbol = JSON::JsonParse(texto);
        const qint64 ms = reloj.elapsed();
        if (!JSON::ErroresParser().isEmpty() || arbol.esVacio()) {
            out << "the generated text did not read: " << JSON::ErroresParser().left(200) << '\n';
            return 1;
        }
        cifra(QStringLiteral("read %1 MB").arg(mb, 0, 'f', 1), double(ms), QStringLiteral("ms"),
              QStringLiteral("under 1000 ms"));
        cifra(QStringLiteral("read speed"), mb * 1000.0 / qMax<qint64>(ms, 1), QStringLiteral("MB/s"),
              QStringLiteral("over 5 MB/s"));
    }
    {
        reloj.restart();
        cJSONScript script;
        const QString salida = script.Eval(texto);
        const qint64 ms = reloj.elapsed();
        cifra(QStringLiteral("read and evaluate (%1 MB out)").arg(double(salida.size()) / (1024.0 * 1024.0), 0, 'f', 1),
              double(ms), QStringLiteral("ms"), QStringLiteral("no goal"));
        cifra(QStringLiteral("read and evaluate speed"), mb * 1000.0 / qMax<qint64>(ms, 1), QStringLiteral("MB/s"),
              QStringLiteral("no goal"));
    }
    return 0;
}
