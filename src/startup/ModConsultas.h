#pragma once
// The lookup-definitions file "consultas.qzt": fixed records of 1202 bytes (name 100,
// table 100, field list 500, filter 500, CR LF), Windows-1252, blank-padded.
#include <QString>

// The program's data folder (<XDG data folder>/KTImportarComprobantes/), created when
// missing; the install folder itself is not writable on this platform.
QString CarpetaDatosPrograma();
// Where run reports and error files stay: "informes/" in the data folder (mode 0700),
// created when missing.
QString CarpetaInformes();

// Writes the eleven default definitions at the end of the file LibConsultas::ArchivoConsultas
// names (record by record after its last whole record). Throws KtError on failure.
void CreaConsultasPredeterminadas();

// One record, exactly 1202 bytes.
QByteArray RegistroConsulta(const QString& nombre, const QString& tabla, const QString& campos,
                            const QString& filtro = QString());
