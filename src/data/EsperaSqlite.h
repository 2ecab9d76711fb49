#pragma once
// Waiting on a long statement of the embedded engine without freezing the program: while an
// EsperaSqlite lives, a statement of its connection that has run for longer than a moment
// calls `alEsperar` every few milliseconds (the caller lets the window's events run there),
// and an answer true stops the statement, which then fails as cancelled (ADO's 3712 on a
// Conexion, reported to no one). Waits on one connection nest: the innermost one is called.
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <functional>

struct sqlite3;

class EsperaSqlite {
public:
    // `db` may be of any driver: nothing is watched but an embedded one.
    EsperaSqlite(const QSqlDatabase& db, std::function<bool()> alEsperar, int demoraMs = 100);
    ~EsperaSqlite();
    EsperaSqlite(const EsperaSqlite&) = delete;
    EsperaSqlite& operator=(const EsperaSqlite&) = delete;

    // Whether this wait has stopped a statement.
    bool detuvo() const { return detuvo_; }
    // Whether the wait now on connection `h` has stopped a statement (an interruption of
    // the program's own, not a failure to report).
    static bool detuvoEn(sqlite3* h);

private:
    static int llamada(void* espera);
    void instalar();
    sqlite3* h_ = nullptr;
    EsperaSqlite* anterior_ = nullptr;
    std::function<bool()> alEsperar_;
    int demoraMs_;
    QElapsedTimer reloj_;
    QElapsedTimer ultima_;
    bool detuvo_ = false;
};
