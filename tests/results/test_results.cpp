// The window-free parts of the results: figures, histograms, the workbook read
// back as a table, filters, CSV, the PDF report and the tool's commands.
#include "resultsfixtures.h"
#include "spreadsheetapps.h"
#include "support/processes.h"
#include "workbook/sheetreader.h"

#include "core/pdfreport.h"
#include "core/resultschart.h"
#include "core/resultstable.h"
#include "core/statistics.h"
#include "document/testreader.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quillet;

// QTest::addColumn and QFETCH pass values through Qt's meta-type system, so CellValue has to be
// declared to it before csvDisarmsFormulas_data can use it as a column. The macro specialises a Qt
// template and so has to stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(quillet::CellValue)

namespace {

// The fixture directory comes in as a string literal from the build, so the path is joined at
// compile time and does not depend on the directory the test is started from.
const QString StressCheck = QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr");

// What one run of the tool left behind. The status starts at -1, so a Run that was never filled in
// cannot pass for a successful exit with 0.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs the command-line tool and hands back its exit status and both output streams. LC_ALL
// overrides LANG and the other LC_ variables, so the expected texts hold whatever the locale of
// the machine; the rest of the environment is inherited.
Run Tool(const QStringList& args, const QString& locale = QStringLiteral("en_US.UTF-8")) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    const ProcessRun run = RunProcess(QStringLiteral(QUILLET_TOOL), args, QString(), environment);
    // Decoding as UTF-8 keeps names such as "Zoë" comparable with the literals in the tests.
    return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

// The text of a PDF as pdftotext gives it; empty when it could not run.
QString PdfText(const QString& pdf) {
    // The final "-" sends the text to standard output instead of a file, and -layout keeps what
    // stands side by side on one line. The tests rely on that when they look for a table row such
    // as "Sleep 3 2–5 1–3" as a single line.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A program that cannot be started makes waitForFinished return false, so a missing pdftotext,
    // a timeout and an error exit all end in the same empty string. A caller that needs the text
    // has to look for the program first or check for emptiness.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs of spaces as one: a PDF places words, and pdftotext puts one space
// between words however wide the gap.
QString Squeezed(QString text) {
    // Spaces and tabs only: with \s the line breaks would be swallowed too, and the line-by-line
    // comparisons would have nothing to compare. Being static, the pattern is compiled once.
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    // pdftotext ends a page with a form feed, which would otherwise stick to the first line of the
    // next page and spoil a whole-line comparison. The parameter is taken by value, so removing it
    // here leaves the caller's string as it was.
    QStringList lines = text.remove(QLatin1Char('\f')).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = line.replace(spaces, QStringLiteral(" ")).trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

// Loads and parses the fixture, in that order, since parsing works on what was loaded. QVERIFY
// returns from a void function and cannot be used here, so a missing fixture ends the whole run
// through qFatal rather than giving the tests an empty document.
TestDocument StressDocument() {
    TestDocument doc;
    if (!LoadTestFile(doc, StressCheck)) {
        qFatal("fixture missing");
    }
    ParseTest(doc);
    return doc;
}

// One session of the three-question fixture, indexed by question number from 1. Question 2 is left
// without a choice, so the scores come from questions 1 and 3 alone: 3 + 1 gives the total of 4
// that the report tests expect. The tool's "--answer 1=2", "2=" and "3=1" describe the same
// session.
SessionAnswers StressAnswers() {
    SessionAnswers answers(3);
    answers.ChosenOption[1] = 2; // Often, 3
    answers.ChosenOption[3] = 1; // Rarely, 1
    answers.FurthestAnswered = 3;
    return answers;
}

// The fixture's sessions as a table built in memory, with no workbook involved, so filters and CSV
// are tested apart from reading. ClassifyColumns has to come after the rows, because a column's
// kind depends on the cells it holds.
ResultsTable StressTable() {
    ResultsTable table;
    table.title = QStringLiteral("Stress Check");
    table.headers = StressHeaders;
    for (const QList<CellValue>& row : StressRows()) {
        table.appendRow(row);
    }
    ClassifyColumns(table);
    return table;
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in _data
// is no test itself: it fills the rows for the slot of the same name, which then runs once per
// row. The class has no fields, so tests share no state and each can be run alone; files go into a
// temporary directory of the test's own.
class TestResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statistics_data();
    void statistics();
    void histogram_data();
    void histogram();
    void readsTheExportsLayout();
    void tableEndsWhereTheExportWouldWrite();
    void aWorkbookOpenElsewhereIsStillRead();
    void workbookFailures();
    void clientColumnOfZerosStaysText();
    void filters_data();
    void filters();
    void csvFields_data();
    void csvFields();
    void csvTable();
    void figures_data();
    void figures();
    void summaryFigures();
    void aTextCellLeavesTheColumnItsFigures();
    void csvDisarmsFormulas_data();
    void csvDisarmsFormulas();
    void csvOpensWithoutFormulasInLibreOffice();
    void againstOpenpyxl();
    void findsTheTestBesideTheWorkbook();
    void bandLabels_data();
    void bandLabels();
    void chartMarksLieInTheirBands_data();
    void chartMarksLieInTheirBands();
    void histogramBandsCoverTheirBins();
    void pdfHoldsEveryLineOfTheReport();
    void pdfScoresFollowTheReportOptions();
    void pdfPageSizeByLocale();
    void pdfWriteFailureIsReported();
    void chartFiles();
    void toolReportPdf();
    void toolReportPdfNorms();
    void toolSummary();
    void toolSummaryFailures();
};

// Rows for ComputeStatistics. The deviation is that of a sample, the squares divided by count - 1,
// which is why it needs two values at least.
void TestResults::statistics_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // NaN in the sd column means that no deviation is expected; statistics() turns it into a check
    // of has_value(). It is never compared as a number, since NaN equals nothing, itself included.
    const double undefined = std::nan("");
    // With no values the mean, minimum and maximum are plain zeros and only the deviation is
    // missing, so a reader of these figures must look at the count to tell "none" from "zero".
    QTest::newRow("none") << QList<double>{} << qsizetype(0) << 0.0 << undefined << 0.0 << 0.0;
    // One value has no deviation: undefined, not 0.
    QTest::newRow("one") << QList<double>{5} << qsizetype(1) << 5.0 << undefined << 5.0 << 5.0;
    // Deviations -2, 1, 4, -3: squares 30, divided by 3.
    QTest::newRow("totals") << QList<double>{4, 7, 10, 3} << qsizetype(4) << 6.0 << std::sqrt(10.0) << 3.0
                            << 10.0;
    // Deviations of -1 and 1 around -3: squares 2, divided by 1. The minimum is the value furthest
    // below zero, which a search starting from 0 for the maximum would also get wrong at the other
    // end (-2).
    QTest::newRow("negative") << QList<double>{-4, -2} << qsizetype(2) << -3.0 << std::sqrt(2.0) << -4.0
                              << -2.0;
    // A deviation of 0 is a real result here, unlike the missing one of a single value.
    QTest::newRow("all equal") << QList<double>{2, 2, 2} << qsizetype(3) << 2.0 << 0.0 << 2.0 << 2.0;
    // Large values close together lose nothing: the deviations are 4, 7, 13, 16 around 10.
    QTest::newRow("large and close") << QList<double>{1e9 + 4, 1e9 + 7, 1e9 + 13, 1e9 + 16} << qsizetype(4)
                                     << 1e9 + 10 << std::sqrt(30.0) << 1e9 + 4 << 1e9 + 16;
}

void TestResults::statistics() {
    QFETCH(QList<double>, values);
    QFETCH(qsizetype, count);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(double, min);
    QFETCH(double, max);
    const ColumnStatistics s = ComputeStatistics(values);
    QCOMPARE(s.count, count);
    // The tolerance is absolute on purpose. QCOMPARE on doubles allows a relative difference of
    // about 1e-12, which near 1e9 is as much as 0.001. Neighbouring doubles there lie about 1.2e-7
    // apart, so the row with large values passes only if the mean is the very same double.
    QVERIFY2(std::fabs(s.mean - mean) < 1e-9, qPrintable(QString::number(s.mean, 'g', 17)));
    QCOMPARE(s.standardDeviation.has_value(), !std::isnan(sd));
    // The guard keeps the comparison from dereferencing an empty optional, which is undefined
    // behaviour; the line before has already failed the test if the presence was wrong.
    if (s.standardDeviation) {
        QVERIFY2(std::fabs(*s.standardDeviation - sd) < 1e-9,
                 qPrintable(QString::number(*s.standardDeviation, 'g', 17)));
    }
    QCOMPARE(s.minimum, min);
    QCOMPARE(s.maximum, max);
}

// Rows for ComputeHistogram. The two "extra" columns are optional bounds that stretch the axis
// beyond the values, as a score range does; NaN stands for "no bound".
void TestResults::histogram_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("maxBins");
    QTest::addColumn<double>("extraLow");
    QTest::addColumn<double>("extraHigh");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<qsizetype>>("counts");
    const double none = std::nan("");
    // The scores run from 3 to 10, which makes eight bins of one score each. The counts belong to
    // 3, 4, 5, 6, 7, 8, 9 and 10, so 7, which occurs twice, is the fifth bin.
    QTest::newRow("one bin per score") << QList<double>{4, 7, 10, 3, 7} << 40 << none << none << 3.0 << 1.0
                                       << QList<qsizetype>{1, 1, 0, 0, 2, 0, 0, 1};
    // Values 2 and 3 alone would need two bins; the bounds 0 and 6 make it seven, with empty bins
    // on both sides.
    QTest::newRow("ranges widen the bins")
        << QList<double>{2, 3} << 40 << 0.0 << 6.0 << 0.0 << 1.0 << QList<qsizetype>{0, 0, 1, 1, 0, 0, 0};
    // 0..99 in at most 10 bins: width 10, the greatest value in the last bin.
    QTest::newRow("wide scores") << QList<double>{0, 9, 10, 55, 99} << 10 << none << none << 0.0 << 10.0
                                 << QList<qsizetype>{2, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // 0..10 is 11 scores: 5 bins would need width 3 (0-2 .. 9-11), 4 bins.
    QTest::newRow("uneven span") << QList<double>{0, 10} << 5 << none << none << 0.0 << 3.0
                                 << QList<qsizetype>{1, 0, 0, 1};
    // The bins stand for -3, -2 and -1. Counting from the least value rather than from 0 keeps the
    // index of a negative score at 0 or above.
    QTest::newRow("negative") << QList<double>{-3, -1, -1} << 40 << none << none << -3.0 << 1.0
                              << QList<qsizetype>{1, 0, 2};
    // No values means no bins at all, not one empty bin. The first and width given here only fill
    // their columns, as histogram() leaves them uncompared when no counts are expected.
    QTest::newRow("nothing") << QList<double>{} << 40 << none << none << 0.0 << 1.0 << QList<qsizetype>{};
}

void TestResults::histogram() {
    QFETCH(QList<double>, values);
    QFETCH(int, maxBins);
    QFETCH(double, extraLow);
    QFETCH(double, extraHigh);
    QFETCH(double, first);
    QFETCH(double, width);
    QFETCH(QList<qsizetype>, counts);
    // Data columns hold plain doubles while the function takes optionals, so the NaN marker is
    // turned back into nullopt here.
    const Histogram h =
        ComputeHistogram(values, maxBins, std::isnan(extraLow) ? std::nullopt : std::optional(extraLow),
                         std::isnan(extraHigh) ? std::nullopt : std::optional(extraHigh));
    QCOMPARE(h.counts, counts);
    if (!counts.isEmpty()) {
        QCOMPARE(h.first, first);
        QCOMPARE(h.width, width);
        // maxBins is an upper limit, not a wish: when the span does not divide evenly the bins
        // grow wider and fewer, never more than asked for.
        QVERIFY(h.counts.size() <= maxBins);
    }
}

// A round trip: the export's writer makes the workbook, the reader turns it back into a table, and
// the figures are worked out from that table. A change in the layout on either side alone shows up
// here.
void TestResults::readsTheExportsLayout() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stress.exl"));
    QVERIFY(WriteResultsWorkbook(path, QStringLiteral("Stress Check"), StressHeaders, StressRows()));
    // Both start at -1, a value that no progress report gives, so a callback that was never called
    // fails the comparisons below.
    qsizetype lastDone = -1;
    double lastFraction = -1;
    const ResultsLoad load = ReadResultsWorkbook(path, [&](qsizetype done, double fraction) {
        lastDone = done;
        lastFraction = fraction;
        // True lets the reading go on; false cancels it, as workbookFailures() does.
        return true;
    });
    QVERIFY2(!load.failure.failed(), qPrintable(load.failure.description));
    const ResultsTable& table = load.table;
    QCOMPARE(table.title, QStringLiteral("Stress Check"));
    QCOMPARE(table.headers, StressHeaders);
    QCOMPARE(table.rowCount(), 4);
    // The last progress report has to come after the final row, with all 4 sessions counted and
    // the fraction at its full 1.0.
    QCOMPARE(lastDone, 4);
    QCOMPARE(lastFraction, 1.0);
    // Rows count from 0 at the first session; title and headers are kept apart from them. Row 2 is
    // therefore the third session.
    QCOMPARE(table.cell(2, 0), CellValue::Text(QStringLiteral("Cleo")));
    QCOMPARE(table.cell(2, 1), CellValue::Date(QDate(2026, 3, 9)));
    QCOMPARE(table.cell(2, 2), CellValue::Number(10));
    // A row past the end gives an empty cell instead of an out-of-range access, so callers may ask
    // without checking first.
    QCOMPARE(table.cell(9, 0), CellValue());
    QCOMPARE(table.kinds, (QList<ColumnKind>{ColumnKind::Text, ColumnKind::Date, ColumnKind::Number,
                                             ColumnKind::Number, ColumnKind::Number, ColumnKind::Number}));
    QCOMPARE(table.clientColumn, 0);
    QCOMPARE(table.dateColumn, 1);
    QCOMPARE(table.totalColumn, 2);

    // Six columns give four summaries: the client's text and the date have no mean, so
    // SummarizeColumns passes them over. The summaries keep the table's order but not its column
    // numbers, and index 0 is Total Score, column 2.
    const QList<ColumnSummary> s = SummarizeColumns(table, AllRows(table));
    QCOMPARE(s.size(), 4);
    QCOMPARE(s.at(0).header, QStringLiteral("Total Score"));
    // Worked by hand: totals 4, 7, 10, 3; sleep 3, 5, 6, 1 (squares 14.75);
    // tension 1, 2, 4, 2 (squares 4.75); Q.1 2, 2, 1, 1.
    const double expected[][5] = {{4, 6, std::sqrt(10.0), 3, 10},
                                  {4, 3.75, std::sqrt(14.75 / 3), 1, 6},
                                  {4, 2.25, std::sqrt(4.75 / 3), 1, 4},
                                  {4, 1.5, std::sqrt(1.0 / 3), 1, 2}};
    // The deviation is taken with value(), which throws if it is missing, so a lost deviation
    // cannot slip through as some other number.
    for (int i = 0; i < 4; ++i) {
        const ColumnStatistics& f = s.at(i).statistics;
        QCOMPARE(double(f.count), expected[i][0]);
        QVERIFY(std::fabs(f.mean - expected[i][1]) < 1e-12);
        QVERIFY(std::fabs(f.standardDeviation.value() - expected[i][2]) < 1e-12);
        QCOMPARE(f.minimum, expected[i][3]);
        QCOMPARE(f.maximum, expected[i][4]);
    }
    // Means and deviations have two places even when whole (6.00), while a whole minimum or
    // maximum is written without any (3, 10). Names are aligned left and figures right, so the
    // widths depend on the longest entry of each column.
    QCOMPARE(SummaryText(s), QStringLiteral("Column       Count  Mean    SD  Min  Max\n"
                                            "Total Score      4  6.00  3.16    3   10\n"
                                            "Sleep            4  3.75  2.22    1    6\n"
                                            "Tension          4  2.25  1.26    1    4\n"
                                            "Q.1              4  1.50  0.58    1    2\n"));
}

void TestResults::tableEndsWhereTheExportWouldWrite() {
    // Row 6 has an empty first cell: the next export writes there, and the
    // row after it is not part of the results.
    QList<QList<CellValue>> rows = StressRows();
    // The headers are in sheet row 3 and the sessions begin in row 4, which puts index 2 in row 6.
    rows[2][0] = CellValue::Empty();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gap.exl"));
    QVERIFY(WriteResultsWorkbook(path, QStringLiteral("Stress Check"), StressHeaders, rows));
    const ResultsLoad load = ReadResultsWorkbook(path);
    // Two rows, although the fourth session is complete: an empty first cell ends the table, it is
    // not skipped.
    QCOMPARE(load.table.rowCount(), 2);

    // No header row: no columns and no sessions.
    const QString bare = dir.filePath(QStringLiteral("bare.exl"));
    QVERIFY(WriteResultsWorkbook(bare, QStringLiteral("Stress Check"), {}, {}));
    const ResultsLoad empty = ReadResultsWorkbook(bare);
    // A workbook without results is a valid one. It must not be reported as a failure, and the
    // summary of a table with no columns has to come out empty rather than reach for a column 0.
    QVERIFY(!empty.failure.failed());
    QCOMPARE(empty.table.columnCount(), 0);
    QCOMPARE(empty.table.rowCount(), 0);
    QVERIFY(SummarizeColumns(empty.table, AllRows(empty.table)).isEmpty());
}

void TestResults::aWorkbookOpenElsewhereIsStillRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stress.exl"));
    QVERIFY(WriteResultsWorkbook(path, QStringLiteral("Stress Check"), StressHeaders, StressRows()));
    // LibreOffice marks an open document with a file of this name beside it: ".~lock." before the
    // document's name and "#" after it.
    QFile lock(dir.filePath(QStringLiteral(".~lock.stress.exl#")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(",someone,host,01.01.2026 10:00,file:///home/someone/.config/libreoffice/4;");
    lock.close();
    OoxmlWorkbookEngine engine;
    // Opening for the export has to be refused first. This shows that the lock is recognised as
    // one; with a misspelt name the reading below would succeed and prove nothing.
    QCOMPARE(engine.open(path).number, WorkbookError::FileInUse);
    // Reading never locks nor writes: the workbook reads as it is.
    const ResultsLoad load = ReadResultsWorkbook(path);
    QVERIFY2(!load.failure.failed(), qPrintable(load.failure.description));
    QCOMPARE(load.table.rowCount(), 4);
    // The lock belongs to the other program, so reading must leave it in place.
    QVERIFY(QFile::exists(lock.fileName()));
    // The lock's name starts with a dot, so without QDir::Hidden it would not be listed. The two
    // files are the workbook and the lock; a temporary copy would make three.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // nothing left beside it
}

// Three ways for a load to end early: no file, a file that is no workbook, and a stop asked for by
// the caller. The first two are failures, the third is reported through its own flag.
void TestResults::workbookFailures() {
    QTemporaryDir dir;
    const ResultsLoad missing = ReadResultsWorkbook(dir.filePath(QStringLiteral("none.exl")));
    QVERIFY(missing.failure.failed());
    // The description must say something, since it is the reason a user gets to see.
    QVERIFY(!missing.failure.description.isEmpty());

    const QString junk = dir.filePath(QStringLiteral("junk.exl"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a workbook");
    // Closing flushes the bytes to disk; the reader opens the file by its path and would otherwise
    // find it empty.
    file.close();
    const ResultsLoad damaged = ReadResultsWorkbook(junk);
    QVERIFY(damaged.failure.failed());

    // Stopping part way leaves no rows behind.
    const QString big = dir.filePath(QStringLiteral("big.exl"));
    QVERIFY(WriteLargeResultsWorkbook(big, 20000));
    // The callback gives up once 1024 rows or more are done. With 20000 rows in the file that
    // happens well before the end, so there are rows in hand that have to be dropped.
    const ResultsLoad stopped = ReadResultsWorkbook(big, [](qsizetype done, double) { return done < 1024; });
    // A caller has to look at cancelled before it uses the table, because an empty table is also
    // what a workbook without sessions gives.
    QVERIFY(stopped.cancelled);
    QCOMPARE(stopped.table.rowCount(), 0);
}

void TestResults::clientColumnOfZerosStaysText() {
    // The export writes 0 for an empty client name and for an empty typed answer.
    ResultsTable table;
    // The space at the end of a question's header belongs to the name and is kept all the way to
    // the summary.
    table.headers = {QStringLiteral("Client"), QStringLiteral("Q.2 "), QStringLiteral("Q.3 ")};
    table.appendRow({CellValue::Number(0), CellValue::Number(0), CellValue::Text(QStringLiteral("tired"))});
    table.appendRow({CellValue::Number(0), CellValue::Number(3), CellValue::Number(0)});
    ClassifyColumns(table);
    // The client column is text because of its role, even with zeros alone in it. In the last
    // column the one typed answer decides, as the 0 beside it stands for an answer left empty. Q.2
    // holds 0 and 3 and is a number column with a mean of 1.5.
    QCOMPARE(table.kinds, (QList<ColumnKind>{ColumnKind::Text, ColumnKind::Number, ColumnKind::Text}));
    const QList<ColumnSummary> s = SummarizeColumns(table, AllRows(table));
    QCOMPARE(s.size(), 1);
    QCOMPARE(s.at(0).header, QStringLiteral("Q.2 "));
    QCOMPARE(s.at(0).statistics.mean, 1.5);
}

// Rows for FilteredRows over the four fixture sessions, whose totals are 4, 7, 10 and 3. A null
// date leaves that end open and an empty client matches everybody. The expected mean and deviation
// show that the summary follows the rows shown.
void TestResults::filters_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QList<qsizetype>>("rows");
    QTest::addColumn<double>("totalMean");
    QTest::addColumn<double>("totalSd");
    QTest::newRow("all") << QDate() << QDate() << QString() << QList<qsizetype>{0, 1, 2, 3} << 6.0
                         << std::sqrt(10.0);
    // Totals 4, 7 and 10: the mean is 7 and the squares are 9 + 0 + 9 = 18, divided by 2, so the
    // deviation is 3. The fourth session falls after March.
    QTest::newRow("march") << QDate(2026, 3, 1) << QDate(2026, 3, 31) << QString()
                           << QList<qsizetype>{0, 1, 2} << 7.0 << 3.0;
    // The two dates are exactly those of rows 1 and 2, so leaving out either bound would lose a
    // row. Totals 7 and 10 lie 1.5 from 8.5: squares 4.5, divided by 1.
    QTest::newRow("bounds included") << QDate(2026, 3, 5) << QDate(2026, 3, 9) << QString()
                                     << QList<qsizetype>{1, 2} << 8.5 << std::sqrt(4.5);
    // Totals 10 and 3 lie 3.5 from 6.5, which gives squares of 24.5, divided by 1.
    QTest::newRow("from only") << QDate(2026, 3, 6) << QDate() << QString() << QList<qsizetype>{2, 3} << 6.5
                               << std::sqrt(24.5);
    QTest::newRow("client part, any case")
        << QDate() << QDate() << QStringLiteral("O") << QList<qsizetype>{1, 2} << 8.5 << std::sqrt(4.5);
    // Spaces around the typed name are ignored, and both conditions have to hold. One row has no
    // deviation; the 0 here matches the value_or(0) in filters().
    QTest::newRow("client and date") << QDate(2026, 3, 6) << QDate() << QStringLiteral("  dan ")
                                     << QList<qsizetype>{3} << 3.0 << 0.0;
    QTest::newRow("nobody") << QDate(2027, 1, 1) << QDate() << QString() << QList<qsizetype>{} << 0.0 << 0.0;
}

void TestResults::filters() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, client);
    QFETCH(QList<qsizetype>, rows);
    QFETCH(double, totalMean);
    QFETCH(double, totalSd);
    const ResultsTable table = StressTable();
    const QList<qsizetype> shown = FilteredRows(table, ResultsFilter{from, to, client});
    QCOMPARE(shown, rows);
    // Index 0 has to exist even when the filter leaves no row. The kinds were settled from the
    // whole table, so an empty selection still gives a summary of the total, with a count of 0.
    const ColumnStatistics total = SummarizeColumns(table, shown).at(0).statistics;
    QCOMPARE(total.count, rows.size());
    QVERIFY(std::fabs(total.mean - totalMean) < 1e-12);
    // Separates "no deviation" from "deviation 0", which value_or(0) in the next check would treat
    // alike.
    QCOMPARE(total.standardDeviation.has_value(), rows.size() > 1);
    QVERIFY(std::fabs(total.standardDeviation.value_or(0) - totalSd) < 1e-12);
}

// Rows for CsvField, which puts quotes around a field only where a reader would otherwise split
// it: at a comma, a quote, a carriage return or a line feed.
void TestResults::csvFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QStringLiteral("Ann") << QStringLiteral("Ann");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma") << QStringLiteral("Smith, Ann") << QStringLiteral("\"Smith, Ann\"");
    // Quotes inside are doubled and the whole is quoted, so Ann "Nan" ends in three quotes: two
    // for the one in the text and one to close the field.
    QTest::newRow("quote") << QStringLiteral("Ann \"Nan\"") << QStringLiteral("\"Ann \"\"Nan\"\"\"");
    QTest::newRow("line break") << QStringLiteral("one\r\ntwo") << QStringLiteral("\"one\r\ntwo\"");
    QTest::newRow("lone LF") << QStringLiteral("one\ntwo") << QStringLiteral("\"one\ntwo\"");
    // Spaces at the ends need no quotes and must not be trimmed, since the headers of the
    // questions end in one.
    QTest::newRow("spaces kept") << QStringLiteral(" Q.1 ") << QStringLiteral(" Q.1 ");
}

