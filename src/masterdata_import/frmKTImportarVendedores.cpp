/*
 * Builds the salespeople import window on the shared form, with a new ImportacionVendedores to do
 * the run, and adds a label asking for the model file before calling Cargar.
 */
#include "masterdata_import/frmKTImportarVendedores.h"

#include "masterdata_import/ImportacionVendedores.h"

#include <QLabel>
#include <QVBoxLayout>

frmKTImportarVendedores::frmKTImportarVendedores(QWidget* parent)
    : FormImportacionMaestros(QStringLiteral("ImportarVVendedores"), QStringLiteral("Archivos de excel(97-2000)|*.xls"),
                              new ImportacionVendedores, parent)
{
    setObjectName(QStringLiteral("frmKTImportarVendedores"));
    cuerpo_->addWidget(new QLabel(QStringLiteral("Complete la informacion en el  Archivo Modelo, para evitar errores "), this));
    Cargar();
}
