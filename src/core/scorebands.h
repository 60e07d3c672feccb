// The score ranges of a test as bands of a chart: the sub-scale ranges and
// the total-score ranges, with the first words of their analysis texts.
#pragma once

#include "document/testdocument.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillet {

struct ScoreBand {
    qint64 low = 0;
    qint64 high = 0; // both ends belong to the band
    QString text;    // the whole analysis text
};

// The ranges of sub-scale s (1..SubscaleCount), in range order.
QList<ScoreBand> SubscaleBands(const TestDocument& doc, int s);
// The total-score ranges, in range order.
QList<ScoreBand> TotalBands(const TestDocument& doc);

// The lowest and highest score of a scale, both included.
struct ScoreSpan {
    qint64 low = 0;
    qint64 high = 0;
    bool operator==(const ScoreSpan&) const = default;
};

// The lowest and highest score a session that answers every multiple-choice
// question can reach: for sub-scale s, over the questions of that sub-scale;
// for the total, over all questions. Each question adds the lowest and the
// highest value of the options a session offers it. None when no such
// question counts towards the score (it is then not known).
std::optional<ScoreSpan> PossibleSubscaleScores(const TestDocument& doc, int s);
std::optional<ScoreSpan> PossibleTotalScores(const TestDocument& doc);

// The header the export gives the total-score column.
inline const QString TotalScoreHeader = QStringLiteral("Total Score");

// The bands of the workbook column headed `header`: the total ranges for
// "Total Score", a sub-scale's ranges for its name, none otherwise.
QList<ScoreBand> BandsForHeader(const TestDocument& doc, const QString& header);

// The first words of an analysis text for a band's label: at most `words`
// words of its first line, with "…" when something was left out.
QString BandLabel(const QString& text, int words = 3);

// The chart's label of each band: its range and the first words of its
// analysis text, as many words (three at least) as tell it from the other
// bands' texts, with "…" where words were left out: "0–4 Your study skills
// need…", "5–9 Your study skills are…".
QStringList ChartBandLabels(const QList<ScoreBand>& bands);

// A range as the PDF and the overview's chart write it: "2–5", "-5 to -1"
// or "-2 to 3" where a dash would read as a minus, or "3" for a range of one
// score.
QString ScoreRangeText(qint64 low, qint64 high);

} // namespace quillet
