// Item analysis of a results workbook: which columns hold the chosen option
// of which question, the options' values through the test, the reliability
// of each sub-scale (Cronbach's alpha and the figures of its items), and the
// percentile ranks of scores among a set of sessions.
//
// Figures that are undefined (a constant item's correlation, the alpha of a
// one-item remainder, anything over fewer than two sessions) are empty
// optionals, shown as "n/a" and written as empty CSV fields, never as a number.
#pragma once

#include "core/resultstable.h"
#include "document/testdocument.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quillet {

// An item column: a column of the workbook holding the number of the option
// chosen for a multiple-choice question of the test (0: none chosen).
struct ItemColumn {
    int column = 0;
    int question = 0;
    int subscale = 0; // the question's sub-scale, 0 when it has none
};

// The item columns of a table, in column order. The export heads them with
// the program's question prefix and suffix around the question's number
// ("Q.1 "); since the settings may have changed since, the headers are
// matched by their shape: a prefix, the number, a suffix, the pattern shared
// by most columns naming multiple-choice questions of the test (the given
// prefix and suffix first). The client, date, total and sub-scale columns are
// never item columns.
QList<ItemColumn> FindItemColumns(const ResultsTable& table, const TestDocument& doc,
                                  const QString& prefix = QStringLiteral("Q."),
                                  const QString& suffix = QStringLiteral(" "));

// The value of option `option` of question q; none for an option outside
// 1..OptionCapacity (0 is "not answered").
std::optional<double> OptionValue(const TestDocument& doc, int question, double option);

// A copy of the table whose item columns hold the chosen options' values
// instead of their numbers; unanswered, empty and unknown cells are emptied
// (they have no value).
ResultsTable TableWithItemValues(const ResultsTable& table, const TestDocument& doc,
                                 const QList<ItemColumn>& items);

struct ItemFigures {
    int column = 0;
    int question = 0;
    QString header;
    qsizetype n = 0;
    std::optional<double> mean;
    std::optional<double> standardDeviation; // sample SD (n - 1)
    // The corrected item–total correlation: the item against the sum of the
    // scale's other items (undefined when either is constant).
    std::optional<double> rDrop;
    // The scale's alpha without the item (undefined for a one-item remainder).
    std::optional<double> alphaIfDeleted;
};

struct ScaleReliability {
    int subscale = 0;
    QString name;
    // The sessions used: those that answered every item of the scale.
    qsizetype n = 0;
    // Sessions shown that were left out for an unanswered item.
    qsizetype incomplete = 0;
    // Cronbach's alpha, raw, from the covariances: k/(k-1) (1 - sum of the
    // item variances / variance of the sum).
    std::optional<double> alpha;
    QList<ItemFigures> items;
};

struct ItemAnalysis {
    QList<ScaleReliability> scales;
    // Sub-scales with a single item column, which have no reliability.
    QStringList singleItemScales;
};

// The reliability of every sub-scale with two or more item columns, over the
// given rows of the table (the option numbers as the workbook holds them).
ItemAnalysis AnalyzeItems(const ResultsTable& table, const TestDocument& doc, const QList<ItemColumn>& items,
                          const QList<qsizetype>& rows);

// The low figures a test author should look at.
bool AlphaIsLow(const ScaleReliability& scale);                              // alpha below 0.7
bool DeletionRaisesAlpha(const ScaleReliability& scale, const ItemFigures&); // alpha if deleted > alpha
bool CorrelationIsNegative(const ItemFigures& item);                         // r.drop < 0

// The reliability table as CSV: the header "scale,item,n,alpha,r_drop,
// alpha_if_deleted", then per scale a row with the item empty (n and alpha),
// followed by a row per item (n, r_drop, alpha_if_deleted); figures at full
// precision, undefined ones as empty fields.
QByteArray ReliabilityCsv(const ItemAnalysis& analysis);
// The same as an aligned plain-text table with the items' means and SDs,
// figures to three decimals, "n/a" where undefined.
QString ReliabilityText(const ItemAnalysis& analysis);
// A figure to three decimals, "n/a" when undefined.
QString ReliabilityFigure(const std::optional<double>& value);

// The percentile rank of each row's number in `column` among the given rows
// (mid-rank: the share of the numbers below it plus half the share equal to
// it, in percent), in the order of `rows`; none for a row whose cell holds no
// number (such rows do not count).
std::vector<std::optional<double>> PercentileRanks(const ResultsTable& table, int column,
                                                   const QList<qsizetype>& rows);
// The percentile rank of a value among a set of numbers (the value need not
// be one of them); none when the set is empty.
std::optional<double> PercentileRank(double value, const QList<double>& among);

// The columns whose percentile ranks the overview shows: the total and the
// sub-scales (by the test's names when it is known; without it, every number
// column that is not the client, the date or an item column).
QList<int> ScoreColumns(const ResultsTable& table, const TestDocument* doc, const QList<ItemColumn>& items);

// "Total Score percentile".
QString PercentileHeader(const QString& header);

// A results workbook taken as the norm group of a client's report: the
// scores of its sessions, by the header of their column.
struct NormGroup {
    QString name; // the workbook's file name, as a report names the group
    qsizetype sessions = 0;
    QHash<QString, QList<double>> scoresByHeader; // headers trimmed
};
NormGroup NormGroupFromTable(const ResultsTable& table, const QString& name);
// The percentile rank of a score among the group's scores in the column
// headed `header` (the export heads a sub-scale's column with its name, the
// total's "Total Score"); none when the group has no such column or no
// score in it.
std::optional<double> NormPercentile(const NormGroup& group, const QString& header, double score);

} // namespace quillet
