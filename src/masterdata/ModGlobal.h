#pragma once
// Lookups of the fiscal period of a date and of accounts, customers and suppliers.
#include "data/Recordset.h"

#include <QString>
#include <QtGlobal>

// The Periodo of the first exercise of MV_EJERCICIOS whose [FECHA DESDE]..[FECHA HASTA]
// holds the date (both bounds included); 1 when none does. The date is read in the
// regional forms (dd/mm/yyyy, ISO ...); a text that is no date throws KtError 13, a Null
// or oversized Periodo throws to the caller.
qint16 PeriodoDeFecha(const QString& Fecha);

// Whether the account exists in the view Tabla ("vt_clientes", "vt_proveedores",
// "MA_CUENTAS", "MA_CUENTASSUC", any case) by code, then by optional code (Codigo then
// becomes the account's code). Sucursal 1 or more searches only the branch accounts. A
// code under the customers' title found only in the chart of accounts is first marked as
// a customer. Rs, when given, receives the last query's rows, on the found row when True.
// Another table name throws KtError 5.
bool ExisteCliPro(const QString& Tabla, QString& Codigo, Recordset* Rs = nullptr, bool SoloLectura = true,
                  qint32 Sucursal = 0);

// The code of the first customer (EsCliente) or supplier whose document number equals
// Documento as received, without separators, or rewritten with a separator after its
// second and before its last character; "" when none. When the first two lookups fail,
// Documento becomes its form without separators.
QString BuscaCodigoPorDocumento(QString& Documento, bool EsCliente);

// Whether MA_CUENTAS holds the account by code or by optional code (PorCodigoOpcional
// chooses which comes first; set True when a search by code finds it by optional code).
// Codigo becomes the stored code when the first search finds it.
bool ExisteCuenta(QString& Codigo, Recordset* Rs, bool SoloLectura, bool& PorCodigoOpcional);
// The same with PorCodigoOpcional False.
bool ExisteCuenta(QString& Codigo, Recordset* Rs = nullptr, bool SoloLectura = true);

// Whether the document type's description in TA_TIPODOCUMENTO is one of the CUIT or CUIL
// spellings ("CUIT", "C.U.I.T." ... in any case, blanks around allowed).
bool EsTipoDocumentoCuit(const QString& TipoDoc);

// The modulus-11 check of a CUIT or CUIL: true for any number when the type is not a CUIT
// or CUIL type; otherwise the number without "-", "/", "." and blanks must have 11 to 13
// characters and its digits, weighted in turn by 5,4,3,2,7,6,5,4,3,2,1 (0 after the
// eleventh), must add up to a multiple of 11. Characters that are not digits count toward
// the length only.
bool ValidaCuit(const QString& Numero, const QString& TipoDoc);
// The same check for a number known to be a CUIT or CUIL.
bool DigitoVerificadorCuit(const QString& Numero);
