/*
 * Runs quillet-tool import on results files and checks the workbook, the record of imported
 * submissions, the printed lines and the exit status. The cases write results as plain JSON or
 * wrapped as a mail, start the tool as a separate process, and then read the workbook back through
 * the workbook engine. One case writes the same sessions with the export command and uses that
 * workbook as the measure. The record lies beside the workbook as a hidden file named after it,
 * and several cases compare both files byte for byte to show that a refusal changes neither.
 */
#include "resultsfilefixtures.h"
#include "support/processes.h"
#include "workbook/workbookooxml.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// The output is already decoded from UTF-8, so the cases can compare it with strings. The status
// is -1 until a run has filled it in.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run Tool(const QStringList& args) {
    const ProcessRun run = RunProcess(QStringLiteral(QUILLET_TOOL), args);
    return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

// Rows and columns count from 1. A workbook that can't be opened gives an empty list, so two
// failed reads would compare equal; a caller has to check for emptiness first.
QList<CellValue> Cells(const QString& workbook, int row) {
    OoxmlWorkbookEngine engine;
    QList<CellValue> cells;
    if (engine.open(workbook).failed()) {
        return cells;
    }
    for (int c = 1; c <= 17; ++c) {
        cells << engine.cell(row, c);
    }
    return cells;
}

// Sessions begin at row 4, below the header row 3. With sessions in rows 4 and 5 the first empty
// row is 6, which gives 2. A workbook that can't be opened gives -1 and so differs from one
// without sessions.
int Rows(const QString& workbook) {
    OoxmlWorkbookEngine engine;
    return engine.open(workbook).failed() ? -1 : engine.firstEmptyRow(4) - 4;
}

// The same results as a mail program sends them: quoted-printable, folded.
QByteArray Mail(const QByteArray& json) {
    QByteArray encoded = json;
    // This has to come before the folding. The soft line breaks put in below contain an equals
    // sign themselves, which would otherwise be encoded too and no longer join the lines.
    encoded.replace("=", "=3D");
    // Each insertion adds three characters, and the step counts them. The first line has 70
    // characters and its "=", the next runs from 73 to 146 and so has 73 and its "=", below the 76
    // that quoted-printable allows.
    for (qsizetype at = 70; at < encoded.size(); at += 76) {
        encoded.insert(at, "=\r\n");
    }
    // A blank line ends the mail's headers. The score line before the marker is there so that the
    // importer has to find the block and can't take the whole body as JSON.
    return "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "Total score: 1\r\n\r\n-----BEGIN QUILLET RESULTS-----\r\n" +
           encoded + "\r\n-----END QUILLET RESULTS-----\r\n";
}

} // namespace

// Each case that writes files makes its own temporary folder, so no workbook or record carries
// over and the cases can run in any order.
class TestToolImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAreTheExportsRows();
    void eachFileImportedOrRefused();
    void aRepeatWritesNothing();
    void workbookInUseWritesNothing();
    void spreadsheetRoundTripKeepsTheRecord();
    void badArguments_data();
    void badArguments();
};

