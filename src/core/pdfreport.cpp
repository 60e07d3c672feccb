#include "core/pdfreport.h"

#include "core/reportnorms.h"
#include "core/resultschart.h"
#include "core/scoring.h"
#include "platform/platform.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace quillet {

namespace {

bool InBand(qint64 score, const ScoreBand& band) {
    return score >= std::min(band.low, band.high) && score <= std::max(band.low, band.high);
}

QFont ReportFont(double points, bool bold = false) {
    QFont font;
    // DejaVu Sans covers most scripts a client's name is written in; Qt
    // falls back glyph by glyph to any other installed font for the rest.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

const QColor BarColour(0x2b, 0x5d, 0x8c);
const QColor RuleColour(0x80, 0x80, 0x80);

// The text as it is set: composed where Unicode composes it, so that a
// letter and its accent typed apart are one glyph, as they are searched.
QString Composed(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

// Latin, Greek and Cyrillic read without shaping: set letter by letter, no
// ligature glyph stands in the text layer for its letters as one character
// ("ﬁ", "ﬀ"), which searching and copying would not find. Every other script
// keeps its shaping (Arabic joins its letters, Devanagari its clusters).
bool SetUnshaped(QChar::Script script) {
    return script == QChar::Script_Latin || script == QChar::Script_Greek || script == QChar::Script_Cyrillic;
}

// The runs of text to set without shaping, each in font without shaping.
// Marks, digits, spaces and punctuation go with the letters before them (at
// the start, with those after them).
QList<QTextLayout::FormatRange> UnshapedRuns(const QString& text, const QFont& font) {
    enum Kind : char { Neutral, Plain, Shaped };
    QList<char> kinds(text.size(), Neutral);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        }
        const QChar::Script script = QChar::script(c);
        const Kind kind = (script == QChar::Script_Common || script == QChar::Script_Inherited ||
                           script == QChar::Script_Unknown)
                              ? Neutral
                              : (SetUnshaped(script) ? Plain : Shaped);
        kinds[i] = kind;
        if (pair) {
            kinds[++i] = kind;
        }
    }
    char last = Neutral;
    for (char& kind : kinds) {
        kind = kind == Neutral ? last : kind;
        last = kind;
    }
    last = Plain;
    for (qsizetype i = kinds.size() - 1; i >= 0; --i) {
        kinds[i] = kinds[i] == Neutral ? last : kinds[i];
        last = kinds[i];
    }
    QFont plain = font;
    plain.setStyleStrategy(QFont::PreferNoShaping);
    QTextCharFormat format;
    format.setFont(plain);
    QList<QTextLayout::FormatRange> runs;
    for (qsizetype i = 0; i < kinds.size();) {
        qsizetype j = i;
        while (j < kinds.size() && kinds.at(j) == kinds.at(i)) {
            ++j;
        }
        if (kinds.at(i) == Plain) {
            runs.append({int(i), int(j - i), format});
        }
        i = j;
    }
    return runs;
}

// Text laid out as the PDF sets it: wrapped into width, or on one line
// when width is 0.
class SetText {
public:
    SetText(const QString& text, const QFont& font, const QPaintDevice* device, double width = 0)
        : layout(Composed(text), font, device) {
        layout.setFormats(UnshapedRuns(layout.text(), font));
        QTextOption option = layout.textOption();
        option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (width > 0) {
                line.setLineWidth(width);
            }
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
    }
    int lineCount() const { return layout.lineCount(); }
    QTextLine line(int i) const { return layout.lineAt(i); }
    double height() const {
        double h = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            h += layout.lineAt(i).height();
        }
        return h;
    }
    double width() const { return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0; }
    // Draws line i with its top at top, starting at x, in the painter's pen.
    void draw(QPainter& painter, int i, double x, double top) const {
        layout.lineAt(i).draw(&painter, QPointF(x, top));
    }

private:
    QTextLayout layout;
};

// One line of text whose baseline starts at at.
void DrawLine(QPainter& painter, const QString& text, const QFont& font, const QPointF& at,
              QPaintDevice* device) {
    const SetText set(text, font, device);
    if (set.lineCount() > 0) {
        set.draw(painter, 0, at.x(), at.y() - set.line(0).ascent());
    }
}

double TextWidth(const QString& text, const QFont& font, QPaintDevice* device) {
    return SetText(text, font, device).width();
}