void TestResults::csvFields() {
    QFETCH(QString, field);
    QFETCH(QString, written);
    QCOMPARE(CsvField(field), written);
}

void TestResults::csvTable() {
    ResultsTable table = StressTable();
    // The cells are changed after the table was classified, which leaves the column kinds as they
    // were. This name has a letter outside ASCII, a comma and quotes all at once.
    table.setCell(1, 0, CellValue::Text(QStringLiteral("Bób, \"B\"")));
    table.setCell(2, 4, CellValue::Number(2.5));
    // The rows are written in the order given, 2 before 1, so a sorted view keeps its order in the
    // file.
    const QByteArray csv = ResultsCsv(table, {2, 1});
    // The literal is split after \xb3 because a hex escape takes in every hex digit that follows,
    // and the "b" of the name is one. Dates are written year first and lines end in CR LF, the
    // last one included.
    QCOMPARE(csv, QByteArray("Client,Date,Total Score,Sleep,Tension,Q.1 \r\n"
                             "Cleo,2026-03-09,10,6,2.5,1\r\n"
                             "\"B\xc3\xb3"
                             "b, \"\"B\"\"\",2026-03-05,7,5,2,2\r\n"));
    // The summary's CSV keeps the full precision that the text rounds away: totals 4 and 7 give
    // squares of 4.5 and a deviation of 2.1213203435596424. The "Left out" column is written even
    // when it is 0 throughout, so the file has the same columns each time.
    QCOMPARE(SummaryCsv(SummarizeColumns(StressTable(), {0, 1})),
             QByteArray("Column,Count,Mean,SD,Min,Max,Left out\r\n"
                        "Total Score,2,5.5,2.1213203435596424,4,7,0\r\n"
                        "Sleep,2,4,1.4142135623730951,3,5,0\r\n"
                        "Tension,2,1.5,0.7071067811865476,1,2,0\r\n"
                        "Q.1 ,2,2,0,2,2,0\r\n"));
}

