// Test programs lie in build/tests, not beside the workbook converter: they name the one
// the build made (KT_BUILD_DIR, set by ctest) before any test runs.
#include "platform/workbook/XlsWorkbook.h"

#include <QtGlobal>

namespace {
const bool kNombrado = [] {
    const QString carpeta = qEnvironmentVariable("KT_BUILD_DIR");
    if (!carpeta.isEmpty())
        platform::setXlsReaderProgram(carpeta + QStringLiteral("/KTLeerLibro"));
    return true;
}();
}  // namespace
