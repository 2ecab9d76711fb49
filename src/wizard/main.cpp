// KTImportarComprobantes: entry point. Reads the start mode, runs the start-up (command
// line, connection, login, start record), then either an unattended run that ends on its
// own with its exit status, a master-data form, or the import wizard.
#include "data/DB_Dll.h"
#include "data/GlobalesProceso.h"
#include "data/Dll_Display.h"
#include "forms_support/InteraccionFormularios.h"
#include "forms_support/ModEstilos.h"
#include "forms_support/frmAcceso.h"
#include "forms_support/frmReconectar.h"
#include "masterdata_import/FormImportacionMaestros.h"
#include "platform/core/Log.h"
#include "platform/os/LocalTimeZone.h"
#include "platform/os/Process.h"
#include "forms_support/WidgetInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "startup/ModAcceso.h"
#include "startup/ModInicio.h"
#include "wizard/ArranqueImportacion.h"
#include "wizard/frmKTImportarComprobantes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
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
    InstalarVentanaReconectar();
    InstalarFormularioAcceso();
    gAplicarEstiloFormInicio = [](QWidget* w) { AplicarEstiloForm(w, true, -1); };
    gCartelInicioMostrar = [](const QString& titulo, const QString& l1, const QString& l2, const QString& l3) {
        gDisplay.CartelInicio(titulo, false);
        bool cancelado = false;
        gDisplay.CartelMostrar(cancelado, QVariant(l1), QVariant(l2), QVariant(l3));
    };
    gCartelInicioCerrar = [] { gDisplay.CartelCerrar(); };
}

// The start mode, read before the application object exists: the unattended modes run
// without widgets even where a display exists.
ModoArranque modoDeLinea(int argc, char** argv)
{
    QStringList partes;
    for (int i = 1; i < argc; ++i)
        partes << QString::fromLocal8Bit(argv[i]);
    return ModoDeArranque(LeerLineaComando(partes.join(QLatin1Char(' '))).parametroAdicional);
}
}  // namespace

int main(int argc, char** argv)
{
    platform::keepMemoryPrivate();
    platform::settleLocalTimeZone();
    const ModoArranque modo = modoDeLinea(argc, argv);
    const bool desatendido = EsModoDesatendido(modo);
    const bool interactivo = !desatendido && hayPantalla();
    std::unique_ptr<QCoreApplication> app;
    if (interactivo)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    OcultarClaveEnArgumentos(argc, argv);
    LibSistema::IdentificarPrograma();
    if (interactivo) {
        // Qt's own dialogs speak the program's language.
        if (!platform::installSpanishQtTranslations())
            platform::logLine(QStringLiteral("Traducciones de Qt al castellano no instaladas (qt6-translations-l10n)"));
        instalarFormularios();
    }
    else
        platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());

    int codigo = 0;
    try {
        QString connString;
        VerificaConexion(false, QString(), connString, 3);
        if (desatendido) {
            ArranqueImportacion arranque;
            arranque.CargarValoresGuardados();
            codigo = arranque.Ejecutar(modo);
        } else if (!interactivo) {
            std::printf("Usuario: %s\nBase de datos: %s\nServidor: %s\n", qPrintable(gUsuarioLogeado),
                        qPrintable(gDB().gDBName), qPrintable(gDB().gServidor));
            codigo = SalidaSinPantalla(gParametroAdicional, modo);
            if (codigo != SalidaBien)
                std::fprintf(stderr, "KTImportarComprobantes: el modo \"%s\" necesita una pantalla o no existe\n",
                             qPrintable(gParametroAdicional));
            else
                std::fprintf(stderr, "KTImportarComprobantes: el asistente de importacion necesita una pantalla\n");
        } else {
            for (const char* m : {"VENDEDORES", "ARTICULOS", "CLIPROV"})
                RegistrarFormularioMaestro(QLatin1String(m), [m] { MostrarFormularioMaestro(QLatin1String(m)); });
            auto form = std::make_unique<frmKTImportarComprobantes>(modo);
            form->Cargar();
            if (EsModoMaestro(modo)) {
                // The start-up form stays loaded and hidden while the master-data form works.
                codigo = form->Arranque().Ejecutar(modo);
                if (codigo == SalidaBien)
                    codigo = app->exec();
            } else {
                form->show();
                codigo = app->exec();
            }
        }
    } catch (const FinPrograma& fin) {
        codigo = fin.codigo;
    }
    // The connections go before the application object does.
    LiberarGDB();
    LiberarGDB2();
    LiberarGDB3();
    return codigo;
}
