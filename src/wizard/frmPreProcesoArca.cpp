// The tax-site pre-processing frames of the start-up form: the script, its run, the access
// data and the scheduled task.
#include "wizard/PreProcesoArca.h"
#include "wizard/TareaProgramada.h"
#include "wizard/frmKTImportarComprobantes.h"

#include "data/ModGeneral.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "startup/Configuracion.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString Aviso = QStringLiteral("Aviso al Usuario");
}

// Looks the controls up by object name inside Frame2 and Frame3, so both frames must be fully
// built first, and txtArcaClave, which is not looked up here, must already be set. A missing
// button is skipped by boton, but the boxes stored in members are used unchecked by the other
// methods, so a renamed control has to be renamed here too.
void frmKTImportarComprobantes::conectarPreProceso()
{
    TxtScript = Frame2->findChild<QLineEdit*>(QStringLiteral("Txtfields"));
    ChkNombreAutomatico = Frame2->findChild<QCheckBox*>(QStringLiteral("ChkNombreAutomatico"));
    txtArcaCuitLogin = Frame3->findChild<QLineEdit*>(QStringLiteral("txtArcaCuitLogin"));
    txtArcaCuitRepresentado = Frame3->findChild<QLineEdit*>(QStringLiteral("txtArcaCuitRepresentado"));
    // The inner lambda copies the member pointer, because a reference to the parameter would
    // dangle by the time the button is clicked.
    const auto boton = [this](const char* nombre, void (frmKTImportarComprobantes::*handler)()) {
        if (auto* b = Frame2->findChild<QPushButton*>(QString::fromLatin1(nombre)))
            connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    boton("CmdProcesarScript", &frmKTImportarComprobantes::CmdProcesarScript_Click);
    boton("CmdBuscarScript", &frmKTImportarComprobantes::CmdBuscarScript_Click);
    boton("CmdEditarScript", &frmKTImportarComprobantes::CmdEditarScript_Click);
    boton("CmdProgramar", &frmKTImportarComprobantes::CmdProgramar_Click);
    // The signal is toggled, not clicked, so a setChecked from code that changes the state reaches
    // the handler as well.
    connect(ChkNombreAutomatico, &QCheckBox::toggled, this, [this] { ChkNombreAutomatico_Click(); });
    // The access data are written back when a box loses the focus.
    connect(txtArcaCuitLogin, &QLineEdit::editingFinished, this,
            [this] { GrabarDatoArca(QStringLiteral("ARCA_CUIT_LOGIN"), txtArcaCuitLogin->text()); });
    connect(txtArcaCuitRepresentado, &QLineEdit::editingFinished, this,
            [this] { GrabarDatoArca(QStringLiteral("ARCA_CUIT_REPRESENTADO"), txtArcaCuitRepresentado->text()); });
    connect(txtArcaClave, &QLineEdit::editingFinished, this, [this] {
        // An exception must not travel out of a slot through Qt's event loop, so a failed save of
        // the key ends here as a message.
        try {
            GrabarClaveArca(txtArcaClave->text());
        } catch (const KtError& e) {
            platform::ui().messageBox(e.description, platform::vbCritical, Aviso);
        }
    });
}

// Reads the radio buttons afresh on each call instead of keeping an index. The size tests come
// first so that a shorter list gives -1 and not an access past its end.
int frmKTImportarComprobantes::IndiceOpcionArca() const
{
    if (optOpcion.size() > 2 && optOpcion[2]->isChecked())
        return 2;
    if (optOpcion.size() > 3 && optOpcion[3]->isChecked())
        return 3;
    return -1;
}

// Fills both frames from the saved settings for the option Indice, or hides them when ClaveArca
// has no key for it. The option must already be checked when this runs: the tick box's handler
// takes its key from IndiceOpcionArca, not from Indice. With Indice 2 while option 3 is checked, a
// changed tick would be stored under the key of option 3.
void frmKTImportarComprobantes::ActualizarPreProcesoArca(int Indice)
{
    const QString modo = ClaveArca(Indice);
    Frame2->setVisible(!modo.isEmpty());
    Frame3->setVisible(!modo.isEmpty());
    if (modo.isEmpty())
        return;
    TxtScript->setText(Cfg(QStringLiteral("PreProceso_") + modo));
    // Ticked unless the key reads as false; a change runs the box's handler, which saves it.
    ChkNombreAutomatico->setChecked(TextoABooleano(Cfg(QStringLiteral("PreProcesoGeneraArchivo_") + modo), true));
    // setText does not emit editingFinished, so loading these boxes does not write the values
    // back.
    txtArcaCuitLogin->setText(Cfg(QStringLiteral("ARCA_CUIT_LOGIN")));
    txtArcaClave->setText(LeerClaveArca());
    txtArcaCuitRepresentado->setText(Cfg(QStringLiteral("ARCA_CUIT_REPRESENTADO")));
}

void frmKTImportarComprobantes::ChkNombreAutomatico_Click()
{
    const QString modo = ClaveArca(IndiceOpcionArca());
    // With neither option 2 nor 3 checked there is no key to complete the setting's name, so
    // nothing is saved.
    if (modo.isEmpty())
        return;
    GrabarDatoArca(QStringLiteral("PreProcesoGeneraArchivo_") + modo,
                   ChkNombreAutomatico->isChecked() ? QStringLiteral("SI") : QStringLiteral("NO"));
}

void frmKTImportarComprobantes::CmdBuscarScript_Click()
{
    const QString carpeta = CarpetaScripts();
    const QString elegido =
        platform::ui().openFileName(QStringLiteral("Seleccion del Script de Pre-Proceso"), QString(), carpeta).trimmed();
    // The real path must lie in the folder: ".." and symlinks do not lead out of it. That
    // path is what is kept: a link changed later cannot lead to another script.
    const QString real = elegido.isEmpty() ? QString() : ScriptReal(elegido, carpeta);
    if (real.isEmpty()) {
        platform::ui().messageBox(QStringLiteral("Los scripts de pre-proceso deben estar dentro de la carpeta:\r\n") +
                                      carpeta + QStringLiteral("\r\n\r\nCopie el archivo ahi y vuelva a intentarlo."),
                                  platform::vbExclamation, Aviso);
        return;
    }
    // The box and the setting get the same resolved path. The setting's name ends in the option's
    // key, so each kind keeps its own script and ActualizarPreProcesoArca shows it again when that
    // option is chosen.
    TxtScript->setText(real);
    GrabarDatoArca(QStringLiteral("PreProceso_") + ClaveArca(IndiceOpcionArca()), real);
}

void frmKTImportarComprobantes::CmdEditarScript_Click()
{
    const QString ruta = TxtScript->text().trimmed();
    if (ruta.isEmpty()) {
        platform::ui().messageBox(QStringLiteral("Primero seleccione un script (boton Buscar)."), platform::vbInformation,
                                  Aviso);
        return;
    }
    // The path may come from a saved setting, and the file can have been moved or deleted since.
    if (!ExisteArchivo(ruta)) {
        platform::ui().messageBox(QStringLiteral("No se encuentra el archivo:\r\n") + ruta, platform::vbExclamation, Aviso);
        return;
    }
    if (platform::ui().openDocument(ruta))
        return;
    // Reached only when the desktop could not open the document. VISUAL is preferred, and EDITOR
    // is read when VISUAL is unset or blank.
    QString editor = qEnvironmentVariable("VISUAL");
    if (editor.trimmed().isEmpty())
        editor = qEnvironmentVariable("EDITOR");
    QStringList partes = QProcess::splitCommand(editor);
    if (partes.isEmpty() || !QProcess::startDetached(partes.takeFirst(), partes << ruta))
        platform::ui().messageBox(QStringLiteral("No se pudo abrir el archivo:\r\n") + ruta, platform::vbExclamation, Aviso);
}

void frmKTImportarComprobantes::CmdProcesarScript_Click()
{
    // The period is checked before anything starts, since its month and year go to the script run
    // as typed.
    if (!PeriodoValido(TxtMes->text(), TxtAnio->text())) {
        platform::ui().messageBox(QStringLiteral("Periodo Mes/Año incorrecto"), platform::vbInformation, Aviso);
        return;
    }
    const QString modo = ClaveArca(IndiceOpcionArca());
    if (modo.isEmpty()) {
        platform::ui().messageBox(
            QStringLiteral("Esta opcion de Pre-Proceso solo esta disponible para 'Compras ARCA Mis Comprobantes Recibidos' "
                           "o 'Ventas ARCA Mis Comprobantes Emitidos'."),
            platform::vbInformation, Aviso);
        return;
    }
    // Starts at -1 so that a code never filled in cannot pass for the 0 of a successful run.
    qint64 codigo = -1;
    QString libro;
    bool noCorrio = false;
    // Override cursors form a stack, so each way out of the run must restore exactly once. It is
    // done before the message box, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        libro = EjecutarPreProcesoArca(modo, codigo, true, TxtMes->text(), TxtAnio->text(), &noCorrio);
    } catch (const KtError& e) {
        QApplication::restoreOverrideCursor();
        platform::ui().messageBox(e.description, platform::vbCritical, Aviso);
        return;
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        platform::ui().messageBox(QString::fromLocal8Bit(e.what()), platform::vbCritical, Aviso);
        return;
    }
    QApplication::restoreOverrideCursor();
    // No script ran: its own message said why, and there is no log to look at.
    if (noCorrio)
        return;
    const QString titulo = QStringLiteral("Pre-Proceso");
    // Success needs both a workbook path and code 0; a path with code 1, or code 0 with an empty
    // path, is not offered as the source. The value -9999 marks a run cancelled at the time limit
    // and is tested before the general error, which shows the code.
    if (!libro.isEmpty() && codigo == 0) {
        const int r = platform::ui().messageBox(
            QStringLiteral("Pre-proceso OK.\r\nArchivo generado:\r\n") + libro +
                QStringLiteral("\r\n\r\nUsar este archivo como origen para continuar (Si/No)?"),
            platform::vbQuestion | platform::vbYesNo, titulo);
        // Only Yes replaces the import's source file; any other answer leaves txtruta as it was.
        if (r == platform::vbYes)
            txtruta->setText(libro);
    } else if (codigo == -9999) {
        platform::ui().messageBox(
            QStringLiteral("El script se excedio del tiempo maximo permitido (15 minutos) y se cancelo."),
            platform::vbExclamation, titulo);
    } else {
        platform::ui().messageBox(
            QStringLiteral("El script termino con error (codigo %1).\r\nRevise el log (arca_comprobantes.log en la carpeta "
                           "de destino), o corralo manualmente para ver el detalle.")
                .arg(codigo),
            platform::vbExclamation, titulo);
    }
}

void frmKTImportarComprobantes::CmdProgramar_Click()
{
    // The task is set up for the option checked at this moment. The key is passed on without a
    // test here, so ProgramarTareaArca gets an empty string when neither option is checked.
    ProgramarTareaArca(ClaveArca(IndiceOpcionArca()));
}