// One value through three formats: a fixed number of places, the figure for people, and the
// shortest text that reads back as the same double.
void TestResults::figures_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("fixed");    // FixedFigure, two places
    QTest::addColumn<QString>("figure");   // FormatFigure
    QTest::addColumn<QString>("shortest"); // ShortestNumber
    // The double nearest to 2.815 lies slightly below it, so rounding the stored value would give
    // 2.81. The expected 2.82 comes from rounding the decimal number as it is written in its
    // shortest form.
    QTest::newRow("half rounds away from zero") << 2.815 << "2.82"
                                                << "2.82"
                                                << "2.815";
    QTest::newRow("negative half") << -2.815 << "-2.82"
                                   << "-2.82"
                                   << "-2.815";
    // Rounding to zero must also drop the sign, while the shortest form keeps the value and its
    // sign.
    QTest::newRow("tiny negative is no -0.00") << -0.0012 << "0.00"
                                               << "0.00"
                                               << "-0.0012";
    QTest::newRow("negative zero") << -0.0 << "0.00"
                                   << "0"
                                   << "0";
    // Rounding up 9.995 carries through both places and past the point, making the text one digit
    // longer.
    QTest::newRow("carry") << 9.995 << "10.00"
                           << "10.00"
                           << "9.995";
    // A whole number loses its places in FormatFigure but keeps them in FixedFigure, where the
    // figures of a column are to line up.
    QTest::newRow("whole") << 7.0 << "7.00"
                           << "7"
                           << "7";
    QTest::newRow("negative whole") << -3.0 << "-3.00"
                                    << "-3"
                                    << "-3";
    QTest::newRow("not exact in binary") << 0.1 + 0.2 << "0.30"
                                         << "0.30"
                                         << "0.30000000000000004";
    // Only one rounding step is allowed: going to three places first would turn 2.8149999 into
    // 2.815 and then into 2.82.
    QTest::newRow("just below a half") << 2.8149999 << "2.81"
                                       << "2.81"
                                       << "2.8149999";
    // The fixed form writes out every digit instead of an exponent, and FormatFigure keeps the
    // places here although the value is whole. Only the shortest form uses the exponent.
    QTest::newRow("large") << 1e21 << "1000000000000000000000.00"
                           << "1000000000000000000000.00"
                           << "1e+21";
}

