/*
 * Draws a histogram with shaded score ranges and delivers it as PNG or PDF bytes or as a saved
 * file. PaintHistogram does the drawing for both formats: it lays out the plot rectangle, gets bin
 * and band rectangles from ComputeHistogramGeometry, and paints from back to front. Sizes derive
 * from the painter's font, so the PNG and PDF functions set that font before they call it.
 * SaveHistogram picks the format by the path's ending and passes the bytes to the atomic writer.
 */
#include "core/resultschart.h"

#include "platform/platform.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace quillet {

namespace {

const QColor BarColour(0x2b, 0x5d, 0x8c);

// The upper edge belongs to the next bin, so a bin from 10 to 15 is labelled "10–14". A bin of
// width 1 shows its single score.
QString BinText(const Histogram& h, qsizetype i) {
    const auto low = qint64(std::llround(h.binLow(i)));
    if (h.width <= 1) {
        return QString::number(low);
    }
    return QString::number(low) + QStringLiteral("–") +
           QString::number(qint64(std::llround(h.binHigh(i))) - 1);
}

// A step of 1, 2 or 5 times a power of ten, so that about `ticks` steps reach top.
qsizetype NiceStep(qsizetype top, int ticks) {
    // For a top of 120 and 5 ticks, raw is 24 and power 10, so 1 and 2 fall short and the step is
    // 50. The floor of 1 keeps the logarithm from going negative and the step a whole count.
    const double raw = std::max(1.0, double(top) / ticks);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return std::max<qsizetype>(1, qsizetype(m * power));
        }
    }
    return qsizetype(10 * power);
}

} // namespace

QColor BandColour(qsizetype i) {
    static const QColor colours[] = {QColor(0xdb, 0xe9, 0xf6), QColor(0xfd, 0xe2, 0xc8),
                                     QColor(0xd9, 0xf0, 0xd3), QColor(0xf3, 0xd9, 0xec),
                                     QColor(0xff, 0xf3, 0xbf), QColor(0xe0, 0xe0, 0xf0)};
    // The colours repeat after the sixth, so range 6 looks like range 0.
    return colours[std::size_t(i) % std::size(colours)];
}

HistogramGeometry ComputeHistogramGeometry(const HistogramChart& chart, const QRectF& plot) {
    HistogramGeometry g;
    g.plot = plot;
    const Histogram& h = chart.histogram;
    const qsizetype bins = h.counts.size();
    // Without bins there is no last bin to take the upper edge from, so only the plot rectangle is
    // returned.
    if (bins == 0) {
        return g;
    }
    const double low = h.first;
    const double high = h.binHigh(bins - 1);
    auto x = [&](double v) { return plot.left() + (v - low) / (high - low) * plot.width(); };
    for (qsizetype i = 0; i < bins; ++i) {
        g.bins.append(QRectF(QPointF(x(h.binLow(i)), plot.top()), QPointF(x(h.binHigh(i)), plot.bottom())));
    }
    for (const ScoreBand& band : chart.bands) {
        // The 1 added to the upper score makes it inclusive: a band of 10 to 14 ends at the edge
        // of 15. A band wholly outside the bins is clamped to zero width but still appended, so
        // that indexes keep matching chart.bands.
        const double a = std::clamp(x(double(std::min(band.low, band.high))), plot.left(), plot.right());
        const double b = std::clamp(x(double(std::max(band.low, band.high)) + 1), plot.left(), plot.right());
        g.bands.append(QRectF(QPointF(a, plot.top()), QPointF(b, plot.bottom())));
    }
    return g;
}

