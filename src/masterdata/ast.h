#pragma once
// The account-code structure: digit count of each of the six levels of an account code
// (chapter, subchapter, heading, subheading, account, subaccount) and the position at
// which each level ends, read from the settings Digitos_Capitulo ... Digitos_SubCuenta.
#include <QString>
#include <QtGlobal>

// Elements 1 to 6 per level, element 7 the full code length (digits: the sum; positions:
// a copy of element 6). Element 0 is not used. Zero until first loaded.
extern qint16 gDigitosCuenta[8];
extern qint16 gPosicionesCuenta[8];

// Reload the tables from the settings (read every time). A count, position or sum beyond
// 32767 throws KtError 6 (overflow) to the caller.
void CargaDigitosCuenta();
void CargaPosicionesCuenta();