void TestResults::figures() {
    QFETCH(double, value);
    QFETCH(QString, fixed);
    QFETCH(QString, figure);
    QFETCH(QString, shortest);
    QCOMPARE(FixedFigure(value, 2), fixed);
    QCOMPARE(FormatFigure(value), figure);
    QCOMPARE(ShortestNumber(value), shortest);
    QCOMPARE(ShortestNumber(value).toDouble(), value); // reads back as the same number
}

// Follows the same figures into the text and the CSV, to show that the text rounds and the CSV
// does not.
void TestResults::summaryFigures() {
    QCOMPARE(SessionCount(0), QStringLiteral("0 sessions"));
    QCOMPARE(SessionCount(1), QStringLiteral("1 session"));
    QCOMPARE(SessionCount(2), QStringLiteral("2 sessions"));

    // The mean of 2.81 and 2.82 is 2.815: the text rounds what the CSV writes.
    // The figures are those of Python's statistics module (exact arithmetic).
    ResultsTable table;
    table.headers = {QStringLiteral("Client"), QStringLiteral("Score"), QStringLiteral("Tiny")};
    table.appendRow(
        {CellValue::Text(QStringLiteral("a")), CellValue::Number(2.81), CellValue::Number(-0.0024)});
    table.appendRow({CellValue::Text(QStringLiteral("b")), CellValue::Number(2.82), CellValue::Number(0)});
    ClassifyColumns(table);
    // For two values the deviation is their difference divided by the square root of 2: 0.01 gives
    // about 0.00707, written as 0.01 in the text.
    const QList<ColumnSummary> both = SummarizeColumns(table, {0, 1});
    QCOMPARE(SummaryCsv(both), QByteArray("Column,Count,Mean,SD,Min,Max,Left out\r\n"
                                          "Score,2,2.815,0.007071067811865324,2.81,2.82,0\r\n"
                                          "Tiny,2,-0.0012,0.001697056274847714,-0.0024,0,0\r\n"));
    // The least value of Tiny is -0.0024, which rounds to 0.00 without a sign, while its greatest
    // is a true 0 and is written as a whole number.
    QCOMPARE(SummaryText(both), QStringLiteral("Column  Count  Mean    SD   Min   Max\n"
                                               "Score       2  2.82  0.01  2.81  2.82\n"
                                               "Tiny        2  0.00  0.00  0.00     0\n"));
    // One session: no deviation, in the text and in the CSV.
    const QList<ColumnSummary> one = SummarizeColumns(table, {1});
    // A missing deviation is an empty field, two commas in a row, so a program reading the file
    // does not meet a word in a column of numbers. The text says "n/a" instead.
    QCOMPARE(SummaryCsv(one), QByteArray("Column,Count,Mean,SD,Min,Max,Left out\r\n"
                                         "Score,1,2.82,,2.82,2.82,0\r\n"
                                         "Tiny,1,0,,0,0,0\r\n"));
    QCOMPARE(SummaryText(one), QStringLiteral("Column  Count  Mean   SD   Min   Max\n"
                                              "Score       1  2.82  n/a  2.82  2.82\n"
                                              "Tiny        1  0.00  n/a     0     0\n"));
}

void TestResults::aTextCellLeavesTheColumnItsFigures() {
    // Ten numbers and one "n/a", one TRUE: the column keeps its figures and
    // says how many cells were left out of them.
    ResultsTable table;
    table.headers = {QStringLiteral("Client"), QStringLiteral("Total Score"), QStringLiteral("Note")};
    for (int i = 1; i <= 10; ++i) {
        table.appendRow({CellValue::Text(QStringLiteral("c%1").arg(i)), CellValue::Number(i),
                         CellValue::Text(QStringLiteral("x"))});
    }
    // A row that is odd in two columns: a word among the numbers of Total Score and a number among
    // the words of Note. Neither stray cell may change the kind of its column.
    table.appendRow({CellValue::Text(QStringLiteral("c11")), CellValue::Text(QStringLiteral("n/a")),
                     CellValue::Number(3)});
    table.appendRow({CellValue::Text(QStringLiteral("c12")), CellValue::Boolean(true), CellValue()});
    table.appendRow({CellValue::Text(QStringLiteral("c13")), CellValue(), CellValue()});
    ClassifyColumns(table);
    QCOMPARE(table.kinds, (QList<ColumnKind>{ColumnKind::Text, ColumnKind::Number, ColumnKind::Text}));
    const QList<ColumnSummary> s = SummarizeColumns(table, AllRows(table));
    QCOMPARE(s.size(), 1);
    // The count is that of the cells used, not of the 13 rows: the word, the TRUE and the empty
    // cell are missing from it. The values 1 to 10 have a mean of 5.5 and squares of 82.5, which
    // divided by 9 give a deviation of about 3.03.
    QCOMPARE(s.at(0).statistics.count, 10);
    QCOMPARE(s.at(0).statistics.mean, 5.5);
    QCOMPARE(s.at(0).leftOut, 2); // the empty cell is no cell left out
    // The text shows the "Left out" column here because a cell was left out; the summaries without
    // such cells elsewhere in these tests do not have it.
    QCOMPARE(SummaryText(s), QStringLiteral("Column       Count  Mean    SD  Min  Max  Left out\n"
                                            "Total Score     10  5.50  3.03    1   10         2\n"));
    QVERIFY(SummaryCsv(s).endsWith("Total Score,10,5.5,3.0276503540974917,1,10,2\r\n"));
    // Only the rows shown count.
    QCOMPARE(SummarizeColumns(table, {0, 1}).at(0).leftOut, 0);
}

