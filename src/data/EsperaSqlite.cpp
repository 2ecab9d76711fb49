#include "data/EsperaSqlite.h"

#include <QHash>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace {

// The innermost wait of each connection of this thread.
QHash<sqlite3*, EsperaSqlite*>& activas()
{
    thread_local QHash<sqlite3*, EsperaSqlite*> mapa;
    return mapa;
}

// About a millisecond of the engine's work between two looks at the clock.
constexpr int kInstrucciones = 20000;
// A window's events run about every 20 ms while a statement goes on.
constexpr int kIntervaloMs = 20;

}  // namespace

EsperaSqlite::EsperaSqlite(const QSqlDatabase& db, std::function<bool()> alEsperar, int demoraMs)
    : alEsperar_(std::move(alEsperar)), demoraMs_(demoraMs)
{
    const QVariant v = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return;
    h_ = *static_cast<sqlite3* const*>(v.data());
    if (!h_)
        return;
    reloj_.start();
    anterior_ = activas().value(h_, nullptr);
    activas().insert(h_, this);
    instalar();
}

EsperaSqlite::~EsperaSqlite()
{
    if (!h_)
        return;
    if (anterior_) {
        activas().insert(h_, anterior_);
        anterior_->instalar();
    } else {
        activas().remove(h_);
        sqlite3_progress_handler(h_, 0, nullptr, nullptr);
    }
}

bool EsperaSqlite::detuvoEn(sqlite3* h)
{
    const EsperaSqlite* e = activas().value(h, nullptr);
    return e && e->detuvo_;
}

void EsperaSqlite::instalar()
{
    sqlite3_progress_handler(h_, kInstrucciones, &EsperaSqlite::llamada, this);
}

int EsperaSqlite::llamada(void* p)
{
    auto* e = static_cast<EsperaSqlite*>(p);
    if (e->reloj_.elapsed() < e->demoraMs_)
        return 0;
    if (e->ultima_.isValid() && e->ultima_.elapsed() < kIntervaloMs)
        return 0;
    e->ultima_.start();
    if (e->alEsperar_ && e->alEsperar_()) {
        e->detuvo_ = true;
        return 1;
    }
    return 0;
}
