#pragma once
// Statement builders and the transaction-batch runner. A writer collects the pairs of one
// row in `gCamposValores` (`AgregaCampoValor`), turns them into an INSERT or UPDATE text
// appended to its statement list (`ArmaSentenciaSQL`), and runs the list as one
// transaction on gDB (`GActualizarDatoScript`).
//
// Every value goes through SQLValue. The bare marker is for values written by the code
// (numbers, expressions); a value from a file, a user or the database goes with "'" (text)
// or "@" (number).
#include <QList>
#include <QString>
#include <QStringList>

struct CampoValor {
    QString Campo;  // column name, written unchanged (from code only)
    QString Valor;  // the value as it stands in the statement: 'text', a number or Null
};
using ListaCamposValores = QList<CampoValor>;

// The one pair list of the program.
extern ListaCamposValores gCamposValores;

// Adds a pair to gCamposValores (with Nuevo, the list becomes this pair alone). A text
// ("'") is written as it is, apostrophes doubled, "null" as a text. Any other marker:
// every apostrophe is removed from Valor, the caller's variable included, and "NULL" in
// any case is stored as Null. Adding without Nuevo to a list without elements throws
// KtError 9.
void AgregaCampoValor(const QString& Campo, QString& Valor, const QString& Tipo, bool Nuevo);
void AgregaCampoValor(const QString& Campo, const QString& Valor, const QString& Tipo, bool Nuevo);

// Appends "INSERT INTO T (a,b) VALUES (x,y)" or "UPDATE T SET a = x,b = y  WHERE cond"
// to Sentencias, then an empty item. " WHERE " is put in front of a condition that holds
// no WHERE (the caller's variable too). Without Mantener, Campos is left as one empty pair.
void ArmaSentenciaSQL(ListaCamposValores& Campos, QStringList& Sentencias, const QString& Tabla, bool EsUpdate,
                      QString& Condicion, bool Mantener = false);
void ArmaSentenciaSQL(ListaCamposValores& Campos, QStringList& Sentencias, const QString& Tabla,
                      bool EsUpdate = false, const QString& Condicion = QString(), bool Mantener = false);

// Appends "(a,b) VALUES (x,y)" to Texto; with Borrar, Campos is emptied afterwards.
void ArmaValoresInsert(QString& Texto, ListaCamposValores& Campos, bool Borrar);

// Runs the non-blank items of Sentencias one by one inside one transaction of gDB's
// connection, committed when none fails and rolled back otherwise (also on any exit by
// an exception). On failure: HayError, NativeError (the first error's native number),
// TextoError ("number : description" CR LF lines), an AUX_ERR row, and, with
// MuestraMensaje, the message "Aviso al Operador!". A duplicate key (2627) under
// IgnoraDuplicado or a constraint violation (547) under IgnoraIntegridad is still rolled
// back and recorded, but shows nothing and leaves the provider's description alone in
// TextoError. SqlEjecutado receives the batch text: "BEGIN TRANSACTION " CR CR, each
// statement after a CR, and a final CR. An empty list does nothing.
// A lost link ends the transaction with it: the batch fails (native 11) and nothing of it
// is committed. A run-time error is shown (TratamientoErroresGeneral): retry runs the
// statement again, ignore goes on without it, any other answer rolls back and leaves with
// the outputs as they stand.
void GActualizarDatoScript(QStringList& Sentencias, bool& HayError, qint32& NativeError, bool IgnoraDuplicado,
                           bool IgnoraIntegridad, QString& SqlEjecutado, QString& TextoError, bool MuestraMensaje);

// Adds an AUX_ERR row for a failed batch; never reports a failure of its own.
void RegistraError(const QString& Sql, const QString& Proceso, qint32 ErrorNumber, const QString& Descripcion);

