#pragma once
// What the paged grid asks of the database, without any widget: the expression/alias pairs
// of the host's statement, the select list from the probe's columns, the WHERE clause, the
// page statement of each dialect, the count, the order, the all-pages search condition
// with its bound values, and the page arithmetic.
//
// Search texts never enter a statement: a condition holds one "?" per text and its values
// are bound, in mark order, in every statement that carries the condition. Page counters
// are 64-bit (a million rows at five a page are 200,000 pages).
#include "data/Conexion.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace grid {

struct ParAlias {
    QString Expresion;
    QString Alias;
};

// A statement ready for AbrirRecordset with its values.
struct Sentencia {
    QString texto;
    QVariantList valores;
    // The rows come in reverse page order (previous and last pages on SQLite): the
    // caller turns them round.
    bool invertida = false;
    // Trailing columns that carry the order key of the embedded engine's seek (not shown).
    int columnasClave = 0;
};

// A probe column: its name and ADO type.
struct CampoSonda {
    QString nombre;
    int tipo = 0;
};

// How the page being loaded was reached, for the embedded engine's seek.
enum class Movimiento { Salto, Primero, Anterior, Siguiente, Ultimo };

// The outcome of building an all-pages search condition.
struct CondicionBusqueda {
    bool fechaInvalida = false;  // a date field with a text that is no date
    QString condicion;           // empty: nothing to add
    QVariantList valores;
    // The same condition on the names the embedded engine's page sees outside its source
    // (aliases, not the expressions behind them); same marks, same values.
    QString condicionExterior;
};

// Case-insensitive helpers used throughout the grid.
int idx(const QString& s, const QString& sub, int desde = 0);
bool contiene(const QString& s, const QString& sub);

class ConsultaPaginada {
public:
    explicit ConsultaPaginada(Dialecto d = Dialecto::SqlServer) : dialecto(d) {}

    Dialecto dialecto;

    // ---- state (names of the grid's members) ----
    QString sql;
    QString PrimaryKey = QStringLiteral("ID");
    qint64 PageSize = 4000;
    qint16 Find = 2;
    qint16 Order = 1;
    qint16 OrdenSent = 0;
    qint16 FormatDate = 103;
    QString OrderBy;
    QString Campos;
    QString CamposSel;
    QString CamposDisponibles;
    QString ColumnasFecha;
    QString ClausulaWhere;
    QString TablaBase;
    QString SqlExportar;
    QVariantList ValoresExportar;
    QString FiltroBusqueda;
    QVariantList ValoresFiltro;  // one per "?" of FiltroBusqueda, in order
    QList<ParAlias> TablaAlias{ParAlias{}};
    qint64 TotalRegistros = 0;
    qint64 PaginaActual = 1;
    qint64 UltimaPagina = 0;
    qint16 ColumnaOrden = 0;

    // ---- where the alternate grid reads the statement differently ----
    bool aliasConBlancos = false;   // EquiCampo(alias) compares the blanks as written
    bool tablaHastaBlanco = false;  // TablaBase ends at the next blank, never at " where"
    bool convertirNumeros = true;   // every-field numbers go out as decimal(14,2)
    // Suffix of every-field date aliases ("" none). The header then is no column of the
    // table: order and search use the column's own name.
    QString sufijoFecha;
    QString SinSufijoFecha(const QString& encabezado) const;

    // ---- aliases ----
    void Equias();
    QString EquiCampo(const QString& campo, bool Equivalencia) const;
    // Puts the aliases back into a select list ("|" or ", " between items); the list is
    // changed and returned.
    QString AplicarAlias(QString& lista) const;

