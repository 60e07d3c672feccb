// quillet-tool rows and summary on results workbooks, run as a script runs
// them: what they print, the CSV the overview would export, and the exit
// status of every failure.
#include "results/resultsfixtures.h"
#include "spreadsheetapps.h"
#include "support/processes.h"

#include "core/resultstable.h"
#include "workbook/sheetreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// No working folder is passed, so the cases name workbooks by full path. LC_ALL is fixed because
// the tables are compared character by character, including a symbol outside ASCII.
ProcessRun Tool(const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return RunProcess(QStringLiteral(QUILLET_TOOL), args, QString(), environment, 60000);
}

// The stress sessions with a client whose name is a formula, one whose name
// has two lines, and a negative score.
QList<QList<CellValue>> HostileRows() {
    QList<QList<CellValue>> rows = StressRows();
    // Text that a spreadsheet would run as a formula. The printed table shows it unchanged, while
    // the CSV must put an apostrophe in front.
    rows[0][0] = CellValue::Text(QStringLiteral("=HYPERLINK(\"http://x\",\"c\")"));
    // The table must keep this session on one line, and the CSV must keep the line break inside
    // quotes.
    rows[1][0] = CellValue::Text(QStringLiteral("Bob\nSmith"));
    // Column 2 is the total score. As a real number it must stay -3 in the CSV, without the
    // apostrophe that the formula text gets although both begin with a sign a spreadsheet may act
    // on.
    rows[3][2] = CellValue::Number(-3);
    return rows;
}

} // namespace

// stress.exl is written once and the cases only read it. The workbooks that single cases need are
// added to the same folder under other names.
class TestToolResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowsPrintsTheTable();
    void rowsFilters_data();
    void rowsFilters();
    void rowsCsvIsTheOverviewsExport();
    void failures_data();
    void failures();
    void summaryCountsAndLeftOutCells();

private:
    QTemporaryDir dir;
    QString workbook;
};

void TestToolResults::initTestCase() {
    workbook = dir.filePath(QStringLiteral("stress.exl"));
    QVERIFY(WriteResultsWorkbook(workbook, QStringLiteral("Stress Check"), StressHeaders, HostileRows()));
}

void TestToolResults::rowsPrintsTheTable() {
    const ProcessRun run = Tool({QStringLiteral("rows"), workbook});
    QCOMPARE(QString::fromUtf8(run.err), QString());
    QCOMPARE(run.status, 0);
    // A column is as wide as its widest entry, with two spaces to the next: the formula text has
    // 26 characters, so Date starts at position 28. Text is set to the left and numbers to the
    // right. The line break in Bob's name is drawn as one symbol with a space on each side.
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("Stress Check\n"
                            "4 sessions\n\n"
                            "Client                      Date        Total Score  Sleep  Tension  Q.1\n"
                            "=HYPERLINK(\"http://x\",\"c\")  2026-03-01            4      3        1     2\n"
                            "Bob \u23ce Smith                 2026-03-05            7      5        2     2\n"
                            "Cleo                        2026-03-09           10      6        4     1\n"
                            "Dan                         2026-04-02           -3      1        2     1\n"));
    const ProcessRun help = Tool({QStringLiteral("--help")});
    QVERIFY(QString::fromUtf8(help.out).contains(QStringLiteral("\n  rows      print a results workbook's")));
    const ProcessRun usage = Tool({QStringLiteral("rows"), QStringLiteral("--help")});
    QCOMPARE(usage.status, 0);
    // Only the start of the usage text is fixed, so options can be added behind these without
    // touching the case.
    QVERIFY(
        usage.out.startsWith("usage: quillet-tool rows WORKBOOK.exl [--client TEXT] [--from YYYY-MM-DD]"));
}

