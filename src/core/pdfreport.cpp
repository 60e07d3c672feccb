#include "core/pdfreport.h"

#include "core/resultschart.h"
#include "core/scoring.h"
#include "platform/platform.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace quillet {

namespace {

bool InBand(qint64 score, const ScoreBand& band) {
    return score >= band.low && score <= band.high;
}

QStringList Matching(qint64 score, const QList<ScoreBand>& bands) {
    QStringList texts;
    for (const ScoreBand& band : bands) {
        if (InBand(score, band)) {
            texts.append(band.text);
        }
    }
    return texts;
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

// Lays content out from the top of a page down, starting a new page when
// the next piece does not fit.
class PageFlow {
public:
    // footer: the text at the foot of every page, followed by the page's
    // number and, when totalPages is known, "of" the number of pages.
    PageFlow(QPdfWriter& writer, QPainter& painter, const QString& footer, int totalPages)
        : writer(writer), painter(painter), pt(writer.resolution() / 72.0), footerFont(FooterFont()),
          area(0, 0, writer.width(), writer.height() - QFontMetricsF(footerFont, &writer).height() * 2.2),
          y(area.top()), footer(footer), totalPages(totalPages) {}

    QPdfWriter& writer;
    QPainter& painter;
    const double pt; // device units per point
    const QFont footerFont;
    const QRectF area;
    double y;
    int page = 1;

    void ensure(double height) {
        if (y + height > area.bottom() && y > area.top()) {
            finishPage();
            writer.newPage();
            ++page;
            y = area.top();
        }
    }
    // Writes the page's foot; called once for every page, the last included.
    void finishPage() {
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
        painter.drawText(QPointF(area.left(), base),
                         metrics.elidedText(footer, Qt::ElideRight, area.width() - numberWidth - 12 * pt));
        painter.drawText(QPointF(area.right() - numberWidth, base), number);
    }

private:
    static QFont FooterFont() { return ReportFont(8); }
    QString footer;
    int totalPages;

public:
    void space(double points) { y += points * pt; }

    // Wrapped lines of text in the width, each line kept whole on a page.
    void paragraph(const QString& text, const QFont& font, double indent = 0,
                   const QColor& colour = Qt::black) {
        const QFontMetricsF metrics(font, &writer);
        if (text.trimmed().isEmpty()) {
            ensure(metrics.height() * 0.8);
            y += metrics.height() * 0.8;
            return;
        }
        QTextLayout layout(text, font, &writer);
        layout.beginLayout();
        QList<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width() - indent);
            lines.append(line);
        }
        layout.endLayout();
        painter.setFont(font);
        painter.setPen(colour);
        for (const QTextLine& line : lines) {
            ensure(line.height());
            painter.drawText(QPointF(area.left() + indent, y + line.ascent()),
                             text.mid(line.textStart(), line.textLength()));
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
};

// The height text takes wrapped into width.
double WrappedHeight(const QString& text, const QFont& font, double width, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return std::max(height, QFontMetricsF(font, device).height());
}

void DrawWrapped(QPainter& painter, const QString& text, const QFont& font, const QRectF& box,
                 QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines.append(line);
    }
    layout.endLayout();
    painter.setFont(font);
    double y = box.top();
    for (const QTextLine& line : lines) {
        painter.drawText(QPointF(box.left(), y + line.ascent()),
                         text.mid(line.textStart(), line.textLength()));
        y += line.height();
    }
}

QString RangeText(qint64 low, qint64 high) {
    return low == high ? QString::number(low)
                       : QString::number(low) + QStringLiteral("–") + QString::number(high);
}

void DrawScoreTable(PageFlow& flow, const QList<ScoreLine>& scores) {
    QPainter& painter = flow.painter;
    const double pt = flow.pt;
    const QFont head = ReportFont(9.5, true);
    const QFont body = ReportFont(9.5);
    const double widths[] = {0.28, 0.10, 0.16, 0.46};
    const QStringList headers = {QStringLiteral("Scale"), QStringLiteral("Score"), QStringLiteral("Range"),
                                 QStringLiteral("Interpretation")};
    const double pad = 3 * pt;

    auto drawRow = [&](const QStringList& cells, const QFont& font, bool shaded) {
        QList<double> cellWidths;
        double height = 0;
        for (int i = 0; i < 4; ++i) {
            cellWidths.append(flow.area.width() * widths[i]);
            height =
                std::max(height, WrappedHeight(cells.at(i), font, cellWidths.last() - 2 * pad, &flow.writer));
        }
        height += 2 * pad;
        flow.ensure(height);
        double x = flow.area.left();
        const QRectF rowRect(x, flow.y, flow.area.width(), height);
        if (shaded) {
            painter.fillRect(rowRect, QColor(0xee, 0xee, 0xee));
        }
        painter.setPen(Qt::black);
        for (int i = 0; i < 4; ++i) {
            DrawWrapped(painter, cells.at(i), font,
                        QRectF(x + pad, flow.y + pad, cellWidths.at(i) - 2 * pad, height - 2 * pad),
                        &flow.writer);
            x += cellWidths.at(i);
        }
        painter.setPen(QPen(RuleColour, 0.5 * pt));
        painter.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
        flow.y += height;
    };

    drawRow(headers, head, true);
    for (const ScoreLine& line : scores) {
        QStringList ranges;
        for (const ScoreBand& band : line.bands) {
            if (InBand(line.score, band)) {
                ranges.append(RangeText(band.low, band.high));
            }
        }
        drawRow({line.name, QString::number(line.score), ranges.join(QStringLiteral(", ")),
                 line.interpretation.join(QLatin1Char('\n'))},
                line.total ? head : body, false);
    }
}

void DrawScoreChart(PageFlow& flow, const QList<ScoreLine>& scores) {
    QPainter& painter = flow.painter;
    const double pt = flow.pt;
    const QFont nameFont = ReportFont(9.5);
    const QFont labelFont = ReportFont(7);
    const QFont boundFont = ReportFont(6.5);
    const QFontMetricsF labelMetrics(labelFont, &flow.writer);
    const QFontMetricsF boundMetrics(boundFont, &flow.writer);
    const double nameWidth = flow.area.width() * 0.24;
    const double gap = 6 * pt;

    for (const ScoreLine& line : scores) {
        const double labelLine = labelMetrics.height();
        const double barHeight = 14 * pt;
        const QRectF plot(flow.area.left() + nameWidth + gap, 0, flow.area.width() - nameWidth - gap,
                          barHeight);
        const ScoreChartGeometry first = ComputeScoreChart(line, plot);
        // Band labels: each on the first of the label lines where it meets no other.
        QList<QList<QPair<double, double>>> taken;
        QList<int> labelRow(line.bands.size(), 0);
        QList<QString> labels(line.bands.size());
        for (qsizetype i = 0; i < line.bands.size(); ++i) {
            const QRectF& band = first.bands.at(i);
            labels[i] = labelMetrics.elidedText(BandLabel(line.bands.at(i).text), Qt::ElideRight,
                                                band.width() - 2 * pt);
            const double w = labelMetrics.horizontalAdvance(labels[i]);
            const double x0 = band.left() + 1 * pt;
            int row = 0;
            for (;; ++row) {
                if (row == taken.size()) {
                    taken.append(QList<QPair<double, double>>());
                }
                bool clear = true;
                for (const auto& [a, b] : taken.at(row)) {
                    if (x0 < b && x0 + w > a) {
                        clear = false;
                    }
                }
                if (clear) {
                    break;
                }
            }
            taken[row].append({x0, x0 + w + 2 * pt});
            labelRow[i] = row;
        }
        const double labelsHeight = labelLine * double(std::max<qsizetype>(1, taken.size()));
        const double boundsHeight = boundMetrics.height() * 1.2;
        const double rowHeight = labelsHeight + barHeight + boundsHeight + 8 * pt;
        flow.ensure(rowHeight);

        const double top = flow.y;
        const QRectF barArea(plot.left(), top + labelsHeight, plot.width(), barHeight);
        const ScoreChartGeometry g = ComputeScoreChart(line, barArea);

        painter.setPen(Qt::black);
        const QFont& font = line.total ? ReportFont(9.5, true) : nameFont;
        const QFontMetricsF nameMetrics(font, &flow.writer);
        painter.setFont(font);
        painter.drawText(QPointF(flow.area.left(),
                                 barArea.center().y() + nameMetrics.ascent() / 2 - nameMetrics.descent() / 2),
                         nameMetrics.elidedText(line.name, Qt::ElideRight, nameWidth));

        painter.fillRect(barArea, QColor(0xf6, 0xf6, 0xf6));
        for (qsizetype i = 0; i < line.bands.size(); ++i) {
            const QRectF& band = g.bands.at(i);
            QColor colour = BandColour(i);
            colour.setAlpha(200);
            painter.fillRect(band, colour);
            painter.setPen(QPen(colour.darker(140), 0.5 * pt));
            painter.drawRect(band);
            painter.setPen(QColor(0x33, 0x33, 0x33));
            painter.setFont(labelFont);
            painter.drawText(
                QPointF(band.left() + 1 * pt, top + labelLine * labelRow.at(i) + labelMetrics.ascent()),
                labels.at(i));
            painter.setFont(boundFont);
            const QString bounds = boundMetrics.elidedText(
                RangeText(line.bands.at(i).low, line.bands.at(i).high), Qt::ElideRight, band.width());
            const double bw = boundMetrics.horizontalAdvance(bounds);
            painter.drawText(
                QPointF(band.center().x() - bw / 2, barArea.bottom() + boundMetrics.ascent() + 1 * pt),
                bounds);
        }
        // The ends of the scale, where no band's bounds are written.
        painter.setFont(boundFont);
        painter.setPen(QColor(0x66, 0x66, 0x66));
        const QString lowEnd = QString::number(qint64(std::lround(g.scaleLow + 0.5)));
        const QString highEnd = QString::number(qint64(std::lround(g.scaleHigh - 0.5)));
        const double boundsY = barArea.bottom() + boundMetrics.ascent() + 1 * pt;
        auto clearOfBands = [&](double a, double b) {
            for (qsizetype i = 0; i < line.bands.size(); ++i) {
                const double w =
                    boundMetrics.horizontalAdvance(RangeText(line.bands.at(i).low, line.bands.at(i).high));
                const double c = g.bands.at(i).center().x();
                if (a < c + w / 2 + 2 * pt && b > c - w / 2 - 2 * pt) {
                    return false;
                }
            }
            return true;
        };
        if (const double w = boundMetrics.horizontalAdvance(lowEnd);
            clearOfBands(barArea.left(), barArea.left() + w)) {
            painter.drawText(QPointF(barArea.left(), boundsY), lowEnd);
        }
        if (const double w = boundMetrics.horizontalAdvance(highEnd);
            clearOfBands(barArea.right() - w, barArea.right())) {
            painter.drawText(QPointF(barArea.right() - w, boundsY), highEnd);
        }
        // The score: a bar from the scale's zero to the score, and a mark.
        const QRectF bar(QPointF(std::min(g.zeroX, g.scoreX), barArea.top() + barHeight * 0.3),
                         QPointF(std::max(g.zeroX, g.scoreX), barArea.bottom() - barHeight * 0.3));
        painter.fillRect(bar, BarColour);
        painter.setPen(QPen(Qt::black, 1.2 * pt));
        painter.drawLine(QPointF(g.scoreX, barArea.top()), QPointF(g.scoreX, barArea.bottom()));
        painter.setFont(ReportFont(8, true));
        const QFontMetricsF scoreMetrics(painter.font(), &flow.writer);
        const QString scoreText = QString::number(line.score);
        const double sw = scoreMetrics.horizontalAdvance(scoreText);
        double sx = g.scoreX + 2 * pt;
        if (sx + sw > barArea.right()) {
            sx = g.scoreX - 2 * pt - sw;
        }
        painter.fillRect(QRectF(sx - 1 * pt, barArea.top() + 1 * pt, sw + 2 * pt, scoreMetrics.height()),
                         Qt::white);
        painter.drawText(QPointF(sx, barArea.top() + 1 * pt + scoreMetrics.ascent()), scoreText);
        painter.setPen(QPen(RuleColour, 0.5 * pt));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(barArea);
        flow.y = top + rowHeight;
    }
}

} // namespace

