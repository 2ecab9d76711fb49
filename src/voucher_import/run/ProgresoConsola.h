// The run's progress on standard error for the command-line tools: at most one line every
// 100 ms; on a terminal one line rewritten in place.
#pragma once

#include <QElapsedTimer>
#include <QString>

class ProgresoConsola {
public:
    ProgresoConsola();
    void mostrar(const QString& texto);
    // The last text, when it was held back; a terminal's line is ended.
    void terminar();

private:
    void escribir();
    const bool terminal_;
    QElapsedTimer reloj_;
    qint64 ultimo_ = -1;
    QString pendiente_;
    bool escrito_ = false;
};
