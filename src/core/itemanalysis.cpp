/*
 * Measures how consistently the items of a test's sub-scales go together, and ranks scores against
 * others. FindItemColumns picks the answer columns of a results table, AnalyzeItems groups them by
 * sub-scale and has AnalyzeScale compute the figures, and ReliabilityCsv and ReliabilityText print
 * them. The analysis expects option numbers and looks up their score values itself, so the output
 * of TableWithItemValues must not be fed to it. Figures that cannot be computed are empty
 * optionals, printed as an empty field or "n/a". The percentile functions stand apart and share
 * one mid-rank rule for tables and norm groups.
 */
#include "core/itemanalysis.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillet {

namespace {

bool IsMultipleChoice(const TestDocument& doc, int q) {
    // The number q comes from a column header, so it is checked before the document is asked for
    // that question.
    if (q < 1 || q > doc.QuestionCount) {
        return false;
    }
    const Number type = doc.QuestionType(q);
    return type == TemplateChoice || type == OwnChoice;
}

// A header as prefix, number, suffix; false when it holds no single number.
bool SplitHeader(const QString& header, QString& prefix, int& number, QString& suffix) {
    // Exactly one run of one to four digits: "Q. 12" splits into "Q. ", 12 and "", while "2 of 7"
    // and "12345" are refused. Four digits also keep toInt within range.
    static const QRegularExpression shape(QStringLiteral("^(\\D*)(\\d{1,4})(\\D*)$"));
    const QRegularExpressionMatch match = shape.match(header);
    if (!match.hasMatch()) {
        return false;
    }
    prefix = match.captured(1);
    number = match.captured(2).toInt();
    suffix = match.captured(3);
    return true;
}

bool IsNamedColumn(const ResultsTable& table, int c) {
    return c == table.clientColumn || c == table.dateColumn || c == table.totalColumn;
}

bool IsSubscaleHeader(const TestDocument& doc, const QString& header) {
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        if (doc.SubscaleName(s) == header) {
            return true;
        }
    }
    return false;
}

} // namespace

// Columns are grouped by the text around their question number, and one group is returned. The
// group headed with the given prefix and suffix wins when present; otherwise the largest does, and
// on a tie the one met first.
QList<ItemColumn> FindItemColumns(const ResultsTable& table, const TestDocument& doc, const QString& prefix,
                                  const QString& suffix) {
    // Candidates grouped by the shape of their header.
    struct Shape {
        QList<ItemColumn> columns;
        QList<int> seen; // questions met, each once
    };
    QHash<QString, Shape> shapes;
    QStringList order;
    for (int c = 0; c < table.columnCount(); ++c) {
        const QString& header = table.headers.at(c);
        // Tested before the header is split: a sub-scale named "Scale 3" would otherwise pass for
        // question 3.
        if (IsNamedColumn(table, c) || IsSubscaleHeader(doc, header)) {
            continue;
        }
        QString before;
        QString after;
        int q = 0;
        if (!SplitHeader(header, before, q, after) || !IsMultipleChoice(doc, q)) {
            continue;
        }
        // The null character keeps the two parts apart; without it "Q1" and "1Q" would share the
        // key "Q".
        const QString key = before + QChar(0) + after;
        Shape& shape = shapes[key];
        if (shape.columns.isEmpty()) {
            // QHash has no fixed order, so the first appearance of each key is kept here to settle
            // ties the same way on every run.
            order.append(key);
        }
        if (shape.seen.contains(q)) {
            continue; // a second column of the same question is not an item
        }
        shape.seen.append(q);
        const Number s = doc.QuestionSubscale(q);
        // An item without a valid sub-scale gets 0, which AnalyzeItems passes over because it
        // counts from 1.
        shape.columns.append({c, q, (s >= 1 && s <= doc.SubscaleCount) ? int(s) : 0});
    }
    const QString preferred = prefix + QChar(0) + suffix;
    const QString preferredTrimmed = prefix.trimmed() + QChar(0) + suffix.trimmed();
    QString best;
    for (const QString& key : order) {
        if (best.isEmpty() || shapes.value(key).columns.size() > shapes.value(best).columns.size()) {
            best = key;
        }
    }
    // The wanted shape beats a larger group even with a single column. The trimmed form matches
    // tables whose headers have no outer blanks.
    for (const QString& key : {preferred, preferredTrimmed}) {
        if (shapes.contains(key)) {
            best = key;
            break;
        }
    }
    return best.isEmpty() ? QList<ItemColumn>() : shapes.value(best).columns;
}

