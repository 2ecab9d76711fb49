/*
 * Lays out a row of status panels whose widths follow stretch factors, and keeps the current date
 * in the sixth with a timer. Callers reach panels by an index that starts at 1 or by a key; an
 * index out of range yields null, an empty text or zero, or is ignored.
 */
#include "forms_support/BarraEstado.h"

#include "platform/text/Regional.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {
// In panel order. The sixth key is empty, so the date panel can be reached by index but not by
// key.
const char* const kClaves[BarraEstado::CantidadPaneles] = {"MENSAJE", "SERVER", "BASEDEDATOS", "USUARIO",
                                                            "CAJA",    "",       "VERSION"};
}

BarraEstado::BarraEstado(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    auto* contenido = new QWidget(this);
    paneles_ = new QHBoxLayout(contenido);
    paneles_->setContentsMargins(0, 0, 0, 0);
    paneles_->setSpacing(2);
    for (int i = 0; i < CantidadPaneles; ++i) {
        auto* l = new QLabel(contenido);
        l->setObjectName(QStringLiteral("Panel") + QString::number(i + 1));
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        // Widths come from the panel's share, not from its text.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(0);
        etiquetas_[i] = l;
        paneles_->addWidget(l, 1);
    }
    // As a permanent widget, the row is not hidden by the bar's temporary messages.
    addPermanentWidget(contenido, 1);

    // The date panel keeps the current date, also across midnight.
    reloj_ = new QTimer(this);
    // With a check each minute, the date can lag midnight by about a minute.
    reloj_->setInterval(60 * 1000);
    connect(reloj_, &QTimer::timeout, this, &BarraEstado::ActualizarFecha);
    reloj_->start();
    // Fills the panel at once instead of leaving it blank until the first timeout.
    ActualizarFecha();
}

void BarraEstado::ActualizarFecha()
{
    QLabel* fecha = etiquetas_[5];
    fecha->setText(platform::regional::formatDate(QDate::currentDate()));
    // A narrow form shrinks the other panels first: a cut date reads as another date.
    fecha->setMinimumWidth(fecha->fontMetrics().horizontalAdvance(fecha->text()) + 2 * fecha->frameWidth() +
                           2 * fecha->margin() + 6);
}

QLabel* BarraEstado::Panel(int indice) const
{
    return indice >= 1 && indice <= CantidadPaneles ? etiquetas_[indice - 1] : nullptr;
}

QLabel* BarraEstado::Panel(const QString& clave) const
{
    // Without this test an empty key would match the date panel's empty entry.
    if (clave.isEmpty())
        return nullptr;
    for (int i = 0; i < CantidadPaneles; ++i)
        if (clave.compare(QLatin1String(kClaves[i]), Qt::CaseInsensitive) == 0)
            return etiquetas_[i];
    return nullptr;
}

QString BarraEstado::Clave(int indice) const
{
    return indice >= 1 && indice <= CantidadPaneles ? QString::fromLatin1(kClaves[indice - 1]) : QString();
}

void BarraEstado::setAnchoRelativo(int indice, int peso)
{
    // Weights are relative: a panel with 3 gets three times the width of one with 1, as far as
    // minimum widths allow.
    if (indice >= 1 && indice <= CantidadPaneles)
        paneles_->setStretch(indice - 1, peso);
}

int BarraEstado::AnchoRelativo(int indice) const
{
    return indice >= 1 && indice <= CantidadPaneles ? paneles_->stretch(indice - 1) : 0;
}
