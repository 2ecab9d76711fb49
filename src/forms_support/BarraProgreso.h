#pragma once
// The general module's painted progress bar, drawn on a label of a form.
#include <QString>
#include <QtGlobal>

class QLabel;

// Paints the caption `Texto` + " " + the whole percentage + "%" centred on `Cuadro` and a
// bar of `Color` (a 0x00BBGGRR colour value) over the left `Porcentaje`
// percent, inverting the caption where it covers it.
void PintaBarraProgreso(QLabel* Cuadro, double Porcentaje, quint32 Color, const QString& Texto);
