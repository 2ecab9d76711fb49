#pragma once
// Statements of the master-data lookups with their values bound as parameters ("?" in the
// text), on gDB's connection. The text is the suite's SQL Server dialect and goes through
// the same synonym substitution and engine translation as gDB.AbrirRecordset.
#include "data/Recordset.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Opens `rs` on the statement's rows. A failure is reported as gDB.AbrirRecordset reports
// it (error dialog with the routine name "AbrirRecordset": retry, go on, or leave): on
// leaving, `rs` stays closed and the caller's next read of it fails into its own handler.
void AbrirConParametros(const QString& sql, const QVariantList& valores, Recordset& rs);

// Runs a statement that returns no rows. Nothing is raised: a failure stays in
// gDB().gCnn->Errors, as gDB.EjecutaConsultaSQL leaves it. The affected rows in *afectadas.
void EjecutarConParametros(const QString& sql, const QVariantList& valores, qint32* afectadas = nullptr);

// A date as the bound value for a date column of `tabla`: the stored ISO form of the
// column's kind on the embedded engine, the date itself elsewhere.
QVariant ValorFechaSql(const QDate& fecha, const QString& tabla, const QString& columna);