// The same two sessions go into one workbook by import and into another by export, and the rows
// must agree cell by cell.
void TestToolImport::rowsAreTheExportsRows() {
    QTemporaryDir dir;
    const QString download = dir.filePath("Study Skills Inventory Smith results.json");
    const QString mail = dir.filePath("mail.eml");
    // Each digit is the option chosen for the question at that place, and 0 means no answer:
    // 54010000000 answers question 1 with 5, 2 with 4 and 4 with 1, just as the export below does.
    // Questions 10 and 11 are answered in words, one of them over two lines.
    QVERIFY(WriteBytes(download, WriteResults(StudyResults(1, "Smith", "54010000000",
                                                           {{10, "Maths\nand Physics"}, {11, "I plan"}}))));
    // The equals sign in the name must come back out of the quoted-printable text as one
    // character.
    QVERIFY(WriteBytes(mail, Mail(WriteResults(StudyResults(2, "Jones = J.", "12345123400")))));
    const QString imported = dir.filePath("imported.exl");
    const Run run = Tool({"import", download, mail, "--test", StudySkills, "--workbook", imported});
    QCOMPARE(run.err, QString());
    // One line for each file, in the order of the command line. The time keeps its own offset:
    // 23:30 at -05:00 is already 15 March in UTC, but the Date cell checked below is 14 March, the
    // day where the test was taken.
    QCOMPARE(run.out, "imported " + download + ": Smith 2026-03-14T23:30:00-05:00\nimported " + mail +
                          ": Jones = J. 2026-03-14T23:30:00-05:00\n");
    QCOMPARE(run.status, 0);

    const QString exported = dir.filePath("exported.exl");
    QCOMPARE(Tool({"export", StudySkills, "--workbook", exported, "--client", "Smith", "--answer", "1=5",
                   "--answer", "2=4", "--answer", "4=1", "--answer", "10=Maths\nand Physics", "--answer",
                   "11=I plan", "--at", "2026-03-14 10:00:00"})
                 .status,
             0);
    // The clock times given to --at differ from those of the imported results. The rows can still
    // be equal because the Date cell holds the day alone.
    QStringList jones{"export",   StudySkills,  "--workbook", exported,
                      "--client", "Jones = J.", "--at",       "2026-03-14 08:00:00"};
    // The first nine digits of 12345123400. The two zeros at the end are unanswered questions and
    // get no --answer.
    const QString choices = "123451234";
    for (int q = 1; q <= 9; ++q) {
        jones << "--answer" << QStringLiteral("%1=%2").arg(q).arg(choices[q - 1]);
    }
    QCOMPARE(Tool(jones).status, 0);
    // Row 3 holds the column headers and rows 4 and 5 the sessions, so headers are compared as
    // well.
    for (int row = 3; row <= 5; ++row) {
        const QList<CellValue> cells = Cells(imported, row);
        // Without this check two workbooks that both failed to open, or two blank rows, would pass
        // as equal.
        QVERIFY(!cells.isEmpty() && !cells.first().isEmpty());
        QCOMPARE(cells, Cells(exported, row));
    }
    QCOMPARE(Rows(imported), 2);
    // Scores come from the test: 2 + 1 - 2 (Planning 3, Note-taking -2).
    QCOMPARE(Cells(imported, 4).mid(0, 5),
             QList<CellValue>({CellValue::Text("Smith"), CellValue::Date(QDate(2026, 3, 14)),
                               CellValue::Number(1), CellValue::Number(3), CellValue::Number(-2)}));
}

// Every file is judged by itself: a refusal neither stops the run nor undoes an import, but it
// does make the exit status 1.
void TestToolImport::eachFileImportedOrRefused() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    const QString good = dir.filePath("good.json");
    const QString other = dir.filePath("other.json");
    const QString wrong = dir.filePath("wrong.json");
    const QString broken = dir.filePath("broken.json");
    const QString large = dir.filePath("large.json");
    const QString missing = dir.filePath("missing.json");
    QVERIFY(WriteBytes(good, WriteResults(StudyResults(1, "Smith", "00000000000"))));
    // The answers are shaped like those of the study test and only the fingerprint is that of
    // another one, so the refusal must rest on the fingerprint.
    ResultsSubmission sleep = StudyResults(2, "Brown", "00000000000");
    sleep.fingerprint = TestFingerprint(LoadTest(SleepHabits));
    QVERIFY(WriteBytes(other, WriteResults(sleep)));
    // The ninth digit is 7, hence the message about question 9 and option 7.
    QVERIFY(WriteBytes(wrong, WriteResults(StudyResults(3, "Green", "00000000700"))));
    // The first 30 bytes are the start of a JSON object without its end.
    QVERIFY(WriteBytes(broken, WriteResults(StudyResults(4, "Black", "0")).left(30)));
    // One byte more than the 1048576 that the message names as the limit.
    QVERIFY(WriteBytes(large, QByteArray(1024 * 1024 + 1, ' ')));
    // The good file stands third, with refused ones before and after it, which shows that the run
    // goes on in both directions.
    const Run run = Tool({"import", other, wrong, good, broken, large, missing, "--test", StudySkills,
                          "--workbook", workbook});
    QCOMPARE(run.status, 1);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0],
             "refused " + other +
                 ": the results are of another test (\"Study Skills Inventory\", or another version of it)");
    QCOMPARE(lines[1], "refused " + wrong + ": question 9 has no option 7");
    QCOMPARE(lines[2], "imported " + good + ": Smith 2026-03-14T23:30:00-05:00");
    // Only the beginning is fixed, since the parser's own reason follows. The missing file below
    // is treated likewise, with the system's reason.
    QVERIFY2(lines[3].startsWith("refused " + broken + ": it is not valid JSON"), qPrintable(lines[3]));
    QCOMPARE(lines[4], "refused " + large + ": it is larger than 1048576 bytes");
    QVERIFY2(lines[5].startsWith("refused " + missing + ": it cannot be read: "), qPrintable(lines[5]));
    QCOMPARE(Rows(workbook), 1);
    // The record has one submission id to a line, and of the six files only the imported one has
    // left its id.
    QCOMPARE(ReadBytes(dir.filePath(".study.exl.imported")), SubmissionId(1).toLatin1() + '\n');

    // Refused files alone make nothing.
    const QString empty = dir.filePath("empty.exl");
    QCOMPARE(Tool({"import", other, wrong, "--test", StudySkills, "--workbook", empty}).status, 1);
    QVERIFY(!QFile::exists(empty));
    QVERIFY(!QFile::exists(dir.filePath(".empty.exl.imported")));
}

