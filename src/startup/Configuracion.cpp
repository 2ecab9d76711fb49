#include "startup/Configuracion.h"

QString Cfg(const QString&, QString&, const QString&) { return QString(); }
QString Cfg(const QString& Clave) { QString a; return Cfg(Clave, a); }
bool GrabaDfg(const QString&, const QVariant&, const QString&, bool, const QString&, bool, bool) { return false; }
QString CfgQZ(const QString&, QString&) { return QString(); }
QString CfgQZ(const QString& Clave) { QString a; return CfgQZ(Clave, a); }
bool GrabaCfgQZ(const QString&, const QVariant&, const QString&, bool, const QString&, bool) { return false; }
bool CfgCacheHabilitado() { return false; }
QString CfgCacheClave(const QString&, const QString&) { return QString(); }
void CfgCachePrecargarConfiguracion(bool) {}
void CfgCacheQuitar(const QString&, const QString&) {}
void InstalarLectorCfg() {}
