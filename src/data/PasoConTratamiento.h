#pragma once
// Runs a step of a routine under the error treatment: a failing step is shown to the
// operator and logged, and the answer retries it (4), skips it (5) or leaves (any other).
// Routines that protect themselves use this instead of writing the loop each time.
//
//   RutinaConTratamiento r(QStringLiteral("Cfg"));
//   if (!r.paso([&] { ... }))
//       return;
//
// A std::exception that is not a KtError is treated as one (see ErrorDeExcepcion); any
// other thrown object is not ours and passes through.
#include "data/ModErrores.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"

#include <QString>
#include <exception>
#include <functional>
#include <utility>

enum class Desenlace {
    Hecho,      // the step ran to its end (perhaps after retries)
    Omitido,    // it failed and the answer was to go on with the next step
    Abandonado  // it failed and the answer was to leave the routine
};

// (error, buttons, routine) -> the operator's answer, as the error-treatment routines take it.
using TratamientoErroresFn = std::function<int(const KtError&, int, const QString&)>;

// The KtError a foreign exception is treated as: std::bad_alloc is number 7, anything else
// number 5; the description is what() (read as UTF-8), the routine `rutina`.
KtError ErrorDeExcepcion(const std::exception& e, const QString& rutina);

// Runs `paso`; when it throws, hands the error with `botones` and `rutina` to `tratar` and
// acts on the answer. `paso` may run several times, so it is never moved from.
template <class Tratar, class F>
Desenlace EjecutarPasoCon(Tratar&& tratar, const QString& rutina, int botones, F&& paso)
{
    for (;;) {
        KtError err;
        try {
            std::invoke(paso);
            return Desenlace::Hecho;
        } catch (const KtError& e) {
            err = e;
        } catch (const std::exception& e) {
            err = ErrorDeExcepcion(e, rutina);
        }
        // Asked outside the handler: the dialog may run for long and may raise on its own.
        switch (std::invoke(tratar, std::as_const(err), botones, rutina)) {
        case platform::vbRetry:
            continue;
        case platform::vbIgnore:
            return Desenlace::Omitido;
        default:
            return Desenlace::Abandonado;
        }
    }
}

// The same with the module's TratamientoErroresGeneral (abort, retry, ignore by default).
template <class F>
Desenlace EjecutarPaso(const QString& rutina, F&& paso, int botones = 18)
{
    return EjecutarPasoCon(
        [](const KtError& e, int b, const QString& r) { return TratamientoErroresGeneral(e, b, r); }, rutina,
        botones, paso);
}

// A routine as a sequence of steps: once an answer leaves it, later steps do not run.
class RutinaConTratamiento {
public:
    explicit RutinaConTratamiento(QString rutina, int botones = 18);
    // With another treatment, e.g. DB_Dll's TratamientoErrores or a filter that lets some
    // error numbers through without asking.
    RutinaConTratamiento(QString rutina, int botones, TratamientoErroresFn tratar);

    // Runs `f` unless the routine was left; true while the routine goes on.
    template <class F>
    bool paso(F&& f)
    {
        if (abandonada_)
            return false;
        abandonada_ = EjecutarPasoCon(tratar_, rutina_, botones_, f) == Desenlace::Abandonado;
        return !abandonada_;
    }

    bool abandonada() const { return abandonada_; }

private:
    QString rutina_;
    int botones_;
    TratamientoErroresFn tratar_;
    bool abandonada_ = false;
};
