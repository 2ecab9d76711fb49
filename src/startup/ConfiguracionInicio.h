#pragma once
// Start-up settings: the most used settings loaded once into run-wide values, the user's
// business unit, and the company data of a business unit.
#include <QString>

// The start-up load (ProgramaPath: the program folder; not used). Never raises.
void CfgMasUsadas(const QString& ProgramaPath = QString());

// Reads TA_USUARIOS.UNegocio of the user into gUnidadNegocio ("   1" when the user has no
// row or no unit) and returns it. The login calls it again for the user finally accepted.
QString CargaUnidadNegocioUsuario(const QString& Usuario);

// Company data of a business unit: the unit's own data from v_ta_unidadNegocio and its
// *_UN_<unit> settings, every output still empty filled from the general settings (the
// point of sale excepted). A run-time error reaches the caller.
void DatosEmpresaUnidadNegocio(const QString& UnidadNegocio, QString& RazonSocial, QString& Cuit,
                               QString& InicioActividades, QString& IngresosBrutos, QString& CondicionIva,
                               QString& PuntoVenta, QString& Domicilio);