// The negated range test also refuses NaN, for which both comparisons are false. Option 2 gives
// the question's value for option 2; 2.5, 0 and numbers above OptionCapacity give none.
std::optional<double> OptionValue(const TestDocument& doc, int question, double option) {
    if (!(option >= 1 && option <= OptionCapacity) || option != std::floor(option) || question < 1 ||
        question > QuestionCapacity) {
        return std::nullopt;
    }
    return double(doc.AnswerValue(question, int(option)));
}

namespace {

// The value of an item's cell; none when it holds no chosen option.
std::optional<double> ItemValue(const ResultsTable& table, const TestDocument& doc, const ItemColumn& item,
                                qsizetype row) {
    if (table.kindAt(row, item.column) != CellValue::Kind::Number) {
        return std::nullopt;
    }
    return OptionValue(doc, item.question, table.numberAt(row, item.column));
}

} // namespace

// Replaces option numbers by their score values in a copy. The lookup reads the original table, so
// a value already put in is not taken for an option. Cells that hold no valid option become empty.
ResultsTable TableWithItemValues(const ResultsTable& table, const TestDocument& doc,
                                 const QList<ItemColumn>& items) {
    ResultsTable copy = table;
    for (const ItemColumn& item : items) {
        for (qsizetype r = 0; r < copy.rowCount(); ++r) {
            if (copy.isEmptyAt(r, item.column)) {
                continue;
            }
            const std::optional<double> value = ItemValue(table, doc, item, r);
            copy.setCell(r, item.column, value ? CellValue::Number(*value) : CellValue());
        }
    }
    return copy;
}