// A repeat is known by its submission id. The file name and the wrapping differ here, since the
// copy is a mail made from the same JSON, and it is refused all the same.
void TestToolImport::aRepeatWritesNothing() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    const QString first = dir.filePath("first.json");
    const QString copy = dir.filePath("copy of first.json");
    QVERIFY(WriteBytes(first, WriteResults(StudyResults(7, "Smith", "10000000000"))));
    QVERIFY(WriteBytes(copy, Mail(ReadBytes(first))));
    QCOMPARE(Tool({"import", first, "--test", StudySkills, "--workbook", workbook}).status, 0);
    // Comparing the bytes is stricter than counting rows: it would also catch a workbook that was
    // saved again with the same content.
    const QByteArray before = ReadBytes(workbook);
    // The same submission, in the same run and in a later one, and as a mail.
    const Run run = Tool({"import", copy, first, "--test", StudySkills, "--workbook", workbook});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, "refused " + copy + ": submission " + SubmissionId(7) + " is already imported into " +
                          workbook + "\nrefused " + first + ": submission " + SubmissionId(7) +
                          " is already imported into " + workbook + "\n");
    QCOMPARE(ReadBytes(workbook), before);
}

// The lock file beside the workbook makes the tool refuse, and removing it is all that a later
// import needs.
void TestToolImport::workbookInUseWritesNothing() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    const QString first = dir.filePath("first.json");
    const QString second = dir.filePath("second.json");
    QVERIFY(WriteBytes(first, WriteResults(StudyResults(1, "Smith", "10000000000"))));
    QVERIFY(WriteBytes(second, WriteResults(StudyResults(2, "Jones", "20000000000"))));
    QCOMPARE(Tool({"import", first, "--test", StudySkills, "--workbook", workbook}).status, 0);
    const QByteArray before = ReadBytes(workbook);
    // The record is kept as well as the workbook. If the refused submission were noted here, the
    // second attempt below would be turned away as a repeat and its results would be lost.
    const QByteArray record = ReadBytes(dir.filePath(".study.exl.imported"));
    // A spreadsheet application has it open.
    QVERIFY(WriteBytes(dir.filePath("~$study.exl"), QByteArray()));
    const Run run = Tool({"import", second, "--test", StudySkills, "--workbook", workbook});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, "refused " + second + ": Please close Excel. The file '" + workbook +
                          "' cannot be appended whilst it is open\n");
    QCOMPARE(ReadBytes(workbook), before);
    QCOMPARE(ReadBytes(dir.filePath(".study.exl.imported")), record);
    // Once it is closed, the same file goes in.
    QVERIFY(QFile::remove(dir.filePath("~$study.exl")));
    QCOMPARE(Tool({"import", second, "--test", StudySkills, "--workbook", workbook}).status, 0);
    QCOMPARE(Rows(workbook), 2);
}

