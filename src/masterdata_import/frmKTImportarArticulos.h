/*
 * Declares the articles variant of the shared import form, adding only a format grid.
 */
#pragma once
// The articles import form.
#include "masterdata_import/FormImportacionMaestros.h"

class frmKTImportarArticulos : public FormImportacionMaestros {
    Q_OBJECT
public:
    explicit frmKTImportarArticulos(QWidget* parent = nullptr);
    void armaFormato();

private:
    QTableWidget* MSFlexGrid1_ = nullptr;
};