// text cut with "…" to fit width, as set.
QString Elided(const QString& text, const QFont& font, double width, QPaintDevice* device) {
    if (TextWidth(text, font, device) <= width) {
        return text;
    }
    const QFontMetricsF metrics(font, device);
    double room = width;
    QString cut = metrics.elidedText(text, Qt::ElideRight, room);
    while (room > 0 && TextWidth(cut, font, device) > width) {
        room -= metrics.averageCharWidth();
        cut = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, room));
    }
    return cut;
}

// Lays content out from the top of a page down, starting a new page when
// the next piece does not fit.
class PageFlow {
public:
    // footer: the text at the foot of every page, followed by the page's
    // number and, when totalPages is known, "of" the number of pages.
    PageFlow(QPdfWriter& writer, QPainter& painter, const QString& footer, int totalPages)
        : writer(writer), painter(painter), pt(writer.resolution() / 72.0), footerFont(ReportFont(8)),
          area(0, 0, writer.width(), writer.height() - QFontMetricsF(footerFont, &writer).height() * 2.2),
          y(area.top()), footer(footer), totalPages(totalPages) {}

    QPdfWriter& writer;
    QPainter& painter;
    const double pt; // device units per point
    const QFont footerFont;
    const QRectF area;
    double y;
    int page = 1;

    double remaining() const { return area.bottom() - y; }

    void newPage() {
        finishPage();
        writer.newPage();
        ++page;
        y = area.top();
    }

    // Starts a new page when height does not fit below, unless the page is
    // still empty; answers whether it did.
    bool ensure(double height) {
        if (y + height > area.bottom() && y > area.top()) {
            newPage();
            return true;
        }
        return false;
    }

    // Writes the page's foot; called once for every page, the last included.
    // The painter's font and pens are as they were before: text that goes on
    // over the page break keeps its own style.
    void finishPage() {
        painter.save();
        const QFontMetricsF metrics(footerFont, &writer);
        const double base = writer.height() - metrics.descent();
        painter.setPen(QPen(RuleColour, 0.5 * pt));
        painter.drawLine(QPointF(area.left(), base - metrics.height() * 1.3),
                         QPointF(area.right(), base - metrics.height() * 1.3));
        painter.setFont(footerFont);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        const QString number = totalPages > 0 ? QStringLiteral("Page %1 of %2").arg(page).arg(totalPages)
                                              : QStringLiteral("Page %1").arg(page);
        const double numberWidth = metrics.horizontalAdvance(number);
        DrawLine(painter, Elided(footer, footerFont, area.width() - numberWidth - 12 * pt, &writer),
                 footerFont, QPointF(area.left(), base), &writer);
        painter.drawText(QPointF(area.right() - numberWidth, base), number);
        painter.restore();
    }

    void space(double points) { y += points * pt; }

    // The height of text set as paragraph sets it.
    double paragraphHeight(const QString& text, const QFont& font, double indent = 0) const;

    // Wrapped lines of text in the width, each line kept whole on a page;
    // the first line also keeps keepWith below it on its page (a heading
    // stays with what it heads).
    void paragraph(const QString& text, const QFont& font, double indent = 0, double keepWith = 0) {
        const QFontMetricsF metrics(font, &writer);
        if (text.trimmed().isEmpty()) {
            ensure(metrics.height() * 0.8);
            y += metrics.height() * 0.8;
            return;
        }
        const SetText set(text, font, &writer, area.width() - indent);
        for (int i = 0; i < set.lineCount(); ++i) {
            const QTextLine line = set.line(i);
            ensure(line.height() + (i == 0 ? keepWith : 0));
            painter.setFont(font);
            painter.setPen(Qt::black);
            set.draw(painter, i, area.left() + indent, y);
            y += line.height();
        }
    }

    void rule() {
        ensure(6 * pt);
        y += 3 * pt;
        painter.setPen(QPen(RuleColour, 0.6 * pt));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        y += 3 * pt;
    }

private:
    QString footer;
    int totalPages;
};

// The height text takes wrapped into width.
double WrappedHeight(const QString& text, const QFont& font, double width, QPaintDevice* device) {
    return std::max(SetText(text, font, device, width).height(), QFontMetricsF(font, device).height());
}

