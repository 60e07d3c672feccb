/*
 * Works out which scores a test can reach and turns its analysis ranges into bands and short
 * captions. Both span functions share one template that adds up the lowest and highest answer
 * values of the choice questions they count. The band functions copy ranges out of the
 * TestDocument, whose questions, options, subscales and ranges are numbered from 1.
 * ChartBandLabels joins ScoreRangeText and BandLabel into one caption per band.
 */
#include "core/scorebands.h"

#include <QRegularExpression>

#include <algorithm>

namespace quillet {

namespace {

// The span of the questions that `counts` picks, as PossibleSubscaleScores
// describes it.
template <class Counts> std::optional<ScoreSpan> PossibleScores(const TestDocument& doc, Counts counts) {
    // Stays empty until a question contributes, so "no score possible" remains distinct from a
    // span of 0 to 0.
    std::optional<ScoreSpan> span;
    const int questions = std::min<int>(doc.QuestionCount, QuestionCapacity);
    for (int q = 1; q <= questions; ++q) {
        if ((doc.QuestionType(q) != TemplateChoice && doc.QuestionType(q) != OwnChoice) || !counts(q)) {
            continue;
        }
        // The options the session shows: those with a text.
        std::optional<ScoreSpan> values;
        const int options = std::min(doc.shownOptionCount(q), OptionCapacity);
        for (int c = 1; c <= options; ++c) {
            if (doc.AnswerText(q, c).isEmpty()) {
                continue;
            }
            const qint64 v = doc.AnswerValue(q, c);
            values =
                values ? ScoreSpan{std::min(values->low, v), std::max(values->high, v)} : ScoreSpan{v, v};
        }
        if (!values) {
            continue; // a question without options cannot be answered
        }
        // Lows and highs add up separately: questions spanning 0 to 3 and 1 to 4 give 1 to 7.
        span = span ? ScoreSpan{span->low + values->low, span->high + values->high} : *values;
    }
    return span;
}

} // namespace

// Empty for a subscale number out of range, and also when none of the subscale's choice questions
// has an option with a text.
std::optional<ScoreSpan> PossibleSubscaleScores(const TestDocument& doc, int s) {
    if (s < 1 || s > doc.SubscaleCount) {
        return std::nullopt;
    }
    return PossibleScores(doc, [&](int q) { return doc.QuestionSubscale(q) == s; });
}

std::optional<ScoreSpan> PossibleTotalScores(const TestDocument& doc) {
    return PossibleScores(doc, [](int) { return true; });
}

QList<ScoreBand> SubscaleBands(const TestDocument& doc, int s) {
    QList<ScoreBand> bands;
    if (s < 1 || s > doc.SubscaleCount || s > SubscaleCapacity) {
        return bands;
    }
    const int count = std::min<int>(doc.SubscaleAnalysisCount(s), RangeCapacity);
    for (int r = 1; r <= count; ++r) {
        bands.append(
            {doc.SubscaleAnalysisLow(s, r), doc.SubscaleAnalysisHigh(s, r), doc.SubscaleAnalysisText(s, r)});
    }
    return bands;
}

QList<ScoreBand> TotalBands(const TestDocument& doc) {
    QList<ScoreBand> bands;
    const int count = std::min<int>(doc.TotalAnalysisCount, RangeCapacity);
    for (int r = 1; r <= count; ++r) {
        bands.append({doc.TotalAnalysisLow(r), doc.TotalAnalysisHigh(r), doc.TotalAnalysisText(r)});
    }
    return bands;
}

// The total's header is compared first, so it wins over a subscale of the same name; among
// subscales sharing a name the first wins. An unknown header gives an empty list.
QList<ScoreBand> BandsForHeader(const TestDocument& doc, const QString& header) {
    if (header == TotalScoreHeader) {
        return TotalBands(doc);
    }
    const int count = std::min<int>(doc.SubscaleCount, SubscaleCapacity);
    for (int s = 1; s <= count; ++s) {
        if (doc.SubscaleName(s) == header) {
            return SubscaleBands(doc, s);
        }
    }
    return {};
}

// Keeps the first `words` words of the first line. The ellipsis marks dropped words or non-blank
// later lines; a mere trailing line break adds none.
QString BandLabel(const QString& text, int words) {
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]"));
    const QString firstLine = text.section(lineBreak, 0, 0);
    const QStringList all = firstLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString label = all.mid(0, words).join(QLatin1Char(' '));
    if (all.size() > words || !text.section(lineBreak, 1).trimmed().isEmpty()) {
        label += QStringLiteral("…");
    }
    return label;
}

// Accepts the bounds in either order: 5 and 1 give "1–5", while 4 and 4 give just "4".
QString ScoreRangeText(qint64 low, qint64 high) {
    const qint64 a = std::min(low, high);
    const qint64 b = std::max(low, high);
    if (a == b) {
        return QString::number(a);
    }
    // A dash between negative numbers reads as a minus: "-5 to -1".
    const QString between = a < 0 ? QStringLiteral(" to ") : QStringLiteral("–");
    return QString::number(a) + between + QString::number(b);
}

// Each caption starts at three words and grows, up to twelve, until it differs from the other
// bands' openings. "You show signs of mild stress" beside "You show signs of severe stress" needs
// five words.
QStringList ChartBandLabels(const QList<ScoreBand>& bands) {
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]"));
    constexpr int fewest = 3;
    constexpr int most = 12;
    QList<QStringList> words;
    for (const ScoreBand& band : bands) {
        words.append(band.text.section(lineBreak, 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    QStringList labels;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        int n = fewest;
        for (; n < most; ++n) {
            bool alike = false;
            for (qsizetype j = 0; j < bands.size() && !alike; ++j) {
                // Bands with the same first line are skipped, since no word count could tell them
                // apart and both would needlessly grow to the limit.
                alike =
                    j != i && words.at(j) != words.at(i) && words.at(j).mid(0, n) == words.at(i).mid(0, n);
            }
            if (!alike) {
                break;
            }
        }
        QString label = ScoreRangeText(bands.at(i).low, bands.at(i).high);
        // A band without text is captioned by its range alone, with no trailing space.
        if (const QString text = BandLabel(bands.at(i).text, n); !text.isEmpty()) {
            label += QLatin1Char(' ') + text;
        }
        labels.append(label);
    }
    return labels;
}

} // namespace quillet
