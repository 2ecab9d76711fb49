#pragma once
// A run of control rows whose sort columns hold Nulls, ties, case variants and trailing
// blanks, and a walk through a paged grid's pages by every way there is, for both grids.
#include "data/DB_Dll.h"
#include "grid/QzDbGrid.h"
#include "support/BaseDePrueba.h"

#include <QComboBox>
#include <QDate>
#include <QStringList>
#include <QtTest>
#include <utility>

namespace recorrido {

constexpr int kRun = 3;
constexpr int kFilas = 53;

inline QString Sql()
{
    return QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =%1 ORDER BY FECHA ").arg(kRun);
}

// The walk's cases: each sort column, ascending and descending.
inline void Casos()
{
    QTest::addColumn<QString>("columna");
    QTest::addColumn<bool>("desc");
    for (const char* c : {"FECHA", "NOMBRE", "IMPORTE"})
        for (const bool d : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c), d ? QStringLiteral("desc") : QStringLiteral("asc"))))
                << QString::fromLatin1(c) << d;
}

// The same rows through a host statement that renames its columns.
inline QString SqlConAlias()
{
    return QStringLiteral("SELECT id, NOMBRE AS Cliente, IMPORTE AS Monto, TC FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =%1 "
                          "ORDER BY FECHA ")
        .arg(kRun);
}

// Each renamed column (and the column behind it), ascending and descending.
inline void CasosConAlias()
{
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("origen");
    QTest::addColumn<bool>("desc");
    for (const auto& [alias, origen] : {std::pair{"Cliente", "NOMBRE"}, std::pair{"Monto", "IMPORTE"}})
        for (const bool d : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(alias), d ? QStringLiteral("desc") : QStringLiteral("asc"))))
                << QString::fromLatin1(alias) << QString::fromLatin1(origen) << d;
}

// The same rows through a host statement that renames a text, an amount and a date column,
// gives the number a bracketed name with a blank and an accent, and swaps two columns' names.
inline QString SqlRenombrada()
{
    return QStringLiteral("SELECT id, NOMBRE AS CUENTA, CUENTA AS NOMBRE, IMPORTE AS Monto, FECHA AS Emitido, "
                          "NUMERO AS [N\u00famero Cpte], TC FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =%1 ORDER BY FECHA ")
        .arg(kRun);
}

// Each column of SqlRenombrada (and the column behind it), both ways, on the embedded engine
// and through the statements SQL Server and Oracle receive.
inline void CasosPorDialecto()
{
    QTest::addColumn<int>("dialecto");
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("origen");
    QTest::addColumn<bool>("desc");
    const std::pair<Dialecto, const char*> dialectos[] = {
        {Dialecto::Sqlite, "sqlite"}, {Dialecto::SqlServer, "sql server"}, {Dialecto::Oracle, "oracle"}};
    const std::pair<const char*, const char*> columnas[] = {{"CUENTA", "NOMBRE"},
                                                            {"NOMBRE", "CUENTA"},
                                                            {"Monto", "IMPORTE"},
                                                            {"Emitido", "FECHA"},
                                                            {"N\u00famero Cpte", "NUMERO"}};
    for (const auto& [d, nombre] : dialectos)
        for (const auto& [alias, origen] : columnas)
            for (const bool desc : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                             .arg(QLatin1String(nombre), QString::fromUtf8(alias),
                                                  desc ? QStringLiteral("desc") : QStringLiteral("asc"))))
                    << int(d) << QString::fromUtf8(alias) << QString::fromLatin1(origen) << desc;
}

// gDB's connection as the dialect's server: a double that runs what it receives translated.
inline void PonerDialecto(Dialecto d, const QString& archivo)
{
    if (d == Dialecto::Sqlite)
        return;
    ConexionDoble& doble = PonerConexionDoble(gDB());
    d == Dialecto::Oracle ? doble.abrirComoOracle(archivo) : doble.abrirComoSqlServer(archivo);
}

// 53 rows: every 13th without a date (the engine writes those with an empty date),
// seven dates repeated, names that differ only in case or trailing blanks, some Null,
// amounts repeated and some Null, accounts in another order than the names, some Null.
inline void Llenar()
{
    const char* const nombres[] = {"abc", "ABC", "abc  ", "Abd", "b", "B "};
    for (int i = 1; i <= kFilas; ++i) {
        const bool sinFecha = i % 13 == 0;
        const QString fecha =
            sinFecha ? QStringLiteral("NULL")
                     : QLatin1Char('\'') + QDate(2024, 1, 1).addDays(i % 7).toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\'');
        const QString nombre = i % 11 == 0 ? QStringLiteral("NULL")
                                           : QLatin1Char('\'') + QString::fromLatin1(nombres[i % 6]) + QLatin1Char('\'');
        const QString importe = i % 17 == 0 ? QStringLiteral("NULL") : QString::number((i % 5) * 10);
        const QString mensaje = sinFecha ? QStringLiteral("ERROR - FECHA INVALIDA") : QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA");
        const QString cuenta = i % 19 == 0 ? QStringLiteral("NULL") : QStringLiteral("'11%1'").arg((i * 7) % 23, 2, 10, QLatin1Char('0'));
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE, NOMBRE, CUENTA) "
                                "VALUES ('FC', '%1', %2, %3, %4, '%5', %6, %7)")
                     .arg(i)
                     .arg(importe, fecha)
                     .arg(kRun)
                     .arg(mensaje, nombre, cuenta));
    }
}

// The ids in the order the server gives them (Nulls first ascending, last descending),
// the key breaking ties as the grid does.
inline QStringList Esperado(const QString& columna, bool desc)
{
    const QString d = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    return FilasTexto(QStringLiteral("SELECT id FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 ORDER BY %2%3, id%3")
                          .arg(kRun)
                          .arg(columna, d));
}

inline QStringList Ids(grid::QzDbGrid& g)
{
    QStringList t;
    const int c = g.IndexColGrid(QStringLiteral("id"));
    for (int r = 1; r < g.MsFlexGrid()->Rows(); ++r)
        t << g.MsFlexGrid()->TextMatrix(r, c);
    return t;
}

struct Vueltas {
    QStringList adelante;  // first, then next to the end
    QStringList atras;     // last, then previous to the start
    QStringList porCaja;   // the page box, from the last page down
    QStringList primera, ultima;
};

// Sorts on `columna` the way a user does (a cell of it current, then the sort image) and
// walks the pages.
inline Vueltas Recorrer(grid::QzDbGrid& g, const QString& columna, bool desc)
{
    Vueltas v;
    g.cmdPrimero_Click();
    g.MsFlexGrid()->setRow(1);
    g.MsFlexGrid()->setCol(g.IndexColGrid(columna));
    desc ? g.ImgOrdenDesc_Click() : g.ImgOrdenAsc_Click();
    v.adelante = Ids(g);
    v.primera = v.adelante;
    while (g.PaginaActual() < g.UltimaPagina()) {
        g.cmdSiguiente_Click();
        v.adelante += Ids(g);
    }
    v.atras = Ids(g);
    while (g.PaginaActual() > 1) {
        g.cmdAnterior_Click();
        v.atras = Ids(g) + v.atras;
    }
    g.cmdUltimo_Click();
    v.ultima = Ids(g);
    for (int p = int(g.UltimaPagina()) - 1; p >= 0; --p) {
        g.cboPagSelect()->setCurrentIndex(p);
        v.porCaja = Ids(g) + v.porCaja;
    }
    return v;
}

}  // namespace recorrido