// A spreadsheet may take a field that begins with =, +, -, @, a tab or a carriage return for a
// formula. Text cells that begin so are written with an apostrophe in front; other kinds of cell
// are written as they are.
void TestResults::csvDisarmsFormulas_data() {
    QTest::addColumn<CellValue>("cell");
    QTest::addColumn<QString>("written");
    // The apostrophe is put in before the quoting, so it stands inside the quotes. The other way
    // round it would come before the opening quote, and the field would no longer count as quoted.
    QTest::newRow("formula") << CellValue::Text(QStringLiteral("=HYPERLINK(\"http://x\",\"c\")"))
                             << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"c\"\")\"");
    QTest::newRow("plus") << CellValue::Text(QStringLiteral("+1+2")) << QStringLiteral("'+1+2");
    QTest::newRow("minus") << CellValue::Text(QStringLiteral("-2+3")) << QStringLiteral("'-2+3");
    QTest::newRow("at") << CellValue::Text(QStringLiteral("@SUM(A1)")) << QStringLiteral("'@SUM(A1)");
    QTest::newRow("tab") << CellValue::Text(QStringLiteral("\t=1")) << QStringLiteral("'\t=1");
    // A carriage return needs both treatments, the apostrophe and the quotes; the tab in the row
    // before needs no quotes.
    QTest::newRow("carriage return") << CellValue::Text(QStringLiteral("\r=1"))
                                     << QStringLiteral("\"'\r=1\"");
    QTest::newRow("inside is harmless") << CellValue::Text(QStringLiteral("a=b")) << QStringLiteral("a=b");
    // The minus sign of a number is no reason for an apostrophe, which would turn the number into
    // text.
    QTest::newRow("negative number stays a number") << CellValue::Number(-3.5) << QStringLiteral("-3.5");
    QTest::newRow("error code") << CellValue{CellValue::Kind::Error, QStringLiteral("#N/A"), 0, {}}
                                << QStringLiteral("#N/A");
    QTest::newRow("truth value") << CellValue::Boolean(true) << QStringLiteral("TRUE");
    QTest::newRow("date") << CellValue::Date(QDate(2026, 3, 1)) << QStringLiteral("2026-03-01");
}

void TestResults::csvDisarmsFormulas() {
    QFETCH(CellValue, cell);
    QFETCH(QString, written);
    ResultsTable table;
    // The first header begins with a minus sign to show that headers are treated like text cells.
    table.headers = {QStringLiteral("-Client"), QStringLiteral("Value")};
    table.appendRow({CellValue::Text(QStringLiteral("Ann")), cell});
    ClassifyColumns(table);
    QCOMPARE(QString::fromUtf8(ResultsCsv(table, AllRows(table))),
             QStringLiteral("'-Client,Value\r\nAnn,") + written + QStringLiteral("\r\n"));
}

// Checks the apostrophes against a real spreadsheet program: the CSV is converted to xlsx by
// LibreOffice, and the result is examined both as raw XML and through SheetReader.
void TestResults::csvOpensWithoutFormulasInLibreOffice() {
    const QString office = testing::LibreOfficeProgram();
    if (office.isEmpty()) {
        QSKIP("LibreOffice (soffice) is not installed");
    }
    ResultsTable table;
    table.headers = {QStringLiteral("Client"), QStringLiteral("Total Score")};
    const QStringList hostile = {QStringLiteral("=HYPERLINK(\"http://x\",\"c\")"), QStringLiteral("+1+2"),
                                 QStringLiteral("-2+3"), QStringLiteral("@SUM(1)"), QStringLiteral("=1+1")};
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        // Each text is paired with a negative number of its own, -0.5, -1.5 and so on, so that a
        // mixed-up row is noticed and the minus signs are seen to survive as numbers.
        table.appendRow({CellValue::Text(hostile.at(i)), CellValue::Number(-double(i) - 0.5)});
    }
    ClassifyColumns(table);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("table.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ResultsCsv(table, AllRows(table)));
    // The file has to be complete on disk before another process opens it.
    file.close();
    QString error;
    const QString xlsx = testing::ConvertWithLibreOffice(csv, QStringLiteral("xlsx"), dir.path(), &error);
    QVERIFY2(!xlsx.isEmpty(), qPrintable(error));
    const QMap<QString, QByteArray> parts = testing::ZipEntries(xlsx);
    const QByteArray sheet = parts.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // An entry that is absent gives empty data, in which no formula would be found either, so this
    // check has to come before the search for formulas.
    QVERIFY(!sheet.isEmpty());
    // No formula cell, and the numbers are numbers.
    QVERIFY2(!sheet.contains("<f>") && !sheet.contains("<f "), sheet.constData());
    SheetReader reader;
    QVERIFY(!reader.open(xlsx).failed());
    int rows = 0;
    while (reader.nextRow(2)) {
        if (reader.row() == 1) {
            continue;
        }
        // Sheet row 1 holds the headers, so row 2 belongs to the text at index 0.
        const qsizetype i = reader.row() - 2;
        QCOMPARE(reader.cells()[0].kind, CellValue::Kind::Text);
        // Compared by its end, because the apostrophe may still stand in front of the text after
        // the import.
        QVERIFY2(reader.cells()[0].text.endsWith(hostile.at(i)), qPrintable(reader.cells()[0].text));
        QCOMPARE(reader.cells()[1], CellValue::Number(-double(i) - 0.5));
        ++rows;
    }
    // A read error ends the loop just as the last row does. The failure and the number of rows are
    // both checked, so a loop that stopped early cannot pass.
    QVERIFY2(!reader.failure().failed(), qPrintable(reader.failure().description));
    QCOMPARE(rows, hostile.size());
}

