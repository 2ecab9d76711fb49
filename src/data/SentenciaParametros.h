#pragma once
// Statements with bound values on a data-access object's own connection, so they run
// inside whatever transaction that connection holds. The text is the suite's dialect with
// one "?" per value; only names built by code go into it. It passes the object's synonym
// substitution (and the "@ADMIN_" prefix removal) and is translated for the engine. Values
// are bound as Conexion::consultar binds them: dates in the stored form of the column they
// meet, an empty text as ''.
//
// These throw, for routines that run their steps under an error treatment; a lookup that
// reports its own failure as AbrirRecordset does calls DB_Dll::AbrirRecordset with values.
#include "data/Conexion.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class DB_Dll;
class Recordset;

// Runs the statement and returns its rows (or the affected-row count). A failure is added
// to the connection's Errors and thrown as KtError; a closed connection throws
// "No hay conexión con la base de datos.". A lost link outside a transaction is
// re-established as the object's own statements do; inside one it ends the transaction
// (DB_Dll::TransaccionPerdidaConEnlace) and is thrown.
Conexion::Filas EjecutaConParametros(DB_Dll& db, const QString& sql, const QVariantList& valores);

// The rows of a query opened in `rs` (closed first when open), positioned on the first.
void AbrirRecordsetParametros(DB_Dll& db, const QString& sql, const QVariantList& valores, Recordset& rs);

// Rows changed by an INSERT, UPDATE or DELETE.
qint32 EjecutaSentenciaParametros(DB_Dll& db, const QString& sql, const QVariantList& valores);

// Texts as values to bind, one for each "?".
QVariantList ComoValores(const QStringList& textos);
