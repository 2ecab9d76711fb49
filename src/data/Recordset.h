#pragma once
// A client-side recordset as the callers use ADO's: the rows of one query held in memory,
// fields by name without regard to case, BOF/EOF, the Move operations, RecordCount, and
// Null as a null QVariant. Date and date-time columns of the embedded engine come back
// as QDateTime.
#include "platform/core/KtError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Conexion;

// ADO cursor and lock types the callers pass.
enum : int {
    adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3,
    adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adUseClient = 3,
};

// The ADO type of a column: from the declared type of an embedded-engine column (upper
// case; "" for an expression), and from an ODBC driver's SQL type.
int TipoAdoDeclarado(const QString& tipoDeclarado);
int TipoAdoOdbc(int tipoSql);

class Recordset {
public:
    Recordset() = default;

    int CursorType = adOpenForwardOnly;
    int LockType = adLockReadOnly;
    int CursorLocation = adUseClient;

    // Runs the query on the connection (translated for its engine) and holds its rows,
    // positioned on the first. Throws KtError (3705 when already open; the connection's
    // error otherwise, left in its Errors).
    void Open(const QString& sql, Conexion& cn, int cursorType = -1, int lockType = -1, int options = -1);
    // Holds rows that a statement returned (used by Conexion::Execute).
    void abrirConFilas(const QStringList& nombres, const QList<QVariantList>& filas, const QList<int>& tipos = {});
    void Close();
    int State() const;
    bool isOpen() const { return open_; }

    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();      // past the last row sets EOF; moving when EOF already throws 3021
    void MovePrevious();  // before the first row sets BOF; moving when BOF already throws 3021
    void Move(int n);
    int RecordCount() const;      // -1 when closed
    int AbsolutePosition() const; // 1-based; -1 at BOF, -3 at EOF (ADO's values)

    int FieldCount() const { return int(nombres_.size()); }
    QString FieldName(int i) const { return nombres_.value(i); }
    QStringList FieldNames() const { return nombres_; }
    // A field's ADO type (135 date-time, 131 numeric, 6 currency, 203 long Unicode text,
    // 205 long binary ...); 0 when the engine did not tell.
    int FieldType(int i) const { return tipos_.value(i); }
    // Index of a field by name without regard to case, or -1.
    int indexOf(const QString& nombre) const;

    // The current row's value; throws KtError 3265 for an unknown field, 3021 at BOF/EOF.
    QVariant value(const QString& nombre) const;
    QVariant value(int i) const;
    QVariant operator[](const QString& nombre) const { return value(nombre); }
    // The value as text: Null gives ""; dates as dd/mm/yyyy (hh:mm:ss when there is a time).
    QString texto(const QString& nombre) const;
    // The value as a number: Null or a text that is no number gives 0.
    double numero(const QString& nombre) const;
    bool isNull(const QString& nombre) const { return value(nombre).isNull(); }

    // Changes a value of the current row in memory (an updatable recordset's field edit;
    // the write itself is the caller's statement).
    void setValue(const QString& nombre, const QVariant& v);

private:
    void requireOpen() const;
    void requireRow() const;

    bool open_ = false;
    QStringList nombres_;
    QList<QVariantList> filas_;
    QList<int> tipos_;
    int pos_ = 0;  // -1 BOF, size() EOF
};