namespace {

// Cronbach's alpha from the item variances and the variance of their sum.
std::optional<double> Alpha(qsizetype k, double itemVariances, double totalVariance) {
    // Three items with variances summing to 3 and a total variance of 6 give 3/2 * (1 - 3/6) =
    // 0.75. One item, or totals that do not vary, have no alpha.
    if (k < 2 || !(totalVariance > 0)) {
        return std::nullopt;
    }
    return double(k) / double(k - 1) * (1.0 - itemVariances / totalVariance);
}

// Uses the sessions in which every item has a value; one missing value drops the whole session and
// counts it as incomplete. That gives all items and the total the same n, which the variance
// formulas below rely on.
ScaleReliability AnalyzeScale(const ResultsTable& table, const TestDocument& doc,
                              const QList<ItemColumn>& items, const QList<qsizetype>& rows) {
    ScaleReliability scale;
    const qsizetype k = items.size();
    // The values of the complete sessions, session by session.
    std::vector<double> values;
    values.reserve(size_t(rows.size()) * size_t(k));
    std::vector<double> session(static_cast<size_t>(k));
    for (const qsizetype row : rows) {
        bool complete = true;
        // Stops at the first missing value. The session buffer then holds a mix of old and new
        // values, but it is not copied.
        for (qsizetype i = 0; i < k && complete; ++i) {
            const std::optional<double> value = ItemValue(table, doc, items.at(i), row);
            complete = value.has_value();
            session[size_t(i)] = value.value_or(0);
        }
        if (complete) {
            // One session follows another, k values each, so item i of session r is at r * k + i.
            values.insert(values.end(), session.begin(), session.end());
        } else {
            ++scale.incomplete;
        }
    }
    const qsizetype n = k == 0 ? 0 : qsizetype(values.size()) / k;
    scale.n = n;
    // Means first, then the centred sums: no loss of precision when the
    // values are large and close together.
    std::vector<double> mean(size_t(k), 0.0);
    for (qsizetype r = 0; r < n; ++r) {
        for (qsizetype i = 0; i < k; ++i) {
            mean[size_t(i)] += values[size_t(r * k + i)];
        }
    }
    for (qsizetype i = 0; i < k && n > 0; ++i) {
        mean[size_t(i)] /= double(n);
    }
    std::vector<double> squares(size_t(k), 0.0);   // sum of (x_i - m_i)^2
    std::vector<double> withTotal(size_t(k), 0.0); // sum of (x_i - m_i)(T - m_T)
    double totalSquares = 0;
    for (qsizetype r = 0; r < n; ++r) {
        double t = 0;
        for (qsizetype i = 0; i < k; ++i) {
            // The sum of the centred items equals the session's total less the mean total, so no
            // separate mean of the totals is needed.
            t += values[size_t(r * k + i)] - mean[size_t(i)];
        }
        totalSquares += t * t;
        for (qsizetype i = 0; i < k; ++i) {
            const double d = values[size_t(r * k + i)] - mean[size_t(i)];
            squares[size_t(i)] += d * d;
            withTotal[size_t(i)] += d * t;
        }
    }
    const bool spread = n >= 2;
    // Sample variances, divided by n - 1. Below two sessions the divisor 1 just avoids dividing by
    // zero, and the spread figures stay empty.
    const double divisor = spread ? double(n - 1) : 1.0;
    const double totalVariance = totalSquares / divisor;
    double sumVariances = 0;
    for (qsizetype i = 0; i < k; ++i) {
        sumVariances += squares[size_t(i)] / divisor;
    }
    if (spread) {
        scale.alpha = Alpha(k, sumVariances, totalVariance);
    }
    for (qsizetype i = 0; i < k; ++i) {
        const ItemColumn& column = items.at(i);
        ItemFigures figures;
        figures.column = column.column;
        figures.question = column.question;
        figures.header = table.headers.value(column.column);
        figures.n = n;
        if (n > 0) {
            figures.mean = mean[size_t(i)];
        }
        if (spread) {
            const double variance = squares[size_t(i)] / divisor;
            figures.standardDeviation = std::sqrt(variance);
            // The rest of the scale: its variance and its covariance with the item.
            const double restVariance = totalVariance - 2 * withTotal[size_t(i)] / divisor + variance;
            // Takes the item out of the total: with variance 1, covariance with the total 1.5 and
            // total variance 4, the rest has variance 4 - 3 + 1 = 2 and covariance 1.5 - 1 = 0.5,
            // so r is 0.5 / sqrt(2), about 0.35. Left in, the item would be correlated partly with
            // itself.
            const double covariance = withTotal[size_t(i)] / divisor - variance;
            if (variance > 0 && restVariance > 0) {
                const double r = covariance / std::sqrt(variance * restVariance);
                // Rounding can push r slightly past 1 or -1.
                figures.rDrop = std::clamp(r, -1.0, 1.0);
            }
            // In a scale of two, one item is left, and Alpha returns nothing.
            figures.alphaIfDeleted = Alpha(k - 1, sumVariances - variance, restVariance);
        }
        scale.items.append(figures);
    }
    return scale;
}

} // namespace

ItemAnalysis AnalyzeItems(const ResultsTable& table, const TestDocument& doc, const QList<ItemColumn>& items,
                          const QList<qsizetype>& rows) {
    ItemAnalysis analysis;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        QList<ItemColumn> ofScale;
        for (const ItemColumn& item : items) {
            if (item.subscale == s) {
                ofScale.append(item);
            }
        }
        // A single item cannot have an alpha, so its scale is listed by name without figures; a
        // sub-scale without items is not mentioned at all.
        if (ofScale.size() == 1) {
            analysis.singleItemScales.append(doc.SubscaleName(s));
        }
        if (ofScale.size() < 2) {
            continue;
        }
        ScaleReliability scale = AnalyzeScale(table, doc, ofScale, rows);
        scale.subscale = s;
        scale.name = doc.SubscaleName(s);
        analysis.scales.append(scale);
    }
    return analysis;
}

