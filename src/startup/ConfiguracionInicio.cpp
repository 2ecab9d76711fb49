#include "startup/ConfiguracionInicio.h"
#include "startup/Globales.h"

void CfgMasUsadas(const QString&) {}
QString CargaUnidadNegocioUsuario(const QString&) { return gUnidadNegocio; }
void DatosEmpresaUnidadNegocio(const QString&, QString&, QString&, QString&, QString&, QString&, QString&, QString&) {}