double PageFlow::paragraphHeight(const QString& text, const QFont& font, double indent) const {
    if (text.trimmed().isEmpty()) {
        return QFontMetricsF(font, &writer).height() * 0.8;
    }
    return WrappedHeight(text, font, area.width() - indent, &writer);
}

void DrawWrapped(QPainter& painter, const QString& text, const QFont& font, const QRectF& box,
                 QPaintDevice* device) {
    const SetText set(text, font, device, box.width());
    painter.setFont(font);
    double y = box.top();
    for (int i = 0; i < set.lineCount(); ++i) {
        set.draw(painter, i, box.left(), y);
        y += set.line(i).height();
    }
}

// The heading of a section of scores: 13 points bold, kept on the page with
// `keepWith` below it.
void SectionHeading(PageFlow& flow, const QString& text, double keepWith) {
    flow.paragraph(text, ReportFont(13, true), 0, keepWith);
    flow.space(5);
}

double SectionHeadingHeight(const PageFlow& flow, const QString& text) {
    return flow.paragraphHeight(text, ReportFont(13, true)) + 5 * flow.pt;
}

// The table of scores: the scale, the score, the ranges that hold it and
// the scores the test allows, and with a norm group the client's percentile
// in it. The analysis texts stand in the report's text above it, once. Its
// header row heads every page it runs onto.
void DrawScoreTable(PageFlow& flow, const QList<ScoreLine>& scores, const QString& heading,
                    bool percentiles) {
    QPainter& painter = flow.painter;
    const double pt = flow.pt;
    const QFont head = ReportFont(9.5, true);
    const QFont body = ReportFont(9.5);
    const int columns = percentiles ? 5 : 4;
    static const QList<double> scoreWidths = {0.43, 0.13, 0.22, 0.22};
    static const QList<double> percentileWidths = {0.35, 0.11, 0.19, 0.2, 0.15};
    const QList<double>& widths = percentiles ? percentileWidths : scoreWidths;
    QStringList headers = {QStringLiteral("Scale"), QStringLiteral("Score"), QStringLiteral("Range"),
                           QStringLiteral("Possible scores")};
    if (percentiles) {
        headers.append(QStringLiteral("Percentile"));
    }
    const double pad = 3 * pt;

    auto rowHeight = [&](const QStringList& cells, const QFont& font) {
        double height = 0;
        for (int i = 0; i < columns; ++i) {
            height = std::max(height, WrappedHeight(cells.at(i), font,
                                                    flow.area.width() * widths[i] - 2 * pad, &flow.writer));
        }
        return height + 2 * pad;
    };
    auto drawRow = [&](const QStringList& cells, const QFont& font, bool shaded) {
        const double height = rowHeight(cells, font);
        double x = flow.area.left();
        const QRectF rowRect(x, flow.y, flow.area.width(), height);
        if (shaded) {
            painter.fillRect(rowRect, QColor(0xee, 0xee, 0xee));
        }
        painter.setPen(Qt::black);
        for (int i = 0; i < columns; ++i) {
            const double w = flow.area.width() * widths[i];
            DrawWrapped(painter, cells.at(i), font,
                        QRectF(x + pad, flow.y + pad, w - 2 * pad, height - 2 * pad), &flow.writer);
            x += w;
        }
        painter.setPen(QPen(RuleColour, 0.5 * pt));
        painter.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
        flow.y += height;
    };

    QList<QStringList> rows;
    for (const ScoreLine& line : scores) {
        QStringList ranges;
        for (const ScoreBand& band : line.bands) {
            if (InBand(line.score, band)) {
                ranges.append(ScoreRangeText(band.low, band.high));
            }
        }
        const QString range = line.bands.isEmpty() ? QString()
                                                   : (ranges.isEmpty() ? QStringLiteral("none")
                                                                       : ranges.join(QStringLiteral(", ")));
        const QString possible =
            line.possible ? ScoreRangeText(line.possible->low, line.possible->high) : QString();
        rows.append({line.name, QString::number(line.score), range, possible});
        if (percentiles) {
            rows.last().append(PercentileText(line.percentile));
        }
    }
    const double headerHeight = rowHeight(headers, head);
    const double first = rows.isEmpty() ? 0 : rowHeight(rows.first(), scores.first().total ? head : body);
    SectionHeading(flow, heading, headerHeight + first);
    drawRow(headers, head, true);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QFont& font = scores.at(r).total ? head : body;
        if (flow.ensure(rowHeight(rows.at(r), font))) {
            drawRow(headers, head, true);
        }
        drawRow(rows.at(r), font, false);
    }
}

