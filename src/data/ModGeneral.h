#pragma once
// The general routines module (all but `FechaServidor`, which lives with DB_Dll).
#include "platform/util/Moneda.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <QtGlobal>

// The setting CantidadDecimales as loaded at start-up (the start-up settings set it); FmtMoneda
// with -1 decimals takes the number its text starts with.
extern QString gCantidadDecimales;

// Trace hook: returns at once and writes nothing.
void RegistraPerf(const QString& paso, const QDateTime& inicio = QDateTime(), const QString& detalle = QString());

// Local date ddmmyy followed by local time hhmmss (12 characters).
QString FechaHoraCompacta();
QString FechaHoraCompacta(const QDateTime& momento);
// The stamp and date patterns of the program, as Qt patterns for QDate/QDateTime::toString:
// "dd/MM/yy HH:mm", "dd/MM/yy", "HH:mm" (two-digit day, month and year; 24-hour clock).
QString FormatoFechaHora();
QString FormatoFecha();
QString FormatoHora();

// The number a text begins with, as the suite reads a leading number: leading blanks (spaces,
// tabs, line breaks) skipped, an optional sign, digits with an optional decimal point; the
// reading stops at the first character that cannot continue the number. 0 when there is none.
double NumeroInicial(const QString& Texto);
// The same for a value: a number (or a Boolean) as it is, Null 0, anything else as its text.
double NumeroInicial(const QVariant& Valor);

// An empty `Texto` is first set to "0"; compared in capitals. With
// `PorDefecto` true: false only for FALSE, FALSO, 0, NO, N; with false: true only for
// TRUE, VERDADERO, -1, 1, SI, S.
bool TextoABooleano(QString& Texto, bool PorDefecto = false);
// The same on a text that the caller does not need changed.
bool TextoABooleano(const QString& Texto, bool PorDefecto = false);

// `Decimales`: n >= 1 that many; -1 the number gCantidadDecimales starts with;
// 0 the regional currency digits (2); -2 none; -3 `Valor` unchanged.
// Regional separators (thousands ".", decimal ","). Rounds half to even. `Ancho` > 0 fits
// the result with AjustarTexto to min(Ancho, 25) characters.
QString FmtMoneda(const QString& Valor, int Decimales, bool UsaMiles = false, int Ancho = 0);
QString FmtMoneda(const Moneda& Valor, int Decimales, bool UsaMiles = false, int Ancho = 0);

// True when the file opens for reading.
bool ArchivoLegible(const QString& Ruta);
// Double quotes removed first, then as ArchivoLegible.
bool ExisteArchivo(const QString& Ruta);
// Waits the given milliseconds on a monotonic clock, letting pending events run.
void EsperaMilisegundos(int Milisegundos);
// Opens a document with its associated program (LibSistema::AbrirConShell); false when
// nothing opened it.
bool AbrirDocumento(const QString& Ruta, bool Modo = true);
// Byte-for-byte copy; false (and nothing done) when `Origen` does not exist or `Destino`
// is the same file; false on any failure. No 512 MiB limit.
bool CopiaArchivo(const QString& Origen, const QString& Destino);
// The caption PintaBarraProgreso (forms_support/BarraProgreso.h) prints ("Exportando 42%";
// 0 percent gives no digits).
QString TextoBarraProgreso(double Porcentaje, const QString& Texto);

// Runs `Programa` with `Argumentos` (no shell, no window) and waits at most `Milisegundos`:
// the exit code, or -9999 when the time ran out (the child is killed). A program that
// cannot be started throws KtError (number 53).
qint32 EjecutarYEsperar(const QString& Programa, const QStringList& Argumentos, qint32 Milisegundos);
