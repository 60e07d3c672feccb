#include "core/scorebands.h"

#include <QRegularExpression>

namespace quillet {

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

} // namespace quillet