ScoreChartGeometry ComputeScoreChart(const ScoreLine& line, const QRectF& plot) {
    qint64 low = std::min<qint64>(0, line.score);
    qint64 high = std::max<qint64>(0, line.score);
    for (const ScoreBand& band : line.bands) {
        low = std::min({low, band.low, band.high});
        high = std::max({high, band.low, band.high});
    }
    ScoreChartGeometry g;
    // Whole scores: score v owns [v - 0.5, v + 0.5], so bands that follow
    // each other meet, and a score lies inside the bands that hold it.
    g.scaleLow = double(low) - 0.5;
    g.scaleHigh = double(high) + 0.5;
    const double span = g.scaleHigh - g.scaleLow;
    auto x = [&](double v) { return plot.left() + (v - g.scaleLow) / span * plot.width(); };
    for (const ScoreBand& band : line.bands) {
        const double a = x(double(std::min(band.low, band.high)) - 0.5);
        const double b = x(double(std::max(band.low, band.high)) + 0.5);
        g.bands.append(QRectF(a, plot.top(), b - a, plot.height()));
    }
    g.scoreX = x(double(line.score));
    g.zeroX = x(0);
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

    // The scores the text report shows, and the interpretations it gives them.
    const SessionScores scores = ScoreSession(doc, answers);
    if (doc.ReportOptions(ReportOption::Subscales)) {
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            ScoreLine line{
                doc.SubscaleName(s), scores.SubscaleSum.value(s), SubscaleBands(doc, s), {}, false};
            if (doc.ReportOptions(ReportOption::Analysis)) {
                line.interpretation = Matching(line.score, line.bands);
            }
            content.scores.append(line);
        }
    }
    if (doc.ReportOptions(ReportOption::TotalScore)) {
        ScoreLine line{TotalScoreHeader, scores.TotalScore, TotalBands(doc), {}, true};
        line.interpretation = Matching(line.score, line.bands);
        content.scores.append(line);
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
    const QFont body = ReportFont(10.5);
    const QFont bold = ReportFont(10.5, true);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // A text window's text may break lines with LF alone.
        line.remove(QLatin1Char('\r'));
        const bool heading = IsReportHeading(line) || (i == 0 && !line.isEmpty() && line == line.toUpper() &&
                                                       line.endsWith(QStringLiteral(" REPORT")));
        flow.paragraph(line, heading ? bold : body);
    }

    if (!content.scores.isEmpty()) {
        flow.space(10);
        flow.ensure(60 * flow.pt);
        flow.paragraph(QStringLiteral("Scores"), ReportFont(13, true));
        flow.space(4);
        DrawScoreTable(flow, content.scores);
        flow.space(14);
        flow.ensure(80 * flow.pt);
        flow.paragraph(QStringLiteral("Scores against their ranges"), ReportFont(13, true));
        flow.space(6);
        DrawScoreChart(flow, content.scores);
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
