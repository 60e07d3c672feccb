/*
 * Runs the export command as a separate process and then opens the resulting workbooks with the
 * workbook engine, so the cells are checked as well as the messages. Each test works in its own
 * temporary folder and passes absolute workbook paths. Most expect a first export to create the
 * workbook and later ones to append, with the title in row 1, the headings in row 3 and sessions
 * from row 4. Several also list the folder or compare bytes, to show that a refused export changes
 * nothing and that no helper files stay behind.
 */
#include "support/processes.h"
#include "workbook/workbookooxml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

const QString StudySkills = QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Study Skills Inventory.qvr");

// Holds the output already decoded, ready to be compared with messages built from paths. The -1 is
// a status that none of these tests expects.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run Tool(const QStringList& args) {
    const ProcessRun run = RunProcess(QStringLiteral(QUILLET_TOOL), args);
    return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

// Engine rows and columns count from 1. An empty cell becomes an empty string, so asking for one
// column more than expected shows where a row ends.
QStringList Row(const WorkbookEngine& engine, int row, int columns) {
    QStringList out;
    for (int c = 1; c <= columns; ++c) {
        out << engine.cell(row, c).toString();
    }
    return out;
}

} // namespace

class TestToolExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appendsTheSessionsRow();
    void workbookInUse_data();
    void workbookInUse();
    void badArguments_data();
    void badArguments();
    void exportsAtOnceLoseNoRow_data();
    void exportsAtOnceLoseNoRow();
    void aTestWithoutColumnsWritesNothing();
};

// Traces one session. Answers 1=5, 2=4 and 4=1 score 2, 1 and -2, so the total is 1, with 3 for
// Planning and -2 for Note-taking. The question columns hold the chosen option numbers 5, 4 and 1,
// with 0 for unanswered ones. The text answer to question 10 gets no column, hence the empty
// sixteenth cell.
void TestToolExport::appendsTheSessionsRow() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    // Template values -2..2: options 5, 4 and 1 are 2, 1 and -2.
    const Run first =
        Tool({"export", StudySkills, "--workbook", workbook, "--client", "Smith", "--answer", "1=5",
              "--answer", "2=4", "--answer", "4=1", "--answer", "10=Maths", "--at", "2026-03-14 10:00:00"});
    QCOMPARE(first.err, QString());
    QCOMPARE(first.status, 0);
    QCOMPARE(first.out, workbook + ": row 4 appended\n");
    const Run second = Tool({"export", StudySkills, "--workbook", workbook, "--client", "Jones", "--prefix",
                             "Item ", "--suffix", "", "--at", "2026-03-15 10:00:00"});
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out, workbook + ": row 5 appended\n");

    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(workbook).number, 0);
    QCOMPARE(engine.cell(1, 1), CellValue::Text("Study Skills Inventory"));
    // Read after both exports: the headings are still "Q.1 " and so on, although the second export
    // asked for the prefix "Item ". Appending leaves the existing heading row as it was.
    QCOMPARE(Row(engine, 3, 16),
             QStringList({"Client", "Date", "Total Score", "Planning", "Note-taking", "Exam preparation",
                          "Q.1 ", "Q.2 ", "Q.3 ", "Q.4 ", "Q.5 ", "Q.6 ", "Q.7 ", "Q.8 ", "Q.9 ", ""}));
    QCOMPARE(Row(engine, 4, 16), QStringList({"Smith", "2026-03-14", "1", "3", "-2", "0", "5", "4", "0", "1",
                                              "0", "0", "0", "0", "0", ""}));
    // Compares the cell's type too: the day is stored as a date, not as text, and the time given
    // with --at is dropped.
    QCOMPARE(engine.cell(5, 2), CellValue::Date(QDate(2026, 3, 15)));
    QCOMPARE(Row(engine, 5, 3), QStringList({"Jones", "2026-03-15", "0"}));
}

void TestToolExport::workbookInUse_data() {
    QTest::addColumn<QString>("lockName");
    QTest::addColumn<QByteArray>("lockContent");
    QTest::addColumn<QString>("owner");
    QTest::newRow("an empty owner file") << "~$study.exl" << QByteArray() << "";
    // The owner text uses the second and third comma-separated fields of the lock file, ann and
    // elsewhere. An empty lock file, as in the row above, still blocks the export but names
    // nobody.
    QTest::newRow("LibreOffice on another computer")
        << ".~lock.study.exl#" << QByteArray("Ann Smith,ann,elsewhere,19.12.2026 01:11,file:///x;")
        << " (LibreOffice, user 'ann' on 'elsewhere')";
}

// The lock file is named, with its owner and how to remove it once nothing
// has the workbook open; the workbook stays byte for byte.
void TestToolExport::workbookInUse() {
    QFETCH(QString, lockName);
    QFETCH(QByteArray, lockContent);
    QFETCH(QString, owner);
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    // The workbook must exist before the lock is laid beside it, so this first export has to
    // succeed.
    QCOMPARE(Tool({"export", StudySkills, "--workbook", workbook}).status, 0);
    const QString lockPath = dir.filePath(lockName);
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(lockContent);
    // Closing flushes the owner line to disk before the tool looks for it.
    lock.close();
    QFile file(workbook);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const Run run = Tool({"export", StudySkills, "--workbook", workbook});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err,
             "quillet-tool export: Please close Excel. The file '" + workbook +
                 "' cannot be appended whilst it is open\nIts lock file is '" + lockPath + "'" + owner +
                 ".\nOnce no spreadsheet application has the workbook open, a lock file left behind can "
                 "be removed with: rm -- '" +
                 lockPath + "'\n");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // The folder may hold the workbook and the lock, nothing more. Hidden files are listed too,
    // since one of the lock names starts with a dot.
    QStringList expected{"study.exl", lockName};
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

