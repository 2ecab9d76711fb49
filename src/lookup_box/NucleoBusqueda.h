#pragma once
// What the lookup box decides without a window: the table registry, the list line, the
// statements it runs (values always bound; table and column names only from the
// registry), the numbering of a new code, the month drawn on the calendar and the date
// typing mask.
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace busqueda {

// The object searched and its columns, as the registry leaves them.
struct EstadoTabla {
    QString Tabla;
    QString CampoDescripcion;  // one column, or several joined by ","
    QString CampoCodigo;
    QString Filtro;            // begins with "and"; its "?" marks take valoresFiltro
    QVariantList valoresTabla; // values of the marks inside a derived Tabla
    QVariantList valoresFiltro;
};

enum class Registro {
    Disponible,
    NoDisponible,       // no rule names the table (or a prefix name is no plain identifier)
    ArticulosApagados,  // V_MA_ARTICULOS with the article search switched off: False at once
    Calendario          // FECHA
};

// The registry's first matching rule, applied to the name as passed (not trimmed).
// `argumento` receives the rewritten name where a rule rewrites it.
Registro AplicarRegistro(QString& argumento, EstadoTabla& e, bool deshabilitarArticulos);
// The rules after the registry, on e.Tabla (trimmed); Filtro is emptied first. Sets
// `disponible` where a rule makes the name available; `vendedor` true when the customer
// or supplier filter wants the salesperson condition.
void ReglasPosteriores(const QString& argumento, EstadoTabla& e, bool& disponible, bool& vendedor);
// The salesperson condition added to Filtro.
void AgregarVendedor(EstadoTabla& e, const QString& idVendedor);
// The phone search's derived table for an account (the account is bound).
QString TablaTelefonos();

// A plain identifier: letters, digits, "_" and brackets.
bool EsIdentificador(const QString& nombre);

// Creation rights: the task code of a table ("" when it takes no direct creation) and the
// width of its new codes.
QString TareaAlta(const QString& tabla, int* largoCodigo);
// The columns a creation writes besides code and description (none, motive, maintenance).
bool EsTablaMotivo(const QString& tabla);

// ---- list line ----
QString LineaLista(const QString& descripcion, const QString& clave);
QString DescripcionDeLinea(const QString& linea);
// The key of a line, whole (a key of any length comes back as it was written).
QString CodigoDeLinea(const QString& linea);

// ---- small routines ----
QString FmtLeerCodigo(const QString& codigo, int largo = 0);
// The default database named by a connection text: the value of its "database" item,
// to the next ";" or to the end.
QString BaseDeDatosDeConexion(const QString& texto);
// The short name in the creation question.
QString NombreCorto(const QString& tabla);

enum class AccionEnter { Tomar, OfrecerAlta };
AccionEnter ReglaEnter(bool imgMasVisible, int lineasLista, const QString& texto);

// ---- statements ----
struct Sentencia {
    QString sql;
    QVariantList valores;
};
// The search for a typed text (blanks already turned into "%" by the caller or not: this
// turns them). Empty sql when nothing is to run.
Sentencia SentenciaBusqueda(const EstadoTabla& e, const QString& buscar, const QString& idLista);
// The display value of a row for the table's display column(s).
QString ValorMostrado(const EstadoTabla& e, const QStringList& nombres, const QVariantList& fila, QString* clave);

Sentencia SentenciaDuplicado(const EstadoTabla& e, const QString& texto);
// The greatest numbered key, read under a write lock on the server.
Sentencia SentenciaMaximo(const EstadoTabla& e);
Sentencia SentenciaExiste(const EstadoTabla& e, const QString& codigo);
Sentencia SentenciaAlta(const EstadoTabla& e, const QString& codigo, const QString& descripcion,
                        const QString& cuenta, const QDate& hoy);
// The number after a MAX value: its leading number (blanks ignored) plus 1; Null gives 1.
// False when the number leaves the 32-bit range.
bool NumeroSiguiente(const QVariant& maximo, qint32* numero);
QString CodigoNuevo(qint32 numero, int largo);
QString DescripcionAlta(const QString& texto);

// The motive's input rows: template query, table and column lists.
struct Insumos {
    QString plantilla;
    QString tabla;
    QString columnaMotivo;
    QStringList copiadas;
};
Insumos InsumosDeMotivo(const QString& tabla);
QString SentenciaInsumo(const Insumos& in);

// ---- calendar ----
struct DiaAlmanaque {
    QString caption;
    bool habilitado = false;
    QColor color;
};
QVector<DiaAlmanaque> ArmarAlmanaque(int mes, int anio);
QString NombreMes(int nromes);
int Nromes(const QString& nombreMes);
int CantidadDeDiasDelmes(int mes, int anio);
// A date text in day/month/year order.
QDate LeerFecha(const QString& texto);

struct Mascara {
    QString texto;
    int caret = 0;
    bool tratada = false;  // false: the tag is no FECHA and the key passes
};
Mascara ClsDatosOk(const QString& tag, const QString& texto, int caret, int keyAscii, int maxLength);

}  // namespace busqueda
