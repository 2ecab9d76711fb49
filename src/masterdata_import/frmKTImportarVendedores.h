/*
 * Declares the salespeople variant of the shared import form, adding only a constructor.
 */
#pragma once
// The salespeople import form.
#include "masterdata_import/FormImportacionMaestros.h"

class frmKTImportarVendedores : public FormImportacionMaestros {
    Q_OBJECT
public:
    explicit frmKTImportarVendedores(QWidget* parent = nullptr);
};