void PaintHistogram(QPainter& painter, const QRectF& rect, const HistogramChart& chart) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, Qt::white);
    const QFont base = painter.font();
    QFont titleFont = base;
    titleFont.setBold(true);
    titleFont.setPointSizeF(base.pointSizeF() * 1.2);
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.85);
    // Measured for the painter's own device, because the same point size covers far more units on
    // a 300 dpi PDF page than on a screen.
    const QFontMetricsF titleMetrics(titleFont, painter.device());
    const QFontMetricsF metrics(base, painter.device());
    const QFontMetricsF smallMetrics(small, painter.device());
    const double unit = metrics.height();

    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(rect.left(), rect.top() + unit * 0.3, rect.width(), titleMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, chart.title);

    const Histogram& h = chart.histogram;
    // At least 1, so that the divisions by top below hold even when every bin is empty.
    const qsizetype largest = std::max<qsizetype>(1, h.largestCount());
    const qsizetype step = NiceStep(largest, 5);
    // Rounds up to a whole step, so the highest grid line is at or above the tallest bar: a
    // largest count of 37 with a step of 10 gives 40.
    const qsizetype top = ((largest + step - 1) / step) * step;
    const double axisWidth = smallMetrics.horizontalAdvance(QString::number(top)) + unit * 0.8;
    const double labelRows = chart.bands.isEmpty() ? 0 : 2;
    const QRectF plot(rect.left() + axisWidth + unit * 0.5,
                      rect.top() + unit * 0.6 + titleMetrics.height() + smallMetrics.height() * labelRows,
                      rect.width() - axisWidth - unit * 1.5,
                      rect.height() - titleMetrics.height() - smallMetrics.height() * labelRows - unit * 3.4);
    // A rectangle too small for its margins gets only the background and title. Each early return
    // restores the painter to match the save at the start.
    if (plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }
    if (h.counts.isEmpty()) {
        painter.setFont(base);
        painter.setPen(Qt::darkGray);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No scores to show"));
        painter.restore();
        return;
    }
    const HistogramGeometry g = ComputeHistogramGeometry(chart, plot);

    // The test's ranges behind the bars, each labelled with its range and
    // as many first words as tell it from the others.
    painter.setFont(small);
    const QStringList labels = ChartBandLabels(chart.bands);
    for (qsizetype i = 0; i < g.bands.size(); ++i) {
        const QRectF& band = g.bands.at(i);
        if (band.width() <= 0) {
            continue;
        }
        QColor colour = BandColour(i);
        colour.setAlpha(190);
        painter.fillRect(band, colour);
        // Labels alternate between the two rows reserved above the plot, even indexes in the upper
        // one, so that neighbouring labels do not share a row.
        const double row = double(i % 2);
        const QRectF labelBox(band.left(), plot.top() - smallMetrics.height() * (2 - row), band.width(),
                              smallMetrics.height());
        painter.fillRect(labelBox.adjusted(0, 1, 0, -1), colour);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(
            labelBox.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
            smallMetrics.elidedText(labels.value(i), Qt::ElideRight, std::max(0.0, band.width() - 4)));
    }

    // Grid and count axis.
    for (qsizetype v = 0; v <= top; v += step) {
        const double y = plot.bottom() - double(v) / double(top) * plot.height();
        // A pen of width 0 is cosmetic: it stays one device pixel wide at any scale.
        painter.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), 0));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), y - smallMetrics.height() / 2, axisWidth, smallMetrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }

    // The bars.
    for (qsizetype i = 0; i < g.bins.size(); ++i) {
        const QRectF& bin = g.bins.at(i);
        const double height = double(h.counts.at(i)) / double(top) * plot.height();
        // The gap on each side is 8 percent of the bin, limited by the font height so that wide
        // bins do not get wide gaps.
        const double inset = std::min(bin.width() * 0.08, unit * 0.3);
        const QRectF bar(QPointF(bin.left() + inset, plot.bottom() - height),
                         QPointF(bin.right() - inset, plot.bottom()));
        painter.fillRect(bar, BarColour);
    }
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    // Bin labels, as many as fit without meeting.
    double lastRight = -1e9;
    for (qsizetype i = 0; i < g.bins.size(); ++i) {
        const QString text = BinText(h, i);
        const double w = smallMetrics.horizontalAdvance(text);
        const double cx = g.bins.at(i).center().x();
        // Compares with the last label drawn, not the last bin, so after a skipped label the next
        // one that clears the gap is drawn.
        if (cx - w / 2 < lastRight + unit * 0.4) {
            continue;
        }
        painter.drawText(QPointF(cx - w / 2, plot.bottom() + smallMetrics.ascent() + unit * 0.2), text);
        lastRight = cx + w / 2;
    }
    painter.setFont(base);
    painter.drawText(
        QRectF(plot.left(), plot.bottom() + smallMetrics.height() + unit * 0.4, plot.width(), unit * 1.2),
        Qt::AlignHCenter | Qt::AlignTop, chart.caption);
    painter.restore();
}

QByteArray HistogramPng(const HistogramChart& chart, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font = painter.font();
        // Scales the text with the image: a height of 1000 gives about 16.7 points, and heights of
        // 480 or less get 8.
        font.setPointSizeF(std::max(8.0, size.height() / 60.0));
        painter.setFont(font);
        // The painter goes out of scope right after this, which ends painting before the image is
        // saved.
        PaintHistogram(painter, QRectF(QPointF(0, 0), QSizeF(size)), chart);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

QByteArray HistogramPdf(const HistogramChart& chart, const QPageSize& pageSize) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageLayout(
        QPageLayout(pageSize, QPageLayout::Landscape, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    writer.setTitle(chart.title);
    writer.setCreator(ApplicationTitle);
    QPainter painter;
    if (!painter.begin(&writer)) {
        return {};
    }
    QFont font = painter.font();
    font.setPointSizeF(11);
    painter.setFont(font);
    PaintHistogram(painter, QRectF(0, 0, writer.width(), writer.height()), chart);
    // Ending the painter completes the PDF in the buffer, so it must come before bytes is
    // returned.
    painter.end();
    return bytes;
}

SaveResult SaveHistogram(const QString& path, const HistogramChart& chart, const QPageSize& pageSize) {
    const bool pdf = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    const QByteArray bytes = pdf ? HistogramPdf(chart, pageSize) : HistogramPng(chart, QSize(1600, 1000));
    // Both drawing functions report failure as empty bytes; stopping here leaves a file already at
    // path untouched.
    if (bytes.isEmpty()) {
        return SaveResult::failure(EIO, QStringLiteral("the chart could not be drawn"));
    }
    return SaveFileAtomically(path, bytes);
}

} // namespace quillet
