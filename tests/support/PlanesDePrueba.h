#pragma once
// What the index tests read from the embedded engine: the statements a call really runs
// and the plan each one gets.
#include <QString>
#include <QStringList>
#include <functional>

// Every statement a call runs on gDB's connection, with its values.
QStringList TrazarSentencias(const std::function<void()>& llamada);

// The steps of the plan statement `sql` gets on gDB's connection; empty with `error` told
// when the engine cannot plan it.
QStringList PasosDelPlan(const QString& sql, QString* error);
