// The tables of docs/TIPOS.md against the code's: each row of the page as the code reads it,
// and every row of the code on the page.
#include "voucher_import/record/TiposComprobante.h"

#include <QFile>
#include <QSet>
#include <QtTest>

namespace {

// The rows of the page's table under the heading `titulo`: cells trimmed, header and rule left out.
QList<QStringList> Tabla(const QString& titulo)
{
    // The page is found through KT_SOURCE_DIR, so the test needs that variable set. When the page
    // does not open, the caller gets an empty list, the same answer as for a heading with no
    // table.
    QFile f(QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/docs/TIPOS.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> filas;
    bool dentro = false;
    int vistas = 0;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (l.startsWith(QLatin1String("## "))) {
            dentro = l.mid(3).trimmed() == titulo;
            vistas = 0;
            continue;
        }
        if (!dentro || !l.startsWith(u'|'))
            continue;
        // The first two table lines after a heading are the header and the rule. The count starts
        // again at each "## " heading, so every section drops its own two.
        if (++vistas <= 2)
            continue;
        QStringList celdas = l.split(u'|');
        // The bars at both ends give an empty piece each: "| a | b |" splits into 4 pieces, and
        // mid(1, 2) keeps the two cells.
        celdas = celdas.mid(1, celdas.size() - 2);
        for (QString& c : celdas)
            c = c.trimmed();
        filas << celdas;
    }
    return filas;
}

QStringList Lista(const QString& celda)
{
    QStringList l = celda.split(u',');
    for (QString& x : l)
        x = x.trimmed();
    return l;
}

QString Clase(ClaseComprobante c)
{
    switch (c) {
    case ClaseComprobante::Factura: return QStringLiteral("invoice");
    case ClaseComprobante::NotaDebito: return QStringLiteral("debit note");
    case ClaseComprobante::NotaCredito: return QStringLiteral("credit note");
    case ClaseComprobante::Recibo: return QStringLiteral("receipt");
    }
    return QString();
}

}  // namespace

class TstTablaTipos : public QObject {
    Q_OBJECT
private slots:
    void tipos()
    {
        const QList<QStringList> filas = Tabla(QStringLiteral("Voucher types"));
        QStringList enLaPagina;
        for (const QStringList& f : filas) {
            // QCOMPARE leaves the method when it fails, so a row with too few cells is reported
            // here and not indexed below.
            QCOMPARE(f.size(), 6);
            const std::optional<TipoComprobante> t = BuscarTipo(f[0]);
            QVERIFY2(t, qPrintable(f[0]));
            QCOMPARE(f.join(u'|'), QStringList({t->tc, t->lado == LadoComprobante::Ventas ? "sales" : "purchases",
                                                Clase(t->clase), t->signoLibro() < 0 ? "-" : "+",
                                                t->contraparteAlDebe ? "debit" : "credit", t->sinCabecera ? "no" : "yes"})
                                       .join(u'|'));
            enLaPagina << f[0];
        }
        QStringList enElCodigo;
        for (const TipoComprobante& t : TablaDeTipos())
            enElCodigo << t.tc;
        // The lists are compared in order: a type missing from the page, written twice or moved
        // out of the table's order fails here.
        QCOMPARE(enLaPagina, enElCodigo);
    }

    void codigosArca()
    {
        QSet<QString> enLaPagina;
        for (const QStringList& f : Tabla(QStringLiteral("Tax-site voucher codes"))) {
            QCOMPARE(f.size(), 4);
            for (const QString& codigo : Lista(f[0])) {
                // The code is tried with a description after it and bare; the flag selects between
                // the page's second and third columns.
                QCOMPARE(TipoDeCodigoArca(codigo + QStringLiteral(" - x"), true).tc, f[1]);
                QCOMPARE(TipoDeCodigoArca(codigo, false).tc, f[2]);
                QCOMPARE(TipoDeCodigoArca(codigo, true).letra, f[3]);
                enLaPagina << codigo;
            }
        }
        // With an empty table the loop above would compare nothing and still pass.
        QVERIFY(!enLaPagina.isEmpty());
        // Every code the code maps, in any padding up to three digits, is on the page.
        for (int n = 0; n < 1000; ++n)
            for (const QString& c : {QString::number(n), QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'))})
                if (!TipoDeCodigoArca(c, true).tc.isEmpty())
                    QVERIFY2(enLaPagina.contains(c), qPrintable(c));
    }

    void nombresHotel()
    {
        const QList<QStringList> filas = Tabla(QStringLiteral("Hotel-system voucher names"));
        QVERIFY(!filas.isEmpty());
        for (const QStringList& f : filas)
            QCOMPARE(TipoDeNombreHotel(f[0] == QLatin1String("any other name") ? QStringLiteral("Recibo") : f[0]), f[1]);
    }

    void monedas()
    {
        QList<QPair<QString, QStringList>> enLaPagina;
        for (const QStringList& f : Tabla(QStringLiteral("Currencies"))) {
            QCOMPARE(f.size(), 2);
            // The width of 4 pads on the left, so a code of three characters gets one leading
            // blank. The pesos row stands for the empty code.
            const QString codigo = f[0] == QLatin1String("(pesos)") ? QString() : QStringLiteral("%1").arg(f[0], 4);
            QStringList textos = Lista(f[1]);
            // "(blank)" is how the page writes an empty text. The empty code must come back as a
            // value that is present, which differs from the optional without a value.
            textos.replaceInStrings(QStringLiteral("(blank)"), QString());
            for (const QString& t : std::as_const(textos))
                QCOMPARE(CodigoMonedaDeTexto(t), std::optional<QString>(codigo));
            enLaPagina.append({codigo, textos});
        }
        // Rows, their order and the order of the texts inside each row must all agree with the
        // code's table.
        QCOMPARE(enLaPagina, TablaDeMonedas());
    }

    void letras()
    {
        const QList<QStringList> filas = Tabla(QStringLiteral("Letters"));
        QCOMPARE(filas.size(), 1);
        const QStringList letras = Lista(filas[0][0]);
        // Each capital from A to Z is asked, so a letter accepted by the code but absent from the
        // page fails as well as the opposite.
        for (char c = 'A'; c <= 'Z'; ++c)
            QCOMPARE(EsLetraValida(QString(QLatin1Char(c))), letras.contains(QString(QLatin1Char(c))));
    }
};

QTEST_MAIN(TstTablaTipos)
#include "tst_tablatipos.moc"
