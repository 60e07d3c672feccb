// The histogram of a results column, drawn with QPainter on any paint device
// (the overview's chart, a PNG image, a PDF page), with the test's score
// ranges shaded behind the bars.
#pragma once

#include "core/scorebands.h"
#include "core/statistics.h"
#include "platform/savefile.h"

#include <QColor>
#include <QPageSize>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace quillet {

struct HistogramChart {
    QString title;   // above the chart
    QString caption; // under the axis, e.g. "Total Score (n = 120)"
    Histogram histogram;
    QList<ScoreBand> bands; // shaded; none when no test is known
};

// The horizontal span of bin i, and of a band, inside the plot rectangle the
// chart uses (a band [low, high] spans the bins that hold low to high).
struct HistogramGeometry {
    QRectF plot;
    QList<QRectF> bins;
    QList<QRectF> bands;
};
HistogramGeometry ComputeHistogramGeometry(const HistogramChart& chart, const QRectF& plot);

// The light colour that shades the i-th score range (0-based) in every chart.
QColor BandColour(qsizetype i);

// Draws the chart into rect with the painter's font as the base size.
void PaintHistogram(QPainter& painter, const QRectF& rect, const HistogramChart& chart);

// The chart as a PNG image of size pixels, and as a one-page landscape PDF.
QByteArray HistogramPng(const HistogramChart& chart, const QSize& size);
QByteArray HistogramPdf(const HistogramChart& chart, const QPageSize& pageSize);

// Writes the chart through the safe writer: a PDF when path ends in ".pdf",
// a PNG otherwise.
SaveResult SaveHistogram(const QString& path, const HistogramChart& chart, const QPageSize& pageSize);

} // namespace quillet