// Compares the whole way from writer to figures with an independent reader and Python's statistics
// module, which shares no code with the program.
void TestResults::againstOpenpyxl() {
    // The first python3 that has openpyxl: the one on the PATH, or the system's.
    QString python;
    for (const QString& candidate :
         {QStandardPaths::findExecutable(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // findExecutable gives an empty string when there is no python3 on the PATH; testing that
        // first avoids waiting on a process without a name. Exit code 0 means that the import
        // worked.
        if (!candidate.isEmpty() && probe.waitForFinished(30000) && probe.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty()) {
        QSKIP("no python3 with openpyxl (python3-openpyxl)");
    }
    // Not whole numbers, and more rows than fit a hand count.
    QList<QList<CellValue>> rows;
    // The remainders spread the values without random numbers, so each run sees the same data:
    // totals between -20 and 80, and sleep scores from 0 to 4 in quarters.
    for (int i = 0; i < 200; ++i) {
        rows.append({CellValue::Text(QStringLiteral("Client %1").arg(i)),
                     CellValue::Date(QDate(2026, 1, 1).addDays(i)), CellValue::Number((i * 37) % 101 - 20),
                     CellValue::Number(((i * 13) % 17) / 4.0)});
    }
    const QStringList headers = {QStringLiteral("Client"), QStringLiteral("Date"),
                                 QStringLiteral("Total Score"), QStringLiteral("Sleep")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.exl"));
    QVERIFY(WriteResultsWorkbook(path, QStringLiteral("Many"), headers, rows));
    // The workbook is passed as an open file because openpyxl checks the extension of a path and
    // does not accept ".exl". Headers are read from row 3. A column counts if every session has a
    // number in it; bool is excluded by name because Python treats it as a kind of int.
    const QString script = QStringLiteral(
        "import json, statistics, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb'), read_only=True).worksheets[0]\n"
        "rows = list(ws.iter_rows(min_row=3, values_only=True))\n"
        "head, data = rows[0], [r for r in rows[1:] if r and r[0] is not None]\n"
        "out = {}\n"
        "for c, name in enumerate(head):\n"
        "    vals = [r[c] for r in data if isinstance(r[c], (int, float)) and not isinstance(r[c], bool)]\n"
        "    if vals and len(vals) == len(data):\n"
        "        out[name] = [len(vals), statistics.mean(vals), statistics.stdev(vals), min(vals), "
        "max(vals)]\n"
        "print(json.dumps(out))\n");
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), script, path});
    QVERIFY(reader.waitForFinished(60000));
    // Comparing the error output first puts Python's own message into the test log when the script
    // fails, instead of a puzzling empty result.
    QCOMPARE(QString::fromUtf8(reader.readAllStandardError()), QString());
    const QJsonObject figures = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // QJsonObject keeps its keys sorted, so Sleep comes before Total Score whatever order the
    // script wrote them in. Client and Date are absent, since their values are no numbers.
    QCOMPARE(figures.keys(), (QStringList{QStringLiteral("Sleep"), QStringLiteral("Total Score")}));

    const ResultsLoad load = ReadResultsWorkbook(path);
    QCOMPARE(load.table.rowCount(), 200);
    const QList<ColumnSummary> ours = SummarizeColumns(load.table, AllRows(load.table));
    QCOMPARE(ours.size(), 2);
    for (const ColumnSummary& s : ours) {
        // Looked up by header, so the order of the two lists does not matter.
        const QJsonArray theirs = figures.value(s.header).toArray();
        QCOMPARE(double(s.statistics.count), theirs.at(0).toDouble());
        QVERIFY(std::fabs(s.statistics.mean - theirs.at(1).toDouble()) < 1e-9);
        QVERIFY(std::fabs(s.statistics.standardDeviation.value() - theirs.at(2).toDouble()) < 1e-9);
        QCOMPARE(s.statistics.minimum, theirs.at(3).toDouble());
        QCOMPARE(s.statistics.maximum, theirs.at(4).toDouble());
    }
}

// Looks for the test file that belongs to a workbook, by title first and by file name second. No
// workbook is written here: its path alone gives the folder and the name.
void TestResults::findsTheTestBesideTheWorkbook() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(StressCheck, dir.filePath(QStringLiteral("a-copy.qvr"))));
    QVERIFY(QFile::copy(StressCheck, dir.filePath(QStringLiteral("stress.qvr"))));
    QFile other(dir.filePath(QStringLiteral("other.qvr")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // A test file with another title, which has to be passed over in every search below.
    other.write("[TITLE]Other[/TITLE][Q]One[A]a[v=1][/A][/Q]");
    other.close();
    // Both copies have the title; the one whose name begins the workbook's wins.
    QCOMPARE(FindTestBesideWorkbook(dir.filePath(QStringLiteral("stress Ann.exl")),
                                    QStringLiteral("Stress Check")),
             dir.filePath(QStringLiteral("stress.qvr")));
    // No file name fits "results", so the title alone decides, and of the two that have it the
    // result is the one that comes first by name.
    QCOMPARE(
        FindTestBesideWorkbook(dir.filePath(QStringLiteral("results.exl")), QStringLiteral("Stress Check")),
        dir.filePath(QStringLiteral("a-copy.qvr")));
    // Without a matching title the answer is an empty string, not the nearest candidate.
    QCOMPARE(FindTestBesideWorkbook(dir.filePath(QStringLiteral("results.exl")), QStringLiteral("Unknown")),
             QString());
}

// Rows for BandLabel, which shortens a band's text to at most three words of its first line and
// adds an ellipsis if anything was cut.
void TestResults::bandLabels_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("short") << QStringLiteral("good sleep") << QStringLiteral("good sleep");
    QTest::newRow("three words") << QStringLiteral("low overall stress")
                                 << QStringLiteral("low overall stress");
    // Words are split at spaces, so the semicolon stays with "poor" and the ellipsis follows it
    // directly.
    QTest::newRow("more words") << QStringLiteral("Sleep is poor; see a doctor")
                                << QStringLiteral("Sleep is poor;…");
    // One word is short enough, yet the ellipsis appears because a second line was dropped.
    QTest::newRow("second line") << QStringLiteral("Fine\r\nNothing to do") << QStringLiteral("Fine…");
    QTest::newRow("empty") << QString() << QString();
}

void TestResults::bandLabels() {
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(BandLabel(text), label);
}

void TestResults::chartMarksLieInTheirBands_data() {
    QTest::addColumn<qint64>("score");
    QTest::addColumn<QList<ScoreBand>>("bands");
    // Three ranges that follow each other without a gap, so the scores at their bounds test the
    // borders between the drawn bands.
    const QList<ScoreBand> three = {
        {0, 2, QStringLiteral("low")}, {3, 5, QStringLiteral("middle")}, {6, 9, QStringLiteral("high")}};
    QTest::newRow("low bound") << qint64(3) << three;
    QTest::newRow("high bound") << qint64(5) << three;
    QTest::newRow("top of the scale") << qint64(9) << three;
    QTest::newRow("bottom of the scale") << qint64(0) << three;
    // The score lies in no range but still has to be drawn inside the plot, so the scale must
    // stretch to take in the score as well as the ranges.
    QTest::newRow("above every range") << qint64(14) << three;
    QTest::newRow("negative") << qint64(-4)
                              << QList<ScoreBand>{{-10, -5, QStringLiteral("a")},
                                                  {-4, 0, QStringLiteral("b")}};
    // A score of 4 belongs to both bands, and the mark has to lie in both.
    QTest::newRow("overlapping") << qint64(4)
                                 << QList<ScoreBand>{{0, 4, QStringLiteral("a")},
                                                     {4, 8, QStringLiteral("b")}};
    // A range of one score must still have a width, or its band could not be seen.
    QTest::newRow("one-score band") << qint64(2) << QList<ScoreBand>{{2, 2, QStringLiteral("a")}};
}

void TestResults::chartMarksLieInTheirBands() {
    QFETCH(qint64, score);
    QFETCH(QList<ScoreBand>, bands);
    // The plot does not begin at 0, so a position that forgot the plot's own offset would fall
    // outside it.
    const QRectF plot(100, 10, 400, 20);
    const ScoreChartGeometry g =
        ComputeScoreChart(ScoreLine{QStringLiteral("S"), score, bands, {}, false, {}}, plot);
    QCOMPARE(g.bands.size(), bands.size());
    QVERIFY(g.scoreX >= plot.left() && g.scoreX <= plot.right());
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const QRectF& band = g.bands.at(i);
        QVERIFY(band.left() >= plot.left() - 1e-9 && band.right() <= plot.right() + 1e-9);
        const bool holds = score >= bands.at(i).low && score <= bands.at(i).high;
        // At an end of the scale the mark lies on the band's edge.
        const bool inside = band.width() > 0 && g.scoreX >= band.left() && g.scoreX <= band.right();
        QVERIFY2(holds == inside, qPrintable(QStringLiteral("band %1").arg(i)));
    }
    // Bands that follow each other meet.
    for (qsizetype i = 1; i < bands.size(); ++i) {
        // Whole scores follow each other when one range ends at 2 and the next begins at 3. Their
        // bands have to touch, with no gap for scores that cannot occur.
        if (bands.at(i).low == bands.at(i - 1).high + 1) {
            QVERIFY(std::fabs(g.bands.at(i).left() - g.bands.at(i - 1).right()) < 1e-9);
        }
    }
}

// Bands and bins are drawn on the same axis, so a range has to cover the bins of its scores
// exactly: 0–2 covers the first three of the ten bins and no part counts of a fourth.
void TestResults::histogramBandsCoverTheirBins() {
    HistogramChart chart;
    chart.histogram = ComputeHistogram({0, 1, 2, 5, 9}, 40);
    chart.bands = {
        {0, 2, QStringLiteral("low")}, {3, 5, QStringLiteral("middle")}, {6, 9, QStringLiteral("high")}};
    const HistogramGeometry g = ComputeHistogramGeometry(chart, QRectF(0, 0, 500, 100));
    QCOMPARE(g.bins.size(), 10);
    QCOMPARE(g.bands.size(), 3);
    for (qsizetype b = 0; b < chart.bands.size(); ++b) {
        for (qsizetype i = 0; i < g.bins.size(); ++i) {
            // The scores span 0 to 9, well under 40 bins, so each bin is one score wide and its
            // low end is that score.
            const double score = chart.histogram.binLow(i);
            const bool holds = score >= chart.bands.at(b).low && score <= chart.bands.at(b).high;
            const QRectF& bin = g.bins.at(i);
            const bool covered =
                bin.left() >= g.bands.at(b).left() - 1e-9 && bin.right() <= g.bands.at(b).right() + 1e-9;
            // Compared in both directions: a band that misses one of its bins fails, and so does
            // one that reaches over a bin outside its range.
            QCOMPARE(covered, holds);
        }
    }
}

