#pragma once
// The customers and suppliers import form.
#include "masterdata_import/FormImportacionMaestros.h"

class frmKTImportarCliProv : public FormImportacionMaestros {
    Q_OBJECT
public:
    explicit frmKTImportarCliProv(QWidget* parent = nullptr);
    void armaFormato();

private:
    QTableWidget* MSFlexGrid1_ = nullptr;
};
