/*
 * Paints a gradient as a list of solid bands. Setting the arguments only stores them and asks for
 * a repaint; the bands are worked out in twips from the widget's current size at each paint and
 * turned into pixels when filled.
 */
#include "ui/gradientwidget.h"

#include "ui/twips.h"

#include <QPainter>

namespace quillet {

void PaintBands(QPainter& painter, const QList<GradientBand>& bands) {
    for (const GradientBand& band : bands) {
        const QPoint topLeft(TwipsToPixels(band.left), TwipsToPixels(band.top));
        const QPoint bottomRight(TwipsToPixels(band.right), TwipsToPixels(band.bottom));
        painter.fillRect(QRect(topLeft, bottomRight), QColor(band.red, band.green, band.blue));
    }
}

void PaintGradient(GradientWidget& target, const GradientArguments& arguments) {
    target.setGradient(arguments);
}

GradientWidget::GradientWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void GradientWidget::setGradient(const GradientArguments& newArguments) {
    arguments = newArguments;
    // An unset keepDrawing leaves the earlier choice in force.
    if (arguments.keepDrawing) {
        persistent = *arguments.keepDrawing;
    }
    update();
}

QList<GradientBand> GradientWidget::bands() const {
    return GradientBands(arguments, PixelsToTwips(width()), PixelsToTwips(height()));
}

void GradientWidget::paintEvent(QPaintEvent*) {
    // Painting nothing here leaves the widget's ordinary background showing.
    if (!persistent) {
        return;
    }
    QPainter painter(this);
    PaintBands(painter, bands());
}

} // namespace quillet
