#pragma once
// The settings store: key/value rows of TA_CONFIGURACION on the main database (`Cfg`,
// `GrabaDfg`) and on the statistics database (`CfgQZ`, `GrabaCfgQZ`). Keys are matched
// without regard to case; group "DATOS" on reading matches a key in any group.
#include <QString>
#include <QVariant>

// The VALOR of the key; " " when the key has no row, "" when the main connection is not
// open or the read fails. ValorAux receives VALORAUX ("" for Null or no row).
QString Cfg(const QString& Clave, QString& ValorAux, const QString& Grupo = QStringLiteral("DATOS"));
// The same with group "DATOS", the auxiliary value discarded.
QString Cfg(const QString& Clave);

// Adds or updates (or, with Borrar, deletes) the row of the key. CLAVE is stored trimmed
// and in capitals; an empty ValorAux leaves VALORAUX as it is. True when the row was
// written; a failure is logged to QZERR.LOG and never shown.
bool GrabaDfg(const QString& Clave, const QVariant& Valor, const QString& ValorAux = QString(),
              bool PoliticaNegocio = false, const QString& Grupo = QStringLiteral("DATOS"), bool UsaTrim = true,
              bool Borrar = false);

// Cfg on the statistics database (gDB3), the key looked up alone whatever its group.
QString CfgQZ(const QString& Clave, QString& ValorAux);
QString CfgQZ(const QString& Clave);
// GrabaDfg on the statistics database: the row of the key, whatever its group, is updated
// (and moved to Grupo) or added.
bool GrabaCfgQZ(const QString& Clave, const QVariant& Valor, const QString& ValorAux = QString(),
                bool PoliticaNegocio = false, const QString& Grupo = QStringLiteral("DATOS"), bool UsaTrim = true);

// The settings cache, kept off in this program.
bool CfgCacheHabilitado();
QString CfgCacheClave(const QString& Clave, const QString& Grupo);
void CfgCachePrecargarConfiguracion(bool Forzar);
void CfgCacheQuitar(const QString& Clave, const QString& Grupo);

// Installs Cfg as the data layer's settings reader (gLeerCfg).
void InstalarLectorCfg();