// One score line of the chart, laid out: the name on the left; on the
// right the bar over the bands, the scale's ends under it, then the key of
// the bands (each band once, with its range), as many lines as it takes.
struct ChartRow {
    double height = 0;
    double nameHeight = 0;
    QStringList labels;
    QList<QPointF> keyAt; // each label's swatch: left edge, and its key line's top below the row's top
};

struct ChartStyle {
    ChartStyle(const PageFlow& flow, const QList<ScoreLine>& scores)
        : pt(flow.pt), nameFont(ReportFont(9.5)), totalFont(ReportFont(9.5, true)), keyFont(ReportFont(7)),
          boundFont(ReportFont(7)), scoreFont(ReportFont(8, true)), keyMetrics(keyFont, &flow.writer),
          boundMetrics(boundFont, &flow.writer), nameWidth(flow.area.width() * 0.24),
          endWidth(EndWidth(scores, boundMetrics)),
          plotLeft(flow.area.left() + nameWidth + 6 * pt + endWidth + 3 * pt),
          plotRight(flow.area.right() - endWidth - 3 * pt), barHeight(12 * pt), keyTop(barHeight + 2.5 * pt),
          keyLine(keyMetrics.height() * 1.15), swatch(keyMetrics.ascent() * 0.9) {}
    const double pt;
    const QFont nameFont, totalFont, keyFont, boundFont, scoreFont;
    const QFontMetricsF keyMetrics, boundMetrics;
    // The ends of each scale stand left and right of its bar, in a column
    // as wide as the widest of them: every bar starts and ends where the
    // others do.
    const double nameWidth, endWidth, plotLeft, plotRight, barHeight, keyTop, keyLine, swatch;
    double plotWidth() const { return plotRight - plotLeft; }

private:
    static double EndWidth(const QList<ScoreLine>& scores, const QFontMetricsF& metrics) {
        double width = 0;
        for (const ScoreLine& line : scores) {
            const ScoreSpan scale = ChartScale(line);
            width = std::max({width, metrics.horizontalAdvance(QString::number(scale.low)),
                              metrics.horizontalAdvance(QString::number(scale.high))});
        }
        return width;
    }
};

ChartRow LayOutChartRow(const ChartStyle& style, const ScoreLine& line, QPaintDevice* device) {
    ChartRow row;
    const double pt = style.pt;
    const double room = style.plotWidth() - style.swatch - 3 * pt;
    double x = style.plotLeft;
    int keyLines = 0;
    for (const QString& label : ChartBandLabels(line.bands)) {
        const QString text = Elided(label, style.keyFont, room, device);
        const double w = style.swatch + 3 * pt + TextWidth(text, style.keyFont, device);
        if (keyLines == 0 || (x > style.plotLeft && x + w > style.plotRight)) {
            ++keyLines;
            x = style.plotLeft;
        }
        row.labels.append(text);
        row.keyAt.append(QPointF(x, style.keyTop + style.keyLine * (keyLines - 1)));
        x += w + 10 * pt;
    }
    row.nameHeight =
        WrappedHeight(line.name, line.total ? style.totalFont : style.nameFont, style.nameWidth, device);
    row.height = std::max(row.nameHeight, style.keyTop + style.keyLine * keyLines) + 7 * pt;
    return row;
}