// The heading tells how many sessions were kept and names the filters in words. The dates identify
// the sessions, since each of the four has a different one.
void TestToolResults::rowsFilters_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("dates"); // of the sessions shown, in order
    QTest::newRow("client, any case")
        << QStringList{"--client", "BOB"} << "1 of 4 sessions (client contains \"BOB\")"
        << QStringList{"2026-03-05"};
    // The session of 5 March itself is kept, so the lower bound is included just as the upper one
    // is in the next row.
    QTest::newRow("from") << QStringList{"--from", "2026-03-05"} << "3 of 4 sessions (from 2026-03-05)"
                          << QStringList{"2026-03-05", "2026-03-09", "2026-04-02"};
    QTest::newRow("to, bound included")
        << QStringList{"--to", "2026-03-05"} << "2 of 4 sessions (to 2026-03-05)"
        << QStringList{"2026-03-01", "2026-03-05"};
    // Each part of the filter removes something: the dates drop the session of 1 March, and the
    // "o" drops Dan, who lies within the dates. Bob and Cleo are left.
    QTest::newRow("both and a client")
        << QStringList{"--from", "2026-03-02", "--to", "2026-04-30", "--client", "o"}
        << "2 of 4 sessions (client contains \"o\", 2026-03-02 to 2026-04-30)"
        << QStringList{"2026-03-05", "2026-03-09"};
    // Finding no session isn't a failure: the status stays 0, and the heading and the column names
    // are still printed.
    QTest::newRow("nobody") << QStringList{"--client", "zed"} << "0 of 4 sessions (client contains \"zed\")"
                            << QStringList{};
}

