// A panel painted with the gradient background. It repaints from the
// arguments at every paint event, so the drawing survives resizing and
// being covered (persistent drawing).
#pragma once

#include "core/graphics.h"

#include <QWidget>

class QPainter;

namespace quillet {

// Paints the bands (corners in twips) with painter.
void PaintBands(QPainter& painter, const QList<GradientBand>& bands);

// The painter: sets the arguments on target and repaints it. Keep drawing
// off leaves the target unpainted until the painter is called again with it
// on.
class GradientWidget;
void PaintGradient(GradientWidget& target, const GradientArguments& arguments);

class GradientWidget : public QWidget {
    Q_OBJECT
public:
    explicit GradientWidget(QWidget* parent = nullptr);

    void setGradient(const GradientArguments& arguments);
    const GradientArguments& gradient() const { return arguments; }
    bool persistentDrawing() const { return persistent; }
    // The bands for the current size.
    QList<GradientBand> bands() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GradientArguments arguments = MainMenuGradient();
    bool persistent = true;
};

} // namespace quillet