// The record of submissions lies beside the workbook, so a spreadsheet
// application that opens and saves the workbook leaves it whole.
void TestToolImport::spreadsheetRoundTripKeepsTheRecord() {
    // The program is looked for on the PATH. Without it the case is skipped and doesn't fail,
    // since the tool itself doesn't need it.
    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty()) {
        QSKIP("LibreOffice (soffice) is not installed");
    }
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    const QString first = dir.filePath("first.json");
    const QString second = dir.filePath("second.json");
    QVERIFY(WriteBytes(first, WriteResults(StudyResults(1, "Smith", "54010000000"))));
    QVERIFY(WriteBytes(second, WriteResults(StudyResults(2, "Jones", "12345123400"))));
    QCOMPARE(Tool({"import", first, "--test", StudySkills, "--workbook", workbook}).status, 0);
    // Read before the other application saves the workbook, to be compared with the same row
    // afterwards.
    const QList<CellValue> row = Cells(workbook, 4);

    // LibreOffice saves it again as its own (the .exl name is an .xlsx for it).
    QVERIFY(QFile::copy(workbook, dir.filePath("study.xlsx")));
    QVERIFY(QDir(dir.path()).mkdir("saved"));
    // The profile lies in the temporary folder, so the conversion neither depends on the user's
    // LibreOffice settings nor gets in the way of an instance that is already running.
    const ProcessRun saved =
        RunProcess(office,
                   {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to",
                    "xlsx", "--outdir", dir.filePath("saved"), dir.filePath("study.xlsx")},
                   dir.path(), QProcessEnvironment::systemEnvironment(), 180000);
    QCOMPARE(saved.status, 0);
    QVERIFY(QFile::exists(dir.filePath("saved/study.xlsx")));
    // QFile::rename doesn't replace an existing file, so the old workbook has to go first. The
    // record beside it isn't touched.
    QVERIFY(QFile::remove(workbook));
    QVERIFY(QFile::rename(dir.filePath("saved/study.xlsx"), workbook));
    // study.xlsx is still the copy of the tool's own workbook. If the bytes were equal,
    // LibreOffice would have changed nothing and the rest of the case would prove nothing.
    QVERIFY(ReadBytes(workbook) != ReadBytes(dir.filePath("study.xlsx")));

    // The first file must be refused from the record alone, and the second must be appended to a
    // workbook that another application has written.
    const Run run = Tool({"import", first, second, "--test", StudySkills, "--workbook", workbook});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, "refused " + first + ": submission " + SubmissionId(1) + " is already imported into " +
                          workbook + "\nimported " + second + ": Jones 2026-03-14T23:30:00-05:00\n");
    QCOMPARE(Rows(workbook), 2);
    // Only client, date and total are compared with the row as it was before the round trip.
    QCOMPARE(Cells(workbook, 4).mid(0, 3), row.mid(0, 3));
    QCOMPARE(Cells(workbook, 5).first(), CellValue::Text("Jones"));
}

// The rows leave out one required part each. badArguments() puts the word import in front.
void TestToolImport::badArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no results") << QStringList{"--test", StudySkills, "--workbook", "x.exl"}
                                << "expects at least one RESULTS file";
    QTest::newRow("no test") << QStringList{"r.json", "--workbook", "x.exl"} << "--test TEST.qvr is required";
    QTest::newRow("no workbook") << QStringList{"r.json", "--test", StudySkills}
                                 << "--workbook PATH is required";
}

void TestToolImport::badArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    const Run run = Tool(QStringList{"import"} + args);
    QCOMPARE(run.status, 2);
    // Only the beginning of the error text is fixed; what follows it may change.
    QVERIFY2(run.err.startsWith("quillet-tool import: " + problem), qPrintable(run.err));
    // The name is relative, so a workbook made by mistake would appear in the directory this
    // program runs in, which the child is started from.
    QVERIFY(!QFile::exists("x.exl"));
}

QTEST_GUILESS_MAIN(TestToolImport)
#include "test_toolimport.moc"