void DrawChartRow(PageFlow& flow, const ChartStyle& style, const ScoreLine& line, const ChartRow& row) {
    QPainter& painter = flow.painter;
    const double pt = style.pt;
    const double top = flow.y;
    const QRectF barArea(style.plotLeft, top, style.plotWidth(), style.barHeight);
    const ScoreChartGeometry g = ComputeScoreChart(line, barArea);

    // The name, beside the bar (wrapped where it is long).
    painter.setPen(Qt::black);
    const double nameTop = top + std::max(0.0, (style.barHeight - row.nameHeight) / 2);
    DrawWrapped(painter, line.name, line.total ? style.totalFont : style.nameFont,
                QRectF(flow.area.left(), nameTop, style.nameWidth, row.nameHeight), &flow.writer);

    // The bands over the scale.
    painter.fillRect(barArea, QColor(0xf6, 0xf6, 0xf6));
    for (qsizetype i = 0; i < g.bands.size(); ++i) {
        const QRectF& band = g.bands.at(i);
        if (band.width() <= 0) {
            continue;
        }
        QColor colour = BandColour(i);
        colour.setAlpha(200);
        painter.fillRect(band, colour);
        painter.setPen(QPen(colour.darker(140), 0.5 * pt));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band);
    }

    // The score: a bar from the base of the scale to the score, and a mark.
    const QRectF bar(QPointF(std::min(g.baseX, g.scoreX), barArea.top() + style.barHeight * 0.3),
                     QPointF(std::max(g.baseX, g.scoreX), barArea.bottom() - style.barHeight * 0.3));
    painter.fillRect(bar, BarColour);
    painter.setPen(QPen(Qt::black, 0.8 * pt));
    painter.drawLine(QPointF(g.baseX, barArea.top()), QPointF(g.baseX, barArea.bottom()));
    painter.setPen(QPen(Qt::black, 1.2 * pt));
    painter.drawLine(QPointF(g.scoreX, barArea.top()), QPointF(g.scoreX, barArea.bottom()));
    painter.setFont(style.scoreFont);
    const QFontMetricsF scoreMetrics(style.scoreFont, &flow.writer);
    const QString scoreText = QString::number(line.score);
    const double sw = scoreMetrics.horizontalAdvance(scoreText);
    double sx = g.scoreX + 2 * pt;
    if (sx + sw > barArea.right() - 1 * pt) {
        sx = g.scoreX - 2 * pt - sw;
    }
    painter.fillRect(QRectF(sx - 1 * pt, barArea.top() + 1 * pt, sw + 2 * pt, scoreMetrics.height()),
                     Qt::white);
    painter.drawText(QPointF(sx, barArea.top() + 1 * pt + scoreMetrics.ascent()), scoreText);
    painter.setPen(QPen(RuleColour, 0.5 * pt));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(barArea);

    // The scale's ends, left and right of the bar.
    painter.setFont(style.boundFont);
    painter.setPen(QColor(0x44, 0x44, 0x44));
    const double endsY =
        barArea.center().y() + (style.boundMetrics.ascent() - style.boundMetrics.descent()) / 2;
    const QString lowEnd = QString::number(qint64(g.scaleLow));
    painter.drawText(QPointF(barArea.left() - 3 * pt - style.boundMetrics.horizontalAdvance(lowEnd), endsY),
                     lowEnd);
    painter.drawText(QPointF(barArea.right() + 3 * pt, endsY), QString::number(qint64(g.scaleHigh)));

    // The key of the bands.
    painter.setFont(style.keyFont);
    for (qsizetype i = 0; i < row.labels.size(); ++i) {
        const QPointF at(row.keyAt.at(i).x(), top + row.keyAt.at(i).y());
        const double baseline = at.y() + style.keyMetrics.ascent();
        QColor colour = BandColour(i);
        const QRectF swatch(at.x(), baseline - style.swatch, style.swatch, style.swatch);
        painter.fillRect(swatch, colour);
        painter.setPen(QPen(colour.darker(140), 0.5 * pt));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch);
        painter.setPen(QColor(0x22, 0x22, 0x22));
        DrawLine(painter, row.labels.at(i), style.keyFont, QPointF(at.x() + style.swatch + 3 * pt, baseline),
                 &flow.writer);
    }
    flow.y = top + row.height;
}

// The chart of every score against its scale, kept on one page with its
// heading where one page holds it; a longer one goes on over the page break
// under its heading again.
void DrawScoreChart(PageFlow& flow, const QList<ScoreLine>& scores, const QString& heading) {
    const ChartStyle style(flow, scores);
    QList<ChartRow> rows;
    double all = SectionHeadingHeight(flow, heading);
    for (const ScoreLine& line : scores) {
        rows.append(LayOutChartRow(style, line, &flow.writer));
        all += rows.last().height;
    }
    if (all > flow.remaining() && all <= flow.area.height()) {
        flow.newPage();
    }
    SectionHeading(flow, heading, rows.isEmpty() ? 0 : rows.first().height);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows.at(i).height > flow.remaining()) {
            flow.newPage();
            SectionHeading(flow, heading + QStringLiteral(" (continued)"), rows.at(i).height);
        }
        DrawChartRow(flow, style, scores.at(i), rows.at(i));
    }
}

} // namespace

