// KTImportarComprobantes: entry point. Runs the start-up (command line, connection,
// login, start record); until the start-up form takes over, it then reports the
// connected user and database. Exit status 0 when the start-up succeeded.
#include "data/DB_Dll.h"
#include "forms_support/Dll_Display.h"
#include "forms_support/InteraccionFormularios.h"
#include "forms_support/ModEstilos.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "startup/ModAcceso.h"
#include "startup/ModInicio.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {
// A person can answer only where there is a display to show the forms on.
bool hayPantalla()
{
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM");
    if (qpa.startsWith("offscreen") || qpa.startsWith("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

void instalarFormularios()
{
    InstalarInteraccionFormularios();
    InstalarEstiloReconectar();
    gAplicarEstiloFormInicio = [](QWidget* w) { AplicarEstiloForm(w, true, -1); };
    gCartelInicioMostrar = [](const QString& titulo, const QString& l1, const QString& l2, const QString& l3) {
        gDisplay.CartelInicio(titulo, false);
        bool cancelado = false;
        gDisplay.CartelMostrar(cancelado, QVariant(l1), QVariant(l2), QVariant(l3));
    };
    gCartelInicioCerrar = [] { gDisplay.CartelCerrar(); };
}
}  // namespace

int main(int argc, char** argv)
{
    const bool interactivo = hayPantalla();
    std::unique_ptr<QCoreApplication> app;
    if (interactivo)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    LibSistema::IdentificarPrograma();
    if (interactivo)
        instalarFormularios();
    else
        platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());

    int codigo = 0;
    try {
        QString connString;
        VerificaConexion(false, QString(), connString, 3);
        std::printf("Usuario: %s\nBase de datos: %s\nServidor: %s\n", qPrintable(gUsuarioLogeado),
                    qPrintable(gDB().gDBName), qPrintable(gDB().gServidor));
    } catch (const FinPrograma& fin) {
        codigo = fin.codigo;
    }
    // The connections go before the application object does.
    LiberarGDB();
    LiberarGDB2();
    LiberarGDB3();
    return codigo;
}