    // ---- loading ----
    // The table text after " FROM " (up to " where" or the next blank).
    void TomarTablaBase();
    // The probe: at most one row of the source statement.
    QString SentenciaSonda() const;
    // Campos, CamposDisponibles and ColumnasFecha from the probe's columns; the names that
    // go to the search-field box are returned.
    QStringList CargarCampos(const QList<CampoSonda>& campos);
    // The ADO type of a column seen by the last CargarCampos (0 unknown).
    int TipoCampo(const QString& nombre) const;
    void ArmarWhere();
    // The paged FROM clause of the server dialects ("" for join / group by).
    QString ArmarPaginacion(qint64 pagina) const;
    // The statement of a page (rows of page `pagina`); `mov` tells how it was reached.
    Sentencia SentenciaPagina(qint64 pagina, Movimiento mov = Movimiento::Salto);
    // The count of the source statement's rows with the search condition.
    // Also keeps SqlExportar (with its values) for the Excel key.
    Sentencia SentenciaConteo();
    // The statement is run whole (not paged): "exec ", " join ", " group by ".
    bool SinPaginar() const;
    bool EsProcedimiento() const;
    static qint64 Paginas(qint64 total, qint64 tamano);
    // The source gives the key and every column of the order: the server pages read the
    // source itself, as the embedded engine's do (any select item then pages by the name
    // it is given); otherwise they read its table.
    bool PaginaDeLaFuente() const;

    // ---- order ----
    // Builds OrderBy for the column whose header is `encabezado` (ColumnaOrden is the
    // caller's).
    void ArmarOrden(const QString& encabezado);

    // ---- search ----
    // The condition of an all-pages search for `t`. `campo` is the search-field box text
    // ("Todos" or a field), `posicion` its list position ("Todos" 0), `encabezados` the
    // headers of grid columns 1 onwards.
    CondicionBusqueda ArmarCondicion(const QString& t, const QString& campo, int posicion,
                                     const QStringList& encabezados) const;
    void AgregarCondicion(const CondicionBusqueda& c);
    void LimpiarFiltro();
    // The search in force, kept to be put back when one made over it is stopped.
    struct Busqueda {
        QString filtro;
        QString exterior;
        QVariantList valores;
    };
    Busqueda BusquedaVigente() const { return {FiltroBusqueda, filtroExterior_, ValoresFiltro}; }
    void PonerBusqueda(const Busqueda& b);

    // ---- the embedded engine's seek ----
    // Remembers the order key of the loaded page's first and last rows (the trailing key
    // columns of its statement).
    void RecordarClaves(qint64 pagina, const QVariantList& primera, const QVariantList& ultima);
    void OlvidarClaves();

private:
    QString termino(const QString& nombre, bool esFecha, const QString& t, QVariantList& valores,
                    QString* exterior) const;
    QString fuenteSinOrden() const;
    QString condicionPropia() const;
    // The source with the search added to its own condition (kept whole in parentheses).
    QString conFiltro(const QString& fuente) const;
    // The page order of the server dialects with the key as the last column; `fuera`
    // names plain columns through the derived table (a bare name would bind to an alias
    // of the select list, a date's text).
    QString ordenServidor(bool fuera) const;
    Sentencia paginaSqlite(qint64 pagina, Movimiento mov);
    // The server page read from the source itself (PaginaDeLaFuente).
    Sentencia paginaServidorDeFuente(qint64 pagina);
    // The search on the names the source gives its columns.
    QString filtroSobreFuente() const;
    // A derived table's name: Oracle takes no AS before it.
    QString nombreDerivada(const QString& nombre) const;
    // A column the probe saw.
    bool dadaPorLaFuente(const QString& nombre) const;
    // The name under which the page's source gives a column of the order (the source's
    // alias for a renamed one); "" for an expression it does not give as a column.
    QString NombreExpuesto(const QString& columna) const;

    struct ItemOrden {
        QString expresion;  // on Paginacion's columns
        QString nombre;     // plain column name, empty for an expression
        QString texto;      // as written, without its direction
        bool desc = false;
    };
    QList<ItemOrden> itemsOrden(bool* expresion, bool* mixto) const;
    // The page order on the names the source gives its columns, the key last; `expresion`
    // tells whether some item is not one of them.
    QList<ItemOrden> ordenSobreFuente(bool* expresion, bool* mixto) const;

    // The order's expressions (lower case, as ArmarOrden wrote them) and the header each was
    // sorted from: the name the page's source gives that column.
    QHash<QString, QString> expuestas_;
    bool filtroEnWhere_ = false;
    QString filtroExterior_;  // FiltroBusqueda on the page source's column names
    QList<CampoSonda> tipos_;
    qint64 paginaClaves_ = 0;
    QVariantList clavePrimera_;
    QVariantList claveUltima_;
    QString ordenClaves_;     // the order, search and source the keys belong to
    QString ordenPendiente_;  // those of the last page statement built
};

}  // namespace grid