// A scale without an alpha is not called low, and neither is one at exactly 0.7.
bool AlphaIsLow(const ScaleReliability& scale) {
    return scale.alpha && *scale.alpha < 0.7;
}

bool DeletionRaisesAlpha(const ScaleReliability& scale, const ItemFigures& item) {
    return scale.alpha && item.alphaIfDeleted && *item.alphaIfDeleted > *scale.alpha;
}

bool CorrelationIsNegative(const ItemFigures& item) {
    return item.rDrop && *item.rDrop < 0;
}

namespace {

QString CsvFigure(const std::optional<double>& value) {
    return value ? ShortestNumber(*value) : QString();
}

} // namespace

// Scale rows fill n and alpha, item rows fill n, r_drop and alpha_if_deleted; the extra commas
// keep the other fields empty so that each row has six. Mean and standard deviation are left to
// ReliabilityText.
QByteArray ReliabilityCsv(const ItemAnalysis& analysis) {
    QString text = QStringLiteral("scale,item,n,alpha,r_drop,alpha_if_deleted\r\n");
    for (const ScaleReliability& scale : analysis.scales) {
        text += CsvTextField(scale.name) + QStringLiteral(",,") + QString::number(scale.n) + u',' +
                CsvFigure(scale.alpha) + QStringLiteral(",,\r\n");
        for (const ItemFigures& item : scale.items) {
            text += CsvTextField(scale.name) + u',' + CsvTextField(item.header) + u',' +
                    QString::number(item.n) + QStringLiteral(",,") + CsvFigure(item.rDrop) + u',' +
                    CsvFigure(item.alphaIfDeleted) + QStringLiteral("\r\n");
        }
    }
    return text.toUtf8();
}

QString ReliabilityFigure(const std::optional<double>& value) {
    return value ? FixedFigure(*value, 3) : QStringLiteral("n/a");
}

QString ReliabilityText(const ItemAnalysis& analysis) {
    QList<QStringList> lines{{QStringLiteral("Scale / item"), QStringLiteral("n"), QStringLiteral("Alpha"),
                              QStringLiteral("Mean"), QStringLiteral("SD"), QStringLiteral("r.drop"),
                              QStringLiteral("Alpha if deleted")}};
    for (const ScaleReliability& scale : analysis.scales) {
        lines.append({OneLine(scale.name), QString::number(scale.n), ReliabilityFigure(scale.alpha),
                      QString(), QString(), QString(), QString()});
        for (const ItemFigures& item : scale.items) {
            lines.append({QStringLiteral("  ") + OneLine(item.header).trimmed(), QString::number(item.n),
                          QString(), ReliabilityFigure(item.mean), ReliabilityFigure(item.standardDeviation),
                          ReliabilityFigure(item.rDrop), ReliabilityFigure(item.alphaIfDeleted)});
        }
    }
    // Every line built above has seven cells, the same as the heading, so c stays within widths.
    QList<qsizetype> widths(lines.first().size(), 0);
    for (const QStringList& line : lines) {
        for (qsizetype c = 0; c < line.size(); ++c) {
            widths[c] = std::max(widths[c], line.at(c).size());
        }
    }
    QString text;
    for (const QStringList& line : lines) {
        QString out;
        for (qsizetype c = 0; c < line.size(); ++c) {
            if (c == 0) {
                out += line.at(c).leftJustified(widths[c]);
            } else {
                out += QStringLiteral("  ") + line.at(c).rightJustified(widths[c]);
            }
        }
        while (out.endsWith(u' ')) {
            out.chop(1);
        }
        text += out + u'\n';
    }
    return text;
}