void TestResults::pdfHoldsEveryLineOfTheReport() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QSKIP("pdftotext is not installed (poppler-utils)");
    }
    const TestDocument doc = StressDocument();
    const ReportNames names{QStringLiteral("Zoë Łukasz-Ωmega Дарья"), QStringLiteral("Clinic Desk")};
    const ReportMoment moment{QStringLiteral("9:26:53 AM"), QStringLiteral("3/14/26")};
    // The moment is passed in as ready text, so neither the clock nor the locale of the machine
    // gets into the page.
    const PdfReportContent content = PdfReportForSession(doc, StressAnswers(), names, ReportFormat{}, moment);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    const SaveResult saved = SavePdfReport(path, content, QPageSize(QPageSize::A4));
    QVERIFY2(saved.ok, qPrintable(saved.reason));
    const QString text = PdfText(path);
    QVERIFY(!text.isEmpty());
    const QStringList pdfLines = Squeezed(text).split(QLatin1Char('\n'));

    // Every line of the text report, in the report's order, but for those
    // that the heading says already: the title block and the completion line.
    const QString report = BuildReport(doc, StressAnswers(), names, ReportFormat{}, moment);
    for (const QString& said :
         {QStringLiteral("STRESS CHECK REPORT"), QStringLiteral("FOR ZOË ŁUKASZ-ΩMEGA ДАРЬЯ"),
          QStringLiteral("Test administered by Clinic Desk"),
          QStringLiteral("TEST COMPLETED: 9:26:53 AM 3/14/26")}) {
        // The start of each line is looked up in the text report first, so the list cannot go
        // stale unnoticed. Then the whole line must be absent from the PDF, where the heading
        // gives the same facts in other words.
        QVERIFY2(report.contains(said.left(12)), qPrintable(said));
        QVERIFY2(!pdfLines.contains(said), qPrintable(said));
    }
    // The search goes on from the line after the last one found. That enforces the order, and a
    // line that occurs twice in the report has to occur twice in the PDF.
    qsizetype at = 0;
    int checked = 0;
    for (const QString& line : report.split(LineBreak)) {
        const QString wanted = Squeezed(line);
        if (wanted.isEmpty() || content.headingLines.contains(line)) {
            continue;
        }
        qsizetype found = -1;
        for (qsizetype i = at; i < pdfLines.size(); ++i) {
            if (Squeezed(pdfLines.at(i)) == wanted) {
                found = i;
                break;
            }
        }
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: \"%1\"").arg(wanted)));
        at = found + 1;
        ++checked;
    }
    // A fixed number guards the loop itself: if more lines were skipped as blank or as heading,
    // the loop would still pass while checking less.
    QCOMPARE(checked, 14);
    // The heading once, with the unicode name as it was typed; the table and
    // the chart's key of the bands.
    for (const QString& wanted :
         {QStringLiteral("Stress Check"), QStringLiteral("Client: Zoë Łukasz-Ωmega Дарья"),
          QStringLiteral("Administrator: Clinic Desk"), QStringLiteral("Completed: 9:26:53 AM 3/14/26"),
          QStringLiteral("Scores"), QStringLiteral("Scale Score Range Possible scores"),
          QStringLiteral("Sleep 3 2–5 1–3"), QStringLiteral("Tension 1 0–2 1–3"),
          QStringLiteral("Total Score 4 0–6 2–6"), QStringLiteral("Scores against their ranges")}) {
        // Exactly once, so nothing of the heading or the table is repeated. In "Sleep 3 2–5 1–3"
        // the score is 3, the range 2–5 and the possible scores 1–3.
        QCOMPARE(pdfLines.count(wanted), 1);
    }
    for (const QString& key : {QStringLiteral("2–5 good sleep"), QStringLiteral("0–2 low tension"),
                               QStringLiteral("0–6 low overall stress")}) {
        // Searched for within the text rather than as a line, as several entries of the key may
        // share one line.
        QVERIFY2(Squeezed(text).contains(key), qPrintable(key));
    }

    // Fonts embedded.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    if (fonts.waitForFinished(30000) && fonts.exitCode() == 0) {
        const QStringList rows =
            QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(rows.size() > 2);
        // The first two lines of pdffonts are its column titles and a rule; the fonts follow, one
        // to a line. If pdffonts cannot be run, this part is passed over.
        for (const QString& row : rows.mid(2)) {
            QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(row));
        }
    }
}

// Shows which scores and names the PDF takes from the session, first with the fixture's options
// and then with more of them switched off.
void TestResults::pdfScoresFollowTheReportOptions() {
    TestDocument doc = StressDocument();
    const ReportMoment moment{QStringLiteral("09:26:53"), QStringLiteral("14/03/2026")};
    const ReportNames names{QStringLiteral("Ann"), QStringLiteral("Desk")};
    PdfReportContent content = PdfReportForSession(doc, StressAnswers(), names, ReportFormat{}, moment);
    QCOMPARE(content.scores.size(), 3);
    QCOMPARE(content.scores.at(0).name, QStringLiteral("Sleep"));
    QCOMPARE(content.scores.at(0).score, 3);
    // Each on the scale of the scores the test allows: Rarely (1) or Often (3)
    // for each of the two multiple-choice questions.
    QCOMPARE(content.scores.at(0).possible, (ScoreSpan{1, 3}));
    QCOMPARE(content.scores.at(1).possible, (ScoreSpan{1, 3}));
    // The total's scale is the sum of the two questions' scales, 1 + 1 to 3 + 3. Its score is 3 +
    // 1 = 4.
    QCOMPARE(content.scores.at(2).possible, (ScoreSpan{2, 6}));
    QCOMPARE(content.scores.at(2).score, 4);
    QVERIFY(content.scores.at(2).total);

    // Without the sub-scale scores and the analysis, the PDF shows only the total;
    // without the names' flags it leaves the names out as the report does.
    doc.ReportOptions(ReportOption::Subscales) = false;
    doc.ReportOptions(ReportOption::PromptClientName) = false;
    doc.ReportOptions(ReportOption::PromptTesterName) = false;
    // The content is a snapshot of the document's options at the time of the call, so it has to be
    // made anew after each change.
    content = PdfReportForSession(doc, StressAnswers(), names, ReportFormat{}, moment);
    QCOMPARE(content.scores.size(), 1);
    QCOMPARE(content.scores.at(0).name, QStringLiteral("Total Score"));
    QCOMPARE(content.client, QString());
    QCOMPARE(content.administrator, QString());
    doc.ReportOptions(ReportOption::TotalScore) = false;
    content = PdfReportForSession(doc, StressAnswers(), names, ReportFormat{}, moment);
    QVERIFY(content.scores.isEmpty());
    QString error;
    // A report without any score still has to render. A PDF begins with the bytes "%PDF-".
    QVERIFY(RenderPdfReport(content, QPageSize(QPageSize::A4), &error).startsWith("%PDF-"));
}

void TestResults::pdfPageSizeByLocale() {
    // The country decides, not the language: English gives Letter in the United States and A4 in
    // the United Kingdom.
    QCOMPARE(PageSizeForLocale(QLocale(QLocale::English, QLocale::UnitedStates)).id(), QPageSize::Letter);
    QCOMPARE(PageSizeForLocale(QLocale(QLocale::German, QLocale::Germany)).id(), QPageSize::A4);
    QCOMPARE(PageSizeForLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)).id(), QPageSize::A4);
    // The skip stands after the checks by locale, which need no outside program and so run
    // everywhere.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        QSKIP("pdfinfo is not installed (poppler-utils)");
    }
    // A long report runs over several pages of the size asked for.
    QString text;
    for (int i = 1; i <= 150; ++i) {
        text += QStringLiteral("Line %1 of a long report").arg(i) + LineBreak;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(
        SavePdfReport(path, PdfReportForText(QStringLiteral("Long"), text), QPageSize(QPageSize::Letter)).ok);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // Letter paper is 8.5 by 11 inches, which at 72 points to the inch is 612 by 792.
    QVERIFY2(out.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(out));
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages: +([0-9]+)\n")).match(out);
    QVERIFY2(pages.hasMatch(), qPrintable(out));
    const int pageCount = pages.captured(1).toInt();
    QVERIFY2(pageCount >= 3, qPrintable(out));
    const QStringList lines = Squeezed(PdfText(path)).split(QLatin1Char('\n'));
    for (int i = 1; i <= 150; ++i) {
        // A line lost or cut at a page break would be missing here.
        QVERIFY(lines.contains(QStringLiteral("Line %1 of a long report").arg(i)));
    }
    // Every page's foot numbers it among all.
    for (int page = 1; page <= pageCount; ++page) {
        // The foot names the total, so the number of pages has to be known before the first foot
        // is drawn. Squeezed closes the wide gap between the title and the page number.
        QVERIFY2(lines.contains(QStringLiteral("Long Page %1 of %2").arg(page).arg(pageCount)),
                 qPrintable(QString::number(page)));
    }
}