void TestToolResults::rowsFilters() {
    QFETCH(QStringList, options);
    QFETCH(QString, heading);
    QFETCH(QStringList, dates);
    const ProcessRun run = Tool(QStringList{QStringLiteral("rows"), workbook} + options);
    QCOMPARE(run.status, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    QCOMPARE(lines.value(1), heading);
    // The columns are as wide as the sessions shown need.
    const qsizetype dateAt = lines.value(3).indexOf(QStringLiteral("Date"));
    // indexOf gives -1 when the column is missing, and the mid() below would then cut the wrong
    // characters out of each line.
    QVERIFY(dateAt > 0);
    QStringList shown;
    for (const QString& line : lines.mid(4)) {
        // The output ends in a line end, so the last entry of the split is empty and isn't a
        // session.
        if (!line.isEmpty()) {
            // A date as YYYY-MM-DD has ten characters. The symbol for a line break counts as one,
            // so the position holds for Bob's line too.
            shown << line.mid(dateAt, 10);
        }
    }
    QCOMPARE(shown, dates);
}

void TestToolResults::rowsCsvIsTheOverviewsExport() {
    // The bounds are the days of the first and the last session, so the filter is in use and yet
    // all four sessions remain.
    const ProcessRun run =
        Tool({QStringLiteral("rows"), workbook, QStringLiteral("--csv"), QStringLiteral("--from"),
              QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-04-02")});
    QCOMPARE(run.status, 0);
    // Fields with a comma, a quote or a line break are quoted, with inner quotes doubled. The
    // break inside Bob's name stays a bare line feed while records end in CRLF. The header keeps
    // the space after "Q.1 " that the printed table drops.
    QCOMPARE(run.out, QByteArray("Client,Date,Total Score,Sleep,Tension,Q.1 \r\n"
                                 "\"'=HYPERLINK(\"\"http://x\"\",\"\"c\"\")\",2026-03-01,4,3,1,2\r\n"
                                 "\"Bob\nSmith\",2026-03-05,7,5,2,2\r\n"
                                 "Cleo,2026-03-09,10,6,4,1\r\n"
                                 "Dan,2026-04-02,-3,1,2,1\r\n"));
    // The same bytes as the overview's export for that filter.
    const ResultsLoad load = ReadResultsWorkbook(workbook);
    const ResultsFilter filter{QDate(2026, 3, 1), QDate(2026, 4, 2), QString()};
    // The expected bytes above pin the format; this ties the tool to the same library functions,
    // so the two can't drift apart unnoticed.
    QCOMPARE(run.out, ResultsCsv(load.table, FilteredRows(load.table, filter)));
    // The lower-case text finds Cleo, so --client ignores case in the CSV form too.
    const ProcessRun some = Tool({QStringLiteral("rows"), workbook, QStringLiteral("--csv"),
                                  QStringLiteral("--client"), QStringLiteral("cle")});
    QCOMPARE(some.out,
             QByteArray("Client,Date,Total Score,Sleep,Tension,Q.1 \r\nCleo,2026-03-09,10,6,4,1\r\n"));
}

// Workbooks that can't be read give status 1 and wrong command lines give 2. As in the arguments,
// an @ in the message is replaced by the folder's path.
void TestToolResults::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing workbook")
        << QStringList{"rows", "@/none.exl"} << 1
        << "quillet-tool rows: cannot read @/none.exl: The workbook '@/none.exl' does not exist";
    QTest::newRow("damaged workbook")
        << QStringList{"rows", "@/damaged.xlsx"} << 1 << "xl/s.xml, cell B4 refers to shared string 9";
    // This row gives the whole message, so it also fixes that the command, the path and the
    // damaged cell are all named.
    QTest::newRow("summary of a damaged workbook")
        << QStringList{"summary", "@/damaged.xlsx"} << 1
        << "quillet-tool summary: cannot read @/damaged.xlsx: The workbook '@/damaged.xlsx' is damaged: "
           "xl/s.xml, cell B4 refers to shared string 9, but the workbook has only one";
    QTest::newRow("an old workbook") << QStringList{"rows", "@/old.xls"} << 1
                                     << "save it as an Excel workbook (.xlsx)";
    QTest::newRow("no workbook") << QStringList{"rows"} << 2
                                 << "quillet-tool rows: expects exactly one WORKBOOK";
    QTest::newRow("two workbooks") << QStringList{"rows", "a.exl", "b.exl"} << 2
                                   << "expects exactly one WORKBOOK";
    // The form is right but February has no 30th, so the check must go beyond the pattern. The
    // next row has the opposite fault, a day that exists in another notation.
    QTest::newRow("not a day") << QStringList{"rows", "@/stress.exl", "--from", "2026-02-30"} << 2
                               << "quillet-tool rows: --from \"2026-02-30\" is not a day (YYYY-MM-DD)";
    QTest::newRow("a day written otherwise")
        << QStringList{"rows", "@/stress.exl", "--to", "1.3.2026"} << 2 << "--to \"1.3.2026\" is not a day";
    QTest::newRow("--client without a value")
        << QStringList{"rows", "@/stress.exl", "--client"} << 2 << "--client needs a TEXT";
    QTest::newRow("unknown option") << QStringList{"rows", "@/stress.exl", "--sort"} << 2
                                    << "unknown option \"--sort\"";
}

void TestToolResults::failures() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    const QString damaged = dir.filePath(QStringLiteral("damaged.xlsx"));
    // The rows share the folder, so both unreadable workbooks are made by the first row that runs
    // and used again by the others. old.xls is written in the same branch, so the presence of
    // damaged.xlsx stands for both.
    if (!QFile::exists(damaged)) {
        const QByteArray rels =
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
        // The slash at the end lets the relationship types be formed by appending a word. The
        // namespace in workbook.xml needs the same address without it, hence chopped(1).
        const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        // A package with just the parts a reader needs, faulty in a single place. The string table
        // has one entry, index 0, which the header row uses properly. The second cell of row 4
        // asks for index 9. The cells carry no references of their own, so their order makes that
        // one B4, the cell named in the message.
        QVERIFY(testing::WriteZip(
            damaged, {{QStringLiteral("_rels/.rels"),
                       rels + "<Relationship Id=\"r1\" Type=\"" + type +
                           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                      {QStringLiteral("xl/workbook.xml"),
                       "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + type.chopped(1) +
                           "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>"},
                      {QStringLiteral("xl/_rels/workbook.xml.rels"),
                       rels + "<Relationship Id=\"r1\" Type=\"" + type +
                           "worksheet\" Target=\"s.xml\"/><Relationship Id=\"r2\" Type=\"" + type +
                           "sharedStrings\" Target=\"strings.xml\"/></Relationships>"},
                      {QStringLiteral("xl/strings.xml"),
                       "<sst xmlns=\"" + main + "\"><si><t>Total Score</t></si></sst>"},
                      {QStringLiteral("xl/s.xml"),
                       "<worksheet xmlns=\"" + main +
                           "\"><sheetData><row r=\"3\"><c t=\"inlineStr\"><is><t>Client</t></is></c>"
                           "<c t=\"s\"><v>0</v></c></row><row r=\"4\"><c t=\"inlineStr\"><is><t>Ann</t>"
                           "</is></c><c t=\"s\"><v>9</v></c></row></sheetData></worksheet>"}}));
        // The file object is local to this block, so it is closed and its buffer written out
        // before the tool is started.
        QFile old(dir.filePath(QStringLiteral("old.xls")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\0'));
    }
    for (QString& arg : args) {
        arg.replace(u'@', dir.path());
    }
    says.replace(u'@', dir.path());
    const ProcessRun run = Tool(args);
    QCOMPARE(run.status, status);
    // Some rows give only a fragment, so the message is searched for and not compared whole.
    QVERIFY2(QString::fromUtf8(run.err).contains(says), run.err.constData());
    // A script that reads stdout must not find half a table there after a failure.
    QCOMPARE(run.out, QByteArray());
}

void TestToolResults::summaryCountsAndLeftOutCells() {
    // With one session the sample standard deviation would divide by zero, as it divides by n - 1,
    // so the table must say n/a there.
    QList<QList<CellValue>> rows = StressRows().mid(0, 1);
    const QString one = dir.filePath(QStringLiteral("one.exl"));
    QVERIFY(WriteResultsWorkbook(one, QStringLiteral("Stress Check"), StressHeaders, rows));
    const ProcessRun single = Tool({QStringLiteral("summary"), one});
    QCOMPARE(single.status, 0);
    // The means have two decimals, while the smallest and largest values are printed as they are.
    // No cell is left out here, and the table has no column for it.
    QCOMPARE(QString::fromUtf8(single.out), QStringLiteral("Stress Check\n1 session\n\n"
                                                           "Column       Count  Mean   SD  Min  Max\n"
                                                           "Total Score      1  4.00  n/a    4    4\n"
                                                           "Sleep            1  3.00  n/a    3    3\n"
                                                           "Tension          1  1.00  n/a    1    1\n"
                                                           "Q.1              1  2.00  n/a    2    2\n"));
    rows = StressRows();
    // One cell of text in the Sleep column and one truth value in the Tension column. Neither is a
    // number, and a truth value must not slip in as 1.
    rows[1][3] = CellValue::Text(QStringLiteral("n/a"));
    rows[2][4] = CellValue::Boolean(true);
    const QString mixed = dir.filePath(QStringLiteral("mixed.exl"));
    QVERIFY(WriteResultsWorkbook(mixed, QStringLiteral("Stress Check"), StressHeaders, rows));
    const ProcessRun text = Tool({QStringLiteral("summary"), mixed});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.contains("Column       Count  Mean    SD  Min  Max  Left out\n"), text.out.constData());
    // Sleep keeps 3, 6 and 1: the mean is 10/3, and the squared deviations add up to 12.67, which
    // divided by 2 gives a root of 2.52. Tension keeps 1, 2 and 2, with a mean of 5/3. Each row
    // reports its one cell left out.
    QVERIFY2(text.out.contains("\nSleep            3  3.33  2.52    1    6         1\n"
                               "Tension          3  1.67  0.58    1    2         1\n"),
             text.out.constData());
    const ProcessRun csv = Tool({QStringLiteral("summary"), mixed, QStringLiteral("--csv")});
    // The CSV gives the same figures unrounded, so a script can calculate further with them.
    QVERIFY2(csv.out.contains("\r\nSleep,3,3.3333333333333335,2.516611478423583,1,6,1\r\n"),
             csv.out.constData());
}

QTEST_MAIN(TestToolResults)
#include "test_toolresults.moc"
