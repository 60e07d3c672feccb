// The report as a print-ready PDF: a heading with the test's title, the
// client, the administrator and the completion time; the text report's lines
// in their order (less those the heading already shows); the scores as a
// table; and a bar chart of each score drawn over its score ranges, on the
// scale of the scores the test allows. Text stays text (selectable,
// searchable, without ligature characters) in embedded fonts. Needs a
// QGuiApplication (fonts), on any platform plugin.
#pragma once

#include "core/report.h"
#include "core/scorebands.h"
#include "platform/savefile.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillet {

// One score of the table and the chart.
struct ScoreLine {
    QString name;
    qint64 score = 0;
    QList<ScoreBand> bands;
    // The lowest and highest score the test allows; none when not known.
    std::optional<ScoreSpan> possible;
    bool total = false;
    // The client's percentile rank in the norm group (AddNormPercentiles);
    // none without a norm group, and where the group gives none.
    std::optional<double> percentile;
};

struct PdfReportContent {
    QString title;
    QString client; // heading lines; an empty one is left out
    QString administrator;
    QString completed;
    QString reportText; // the text report, CR LF line breaks
    // Lines of reportText that the heading above says already (the report's
    // own title block and completion line): the body leaves each out once,
    // with the empty lines that follow it.
    QStringList headingLines;
    QList<ScoreLine> scores; // no table or chart when empty
    // The note under the score table when the scores are read against a norm
    // group: the table then has a "Percentile" column. Empty: no norm group,
    // no such column.
    QStringList normNote;
};

// The PDF of a session: the heading from the test and the names, the body
// from BuildReport, the scores the report shows (sub-scales with its
// sub-scale scores, the total with its total score).
PdfReportContent PdfReportForSession(const TestDocument& doc, const SessionAnswers& answers,
                                     const ReportNames& names, const ReportFormat& format,
                                     const ReportMoment& moment);
// The PDF of any text (a text window's): the caption as its title, no scores.
PdfReportContent PdfReportForText(const QString& caption, const QString& text);

// Letter where the locale measures in US units, A4 elsewhere.
QPageSize PageSizeForLocale(const QLocale& locale);

// The PDF's bytes; empty, with *error set, when it could not be made.
QByteArray RenderPdfReport(const PdfReportContent& content, const QPageSize& pageSize, QString* error);

// Renders the PDF and writes it to path through the safe writer.
SaveResult SavePdfReport(const QString& path, const PdfReportContent& content, const QPageSize& pageSize);

// The scale a score line is drawn against: the scores the test allows
// (widened to hold the score, should a session fall outside them), or, when
// they are not known, the span of its ranges and the score. Never a single
// point: a scale of one score reaches one further.
ScoreSpan ChartScale(const ScoreLine& line);

// Where the chart draws a score line in plot, whose left and right edges are
// the scale's ends: each band's part of the scale (in band order; a band
// wholly outside the scale has no width), the score's mark, and the base the
// bar starts from: zero, or the end of the scale nearest to it. A band
// [low, high] reaches half a score beyond each bound, so that bands that
// follow each other meet and a score's mark lies inside every band that
// holds it.
struct ScoreChartGeometry {
    double scaleLow = 0;
    double scaleHigh = 0;
    QList<QRectF> bands;
    double scoreX = 0;
    double baseX = 0;
};
ScoreChartGeometry ComputeScoreChart(const ScoreLine& line, const QRectF& plot);

// The lines of the text report that the PDF sets as headings.
bool IsReportHeading(const QString& line);

} // namespace quillet
