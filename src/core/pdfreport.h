// The report as a print-ready PDF: a heading with the test's title, the
// client, the administrator and the completion time; the text report's lines
// in their order; the scores as a table; and a bar chart of each score drawn
// over its score ranges. Text stays text (selectable, searchable) in embedded
// fonts. Needs a QGuiApplication (fonts), on any platform plugin.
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

namespace quillet {

// One score of the table and the chart.
struct ScoreLine {
    QString name;
    qint64 score = 0;
    QList<ScoreBand> bands;
    // The analysis texts of the ranges the score falls in, as the report
    // gives them; empty when the report shows no analysis for it.
    QStringList interpretation;
    bool total = false;
};

struct PdfReportContent {
    QString title;
    QString client; // heading lines; an empty one is left out
    QString administrator;
    QString completed;
    QString reportText;      // the text report, CR LF line breaks
    QList<ScoreLine> scores; // no table or chart when empty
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

// Where the chart draws a score line in plot: each band's rectangle (in
// band order), the score's mark and the scale's zero. Score v stands for the
// interval [v - 0.5, v + 0.5], so a score's mark lies inside every band that
// holds it.
struct ScoreChartGeometry {
    double scaleLow = 0;
    double scaleHigh = 0;
    QList<QRectF> bands;
    double scoreX = 0;
    double zeroX = 0;
};
ScoreChartGeometry ComputeScoreChart(const ScoreLine& line, const QRectF& plot);

// The lines of the text report that the PDF sets as headings.
bool IsReportHeading(const QString& line);

} // namespace quillet
