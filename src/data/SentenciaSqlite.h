#pragma once
// One statement of the embedded engine, prepared once on the connection's handle and run
// again with new values. The statements an import runs for every voucher go through it:
// the general query object costs more than the engine's own work for such small rows
// (a name built per bound value, a record copied per row, text sent as UTF-16).
// Values are bound and read back as the Qt driver does, so a caller sees the same values
// whichever path ran the statement.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SentenciaSqlite {
public:
    // Prepares the first statement of `sql` ("?" marks); a text holding more than one
    // statement is refused, as the driver refuses it.
    SentenciaSqlite(sqlite3* manejador, const QString& sql);
    ~SentenciaSqlite();
    SentenciaSqlite(const SentenciaSqlite&) = delete;
    SentenciaSqlite& operator=(const SentenciaSqlite&) = delete;

    bool preparada() const { return st_ != nullptr; }
    // The engine's words and result code of the last failure.
    const QString& error() const { return error_; }
    int codigo() const { return codigo_; }

    // Binds `valores` to the marks in order and runs the statement to its first row (or its
    // end). False on a failure (error() tells it); the statement is then reset.
    bool ejecutar(const QVariantList& valores);
    // The next row: true while there is one. False at the end, or on a failure (error()
    // not empty).
    bool siguiente();
    // Ends the run: the statement lets go of its read and its values.
    void terminar();
    // Running: between ejecutar() and terminar().
    bool enUso() const { return enUso_; }

    // Returns rows: the statement has columns.
    bool devuelveFilas() const { return nombres_.size() > 0; }
    // Column names (without double quotes) and their declared types, upper-case ("" when
    // the column is an expression).
    const QStringList& nombres() const { return nombres_; }
    const QStringList& tiposDeclarados() const { return declarados_; }
    // The current row's value of column `i`: an integer as qlonglong, a real as double, a
    // text as QString, a blob as QByteArray, NULL as a null QString.
    QVariant valor(int i) const;
    // Rows the last statement changed.
    qint64 afectadas() const;

private:
    bool paso();
    void fallo(int rc);

    sqlite3* h_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    QStringList nombres_;
    QStringList declarados_;
    QString error_;
    int codigo_ = 0;
    bool enUso_ = false;
    bool filaPendiente_ = false;  // ejecutar() already stepped onto the first row
    bool hayFila_ = false;
    std::string textos_;               // the bound texts, one after another
    // Where each text ends (after its NUL), and whether it holds no NUL of its own.
    std::vector<std::pair<size_t, bool>> posiciones_;
};