void TestToolExport::badArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no workbook") << QStringList{StudySkills} << "--workbook PATH is required";
    QTest::newRow("workbook without path")
        << QStringList{StudySkills, "--workbook"} << "--workbook needs a PATH";
    QTest::newRow("no test") << QStringList{"--workbook", "x.exl"} << "expects exactly one TEST.qvr";
    // Question 1 has no option 9. The problem text is left empty, so this row checks just the
    // status and the start of the message.
    QTest::newRow("option the question lacks")
        << QStringList{StudySkills, "--workbook", "x.exl", "--answer", "1=9"} << "";
}

void TestToolExport::badArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    const Run run = Tool(QStringList{"export"} + args);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith("quillet-tool export: " + problem), qPrintable(run.err));
    QVERIFY(!QFile::exists("x.exl"));
}

void TestToolExport::exportsAtOnceLoseNoRow_data() {
    QTest::addColumn<int>("exports");
    QTest::addColumn<int>("workbooks");
    QTest::newRow("24 exports into one workbook") << 24 << 1;
    QTest::newRow("24 exports into three workbooks of one folder") << 24 << 3;
}

// Every export either lands its row or says it failed: the rows in each
// workbook are the exports into it that said "appended", each on a row of
// its own, and the folder holds the workbooks and nothing else.
void TestToolExport::exportsAtOnceLoseNoRow() {
    QFETCH(int, exports);
    QFETCH(int, workbooks);
    QTemporaryDir dir;
    // Deals the exports out in turn: with three workbooks, exports 0, 3, 6 and so on share
    // study0.exl.
    const auto workbookOf = [&](int i) {
        return dir.filePath(QStringLiteral("study%1.exl").arg(i % workbooks));
    };
    // QProcess can be neither copied nor moved, so the vector holds pointers. It is declared after
    // dir and so destroyed first, which ends processes still running before their folder is
    // removed.
    std::vector<std::unique_ptr<QProcess>> runs;
    // Starts the whole batch before waiting for any of it. Waiting inside this loop would run the
    // exports one after another and test no contention.
    for (int i = 0; i < exports; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(QUILLET_TOOL), {"export", StudySkills, "--workbook", workbookOf(i),
                                                "--client", QStringLiteral("Client %1").arg(i)});
        runs.push_back(std::move(p));
    }
    std::vector<QStringList> rows(static_cast<std::size_t>(workbooks));
    int succeeded = 0;
    const QRegularExpression appended(QStringLiteral("^(.*): row (\\d+) appended\n$"));
    for (int i = 0; i < exports; ++i) {
        QProcess& p = *runs[static_cast<std::size_t>(i)];
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        ++succeeded;
        const QRegularExpressionMatch m = appended.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        QCOMPARE(m.captured(1), workbookOf(i));
        rows[static_cast<std::size_t>(i % workbooks)] << m.captured(2);
    }
    // Short exports wait for each other well within the lock's wait.
    QCOMPARE(succeeded, exports);
    QStringList names;
    for (int w = 0; w < workbooks; ++w) {
        QStringList& said = rows[static_cast<std::size_t>(w)];
        said.removeDuplicates();
        // Two exports claiming the same row would shrink the list above and fail here. The formula
        // rounds up (exports - w) / workbooks: for 24 exports and 3 workbooks it gives 26/3, 25/3
        // and 24/3, each 8 in whole numbers.
        QCOMPARE(said.size(), (exports - w + workbooks - 1) / workbooks);
        OoxmlWorkbookEngine reader;
        QCOMPARE(reader.open(workbookOf(w)).number, 0);
        QStringList clients;
        // Reads clients from row 4 to the first blank cell. A gap left by a lost row would end the
        // loop early and make the list too short.
        for (int r = 4; !reader.cell(r, 1).isEmpty(); ++r) {
            clients << reader.cell(r, 1).toString();
        }
        // The order in which exports get their turn is not fixed, so both lists are sorted as text
        // before comparing, with "Client 10" ahead of "Client 2".
        clients.sort();
        QStringList expected;
        for (int i = w; i < exports; i += workbooks) {
            expected << QStringLiteral("Client %1").arg(i);
        }
        expected.sort();
        QCOMPARE(clients, expected);
        names << QFileInfo(workbookOf(w)).fileName();
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
}

// A test that chooses no columns to export (sleep.qvr) writes no row: the
// tool says so and why, with status 1, and neither makes a workbook nor
// touches one that is there.
void TestToolExport::aTestWithoutColumnsWritesNothing() {
    const QString sleep = QStringLiteral(QUILLET_FIXTURES "/document/sleep.qvr");
    QTemporaryDir dir;
    const QString workbook = dir.filePath("sleep.exl");
    const QString message = "quillet-tool export: Nothing was written to the workbook '" + workbook +
                            "': the test chooses no columns to export. Choose them under \"Include In "
                            "Export\" on the Export page of the test editor.\n";
    const Run none = Tool({"export", sleep, "--workbook", workbook, "--client", "Smith"});
    QCOMPARE(none.status, 1);
    QCOMPARE(none.out, QString());
    QCOMPARE(none.err, message);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // A different test creates the workbook under the same path, so the second half can check that
    // an existing file stays byte for byte.
    QCOMPARE(Tool({"export", StudySkills, "--workbook", workbook}).status, 0);
    QFile file(workbook);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const Run existing = Tool({"export", sleep, "--workbook", workbook});
    QCOMPARE(existing.status, 1);
    QCOMPARE(existing.out, QString());
    QCOMPARE(existing.err, message);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"sleep.exl"});
}

QTEST_GUILESS_MAIN(TestToolExport)
#include "test_toolexport.moc"
