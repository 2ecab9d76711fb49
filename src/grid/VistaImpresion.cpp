/*
 * Lets the caller fill a text document and shows it in a modal print preview, unless the form seam
 * has already answered for the form.
 */
#include "grid/VistaImpresion.h"

#include "platform/ui/UserInteraction.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace grid {

bool VistaImpresion(const QString& formulario, const QVariantMap& mostrado,
                    const std::function<void(QTextDocument&)>& llenar, QWidget* padre)
{
    if (platform::ui().formAnswer(formulario, mostrado))
        return false;
    QTextDocument doc;
    if (llenar)
        llenar(doc);
    QPrinter impresora(QPrinter::HighResolution);
    QPrintPreviewDialog dlg(&impresora, padre);
    dlg.setWindowTitle(QStringLiteral("Vista previa"));
    // The lambda holds `doc` by reference, which works because exec() blocks until the dialog
    // closes.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&doc](QPrinter* p) { doc.print(p); });
    dlg.exec();
    return true;
}

}  // namespace grid