ScoreSpan ChartScale(const ScoreLine& line) {
    ScoreSpan scale;
    if (line.possible) {
        scale = {std::min(line.possible->low, line.possible->high),
                 std::max(line.possible->low, line.possible->high)};
    } else if (!line.bands.isEmpty()) {
        scale = {std::min(line.bands.first().low, line.bands.first().high),
                 std::max(line.bands.first().low, line.bands.first().high)};
        for (const ScoreBand& band : line.bands) {
            scale.low = std::min({scale.low, band.low, band.high});
            scale.high = std::max({scale.high, band.low, band.high});
        }
    } else {
        scale = {std::min<qint64>(0, line.score), std::max<qint64>(0, line.score)};
    }
    scale.low = std::min(scale.low, line.score);
    scale.high = std::max(scale.high, line.score);
    if (scale.low == scale.high) {
        ++scale.high;
    }
    return scale;
}

ScoreChartGeometry ComputeScoreChart(const ScoreLine& line, const QRectF& plot) {
    const ScoreSpan scale = ChartScale(line);
    ScoreChartGeometry g;
    g.scaleLow = double(scale.low);
    g.scaleHigh = double(scale.high);
    const double span = g.scaleHigh - g.scaleLow;
    auto x = [&](double v) {
        return plot.left() + (std::clamp(v, g.scaleLow, g.scaleHigh) - g.scaleLow) / span * plot.width();
    };
    for (const ScoreBand& band : line.bands) {
        // Whole scores: score v owns [v - 0.5, v + 0.5] of the scale.
        const double a = x(double(std::min(band.low, band.high)) - 0.5);
        const double b = x(double(std::max(band.low, band.high)) + 0.5);
        g.bands.append(QRectF(a, plot.top(), std::max(0.0, b - a), plot.height()));
    }
    g.scoreX = x(double(line.score));
    g.baseX = x(0);
    return g;
}

bool IsReportHeading(const QString& line) {
    static const QStringList headings = {
        QStringLiteral("INTRODUCTION"),           QStringLiteral("INSTRUCTIONS"),
        QStringLiteral("QUESTION RESPONSES:"),    QStringLiteral("SUBSCALE SCORES"),
        QStringLiteral("ANALYSIS OF SUBSCALES:"), QStringLiteral("ANALYSIS OF TOTAL SCORE:")};
    return headings.contains(line);
}

PdfReportContent PdfReportForSession(const TestDocument& doc, const SessionAnswers& answers,
                                     const ReportNames& names, const ReportFormat& format,
                                     const ReportMoment& moment) {
    PdfReportContent content;
    content.title = doc.TestTitle;
    if (doc.ReportOptions(ReportOption::PromptClientName)) {
        content.client = names.ClientName;
    }
    if (doc.ReportOptions(ReportOption::PromptTesterName)) {
        content.administrator = names.AdministratorName;
    }
    content.completed = moment.time + QLatin1Char(' ') + moment.date;
    content.reportText = BuildReport(doc, answers, names, format, moment);
    const ReportHeadingLines heading = ReportHeading(doc, names, moment);
    for (const QString& line : {heading.title, heading.client, heading.administrator, heading.completed}) {
        if (!line.isEmpty()) {
            content.headingLines.append(line);
        }
    }

    // The scores the text report shows, each on the scale the test allows.
    const SessionScores scores = ScoreSession(doc, answers);
    if (doc.ReportOptions(ReportOption::Subscales)) {
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            content.scores.append(ScoreLine{doc.SubscaleName(s),
                                            scores.SubscaleSum.value(s),
                                            SubscaleBands(doc, s),
                                            PossibleSubscaleScores(doc, s),
                                            false,
                                            {}});
        }
    }
    if (doc.ReportOptions(ReportOption::TotalScore)) {
        content.scores.append(ScoreLine{
            TotalScoreHeader, scores.TotalScore, TotalBands(doc), PossibleTotalScores(doc), true, {}});
    }
    return content;
}

PdfReportContent PdfReportForText(const QString& caption, const QString& text) {
    PdfReportContent content;
    content.title = caption;
    content.reportText = text;
    return content;
}

QPageSize PageSizeForLocale(const QLocale& locale) {
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                   : QPageSize(QPageSize::A4);
}

