#pragma once
// A document shown in the print preview dialog, through the form seam: a test or an
// unattended run answers for it, a person gets the real dialog.
#include <QString>
#include <QVariantMap>
#include <functional>

class QTextDocument;
class QWidget;

namespace grid {

// Asks the seam for `formulario` with `mostrado`; when a person must see it, fills a
// document with `llenar` and shows its print preview over `padre`. True when the dialog
// was shown.
bool VistaImpresion(const QString& formulario, const QVariantMap& mostrado,
                    const std::function<void(QTextDocument&)>& llenar, QWidget* padre);

}  // namespace grid
