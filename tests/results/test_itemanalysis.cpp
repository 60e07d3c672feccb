// The item analysis: item columns found through the test, the reliability of
// the sub-scales worked by hand and against R's psych package, percentile
// ranks, the undefined figures.
#include "itemfixtures.h"

#include "core/itemanalysis.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quillet;

namespace {

// Rows may be longer than the headers: noItemColumns() cuts the headers and passes the full rows.
// The columns are classified once all rows are in.
ResultsTable MakeTable(const QStringList& headers, const QList<QList<CellValue>>& rows) {
    ResultsTable table;
    table.title = QStringLiteral("Tiny");
    table.headers = headers;
    for (const QList<CellValue>& row : rows) {
        table.appendRow(row);
    }
    ClassifyColumns(table);
    return table;
}

// A failed check returns from this helper only, so the calling test is marked as failed but runs
// on. The first check also keeps an empty figure from being dereferenced in the second. Seventeen
// digits are printed because that is enough to tell any two doubles apart.
void Near(const std::optional<double>& actual, double expected, double tolerance = 1e-12) {
    QVERIFY2(actual.has_value(), "the figure is undefined");
    QVERIFY2(
        std::abs(*actual - expected) <= tolerance,
        qPrintable(QStringLiteral("%1, expected %2").arg(*actual, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

} // namespace

// The document read in initTestCase() is shared by the tests and must stay unchanged. Qt Test
// pairs undefinedFigures_data() with undefinedFigures() by name and runs the latter once per data
// row.
class TestItemAnalysis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void findsTheItemColumns();
    void handWorkedScale();
    void valuesReplaceOptionNumbers();
    void undefinedFigures_data();
    void undefinedFigures();
    void noItemColumns();
    void csvAndText();
    void percentileRanks();
    void scoreColumns();
    void normGroup();
    void againstPsych();

private:
    QTemporaryDir dir;
    TestDocument tiny;
};

// A failure here makes Qt Test skip all the other tests, so they can rely on a parsed document
// with five questions.
void TestItemAnalysis::initTestCase() {
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tiny.qvr"));
    QVERIFY(WriteText(path, TinyTestText));
    tiny = ReadTestText(path);
    QCOMPARE(tiny.QuestionCount, Number(5));
}

void TestItemAnalysis::findsTheItemColumns() {
    const ResultsTable table = MakeTable(TinyHeaders, TinyRows());
    const QList<ItemColumn> items = FindItemColumns(table, tiny);
    // Question 5 is a short answer: its column is not an item.
    QCOMPARE(items.size(), 4);
    // Column, question and sub-scale per item. Columns count from 0 and questions from 1, so
    // question 1 stands in column 4; question 4 alone belongs to sub-scale 2.
    const int expected[4][3] = {{4, 1, 1}, {5, 2, 1}, {6, 3, 1}, {7, 4, 2}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(items.at(i).column, expected[i][0]);
        QCOMPARE(items.at(i).question, expected[i][1]);
        QCOMPARE(items.at(i).subscale, expected[i][2]);
    }
    // Other settings at export time: the headers' shape is still found, and
    // a sub-scale named like an item is not taken for one.
    QStringList other = TinyHeaders;
    // Column 4 becomes "Item 1:" and column 7 "Item 4:". The short answer in column 8 is renamed
    // as well and must still be left out.
    for (int c = 4; c < other.size(); ++c) {
        other[c] = QStringLiteral("Item %1:").arg(c - 3);
    }
    other[2] = QStringLiteral("Mood");
    const ResultsTable renamed = MakeTable(other, TinyRows());
    const QList<ItemColumn> found = FindItemColumns(renamed, tiny);
    QCOMPARE(found.size(), 4);
    QCOMPARE(found.at(3).column, 7);
    QCOMPARE(found.at(3).question, 4);
}

void TestItemAnalysis::handWorkedScale() {
    const ResultsTable table = MakeTable(TinyHeaders, TinyRows());
    const QList<ItemColumn> items = FindItemColumns(table, tiny);
    const ItemAnalysis analysis = AnalyzeItems(table, tiny, items, AllRows(table));
    // Sleep has one item, Energy none: only Mood is analysed.
    QCOMPARE(analysis.scales.size(), 1);
    QCOMPARE(analysis.singleItemScales, QStringList{QStringLiteral("Sleep")});
    const ScaleReliability& mood = analysis.scales.first();
    QCOMPARE(mood.name, QStringLiteral("Mood"));
    // Of the six sessions, the fifth left question 2 unanswered, so it is dropped from every
    // figure of the scale and counted as incomplete.
    QCOMPARE(mood.n, qsizetype(5));
    QCOMPARE(mood.incomplete, qsizetype(1));
    // Item variances 1, 1/2, 7/10; the sums 2, 5, 8, 6, 3 have variance 5.7.
    Near(mood.alpha, 1.5 * (1 - 2.2 / 5.7)); // 35/38
    QCOMPARE(mood.items.size(), 3);
    const double means[3] = {1, 2, 1.8};
    // The roots of the item variances, which divide by n - 1. The sums show the same divisor:
    // their squared deviations from 4.8 add up to 22.8, and 22.8 / 4 = 5.7.
    const double sds[3] = {1, std::sqrt(0.5), std::sqrt(0.7)};
    // Each item against the sum of the other two: cov / sqrt(var item * var rest).
    const double rDrops[3] = {1.25 / std::sqrt(2.2), 1 / std::sqrt(1.6), 1.25 / std::sqrt(1.75)};
    // Alpha of the two items left, 2 * (1 - their variances / variance of their sum). Without the
    // first item: 2 * (1 - 1.2 / 2.2) = 10/11. Without the second: 2 * (1 - 1.7 / 3.2) = 15/16.
    // Without the third: 2 * (1 - 1.5 / 2.5) = 0.8.
    const double alphasIfDeleted[3] = {10.0 / 11, 15.0 / 16, 0.8};
    for (int i = 0; i < 3; ++i) {
        const ItemFigures& item = mood.items.at(i);
        QCOMPARE(item.header, TinyHeaders.at(4 + i));
        QCOMPARE(item.n, qsizetype(5));
        Near(item.mean, means[i]);
        Near(item.standardDeviation, sds[i]);
        Near(item.rDrop, rDrops[i]);
        Near(item.alphaIfDeleted, alphasIfDeleted[i]);
        // Just the second item may be flagged: 10/11 is about 0.909 and 0.8 is lower still, both
        // below the scale's 0.921.
        QVERIFY(!DeletionRaisesAlpha(mood, item) || i == 1);
    }
    QVERIFY(!AlphaIsLow(mood));
    // Deleting the second item raises alpha from 0.921 to 0.9375.
    QVERIFY(DeletionRaisesAlpha(mood, mood.items.at(1)));
    QVERIFY(!CorrelationIsNegative(mood.items.at(0)));

    // The rows given are the only ones counted: the first three sessions.
    const ItemAnalysis some = AnalyzeItems(table, tiny, items, {0, 1, 2});
    // With these three sessions the items rise in step, so alpha reaches exactly 1: 1.5 * (1 -
    // 1/3).
    QCOMPARE(some.scales.first().n, qsizetype(3));
    // Values (0,1,1) (1,2,2) (2,3,3): every variance 1, the sums' 9.
    Near(some.scales.first().alpha, 1.5 * (1 - 3.0 / 9));
}

void TestItemAnalysis::valuesReplaceOptionNumbers() {
    const ResultsTable table = MakeTable(TinyHeaders, TinyRows());
    const QList<ItemColumn> items = FindItemColumns(table, tiny);
    const ResultsTable values = TableWithItemValues(table, tiny, items);
    QCOMPARE(values.rowCount(), table.rowCount());
    // Question 3 is reverse-keyed: option 3 is worth 1; option 1 of question 1 is worth 0.
    QCOMPARE(values.numberAt(0, 6), 1.0);
    // A value of 0 must still be a number cell, since an empty cell means that the question was
    // not answered.
    QCOMPARE(values.kindAt(0, 4), CellValue::Kind::Number);
    QCOMPARE(values.numberAt(0, 4), 0.0);
    // Unanswered has no value.
    QVERIFY(values.isEmptyAt(4, 5));
    // Other columns are as they were.
    QCOMPARE(values.textAt(1, 0), QStringLiteral("Bob"));
    QCOMPARE(values.textAt(1, 8), QStringLiteral("fine"));
    QCOMPARE(values.numberAt(1, 1), table.numberAt(1, 1));
    QCOMPARE(OptionValue(tiny, 1, 3), std::optional<double>(2));
    // No value for 0, which stands for an unanswered question, for a fraction, or for an option
    // number the question does not have. The caller gets an empty optional, not a 0 that would
    // count as a score.
    QVERIFY(!OptionValue(tiny, 1, 0));
    QVERIFY(!OptionValue(tiny, 1, 1.5));
    QVERIFY(!OptionValue(tiny, 1, 11));
}

void TestItemAnalysis::undefinedFigures_data() {
    QTest::addColumn<QList<QList<int>>>("options"); // q1, q2, q3 per session
    QTest::addColumn<bool>("alphaDefined");
    QTest::addColumn<QList<bool>>("rDropDefined");
    QTest::addColumn<qsizetype>("n");
    // Question 2 has the same answer in every session, so its variance is 0 and its correlation
    // would divide by zero. The sums still vary through the other two items, which keeps alpha
    // defined.
    QTest::newRow("a constant item") << QList<QList<int>>{{1, 2, 3}, {2, 2, 2}, {3, 2, 1}} << true
                                     << QList<bool>{true, false, true} << qsizetype(3);
    // Each session has a 0, an unanswered question, so no session is left to count.
    QTest::newRow("every session incomplete") << QList<QList<int>>{{0, 2, 3}, {2, 0, 2}, {3, 2, 0}} << false
                                              << QList<bool>{false, false, false} << qsizetype(0);
    // The second session is incomplete. One session has a mean, but a variance over n - 1 would
    // divide by zero.
    QTest::newRow("a single complete session") << QList<QList<int>>{{1, 2, 3}, {2, 0, 2}} << false
                                               << QList<bool>{false, false, false} << qsizetype(1);
    // Two equal sessions give equal sums, so the variance that alpha divides by is 0 although n is
    // 2.
    QTest::newRow("every item constant") << QList<QList<int>>{{1, 2, 3}, {1, 2, 3}} << false
                                         << QList<bool>{false, false, false} << qsizetype(2);
}

void TestItemAnalysis::undefinedFigures() {
    QFETCH(QList<QList<int>>, options);
    QFETCH(bool, alphaDefined);
    QFETCH(QList<bool>, rDropDefined);
    QFETCH(qsizetype, n);
    QList<QList<CellValue>> rows;
    for (const QList<int>& session : options) {
        // Four cells fill the client and score columns, which puts the answers into columns 4 to
        // 6, where the headers name questions 1 to 3.
        QList<CellValue> row{CellValue::Text(QStringLiteral("x")), CellValue::Number(0), CellValue::Number(0),
                             CellValue::Number(1)};
        for (const int o : session) {
            row.append(CellValue::Number(o));
        }
        // Question 4 belongs to the other sub-scale, so this constant does not affect the figures
        // of Mood. The headers stop after this column, leaving out the short answer.
        row.append(CellValue::Number(1));
        rows.append(row);
    }
    const ResultsTable table = MakeTable(TinyHeaders.mid(0, 8), rows);
    const ItemAnalysis analysis = AnalyzeItems(table, tiny, FindItemColumns(table, tiny), AllRows(table));
    QCOMPARE(analysis.scales.size(), 1);
    const ScaleReliability& mood = analysis.scales.first();
    QCOMPARE(mood.n, n);
    QCOMPARE(mood.alpha.has_value(), alphaDefined);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(mood.items.at(i).rDrop.has_value(), rDropDefined.at(i));
        // An undefined correlation must not be reported as a negative one.
        if (!rDropDefined.at(i)) {
            QVERIFY(!CorrelationIsNegative(mood.items.at(i)));
        }
    }
    // A mean needs one complete session and a standard deviation two, so the row with a single
    // complete session has the first without the second.
    QCOMPARE(mood.items.at(0).mean.has_value(), n > 0);
    QCOMPARE(mood.items.at(0).standardDeviation.has_value(), n > 1);
    // Undefined figures are empty fields, never a number such as nan or 0.
    const QString csv = QString::fromUtf8(ReliabilityCsv(analysis));
    QVERIFY(!csv.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    QVERIFY(!csv.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
    // The line breaks on both sides make this match the whole record: scale, no item, n, then
    // three empty fields for alpha, r_drop and alpha_if_deleted.
    if (!alphaDefined) {
        QVERIFY2(csv.contains(QStringLiteral("\r\nMood,,%1,,,\r\n").arg(n)), qPrintable(csv));
    }
    // The second item is the one whose correlation is undefined in all the data rows. The text
    // stops before the last field, because alpha_if_deleted may hold a figure there.
    if (!rDropDefined.at(1)) {
        QVERIFY2(csv.contains(QStringLiteral("\r\nMood,Q.2 ,%1,,,").arg(n)), qPrintable(csv));
    }
}

void TestItemAnalysis::noItemColumns() {
    // A workbook exported without "Multichoice Answers".
    const ResultsTable table = MakeTable(TinyHeaders.mid(0, 4), TinyRows());
    const QList<ItemColumn> items = FindItemColumns(table, tiny);
    QVERIFY(items.isEmpty());
    const ItemAnalysis analysis = AnalyzeItems(table, tiny, items, AllRows(table));
    QVERIFY(analysis.scales.isEmpty());
    // With nothing to analyse, the output is still the header record, so a reader finds the same
    // columns as usual.
    QCOMPARE(QString::fromUtf8(ReliabilityCsv(analysis)),
             QStringLiteral("scale,item,n,alpha,r_drop,alpha_if_deleted\r\n"));
    // A two-item scale has no alpha if an item is deleted: one item is left.
    const ResultsTable two = MakeTable(TinyHeaders.mid(0, 6), TinyRows());
    // The headers end after question 2, so Mood is analysed with the two of its three items that
    // have a column.
    const ItemAnalysis pair = AnalyzeItems(two, tiny, FindItemColumns(two, tiny), AllRows(two));
    QCOMPARE(pair.scales.size(), 1);
    QVERIFY(pair.scales.first().alpha.has_value());
    // Alpha for k items has the factor k / (k - 1), which divides by zero for the one item left.
    // The correlation below stays defined, as the rest is then simply the other item.
    QVERIFY(!pair.scales.first().items.at(0).alphaIfDeleted.has_value());
    QVERIFY(pair.scales.first().items.at(0).rDrop.has_value());
}

void TestItemAnalysis::csvAndText() {
    const ResultsTable table = MakeTable(TinyHeaders, TinyRows());
    const ItemAnalysis analysis = AnalyzeItems(table, tiny, FindItemColumns(table, tiny), AllRows(table));
    const QString csv = QString::fromUtf8(ReliabilityCsv(analysis));
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6); // header, scale, three items, the empty rest
    QCOMPARE(lines.at(0), QStringLiteral("scale,item,n,alpha,r_drop,alpha_if_deleted"));
    // A scale's record leaves the item field and the last two fields empty; an item's record
    // leaves alpha empty instead.
    QCOMPARE(lines.at(1), QStringLiteral("Mood,,5,%1,,").arg(ShortestNumber(35.0 / 38)));
    // Full precision: the fields read back as the very figures.
    const QStringList item = lines.at(2).split(u',');
    QCOMPARE(item.size(), 6);
    // The header goes out as it stands in the table, with its trailing space.
    QCOMPARE(item.at(1), QStringLiteral("Q.1 "));
    QCOMPARE(item.at(3), QString());
    QCOMPARE(item.at(4).toDouble(), *analysis.scales.first().items.at(0).rDrop);
    QCOMPARE(item.at(5).toDouble(), *analysis.scales.first().items.at(0).alphaIfDeleted);
    QCOMPARE(lines.at(5), QString());

    const QString text = ReliabilityText(analysis);
    // The text rounds to three decimals where the CSV does not: 35/38 shows as 0.921 and the
    // 0.9375 without the second item as 0.938.
    QVERIFY2(text.contains(QStringLiteral("0.921")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("0.938")), qPrintable(text));
    QVERIFY(text.startsWith(QStringLiteral("Scale / item")));
}

void TestItemAnalysis::percentileRanks() {
    // Worked by hand: 1, 2, 2, 3, 3, 3, 7 and two cells without a number.
    // 1: (0 + 1/2) / 7; 2: (1 + 2/2) / 7; 3: (3 + 3/2) / 7; 7: (6 + 1/2) / 7.
    const QList<QList<CellValue>> cells = {
        {CellValue::Number(3)}, {CellValue::Number(1)}, {CellValue::Text(QStringLiteral("n/a"))},
        {CellValue::Number(2)}, {CellValue::Number(3)}, {CellValue::Number(7)},
        {CellValue()},          {CellValue::Number(2)}, {CellValue::Number(3)}};
    const ResultsTable table = MakeTable({QStringLiteral("Total Score")}, cells);
    // One entry per row given, in the same order. Text and empty cells get an empty entry and are
    // left out of the divisor, hence 7 and not 9.
    const std::vector<std::optional<double>> ranks = PercentileRanks(table, 0, AllRows(table));
    const std::optional<double> expected[9] = {100 * 4.5 / 7, 100 * 0.5 / 7, std::nullopt,
                                               100 * 2.0 / 7, 100 * 4.5 / 7, 100 * 6.5 / 7,
                                               std::nullopt,  100 * 2.0 / 7, 100 * 4.5 / 7};
    QCOMPARE(ranks.size(), size_t(9));
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(ranks[size_t(i)].has_value(), expected[i].has_value());
        if (expected[i]) {
            Near(ranks[size_t(i)], *expected[i]);
        }
    }
    // Among the shown rows only: 3, 1, 3 give 3 the rank (1 + 2/2) / 3.
    const std::vector<std::optional<double>> some = PercentileRanks(table, 0, {0, 1, 4});
    Near(some[0], 100 * 2.0 / 3);
    // The lowest of the three values counts half of itself: (0 + 1/2) / 3.
    Near(some[1], 100 * 0.5 / 3);
    // A single session stands at 50; a value among others, not one of them.
    Near(PercentileRanks(table, 0, {5})[0], 50);
    Near(PercentileRank(3, {1, 2, 2, 3, 3, 3, 7}), 100 * 4.5 / 7);
    // Six values lie below 4 and none equals it, so no half is added: 6/7. A value below all the
    // others ranks 0, while an empty list has no rank because there is nothing to divide by.
    Near(PercentileRank(4, {1, 2, 2, 3, 3, 3, 7}), 100 * 6.0 / 7);
    Near(PercentileRank(0, {1, 2}), 0);
    QVERIFY(!PercentileRank(1, {}).has_value());
}

void TestItemAnalysis::scoreColumns() {
    const ResultsTable table = MakeTable(TinyHeaders, TinyRows());
    const QList<ItemColumn> items = FindItemColumns(table, tiny);
    // Column 0 holds the client's name, 4 to 7 are items and 8 is the short answer, which leaves 1
    // to 3 as scores.
    QCOMPARE(ScoreColumns(table, &tiny, items), (QList<int>{1, 2, 3}));
    // Without the test, the answer-shaped columns are left out by their headers.
    QCOMPARE(ScoreColumns(table, nullptr, {}), (QList<int>{1, 2, 3}));
    QCOMPARE(PercentileHeader(QStringLiteral("Total Score")), QStringLiteral("Total Score percentile"));
}

void TestItemAnalysis::normGroup() {
    const ResultsTable table = MakeTable(TinyHeaders, TinyRows());
    const NormGroup group = NormGroupFromTable(table, QStringLiteral("tiny results.exl"));
    // All six sessions count here, also the one with an unanswered question that the reliability
    // figures leave out.
    QCOMPARE(group.sessions, qsizetype(6));
    // Totals 3, 7, 10, 7, 6, 4: a client's 7 stands above three, level with two.
    Near(NormPercentile(group, QStringLiteral("Total Score"), 7), 100 * 4.0 / 6);
    // Mood sums 2, 5, 8, 6, 4, 3; a score no one had.
    Near(NormPercentile(group, QStringLiteral("Mood"), 7), 100 * 5.0 / 6);
    // Headers match without their spaces; the client's column is no score.
    Near(NormPercentile(group, QStringLiteral("Q.1"), 1), 100 * 1.0 / 6);
    // An empty result, not a rank of 0, tells the caller that there are no scores to compare with
    // under this name.
    QVERIFY(!NormPercentile(group, QStringLiteral("Client"), 1).has_value());
    QVERIFY(!NormPercentile(group, QStringLiteral("Energy"), 1).has_value());
}

void TestItemAnalysis::againstPsych() {
    const QString rscript = QStandardPaths::findExecutable(QStringLiteral("Rscript"));
    if (rscript.isEmpty()) {
        QSKIP("Rscript is not installed (Debian: r-base-core, r-cran-psych)");
    }
    // Rscript may be present without the package. Loading it in a trial run ends with a nonzero
    // exit code in that case, and the test is then skipped, not failed.
    QProcess probe;
    probe.start(rscript, {QStringLiteral("-e"), QStringLiteral("library(psych)")});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        QSKIP("R's psych package is not installed (Debian: r-cran-psych)");
    }
    const QString testPath = dir.filePath(QStringLiteral("factors.qvr"));
    QVERIFY(WriteText(testPath, FactorModel::testText()));
    const TestDocument doc = ReadTestText(testPath);
    const QList<QList<int>> sessions = FactorModel::sessions(600, 20261219);

    // The two score columns come first and are filled with zeros below; the reliability figures
    // are worked out from the item columns.
    QStringList headers = {QStringLiteral("Worry"), QStringLiteral("Drive")};
    for (int i = 1; i <= FactorModel::Items; ++i) {
        headers.append(QStringLiteral("Q.%1 ").arg(i));
    }
    QList<QList<CellValue>> rows;
    // The values of the complete sessions, per scale, as R reads them.
    QByteArray csv[2] = {"a,b,c,d\n", "a,b,c,d\n"};
    for (const QList<int>& options : sessions) {
        QList<CellValue> row{CellValue::Number(0), CellValue::Number(0)};
        for (const int o : options) {
            row.append(CellValue::Number(o));
        }
        rows.append(row);
        for (int scale = 0; scale < 2; ++scale) {
            QByteArrayList fields;
            bool complete = true;
            // Each scale owns four neighbouring items: 0 to 3 for the first, 4 to 7 for the
            // second.
            for (int i = scale * 4; i < scale * 4 + 4; ++i) {
                const int o = options.at(i);
                complete = complete && o > 0;
                // Items with a negative loading are reversed: 6 - o turns option 2 into 4 and
                // leaves 3 as it is. An unanswered 0 would become 6 here, but such a session is
                // not written out.
                fields.append(QByteArray::number(FactorModel::Loadings[i] < 0 ? 6 - o : o));
            }
            // Leaving out incomplete sessions per scale matches what AnalyzeItems() does, so both
            // sides work on the same rows.
            if (complete) {
                csv[scale] += fields.join(',') + '\n';
            }
        }
    }
    ResultsTable table;
    table.headers = headers;
    for (const QList<CellValue>& row : rows) {
        table.appendRow(row);
    }
    ClassifyColumns(table);
    // The table holds the raw option numbers, so the reversal has to come from the test document,
    // while R is given values that are already reversed.
    const ItemAnalysis analysis = AnalyzeItems(table, doc, FindItemColumns(table, doc), AllRows(table));
    QCOMPARE(analysis.scales.size(), 2);

    // check.keys = FALSE keeps psych from reversing items by itself. The output is one line of ten
    // figures: n, alpha, four r.drop values and four alphas with an item dropped.
    const QString script = QStringLiteral(
        "suppressMessages(library(psych))\n"
        "args <- commandArgs(trailingOnly = TRUE)\n"
        "x <- read.csv(args[1])\n"
        "a <- psych::alpha(x, check.keys = FALSE, warnings = FALSE)\n"
        "cat(nrow(x), sprintf('%.17g', a$total$raw_alpha), sprintf('%.17g', a$item.stats$r.drop),\n"
        "    sprintf('%.17g', a$alpha.drop$raw_alpha), '\\n')\n");
    for (int scale = 0; scale < 2; ++scale) {
        const QString data = dir.filePath(QStringLiteral("scale%1.csv").arg(scale + 1));
        QVERIFY(WriteText(data, csv[scale]));
        QProcess r;
        // The path after the expression reaches the script as args[1].
        r.start(rscript, {QStringLiteral("-e"), script, data});
        QVERIFY(r.waitForFinished(120000));
        QVERIFY2(r.exitCode() == 0, r.readAllStandardError().constData());
        const QStringList figures =
            QString::fromUtf8(r.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        // At least ten, not exactly ten: the line break that cat prints last follows a space and
        // so becomes a part of its own.
        QVERIFY2(figures.size() >= 10, qPrintable(figures.join(u' ')));
        const ScaleReliability& ours = analysis.scales.at(scale);
        QCOMPARE(ours.n, qsizetype(figures.at(0).toLongLong()));
        // Guards against agreement over a handful of rows: more than 500 of the 600 sessions must
        // be complete.
        QVERIFY(ours.n > 500);
        Near(ours.alpha, figures.at(1).toDouble(), 1e-6);
        // The reverse-keyed items, taken through their values, hold the scale together.
        QVERIFY(*ours.alpha > 0.6);
        for (int i = 0; i < 4; ++i) {
            // Figures 2 to 5 are the correlations and 6 to 9 the alphas, so the item at index 2 is
            // compared with figures 4 and 8.
            Near(ours.items.at(i).rDrop, figures.at(2 + i).toDouble(), 1e-6);
            Near(ours.items.at(i).alphaIfDeleted, figures.at(6 + i).toDouble(), 1e-6);
        }
        qInfo("%s: n %lld, alpha %s (R %s)", qPrintable(ours.name), qlonglong(ours.n),
              qPrintable(ShortestNumber(*ours.alpha)), qPrintable(figures.at(1)));
    }
}

// Creates an application object without a GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestItemAnalysis)
#include "test_itemanalysis.moc"