namespace {

// One pass over the content; *pages receives the number of pages written.
QByteArray RenderPass(const PdfReportContent& content, const QPageSize& pageSize, int totalPages, int* pages,
                      QString* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        *error = buffer.errorString();
        return {};
    }
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    writer.setPageSize(pageSize);
    writer.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
    writer.setTitle(content.title);
    writer.setCreator(ApplicationTitle);
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = QStringLiteral("the PDF writer could not start");
        return {};
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QString footer = content.title;
    if (!content.client.isEmpty()) {
        footer += QStringLiteral(" — ") + content.client;
    }
    if (!content.completed.isEmpty()) {
        footer += QStringLiteral(" — ") + content.completed;
    }
    PageFlow flow(writer, painter, footer, totalPages);

    flow.paragraph(content.title, ReportFont(18, true));
    flow.space(4);
    const QFont headingFont = ReportFont(10);
    if (!content.client.isEmpty()) {
        flow.paragraph(QStringLiteral("Client: ") + content.client, headingFont);
    }
    if (!content.administrator.isEmpty()) {
        flow.paragraph(QStringLiteral("Administrator: ") + content.administrator, headingFont);
    }
    if (!content.completed.isEmpty()) {
        flow.paragraph(QStringLiteral("Completed: ") + content.completed, headingFont);
    }
    flow.rule();
    flow.space(4);

    QStringList lines = content.reportText.split(LineBreak);
    // The text's last line break closes its last line; it starts none.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (QString& line : lines) {
        // A text window's text may break lines with LF alone.
        line.remove(QLatin1Char('\r'));
    }
    const QFont body = ReportFont(10.5);
    const QFont bold = ReportFont(10.5, true);
    QStringList said = content.headingLines;
    bool dropEmpty = true; // at the top, and after a line the heading says
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty()) {
            if (!dropEmpty) {
                flow.paragraph(line, body);
            }
            continue;
        }
        if (said.removeOne(line)) {
            dropEmpty = true;
            continue;
        }
        dropEmpty = false;
        const bool heading = IsReportHeading(line) ||
                             (i == 0 && line == line.toUpper() && line.endsWith(QStringLiteral(" REPORT")));
        // A heading stays on the page of the line it heads.
        const double keepWith =
            heading && i + 1 < lines.size() ? flow.paragraphHeight(lines.at(i + 1), body) : 0;
        flow.paragraph(line, heading ? bold : body, 0, keepWith);
    }

    if (!content.scores.isEmpty()) {
        flow.space(10);
        const bool percentiles = !content.normNote.isEmpty();
        DrawScoreTable(flow, content.scores, QStringLiteral("Scores"), percentiles);
        if (percentiles) {
            flow.space(4);
            const QFont noteFont = ReportFont(8.5);
            for (const QString& line : content.normNote) {
                flow.paragraph(line, noteFont);
            }
        }
        flow.space(14);
        DrawScoreChart(flow, content.scores, QStringLiteral("Scores against their ranges"));
    }
    flow.finishPage();
    *pages = flow.page;
    if (!painter.end()) {
        *error = QStringLiteral("the PDF could not be finished");
        return {};
    }
    buffer.close();
    if (bytes.isEmpty()) {
        *error = QStringLiteral("the PDF writer wrote nothing");
    }
    return bytes;
}

} // namespace

QByteArray RenderPdfReport(const PdfReportContent& content, const QPageSize& pageSize, QString* error) {
    // The first pass counts the pages, so that each foot can say "Page 1 of 3".
    int pages = 0;
    if (RenderPass(content, pageSize, 0, &pages, error).isEmpty()) {
        return {};
    }
    int written = 0;
    QByteArray bytes = RenderPass(content, pageSize, pages, &written, error);
    if (!bytes.isEmpty() && written != pages) {
        // The numbers at the feet would be wrong; the layout does not depend
        // on them, so this cannot happen unless the layout changes.
        *error = QStringLiteral("the PDF's pages could not be counted");
        return {};
    }
    return bytes;
}

SaveResult SavePdfReport(const QString& path, const PdfReportContent& content, const QPageSize& pageSize) {
    QString error;
    const QByteArray bytes = RenderPdfReport(content, pageSize, &error);
    if (bytes.isEmpty()) {
        return SaveResult::failure(EIO, error);
    }
    return SaveFileAtomically(path, bytes);
}

} // namespace quillet
