#pragma once
// The one run-time error type of the program: number, description and source, plus
// the routine that raised it.
#include <QString>
#include <exception>
#include <string>

class KtError : public std::exception {
public:
    KtError() = default;
    KtError(qint32 number, QString description, QString source = QString(), QString routine = QString())
        : number(number), description(std::move(description)), source(std::move(source)),
          routine(std::move(routine)), what_(this->description.toUtf8().toStdString()) {}

    const char* what() const noexcept override { return what_.c_str(); }

    qint32 number = 0;
    QString description;
    QString source;   // the component that raised it
    QString routine;  // the routine that was running

private:
    std::string what_;
};