// A rank is the share of values below plus half of the equal ones: 10, 20, 20, 30 give 12.5, 50,
// 50 and 87.5. The result follows the order of rows, and a row without a number there stays empty.
std::vector<std::optional<double>> PercentileRanks(const ResultsTable& table, int column,
                                                   const QList<qsizetype>& rows) {
    std::vector<std::optional<double>> ranks(size_t(rows.size()));
    // (value, position in rows) of the rows holding a number, by value.
    std::vector<std::pair<double, qsizetype>> numbers;
    numbers.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (table.kindAt(rows.at(i), column) == CellValue::Kind::Number) {
            numbers.emplace_back(table.numberAt(rows.at(i), column), i);
        }
    }
    // Sorting brings equal values together, which the run search below needs; the second part of
    // each pair leads the rank back to its place.
    std::sort(numbers.begin(), numbers.end());
    const double count = double(numbers.size());
    size_t first = 0;
    while (first < numbers.size()) {
        size_t last = first;
        while (last < numbers.size() && numbers[last].first == numbers[first].first) {
            ++last;
        }
        const double rank = 100.0 * (double(first) + double(last - first) / 2.0) / count;
        for (size_t j = first; j < last; ++j) {
            ranks[size_t(numbers[j].second)] = rank;
        }
        first = last;
    }
    return ranks;
}

// The same rule for one value, which need not be in the list, nor the list sorted: 15 among 10,
// 20, 20, 30 gives 25.
std::optional<double> PercentileRank(double value, const QList<double>& among) {
    if (among.isEmpty()) {
        return std::nullopt;
    }
    qsizetype below = 0;
    qsizetype equal = 0;
    for (const double v : among) {
        below += v < value ? 1 : 0;
        equal += v == value ? 1 : 0;
    }
    return 100.0 * (double(below) + double(equal) / 2.0) / double(among.size());
}

// A numeric total column is taken with or without a test. With one, other columns must be headed
// exactly as one of its sub-scales; doc may be null, and then the header's shape decides.
QList<int> ScoreColumns(const ResultsTable& table, const TestDocument* doc, const QList<ItemColumn>& items) {
    QList<int> columns;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.kinds.value(c) != ColumnKind::Number || c == table.clientColumn || c == table.dateColumn) {
            continue;
        }
        const bool item =
            std::any_of(items.begin(), items.end(), [c](const ItemColumn& i) { return i.column == c; });
        if (c == table.totalColumn) {
            columns.append(c);
        } else if (doc) {
            if (!item && IsSubscaleHeader(*doc, table.headers.at(c))) {
                columns.append(c);
            }
        } else {
            // Without the test: every number column but those shaped as the
            // export heads its answer columns.
            QString before;
            QString after;
            int q = 0;
            const QString& header = table.headers.at(c);
            // So "Q. 5" is left out, while "Q5" and "Q. 5 a" are kept.
            const bool answerShaped = SplitHeader(header, before, q, after) &&
                                      before.trimmed() == QStringLiteral("Q.") && after.trimmed().isEmpty();
            if (!item && !answerShaped) {
                columns.append(c);
            }
        }
    }
    return columns;
}

QString PercentileHeader(const QString& header) {
    return header.trimmed() + QStringLiteral(" percentile");
}

NormGroup NormGroupFromTable(const ResultsTable& table, const QString& name) {
    NormGroup group;
    group.name = name;
    group.sessions = table.rowCount();
    const QList<qsizetype> rows = AllRows(table);
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.kinds.value(c) != ColumnKind::Number || c == table.clientColumn || c == table.dateColumn) {
            continue;
        }
        const QString header = table.headers.at(c).trimmed();
        // Headers are stored trimmed because NormPercentile looks them up trimmed. When two
        // columns share a header, the first from the left is kept.
        if (!group.scoresByHeader.contains(header)) {
            group.scoresByHeader.insert(header, ColumnValues(table, c, rows));
        }
    }
    return group;
}

// Gives none for a header the group does not have, and also for a column without scores, through
// PercentileRank.
std::optional<double> NormPercentile(const NormGroup& group, const QString& header, double score) {
    const auto found = group.scoresByHeader.constFind(header.trimmed());
    if (found == group.scoresByHeader.constEnd()) {
        return std::nullopt;
    }
    return PercentileRank(score, *found);
}

} // namespace quillet