// The folder does not exist, so the file cannot be created. The result has to carry a reason for
// the user, and no file may be left behind.
void TestResults::pdfWriteFailureIsReported() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no folder/report.pdf"));
    const SaveResult saved = SavePdfReport(path, PdfReportForText(QStringLiteral("T"), QStringLiteral("x")),
                                           QPageSize(QPageSize::A4));
    QVERIFY(!saved.ok);
    QVERIFY(!saved.reason.isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestResults::chartFiles() {
    HistogramChart chart;
    chart.title = QStringLiteral("Stress Check: Total Score");
    // The scores run from 3 to 10 and the bounds from 0 to 6, so the axis covers 0 to 10.
    chart.histogram = ComputeHistogram({4, 7, 10, 3}, 40, 0.0, 6.0);
    chart.bands = {{0, 6, QStringLiteral("low overall stress")}};
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    QVERIFY(SaveHistogram(png, chart, QPageSize(QPageSize::A4)).ok);
    const QImage image(png);
    // The picture has a fixed size in pixels, whatever page size is passed. An unreadable file
    // would give an image of size 0, so this also shows that the PNG can be loaded.
    QCOMPARE(image.size(), QSize(1600, 1000));
    // The extension picks the format, and capitals must not matter.
    const QString pdf = dir.filePath(QStringLiteral("chart.PDF"));
    QVERIFY(SaveHistogram(pdf, chart, QPageSize(QPageSize::A4)).ok);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    QVERIFY(
        !SaveHistogram(dir.filePath(QStringLiteral("none/chart.png")), chart, QPageSize(QPageSize::A4)).ok);
}

// The report command from end to end: a PDF from answers on the command line, then the two kinds
// of failure with their exit codes.
void TestResults::toolReportPdf() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const Run run =
        Tool({QStringLiteral("report"), StressCheck, QStringLiteral("--answer"), QStringLiteral("1=2"),
              QStringLiteral("--answer"), QStringLiteral("2="), QStringLiteral("--answer"),
              QStringLiteral("3=1"), QStringLiteral("--client"), QStringLiteral("Zoë"),
              QStringLiteral("--at"), QStringLiteral("2026-03-14 09:26:53"), QStringLiteral("--pdf"), pdf});
    QCOMPARE(run.status, 0);
    // With --pdf the report goes to the file and nothing to standard output.
    QCOMPARE(run.out, QString());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    // Without pdftotext the content goes unchecked, but the exit codes below are still tested;
    // QSKIP would have left the whole test.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = Squeezed(PdfText(pdf));
        QVERIFY(text.contains(QStringLiteral("Client: Zoë")));
        QVERIFY(!text.contains(QStringLiteral("FOR ZOË")));
        QVERIFY(text.contains(QStringLiteral("CUMULATIVE SCORE= 4")));
    }
    const Run missing = Tool({QStringLiteral("report"), StressCheck, QStringLiteral("--pdf")});
    // Exit code 2 means that the command line was wrong, 1 that the work itself failed, as with
    // the folder that does not exist further down.
    QCOMPARE(missing.status, 2);
    QVERIFY(missing.err.contains(QStringLiteral("--pdf needs the file to write")));
    const QString bad = dir.filePath(QStringLiteral("none/out.pdf"));
    const Run failed = Tool({QStringLiteral("report"), StressCheck, QStringLiteral("--pdf"), bad});
    QCOMPARE(failed.status, 1);
    QVERIFY2(failed.err.contains(QStringLiteral("quillet-tool report: cannot write ") + bad +
                                 QStringLiteral(": ")),
             qPrintable(failed.err));
}

// Adds percentiles to the PDF from a workbook of earlier sessions, and checks the warning and the
// failures that come with it.
void TestResults::toolReportPdfNorms() {
    QTemporaryDir dir;
    const QString norms = dir.filePath(QStringLiteral("stress.exl"));
    QVERIFY(WriteResultsWorkbook(norms, QStringLiteral("Stress Check"), StressHeaders, StressRows()));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // The arguments that the runs below share; each adds its own --pdf and --norms.
    const QStringList session = {QStringLiteral("report"),   StressCheck,
                                 QStringLiteral("--answer"), QStringLiteral("1=2"),
                                 QStringLiteral("--answer"), QStringLiteral("3=1"),
                                 QStringLiteral("--at"),     QStringLiteral("2026-03-14 09:26:53")};
    const Run run =
        Tool(session + QStringList{QStringLiteral("--pdf"), pdf, QStringLiteral("--norms"), norms});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("warning:")), qPrintable(run.err));
    QVERIFY(QFile::exists(pdf));
    // Another test's results still give a PDF, with a warning.
    const QString sleep = dir.filePath(QStringLiteral("sleep.exl"));
    QVERIFY(WriteResultsWorkbook(sleep, QStringLiteral("Sleep Habits"), StressHeaders, StressRows()));
    const Run warned =
        Tool(session + QStringList{QStringLiteral("--pdf"), dir.filePath(QStringLiteral("w.pdf")),
                                   QStringLiteral("--norms"), sleep});
    QCOMPARE(warned.status, 0);
    const QString warning = QStringLiteral("quillet-tool report: warning: The workbook ") + sleep +
                            QStringLiteral(" holds the results of 'Sleep Habits', not of 'Stress Check'.\n");
    // A workbook of another test is a matter for the user to judge, so the run succeeds and the
    // mismatch is named on the error stream.
    QVERIFY2(warned.err.contains(warning), qPrintable(warned.err));
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = Squeezed(PdfText(pdf));
        // A percentile counts the sessions below the score and half of those equal to it. Sleep 3
        // among 3, 5, 6 and 1 has one below and one equal: 1.5 of 4 is 37.5. The total of 4 among
        // 4, 7, 10 and 3 comes out the same.
        for (const QString& wanted :
             {QStringLiteral("Scale Score Range Possible scores Percentile"),
              QStringLiteral("Sleep 3 2–5 1–3 37.5"), QStringLiteral("Total Score 4 0–6 2–6 37.5"),
              QStringLiteral("Percentiles against 4 sessions of 'stress.exl'.")}) {
            QVERIFY2(text.contains(wanted), qPrintable(text));
        }
    }
    // The group goes with a PDF; an unreadable one fails with its path and why.
    const Run alone = Tool(session + QStringList{QStringLiteral("--norms"), norms});
    QCOMPARE(alone.status, 2);
    QVERIFY2(alone.err.contains(QStringLiteral("--norms goes with --pdf")), qPrintable(alone.err));
    const QString missing = dir.filePath(QStringLiteral("none.exl"));
    const QString other = dir.filePath(QStringLiteral("other.pdf"));
    const Run failed =
        Tool(session + QStringList{QStringLiteral("--pdf"), other, QStringLiteral("--norms"), missing});
    QCOMPARE(failed.status, 1);
    QVERIFY2(failed.err.contains(QStringLiteral("quillet-tool report: cannot read ") + missing +
                                 QStringLiteral(": ")),
             qPrintable(failed.err));
    // No PDF may appear when the group cannot be read, or a report without its percentiles could
    // be taken for the finished one.
    QVERIFY(!QFile::exists(other));
    // Here --norms is the last argument and has no file after it, which is a fault of the command
    // line and not of a workbook.
    const Run empty = Tool(session + QStringList{QStringLiteral("--pdf"), other, QStringLiteral("--norms")});
    QCOMPARE(empty.status, 2);
}

void TestResults::toolSummary() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stress.exl"));
    QVERIFY(WriteResultsWorkbook(path, QStringLiteral("Stress Check"), StressHeaders, StressRows()));
    const Run text = Tool({QStringLiteral("summary"), path});
    QCOMPARE(text.err, QString());
    QCOMPARE(text.status, 0);
    // The expected text is built from the table in memory, while the tool reads the workbook, so
    // this also shows that both ways lead to the same figures.
    QCOMPARE(text.out, QStringLiteral("Stress Check\n4 sessions\n\n") +
                           SummaryText(SummarizeColumns(StressTable(), AllRows(StressTable()))));
    const Run csv = Tool({QStringLiteral("summary"), path, QStringLiteral("--csv")});
    QCOMPARE(csv.status, 0);
    // The title and the number of sessions are left out of the CSV, so that its first line is the
    // header row.
    QCOMPARE(csv.out.toUtf8(), QByteArray("Column,Count,Mean,SD,Min,Max,Left out\r\n"
                                          "Total Score,4,6,3.1622776601683795,3,10,0\r\n"
                                          "Sleep,4,3.75,2.217355782608345,1,6,0\r\n"
                                          "Tension,4,2.25,1.2583057392117916,1,4,0\r\n"
                                          "Q.1 ,4,1.5,0.5773502691896257,1,2,0\r\n"));
}

void TestResults::toolSummaryFailures() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.exl"));
    const Run run = Tool({QStringLiteral("summary"), missing});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("quillet-tool summary: cannot read ") + missing +
                                QStringLiteral(": ")),
             qPrintable(run.err));
    QCOMPARE(Tool({QStringLiteral("summary")}).status, 2);
    // The workbook is missing as well, yet the status is 2 and not 1: the arguments are checked
    // before the file is opened.
    QCOMPARE(Tool({QStringLiteral("summary"), missing, QStringLiteral("--bogus")}).status, 2);
}

// Supplies main() with the application object that fonts and painting need. The class is declared
// in a .cpp file, so the code that moc generates for it has to be included below, after the class.
QTEST_MAIN(TestResults)
#include "test_results.moc"
