// The workbook rules that keep results from being lost or written where they
// should not be: which row is free, which sheet takes the row, formulas that
// count the new row, the lock, the size caps, the files a test names, the
// copies kept after a failed save.
#include "core/exportplan.h"
#include "spreadsheetapps.h"
#include "workbook/workbookooxml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace quillet;
using namespace quillet::testing;

using Sheets = QList<QPair<QString, QByteArray>>;

namespace {

// The default namespace of every workbook, worksheet, chart sheet and shared-strings root built
// here.
const QByteArray Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace of the r: prefix in the workbook part, and as the stem of the
// relationship types, to which "/worksheet" or "/officeDocument" is added. It therefore ends
// without a slash.
const QByteArray RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The rows go in as they are, neither escaped nor checked, so a caller can pass rows and cells
// without numbers or with gaps. Empty rows give an open and closed sheetData element with nothing
// in it.
QByteArray SheetXml(const QByteArray& rows) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns=")" + Main + R"("><sheetData>)" + rows +
           "</sheetData></worksheet>";
}

// A workbook whose sheets are worksheets, or a chart sheet where the content
// is "chart"; activeTab < 0 leaves the workbook view out.
QMap<QString, QByteArray> Book(const Sheets& sheets, int activeTab) {
    // Keys are part names inside the package, values their full content; a test may replace or
    // remove entries before it writes the zip.
    QMap<QString, QByteArray> package;
    // The content types, the workbook and its relationships grow side by side in one loop over the
    // sheets and get their closing tags only after it.
    QByteArray types =
        R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
    package["_rels/.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship )"
        R"(Id="r1" Type=")" +
        RelNs + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    // Declares the r: prefix here because each sheet element below points to its part with r:id.
    QByteArray workbook = R"(<workbook xmlns=")" + Main + R"(" xmlns:r=")" + RelNs + R"(">)";
    // activeTab counts from 0 and is written unchecked, so a test can name a tab that does not
    // exist, such as 7 in a workbook of two sheets.
    if (activeTab >= 0) {
        workbook +=
            R"(<bookViews><workbookView activeTab=")" + QByteArray::number(activeTab) + R"("/></bookViews>)";
    }
    workbook += "<sheets>";
    QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (int i = 0; i < sheets.size(); ++i) {
        // One number, counted from 1, ties a sheet's four entries together: sheetId, the
        // relationship id ("s2"), the part name ("sheet2.xml") and its content type. Were they to
        // differ, the sheet would point to no part.
        const QByteArray n = QByteArray::number(i + 1);
        // The sheet name is not escaped, so names given to Book must hold no quotes, ampersands or
        // angle brackets.
        workbook += R"(<sheet name=")" + sheets[i].first.toUtf8() + R"(" sheetId=")" + n + R"(" r:id="s)" +
                    n + R"("/>)";
        // A chart sheet uses up its number too: with a chart first, the worksheet after it is
        // worksheets/sheet2.xml, and there is no worksheets/sheet1.xml.
        const bool chart = sheets[i].second == "chart";
        rels += R"(<Relationship Id="s)" + n + R"(" Type=")" + RelNs +
                (chart ? "/chartsheet" : "/worksheet") + R"(" Target=")" +
                (chart ? "chartsheets/sheet" : "worksheets/sheet") + n + R"(.xml"/>)";
        types += R"(<Override PartName="/xl/)" + QByteArray(chart ? "chartsheets" : "worksheets") + "/sheet" +
                 n + R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.)" +
                 (chart ? "chartsheet" : "worksheet") + R"(+xml"/>)";
        if (chart) {
            package["xl/chartsheets/sheet" + n + ".xml"] =
                R"(<chartsheet xmlns=")" + Main + R"("><sheetViews/></chartsheet>)";
        } else {
            package["xl/worksheets/sheet" + n + ".xml"] = SheetXml(sheets[i].second);
        }
    }
    package["[Content_Types].xml"] = types + "</Types>";
    package["xl/workbook.xml"] = workbook + "</sheets></workbook>";
    package["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    return package;
}

// Returns an empty array both for an empty file and for one that cannot be opened.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the slots in the order they are declared and calls a slot named X_data first to
// fill the table for X, which then runs once per row. Each test works in a temporary folder of its
// own, so no test depends on what another one left behind.
class TestWorkbookRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freeRow_data();
    void freeRow();
    void rowGoesToTheActiveSheet_data();
    void rowGoesToTheActiveSheet();
    void libreOfficeShowsRecalculatedFormulas();
    void unpackedSizeIsCapped_data();
    void unpackedSizeIsCapped();
    void lockedWorkbookWaitsThenFails();
    void staleSaveFilesGoUnderTheLock_data();
    void staleSaveFilesGoUnderTheLock();
    void workbooksOfOneFolderAreLockedApart();
    void targets_data();
    void targets();
    void rescueCopiesKeepTheirOwnNames();
    void sheetsReadAsAStream_data();
    void sheetsReadAsAStream();
    void appendsKeepTheSheetsStoredBlocks();
    void rowsWithoutNumbersReadInSpreadsheetApps();
    void aSheetTooLargeToReadWholeIsRefused();
    void aTooLargeSharedStringsPartIsSaidToBeTooLarge();
    void sharedStringsTooLargeToReadWholeAreRefused_data();
    void sharedStringsTooLargeToReadWholeAreRefused();
    void anotherSheetTooLargeToReadWholeKeepsItsResults();
    void aPlannedSheetThatMissesItsChecksumIsPackedAnew();
    void workbookChangedWhileOpenIsNotOverwritten();
};

// Each row gives the sheet's content from row 4 on and the row an export should take. The rule
// they spell out: a row is taken as soon as one of its cells holds something, in whichever column,
// and the first row not taken wins.
void TestWorkbookRules::freeRow_data() {
    QTest::addColumn<QByteArray>("rows"); // the sheet's rows below the header of row 3
    QTest::addColumn<int>("free");
    QTest::newRow("nothing below the header") << QByteArray() << 4;
    // Column A of row 5 is empty, yet B5 and C5 hold the user's own data, so rows 4 and 5 are both
    // taken and the answer is 6. Looking at column A alone would give 5 and write over the note.
    QTest::newRow("a note in B5 and 99 in C5 keep their row")
        << QByteArray(
               R"(<row r="4"><c r="A4" t="inlineStr"><is><t>Jones</t></is></c></row>)"
               R"(<row r="5"><c r="B5" t="inlineStr"><is><t>note</t></is></c><c r="C5"><v>99</v></c></row>)")
        << 6;
    // The formula's result is an empty text, but writing there would destroy the formula.
    QTest::newRow("a formula keeps its row, whatever it shows")
        << QByteArray(R"(<row r="4"><c r="D4" t="str"><f>""</f><v></v></c></row>)") << 5;
    // Here neither cell holds anything a user would lose: A4 has only a style and B4 a text of no
    // characters.
    QTest::newRow("styled empty cells and empty texts leave it free")
        << QByteArray(R"(<row r="4"><c r="A4" s="1"/><c r="B4" t="inlineStr"><is><t></t></is></c></row>)")
        << 4;
    // Book writes no shared-strings part, so index 7 leads nowhere. A text that cannot be found
    // must count as content, not as an empty cell, or the row would be overwritten.
    QTest::newRow("a shared string that cannot be read keeps its row")
        << QByteArray(R"(<row r="4"><c r="A4" t="s"><v>7</v></c></row>)") << 5;
    // The formula in B4 rules out reading the sheet row by row, so the same unreadable strings go
    // through the other way of reading. Rows 4 and 5 are both taken, which gives 6.
    QTest::newRow("the same in a sheet read whole")
        << QByteArray(R"(<row r="4"><c r="A4" t="s"><v>7</v></c><c r="B4"><f>1+1</f></c></row>)"
                      R"(<row r="5"><c r="A5" t="s"><v>7</v></c></row>)")
        << 6;
    // Rows 4 and 6 are taken and row 5 is not in the sheet at all; the answer is the gap, not row
    // 7 after the last one.
    QTest::newRow("a gap between rows is free")
        << QByteArray(R"(<row r="4"><c r="A4"><v>1</v></c></row><row r="6"><c r="A6"><v>1</v></c></row>)")
        << 5;
}

void TestWorkbookRules::freeRow() {
    QFETCH(QByteArray, rows);
    QFETCH(int, free);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    // The header row is put in front of the rows under test, which keeps the row numbers ascending
    // as the format wants them.
    QVERIFY(WriteZip(
        path,
        Book({{"Results", R"(<row r="3"><c r="A3" t="inlineStr"><is><t>Client</t></is></c></row>)" + rows}},
             0)));
    OoxmlWorkbookEngine engine;
    // A failure number of 0 means success, here and throughout these tests.
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(FirstEmptyExportRow(engine), free);
}

// The table pairs a set of sheets and an active tab with the one part that may change. Tabs count
// from 0 and part names from 1, so active tab 1 is sheet2.xml.
void TestWorkbookRules::rowGoesToTheActiveSheet_data() {
    QTest::addColumn<Sheets>("sheets");
    QTest::addColumn<int>("activeTab");
    QTest::addColumn<QString>("written"); // the part that takes the row
    const QByteArray summary = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Summary</t></is></c></row>)";
    QTest::newRow("the results sheet is active, and second")
        << Sheets{{"Summary", summary}, {"Results", {}}} << 1 << "xl/worksheets/sheet2.xml";
    // With -1 Book leaves out the bookViews element, so the workbook does not say which sheet is
    // active.
    QTest::newRow("no workbook view: the first sheet")
        << Sheets{{"Summary", summary}, {"Results", {}}} << -1 << "xl/worksheets/sheet1.xml";
    // A chart sheet has no cells to write to. The worksheet is second in the list, hence
    // sheet2.xml although it is the only worksheet.
    QTest::newRow("a chart sheet is active: the first worksheet")
        << Sheets{{"Chart", "chart"}, {"Results", {}}} << 0 << "xl/worksheets/sheet2.xml";
    // Only tabs 0 and 1 exist, so 7 must neither fail nor be used as an index.
    QTest::newRow("an active tab beyond the sheets: the first worksheet")
        << Sheets{{"Results", {}}, {"Summary", summary}} << 7 << "xl/worksheets/sheet1.xml";
}

void TestWorkbookRules::rowGoesToTheActiveSheet() {
    QFETCH(Sheets, sheets);
    QFETCH(int, activeTab);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    QVERIFY(WriteZip(path, Book(sheets, activeTab)));
    // The entries are compared unpacked, so packing a part differently would not count as a
    // change, while one changed byte of its content would.
    const QMap<QString, QByteArray> before = ZipEntries(path);
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    // Cells are addressed by row first and then column, both counted from 1: this is A4.
    QCOMPARE(engine.setCell(4, 1, CellValue::Text("Smith")).number, 0);
    QCOMPARE(engine.save().number, 0);
    const QMap<QString, QByteArray> after = ZipEntries(path);
    // Goes through the parts that were there before the save. One that the save dropped comes back
    // from value() as an empty array and so fails the comparison.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == written) {
            QVERIFY2(after.value(it.key()).contains("Smith"), qPrintable(it.key()));
        } else {
            // Holds for the workbook part, its relationships and the content types as well as for
            // the other sheets.
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        }
    }
}

// Count 1 and Sum 5 were cached before the row; LibreOffice's own figures
// after the append are 2 and 8.
void TestWorkbookRules::libreOfficeShowsRecalculatedFormulas() {
    // Both programs are needed: LibreOffice calculates the formulas, and openpyxl reads the
    // figures it stored.
    if (LibreOfficeProgram().isEmpty() || PythonWithOpenpyxl().isEmpty()) {
        QSKIP("Needs LibreOffice (soffice) and Python's openpyxl; scripts/install-deps --ci installs both");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("results.xlsx");
    // Both ranges start at row 4 and end at row 100, so they take in the new row 5. The results 1
    // and 5 are what an application would go on showing if it trusted the stored values.
    const QByteArray summary = R"(<row r="1"><c r="A1"><f>COUNT(Results!B4:B100)</f><v>1</v></c>)"
                               R"(<c r="B1"><f>SUM(Results!B4:B100)</f><v>5</v></c></row>)";
    // The header is in row 3 and one client in row 4, which leaves row 5 as the first free one.
    const QByteArray results =
        R"(<row r="3"><c r="A3" t="inlineStr"><is><t>Client</t></is></c>)"
        R"(<c r="B3" t="inlineStr"><is><t>Total Score</t></is></c></row>)"
        R"(<row r="4"><c r="A4" t="inlineStr"><is><t>Jones</t></is></c><c r="B4"><v>5</v></c></row>)";
    // Tab 1 makes Results the active sheet, so the row goes there and not into the sheet with the
    // formulas.
    QVERIFY(WriteZip(path, Book({{"Summary", summary}, {"Results", results}}, 1)));
    OoxmlWorkbookEngine engine;
    // The values fill the new row from column A on: Smith goes to A5 and 3 to B5.
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith"), CellValue::Number(3)}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const ExportOutcome outcome = RunExport(engine, request, observer);
    QVERIFY2(outcome.saved(), qPrintable(outcome.failure.description));
    QCOMPARE(outcome.row, 5);

    QString error;
    // The converted file is an .xlsx like its source, so it gets a folder of its own, away from
    // the workbook it is made from.
    QVERIFY(QDir(dir.path()).mkdir("converted"));
    const QString converted = ConvertWithLibreOffice(path, "xlsx", dir.filePath("converted"), &error);
    QVERIFY2(!converted.isEmpty(), qPrintable(error));
    // With data_only=True openpyxl returns the results stored in the file instead of the formula
    // texts, so what is printed is what LibreOffice calculated.
    const QString out = RunPython("import sys, openpyxl\n"
                                  "wb = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
                                  "s, r = wb['Summary'], wb['Results']\n"
                                  "print(s['A1'].value, s['B1'].value, r['A5'].value, r['B5'].value)\n",
                                  converted, &error);
    QVERIFY2(!out.isEmpty(), qPrintable(error));
    // COUNT goes from 1 to 2 and SUM from 5 to 5 + 3 = 8. The output is compared untrimmed, so the
    // expected text ends with the line break that print adds.
    QCOMPARE(out, QStringLiteral("2 8 Smith 3\n"));
}

void TestWorkbookRules::unpackedSizeIsCapped_data() {
    QTest::addColumn<int>("parts");
    QTest::addColumn<qint64>("partSize");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message"); // after "The ... 'PATH' "
    // The part cap plus 49 MB: 256 + 49 gives the 305 MB that the message has to name.
    const qint64 above = qint64(OoxmlWorkbookEngine::MaxPartSize + (qint64(49) << 20));
    QTest::newRow("one valid part above the part cap")
        << 1 << above << int(WorkbookError::OutOfMemory)
        << "is too large to read: its part xl/media/part0.bin unpacks to 305 MB, more than the limit of 256 "
           "MB for one "
           "part";
    // A third of the total cap and one byte more: 536,870,912 / 3 is 178,956,970 in whole numbers,
    // and three parts of 178,956,971 bytes make 536,870,913, one byte above 512 MB. Each part is
    // about 171 MB, well below the cap of 256 MB for one part, so only the sum can refuse them.
    QTest::newRow("parts each below it, together above the total cap")
        << 3 << qint64(OoxmlWorkbookEngine::MaxTotalSize / 3 + 1) << int(WorkbookError::DamagedWorkbook)
        << "is not a workbook that can be read (its parts unpack to more than 512 MB)";
}

// A crafted, tiny package of huge parts is refused before anything is
// unpacked; one that is too large (not damaged) is never replaced by an export.
void TestWorkbookRules::unpackedSizeIsCapped() {
    QFETCH(int, parts);
    QFETCH(qint64, partSize);
    QFETCH(int, number);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("crafted.exl");
    QVERIFY(WriteZipOfZeros(path, parts, static_cast<unsigned long long>(partSize)));
    // Runs of zeros pack extremely well. The small size on disk shows that the refusal must come
    // from the unpacked sizes, not from the size of the file.
    QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);
    const QByteArray before = FileBytes(path);
    OoxmlWorkbookEngine engine;
    const WorkbookFailure failure = engine.open(path);
    QCOMPARE(failure.number, number);
    // Only the end of the description is compared, from the quoted path on, which leaves its first
    // words open.
    QVERIFY2(failure.description.endsWith("'" + path + "' " + message), qPrintable(failure.description));
    QCOMPARE(FileBytes(path), before);
    // The too-large case goes on to an export with the same engine after its failed open. The
    // export has to hand on the number that open gave and must not take the failure as a reason to
    // start a new workbook at that path.
    if (number == WorkbookError::OutOfMemory) {
        ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith")}};
        struct Silent : ExportObserver {
            void progress(const QString&) override {}
        } observer;
        const ExportOutcome outcome = RunExport(engine, request, observer);
        QVERIFY(!outcome.saved());
        QCOMPARE(outcome.failure.number, number);
        QCOMPARE(FileBytes(path), before);
    }
}

// The workbook does not exist yet when the lock is taken, so the test also shows that a path can
// be locked before there is a file.
void TestWorkbookRules::lockedWorkbookWaitsThenFails() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    FileLock other; // another export, in the middle of its save
    int error = 0;
    // With a wait of zero the lock has to be had at once; nothing else can hold it in a fresh
    // folder.
    QVERIFY(other.lock(path, std::chrono::milliseconds(0), &error));
    OoxmlWorkbookEngine engine;
    // Set before the export so that it gives up after a tenth of a second. The message speaks in
    // whole seconds, so these 100 ms appear in it as 0.
    engine.lockWait = std::chrono::milliseconds(100);
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith")}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const ExportOutcome outcome = RunExport(engine, request, observer);
    // Busy is told in two places: as the status of the opening and as the failure's number, which
    // comes with the text for the user.
    QCOMPARE(outcome.opened, OpenStatus::Busy);
    QCOMPARE(outcome.failure.number, int(WorkbookError::Busy));
    QCOMPARE(outcome.failure.description,
             "The workbook '" + path +
                 "' is being written by another export; nothing was written after "
                 "waiting 0 seconds. Export again in a moment.");
    // A refused export must not leave a new, empty workbook behind.
    QVERIFY(!QFileInfo::exists(path));
    other.unlock();
    // The same engine and request succeed once the lock is free, so a busy workbook leaves nothing
    // in the engine that blocks a later try.
    QVERIFY(RunExport(engine, request, observer).saved());
    QVERIFY(QFileInfo::exists(path));
}

// A file is removed only if its whole name fits: a dot, the workbook's exact name,
// ".quillet-save-" and then exactly six letters or digits. Each row after the first breaks one
// part of that rule or lacks it, and its file has to stay.
void TestWorkbookRules::staleSaveFilesGoUnderTheLock_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a killed save's temporary file") << ".results.exl.quillet-save-x1Y2z3" << true;
    QTest::newRow("the user's backup") << ".results.exl.backup" << false;
    // This name has the six characters but not the "quillet-save" mark, so it could be a file of
    // some other program.
    QTest::newRow("six characters in the old pattern") << ".results.exl.x1Y2z3" << false;
    QTest::newRow("five characters") << ".results.exl.quillet-save-x1Y2z" << false;
    QTest::newRow("seven characters") << ".results.exl.quillet-save-x1Y2z3w" << false;
    QTest::newRow("not letters or digits") << ".results.exl.quillet-save-x1Y2-3" << false;
    QTest::newRow("another workbook's") << ".other.exl.quillet-save-x1Y2z3" << false;
    // Case counts, since on a file system that tells case apart Results.exl is another workbook.
    QTest::newRow("the workbook's name in another case") << ".Results.exl.quillet-save-x1Y2z3" << false;
}

// An export removes only the temporary files of its own workbook's killed
// saves; every other file beside it stays byte for byte.
void TestWorkbookRules::staleSaveFilesGoUnderTheLock() {
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith")}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    OoxmlWorkbookEngine engine;
    // The first export creates the workbook, so the file planted next lies beside a real one.
    QVERIFY(RunExport(engine, request, observer).saved());
    QFile other(dir.filePath(name));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // One megabyte of a single letter, so that a file cut short or written into would show in the
    // comparison at the end.
    other.write(QByteArray(1 << 20, 'z'));
    other.close();
    // This second export is the one under test: it meets the planted file and has to decide about
    // it.
    QVERIFY(RunExport(engine, request, observer).saved());
    // The listing is sorted by name, and the planted names begin with a dot, so they come before
    // results.exl.
    const QStringList expected = removed ? QStringList{"results.exl"} : QStringList{name, "results.exl"};
    // Hidden is needed to list names that begin with a dot. The full listing also shows that the
    // export left no lock or temporary file of its own.
    QStringList listing = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(listing, expected);
    if (!removed) {
        QCOMPARE(FileBytes(dir.filePath(name)), QByteArray(1 << 20, 'z'));
    }
}

// Exports into two workbooks of one folder do not wait for each other.
void TestWorkbookRules::workbooksOfOneFolderAreLockedApart() {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.exl");
    const QString b = dir.filePath("b.exl");
    FileLock other; // an export into a, in the middle of its save
    int error = 0;
    QVERIFY(other.lock(a, std::chrono::milliseconds(0), &error));
    OoxmlWorkbookEngine engine;
    // No waiting at all: an export that wrongly shared the lock of a would fail at once instead of
    // passing late.
    engine.lockWait = std::chrono::milliseconds(0);
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const ExportOutcome intoB = RunExport(engine, {b, "Anxiety", {}, {CellValue::Text("Smith")}}, observer);
    QVERIFY2(intoB.saved(), qPrintable(intoB.failure.description));
    // The counterpart to the export into b: the lock held on a does stop an export into a.
    QCOMPARE(RunExport(engine, {a, "Anxiety", {}, {CellValue::Text("Jones")}}, observer).opened,
             OpenStatus::Busy);
    // The lock is a hidden file beside the workbook and carries its name, which is what keeps a
    // and b apart. The lock file of b is gone again after its export, and a.exl was never created.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({".a.exl.quillet-lock", "b.exl"}));
    // Unlocking also removes the lock file, so the folder shows only the workbook.
    other.unlock();
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"b.exl"}));
}

// What stands at the path given to the export: a symbolic link to a workbook, a workbook without
// write permission, or a named pipe.
enum Target { LinkedWorkbook, ReadOnlyWorkbook, FifoWorkbook };
// Lets Target be a column of the test table; it has to come before the first addColumn or QFETCH
// that uses the type.
Q_DECLARE_METATYPE(Target)

void TestWorkbookRules::targets_data() {
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("failure");
    QTest::newRow("a symlinked workbook is written through") << LinkedWorkbook << 0;
    // Root may write to a file whatever its permission bits say, so the refusal cannot wait for
    // the system to deny the write; the bits themselves have to be looked at.
    QTest::newRow("a read-only workbook is refused, also for root")
        << ReadOnlyWorkbook << int(WorkbookError::PathAccess);
    // Not read (it is no workbook), then not replaced by a new one.
    QTest::newRow("a FIFO is no workbook: not read, not replaced")
        << FifoWorkbook << int(WorkbookError::FileAlreadyExists);
}

void TestWorkbookRules::targets() {
    QFETCH(Target, target);
    QFETCH(int, failure);
    QTemporaryDir dir;
    const QString real = dir.filePath("real.exl");
    const QString path = dir.filePath("results.exl");
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith")}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    OoxmlWorkbookEngine engine;
    ExportRequest first = request;
    // For the link the workbook is created under its real name, since the name of the export must
    // still be free for the link itself.
    first.path = target == LinkedWorkbook ? real : path;
    // Nothing may exist at the path in the FIFO case, because mkfifo fails on a name that is
    // taken.
    if (target != FifoWorkbook) {
        QVERIFY(RunExport(engine, first, observer).saved());
    }
    switch (target) {
    case LinkedWorkbook:
        // The target is relative, so the link is resolved from its own folder and not from the
        // directory the test runs in.
        QVERIFY(QFile::link("real.exl", path));
        break;
    case ReadOnlyWorkbook:
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        break;
    case FifoWorkbook:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    }
    // A FIFO is not read here: opening one for reading waits until something opens it for writing,
    // and the test would hang.
    const QByteArray before =
        target == FifoWorkbook ? QByteArray() : FileBytes(target == LinkedWorkbook ? real : path);
    const ExportOutcome outcome = RunExport(engine, request, observer);
    QCOMPARE(outcome.failure.number, failure);
    QFileInfo info(path);
    switch (target) {
    case LinkedWorkbook:
        // The save must not put a regular file in the link's place; the new row has to arrive in
        // the workbook the link points to.
        QVERIFY(info.isSymLink());
        QCOMPARE(outcome.row, 4); // no header columns: the first row went into row 3
        QCOMPARE(engine.open(real).number, 0);
        QCOMPARE(engine.cell(4, 1), CellValue::Text("Smith"));
        break;
    case ReadOnlyWorkbook:
        QCOMPARE(outcome.failure.description,
                 "Path/File access error: the workbook '" + path + "' is read-only");
        QCOMPARE(FileBytes(path), before);
        // The owner's write bit must still be off: the export may not make the file writable to
        // get its row in, nor leave it so.
        QCOMPARE(info.permissions() & QFile::WriteOwner, QFile::Permissions());
        break;
    case FifoWorkbook:
        // It still exists and is still no regular file, so no workbook has replaced it.
        QVERIFY(!info.isFile() && info.exists());
        break;
    }
    // Lock and temporary files are named after the workbook with a further ending, so their names
    // contain ".exl." with the second dot, which the workbooks' own names do not. None may remain,
    // whether the export succeeded or was refused. System makes the listing include special files
    // too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".exl.").size(), 0);
}

void TestWorkbookRules::rescueCopiesKeepTheirOwnNames() {
    QTemporaryDir dir;
    OoxmlWorkbookEngine engine;
    // The test does not create this folder; the engine has to make it when it writes the first
    // copy.
    engine.userCopyFolder = dir.filePath("copies");
    QStringList copies;
    // One engine makes two new workbooks in turn. Each is handed out as a file for the user
    // without having been saved under a path before.
    for (const char* client : {"Smith", "Jones"}) {
        QCOMPARE(engine.add().number, 0);
        QCOMPARE(engine.setCell(4, 1, CellValue::Text(client)).number, 0);
        WorkbookFailure failure;
        copies << engine.fileForUser(&failure);
        QCOMPARE(failure.number, 0);
    }
    // The second copy finds Results.exl taken and becomes "Results (2).exl" instead of replacing
    // the first.
    QCOMPARE(copies,
             QStringList({dir.filePath("copies/Results.exl"), dir.filePath("copies/Results (2).exl")}));
    OoxmlWorkbookEngine reader;
    // Reading both copies back shows that each kept its own client and that the second did not
    // write into the first.
    QCOMPARE(reader.open(copies[0]).number, 0);
    QCOMPARE(reader.cell(4, 1), CellValue::Text("Smith"));
    QCOMPARE(reader.open(copies[1]).number, 0);
    QCOMPARE(reader.cell(4, 1), CellValue::Text("Jones"));
}

// Each row gives a whole worksheet part, the row that has to be found free, and a piece of the
// part as it must read after the save. The test writes Smith to column 1 and 7 to column 3 and
// leaves column 2 alone.
void TestWorkbookRules::sheetsReadAsAStream_data() {
    QTest::addColumn<QByteArray>("worksheet");
    QTest::addColumn<int>("row");             // written, cells 1 and 3
    QTest::addColumn<QByteArray>("expected"); // the sheet data after the save
    const QByteArray head = R"(<?xml version="1.0"?><worksheet xmlns=")" + Main + R"(">)";
    // The self-closing sheetData has to be opened to take the row, and the dimension grows from A1
    // to A1:C4, because C4 is now the farthest cell.
    QTest::newRow("empty sheet data") << head + "<dimension ref=\"A1\"/><sheetData/></worksheet>" << 4
                                      << QByteArray(R"(<dimension ref="A1:C4"/><sheetData><row r="4">)"
                                                    R"(<c r="A4" t="inlineStr"><is><t>Smith</t></is></c>)"
                                                    R"(<c r="C4"><v>7</v></c></row></sheetData>)");
    // The row inside the comment is not a row: taking it for one would put row 9 before row 3. The
    // new row 4 goes between rows 3 and 6, and the CDATA section is not turned into plain text.
    QTest::newRow("a new row between two, comments and CDATA kept")
        << head + R"(<sheetData><!-- <row r="9"> --><row r="3"><c r="A3"><v><![CDATA[1]]></v></c></row>)"
                  R"(<row r="6"><c r="A6"><v>2</v></c></row></sheetData></worksheet>)"
        << 4
        << QByteArray(
               R"(<sheetData><!-- <row r="9"> --><row r="3"><c r="A3"><v><![CDATA[1]]></v></c></row>)"
               R"(<row r="4"><c r="A4" t="inlineStr"><is><t>Smith</t></is></c><c r="C4"><v>7</v></c></row>)"
               R"(<row r="6"><c r="A6"><v>2</v></c></row></sheetData>)");
    // Row 4 exists but holds only a styled empty B4, so it is filled instead of being added a
    // second time. A4 goes before B4 and C4 after it, since cells stand in the order of their
    // columns.
    QTest::newRow("a free row of the sheet is written in its place, its style kept")
        << head +
               R"(<sheetData><row r="4" s="2" customFormat="1"><c r="B4" s="2"/></row></sheetData></worksheet>)"
        << 4
        << QByteArray(
               R"(<sheetData><row r="4" s="2" customFormat="1"><c r="A4" t="inlineStr"><is><t>Smith</t>)"
               R"(</is></c><c r="B4" s="2"/><c r="C4"><v>7</v></c></row></sheetData>)");
    // A worksheet ends at row 1,048,576. The row without a number would count on from
    // 2,147,483,647, which no longer fits a signed 32-bit number. The formula in A3 also means
    // that this sheet is not read row by row.
    QTest::newRow("rows numbered past the worksheet's last row are no rows of it")
        << head + R"(<sheetData><row r="3"><c r="A3"><f>1+1</f><v>2</v></c></row><row r="2147483647"/><row/>)"
                  R"(</sheetData></worksheet>)"
        << 4
        << QByteArray(
               R"(<row r="4"><c r="A4" t="inlineStr"><is><t>Smith</t></is></c><c r="C4"><v>7</v></c></row>)");
    // Without numbers, position counts: the title is row 1, the empty row 2, the header row 3 and
    // Jones row 4, so the new row is 5. It states its number, while the older rows stay without
    // theirs.
    QTest::newRow("rows and cells without numbers: the new row after them has its number")
        << head +
               R"(<dimension ref="A1:B4"/><sheetData><row><c t="inlineStr"><is><t>Title</t></is></c></row>)"
               R"(<row/><row><c t="inlineStr"><is><t>Client</t></is></c><c t="inlineStr"><is><t>Score)"
               R"(</t></is></c></row><row><c t="inlineStr"><is><t>Jones</t></is></c><c><v>5</v></c></row>)"
               R"(</sheetData></worksheet>)"
        << 5
        << QByteArray(
               R"(<dimension ref="A1:C5"/>)"
               R"(<sheetData><row><c t="inlineStr"><is><t>Title</t></is></c></row><row/>)"
               R"(<row><c t="inlineStr"><is><t>Client</t></is></c><c t="inlineStr"><is><t>Score</t></is>)"
               R"(</c></row><row><c t="inlineStr"><is><t>Jones</t></is></c><c><v>5</v></c></row>)"
               R"(<row r="5"><c r="A5" t="inlineStr"><is><t>Smith</t></is></c><c r="C5"><v>7</v></c>)"
               R"(</row></sheetData>)");
    // The row after row 3 is row 4 by position and holds only a style and an empty text, so it is
    // free. It gets its number and those of its cells as it is written anew, which also turns the
    // empty text element into its short form. Rows 3 and 6 are not touched, not even to number
    // their cells.
    QTest::newRow("a free row without numbers gets them as it is written")
        << head + R"(<sheetData><row r="3"><c><v>1</v></c></row><row ht="15"><c s="2"/><c t="inlineStr"><is>)"
                  R"(<t></t></is></c></row><row r="6"><c><v>2</v></c></row></sheetData></worksheet>)"
        << 4
        << QByteArray(R"(<sheetData><row r="3"><c><v>1</v></c></row><row r="4" ht="15"><c s="2" r="A4" )"
                      R"(t="inlineStr"><is><t>Smith</t></is></c><c t="inlineStr" r="B4"><is><t/></is></c>)"
                      R"(<c r="C4"><v>7</v></c></row><row r="6"><c><v>2</v></c></row></sheetData>)");
    // The sheet declares no default namespace, so the new elements need the x: prefix as well;
    // without it they would belong to no namespace and not count as cells.
    QTest::newRow("a prefixed sheet")
        << QByteArray(R"(<x:worksheet xmlns:x=")" + Main +
                      R"("><x:sheetData><x:row r="3"><x:c r="A3"><x:v>1</x:v>)"
                      R"(</x:c></x:row></x:sheetData></x:worksheet>)")
        << 4
        << QByteArray(
               R"(<x:sheetData><x:row r="3"><x:c r="A3"><x:v>1</x:v></x:c></x:row><x:row r="4"><x:c r="A4" )"
               R"(t="inlineStr"><x:is><x:t>Smith</x:t></x:is></x:c><x:c r="C4"><x:v>7</x:v></x:c></x:row>)"
               R"(</x:sheetData>)");
}

// Rows appended to a sheet read as a stream land where a spreadsheet
// application looks for them; everything else of the sheet stays byte for byte.
void TestWorkbookRules::sheetsReadAsAStream() {
    QFETCH(QByteArray, worksheet);
    QFETCH(int, row);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    // Book supplies the surrounding package; its first sheet is then replaced by the worksheet
    // under test.
    QMap<QString, QByteArray> package = Book({{"Results", {}}}, 0);
    package["xl/worksheets/sheet1.xml"] = worksheet;
    QVERIFY(WriteZip(path, package));
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    // The search starts at row 4, below the place of the header, even where the sheet has nothing
    // in row 3.
    QCOMPARE(engine.firstEmptyRow(4), row);
    QCOMPARE(engine.setCell(row, 1, CellValue::Text("Smith")).number, 0);
    QCOMPARE(engine.setCell(row, 3, CellValue::Number(7)).number, 0);
    // A value just set can be read back before the save, when it is not in the file yet.
    QCOMPARE(engine.cell(row, 1), CellValue::Text("Smith"));
    QCOMPARE(engine.save().number, 0);
    const QByteArray after = ZipEntries(path).value("xl/worksheets/sheet1.xml");
    QVERIFY2(after.contains(expected), after.constData());
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(path).number, 0);
    QCOMPARE(reader.cell(row, 1), CellValue::Text("Smith"));
    QCOMPARE(reader.cell(row, 3), CellValue::Number(7));
    // Starting at the row just written, the search has to step over it, which shows that the saved
    // row counts as taken.
    QCOMPARE(reader.firstEmptyRow(row), row + 1);
}

namespace {

// The stored (compressed) size of a part, or -1.
qint64 StoredSize(const QString& path, const char* part) {
    // The archive is opened only for reading and given up with zip_discard, which closes it
    // without writing anything.
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        return -1;
    }
    zip_stat_t st;
    const qint64 size = zip_stat(archive, part, 0, &st) == 0 ? static_cast<qint64>(st.comp_size) : -1;
    zip_discard(archive);
    return size;
}

} // namespace

// Export after export into a large workbook: each append packs again only
// the blocks of the sheet around its changes, so the sheet's stored size
// grows by about the new row, and what it unpacks to is exactly the old
// sheet with the new row and the wider dimension.
void TestWorkbookRules::appendsKeepTheSheetsStoredBlocks() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    {
        // The inner block ends this engine before the file is packed again below.
        OoxmlWorkbookEngine engine;
        QCOMPARE(engine.add().number, 0);
        // Rows 4 to 8003 with 15 columns each, A to O. The remainders by 97 vary from cell to
        // cell, so the sheet is large and keeps a sizeable stored form.
        for (int r = 4; r < 4 + 8000; ++r) {
            QCOMPARE(engine.setCell(r, 1, CellValue::Text(QStringLiteral("Client %1").arg(r))).number, 0);
            for (int c = 2; c <= 15; ++c) {
                QCOMPARE(engine.setCell(r, c, CellValue::Number((r * c) % 97)).number, 0);
            }
        }
        QCOMPARE(engine.saveAs(path).number, 0);
    }
    // Packed as another writer packs it (libzip's own level): packing the
    // whole sheet again, at our level, would change its size by far more
    // than a row.
    QVERIFY(WriteZip(path, ZipEntries(path)));
    const char* const sheet = "xl/worksheets/sheet1.xml";
    // Each round opens what the round before saved, so blocks already kept or written once have to
    // be usable again.
    for (int round = 0; round < 5; ++round) {
        const QByteArray before = ZipEntries(path).value(sheet);
        const qint64 storedBefore = StoredSize(path, sheet);
        OoxmlWorkbookEngine engine;
        QCOMPARE(engine.open(path).number, 0);
        const int row = engine.firstEmptyRow(4);
        // Rows 4 to 8003 are taken, so the rounds find 8004, 8005 and so on up to 8008.
        QCOMPARE(row, 8004 + round);
        QCOMPARE(engine.setCell(row, 1, CellValue::Text("Smith")).number, 0);
        QCOMPARE(engine.setCell(row, 2, CellValue::Number(round)).number, 0);
        QCOMPARE(engine.save().number, 0);

        // libzip checks every part's checksum as it unpacks it.
        const QByteArray after = ZipEntries(path).value(sheet);
        // The expected sheet is the old one with just two replacements. Both texts occur once in
        // the sheet, so replace() changes one place each.
        QByteArray expected = before;
        // Only the row number grows, for example from A4:O8003 to A4:O8004; the new row ends at
        // column B, so O stays the last column.
        expected.replace("<dimension ref=\"A4:O" + QByteArray::number(row - 1) + "\"/>",
                         "<dimension ref=\"A4:O" + QByteArray::number(row) + "\"/>");
        expected.replace("</sheetData>", "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" +
                                             QByteArray::number(row) +
                                             "\" t=\"inlineStr\"><is><t>Smith</t></is></c><c r=\"B" +
                                             QByteArray::number(row) + "\"><v>" + QByteArray::number(round) +
                                             "</v></c></row></sheetData>");
        QCOMPARE(after.size(), expected.size());
        QVERIFY(after == expected);
        const qint64 storedAfter = StoredSize(path, sheet);
        // The new row is just under 100 bytes unpacked, so 2000 bytes leave room for the repacked
        // blocks around the two changes but not for a sheet packed anew.
        QVERIFY2(
            storedAfter < storedBefore + 2000,
            qPrintable(
                QStringLiteral("round %1: %2 -> %3 bytes").arg(round).arg(storedBefore).arg(storedAfter)));
    }
    // Without openpyxl only this last check falls away; the test is not skipped, since everything
    // before it needs no outside program.
    if (const QString python = PythonWithOpenpyxl(); !python.isEmpty()) {
        // openpyxl goes by the name's extension.
        const QString xlsx = dir.filePath("results.xlsx");
        QVERIFY(QFile::copy(path, xlsx));
        QString error;
        const QString out =
            RunPython("import sys, openpyxl\n"
                      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                      "print(ws.max_row, ws.cell(ws.max_row, 1).value, ws.cell(ws.max_row, 2).value,\n"
                      "      ws.cell(5000, 1).value)\n",
                      xlsx, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The last of the five rounds, numbered 4, wrote row 8003 + 5 = 8008. A5000 shows that a
        // row far from the changes still reads as it was filled.
        QCOMPARE(out.trimmed(), QStringLiteral("8008 Smith 4 Client 5000"));
    }
}

// Rows and cells without their numbers, as some writers leave them: the
// appended row lands after them, and spreadsheet applications read it there.
void TestWorkbookRules::rowsWithoutNumbersReadInSpreadsheetApps() {
    const QString python = PythonWithOpenpyxl();
    if (LibreOfficeProgram().isEmpty() || python.isEmpty()) {
        QSKIP("Needs LibreOffice (soffice) and Python's openpyxl; scripts/install-deps --ci installs both");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("results.xlsx");
    // By position these are row 1 with the title, an empty row 2 and the header in row 3.
    QByteArray rows = R"(<row><c t="inlineStr"><is><t>Anxiety</t></is></c></row><row/>)"
                      R"(<row><c t="inlineStr"><is><t>Client</t></is></c><c t="inlineStr"><is><t>Total)"
                      R"( Score</t></is></c></row>)";
    // Client i stands in row 4 + i, so the last, 1999, is in row 2003 with the score 1999 % 40 =
    // 39, and 2004 is free.
    for (int i = 0; i < 2000; ++i) {
        rows += R"(<row><c t="inlineStr"><is><t>Client )" + QByteArray::number(i) + R"(</t></is></c><c><v>)" +
                QByteArray::number(i % 40) + "</v></c></row>";
    }
    QVERIFY(WriteZip(path, Book({{"Results", rows}}, 0)));
    OoxmlWorkbookEngine engine;
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith"), CellValue::Number(17)}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const ExportOutcome outcome = RunExport(engine, request, observer);
    QVERIFY2(outcome.saved(), qPrintable(outcome.failure.description));
    QCOMPARE(outcome.row, 2004);
    engine.quit();
    const QByteArray sheet = ZipEntries(path).value("xl/worksheets/sheet1.xml");
    // Read as a stream: the rows are as they were, the new one has its number.
    QVERIFY(sheet.contains(rows + R"(<row r="2004"><c r="A2004" t="inlineStr">)"));

    QString error;
    const QString out = RunPython("import sys, openpyxl\n"
                                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                  "print(ws.max_row, ws['A3'].value, ws['A2003'].value, ws['B2003'].value,\n"
                                  "      ws['A2004'].value, ws['B2004'].value)\n",
                                  path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The applications count the unnumbered rows as the engine does: the header is read at A3, the
    // last old client at A2003, and the new row directly below.
    QCOMPARE(out.trimmed(), QStringLiteral("2004 Client Client 1999 39 Smith 17"));
    QVERIFY(QDir(dir.path()).mkdir("converted"));
    const QString csv = ConvertWithLibreOffice(path, "csv", dir.filePath("converted"), &error);
    QVERIFY2(!csv.isEmpty(), qPrintable(error));
    // Trimmed before the split, because the final line break would otherwise give one empty line
    // too many.
    const QList<QByteArray> lines = FileBytes(csv).trimmed().split('\n');
    QCOMPARE(lines.size(), 2004);
    // The list counts from 0, so index 2002 is row 2003. The empty row 2 has its line in the CSV
    // file too, which keeps lines and rows in step.
    QCOMPARE(lines[2002].trimmed(), QByteArray("Client 1999,39"));
    QCOMPARE(lines[2003].trimmed(), QByteArray("Smith,17"));
}

// A sheet that cannot be read row by row (it holds formulas) and whose
// document would take more memory than the budget is refused with the
// limit, before its document is made, and an export leaves it as it was.
void TestWorkbookRules::aSheetTooLargeToReadWholeIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    // The sheet is taken out of the package because it is written separately, as a head, one unit
    // repeated many times and a tail, without being held in memory by the test.
    QMap<QString, QByteArray> package = Book({{"Results", {}}}, 0);
    package.remove("xl/worksheets/sheet1.xml");
    // One unit is 36 bytes, so 3,000,000 of them unpack to about 103 MB. That is below the cap of
    // 256 MB for one part, so the refusal can only come from the memory the document would take.
    const RepeatedPart sheet{R"(<?xml version="1.0"?><worksheet xmlns=")" + Main + R"("><sheetData>)",
                             "<row><c><f>1+1</f><v>2</v></c></row>", 3000000, "</sheetData></worksheet>"};
    QVERIFY(WriteZipWithRepeatedPart(path, package, "xl/worksheets/sheet1.xml", sheet));
    QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);
    const QByteArray before = FileBytes(path);
    OoxmlWorkbookEngine engine;
    const WorkbookFailure failure = engine.open(path);
    QCOMPARE(failure.number, int(WorkbookError::OutOfMemory));
    // The beginning and the end are checked, not the estimate of the needed memory between them.
    QVERIFY2(failure.description.startsWith("The workbook '" + path +
                                            "' is too large to read: its part xl/worksheets/sheet1.xml has "
                                            "to be read whole, not row by row"),
             qPrintable(failure.description));
    // The 1024 MB are the engine's own budget, which this test leaves as it is.
    QVERIFY2(failure.description.endsWith("more than the limit of 1024 MB"), qPrintable(failure.description));
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith")}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const ExportOutcome outcome = RunExport(engine, request, observer);
    QVERIFY(!outcome.saved());
    QCOMPARE(outcome.failure.number, int(WorkbookError::OutOfMemory));
    QCOMPARE(FileBytes(path), before);
}

// A valid shared-strings part of 305 MB is too large, not damaged: the
// message says so with the limit, as the results reader says it.
void TestWorkbookRules::aTooLargeSharedStringsPartIsSaidToBeTooLarge() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    // Cell A1 takes its text from shared string 0. Book knows no shared strings, so the test adds
    // their relationship to the workbook itself; its target is relative to the xl folder.
    QMap<QString, QByteArray> package =
        Book({{"Results", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"}}, 0);
    package["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>", R"(<Relationship Id="ss" Type=")" + RelNs +
                                R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");
    const QByteArray unit = "<si><t>Client</t></si>";
    // 305 MB divided by the 22 bytes of a unit gives 14,537,076 whole units, 8 bytes short of 305
    // MB; the head and the tail bring the part just above it.
    const RepeatedPart strings{R"(<?xml version="1.0"?><sst xmlns=")" + Main + R"(">)", unit,
                               (305ull << 20) / unit.size(), "</sst>"};
    QVERIFY(WriteZipWithRepeatedPart(path, package, "xl/sharedStrings.xml", strings));
    QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);
    OoxmlWorkbookEngine engine;
    const WorkbookFailure failure = engine.open(path);
    QCOMPARE(failure.number, int(WorkbookError::OutOfMemory));
    QCOMPARE(failure.description, "The workbook '" + path +
                                      "' is too large to read: its part xl/sharedStrings.xml unpacks to 305 "
                                      "MB, more than the limit of 256 MB for one part");
}

void TestWorkbookRules::sharedStringsTooLargeToReadWholeAreRefused_data() {
    QTest::addColumn<unsigned long long>("count"); // of the repeated string item
    QTest::addColumn<bool>("refused");
    // About 236 bytes of document per item of 22 bytes, against a budget of
    // 16 MB; both parts are too large to pass unread.
    QTest::newRow("about 10 MB of document: read") << 45000ull << false;
    // The name counts in millions of bytes while the message checked below counts in units of 1 <<
    // 20 bytes, so about 47 million bytes appear there as about 45 MB.
    QTest::newRow("about 47 MB of document: refused") << 200000ull << true;
}

// The shared strings are read whole, as a document, when a cell needs them:
// a part whose document would take more than the budget refuses the workbook
// when it is opened, with the limit, and an export leaves it as it was
// rather than read its shared-string cells as empty ones. A part within the
// budget is read and the row goes below its cells.
void TestWorkbookRules::sharedStringsTooLargeToReadWholeAreRefused() {
    QFETCH(unsigned long long, count);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    // Cells A3 to A5 point to strings 0, 1 and 2. The first two stand in the head of the part, and
    // 2 is the first of the repeated items, so A5 reads Brown.
    QMap<QString, QByteArray> package =
        Book({{"Results", R"(<row r="3"><c r="A3" t="s"><v>0</v></c></row>)"
                          R"(<row r="4"><c r="A4" t="s"><v>1</v></c></row>)"
                          R"(<row r="5"><c r="A5" t="s"><v>2</v></c></row>)"}},
             0);
    package["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>", R"(<Relationship Id="ss" Type=")" + RelNs +
                                R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");
    const RepeatedPart strings{R"(<?xml version="1.0"?><sst xmlns=")" + Main +
                                   R"("><si><t>Client</t></si><si><t>Jones</t></si>)",
                               "<si><t>Brown</t></si>", count, "</sst>"};
    QVERIFY(WriteZipWithRepeatedPart(path, package, "xl/sharedStrings.xml", strings));
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    const QByteArray before = FileBytes(path);
    constexpr quint64 Budget = quint64(16) << 20;

    OoxmlWorkbookEngine engine;
    // The budget has to be set before the export, because it is applied when the workbook is
    // opened.
    engine.documentMemoryBudget = Budget;
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith")}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const ExportOutcome outcome = RunExport(engine, request, observer);
    engine.quit();
    if (refused) {
        QVERIFY(!outcome.saved());
        QCOMPARE(outcome.failure.number, int(WorkbookError::OutOfMemory));
        // Each item counts its 22 bytes twice and three nodes of 64 bytes:
        // 200,000 of them about 45 MB, however the unpacked part is cut.
        const QString message = "The workbook '" + path +
                                "' is too large to read: its part xl/sharedStrings.xml (the shared strings) "
                                "has to be read whole, and that would take about 45 MB of memory, more than "
                                "the limit of 16 MB";
        // The export's description has to begin with this text and may go on; the engine's own
        // failure further down has to match it exactly.
        QVERIFY2(outcome.failure.description.startsWith(message), qPrintable(outcome.failure.description));
        QCOMPARE(FileBytes(path), before);
        // The engine refuses it at its opening, before any cell is read.
        OoxmlWorkbookEngine again;
        again.documentMemoryBudget = Budget;
        const WorkbookFailure opened = again.open(path);
        QCOMPARE(opened.number, int(WorkbookError::OutOfMemory));
        QCOMPARE(opened.description, message);
        // Within the engine's own budget it is read.
        OoxmlWorkbookEngine full;
        QCOMPARE(full.open(path).number, 0);
        QCOMPARE(full.cell(5, 1).text, QStringLiteral("Brown"));
        return;
    }
    QVERIFY2(outcome.saved(), qPrintable(outcome.failure.description));
    // Rows 3 to 5 have their texts from the shared strings and count as taken, which leaves row 6.
    QCOMPARE(outcome.row, 6);
    OoxmlWorkbookEngine reread;
    QCOMPARE(reread.open(path).number, 0);
    QCOMPARE(reread.cell(4, 1).text, QStringLiteral("Jones"));
    QCOMPARE(reread.cell(5, 1).text, QStringLiteral("Brown"));
    QCOMPARE(reread.cell(6, 1).text, QStringLiteral("Smith"));
    // The part keeps its length: the new text is not added to the shared strings, and they are
    // carried over.
    QCOMPARE(ZipEntries(path).value("xl/sharedStrings.xml").size(), qsizetype(strings.size()));
}

// The formulas of another sheet lose their results so that they count the
// new row; one too large to read whole keeps them as they are stored, and
// the workbook asks to be calculated anew when it is opened.
void TestWorkbookRules::anotherSheetTooLargeToReadWholeKeepsItsResults() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    // Results is the active sheet and takes the row; Summary, the first sheet, is replaced by the
    // oversized part.
    QMap<QString, QByteArray> package = Book({{"Summary", {}}, {"Results", {}}}, 1);
    package.remove("xl/worksheets/sheet1.xml");
    // A unit is 51 bytes, so the part unpacks to about 122 MB, again below the cap for one part. A
    // sheet of this kind that had to take the row would refuse the workbook; as a bystander it
    // only keeps its stored results.
    const RepeatedPart summary{R"(<?xml version="1.0"?><worksheet xmlns=")" + Main + R"("><sheetData>)",
                               "<row><c><f>COUNT(Results!A:A)</f><v>2</v></c></row>", 2500000,
                               "</sheetData></worksheet>"};
    QVERIFY(WriteZipWithRepeatedPart(path, package, "xl/worksheets/sheet1.xml", summary));
    OoxmlWorkbookEngine engine;
    ExportRequest request{path, "Anxiety", {}, {CellValue::Text("Smith")}};
    struct Silent : ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const ExportOutcome outcome = RunExport(engine, request, observer);
    QVERIFY2(outcome.saved(), qPrintable(outcome.failure.description));
    // The Results sheet is empty and no header columns are given, so the first row goes into row
    // 3.
    QCOMPARE(outcome.row, 3);
    engine.quit();
    const QMap<QString, QByteArray> after = ZipEntries(path);
    // value() returns a copy, and binding it to a const reference keeps that copy alive to the end
    // of the test.
    const QByteArray& sheet = after.value("xl/worksheets/sheet1.xml");
    QCOMPARE(static_cast<unsigned long long>(sheet.size()), summary.size());
    // The last unit still has its stored result of 2, so the formulas lost nothing; together with
    // the equal size this shows the sheet as it was.
    QVERIFY(sheet.endsWith(summary.unit + summary.tail));
    // Makes a spreadsheet application calculate all formulas on loading, so the old results kept
    // in Summary are not shown as current.
    QVERIFY(after.value("xl/workbook.xml").contains(R"(<calcPr fullCalcOnLoad="1"/>)"));
    QVERIFY(after.value("xl/worksheets/sheet2.xml").contains("<t>Smith</t>"));
}

// A sheet made of reused blocks that does not unpack to what its plan says
// is caught before the workbook is replaced, and the sheet is packed anew:
// the row lands and the workbook reads as it should.
void TestWorkbookRules::aPlannedSheetThatMissesItsChecksumIsPackedAnew() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    {
        OoxmlWorkbookEngine engine;
        QCOMPARE(engine.add().number, 0);
        // Rows 4 to 4003, filled in the same way as in the test of the stored blocks.
        for (int r = 4; r < 4 + 4000; ++r) {
            QCOMPARE(engine.setCell(r, 1, CellValue::Text(QStringLiteral("Client %1").arg(r))).number, 0);
            for (int c = 2; c <= 15; ++c) {
                QCOMPARE(engine.setCell(r, c, CellValue::Number((r * c) % 97)).number, 0);
            }
        }
        QCOMPARE(engine.saveAs(path).number, 0);
    }
    // Packs the sheet with libzip's settings, so that a sheet the engine packs whole can be told
    // from reused blocks by its size.
    QVERIFY(WriteZip(path, ZipEntries(path)));
    const char* const sheet = "xl/worksheets/sheet1.xml";
    // Both passes work on one file: the first appends row 4004, the second row 4005. The first
    // reuses the stored blocks, so the second still starts from a sheet packed mostly by libzip.
    for (const bool misstated : {false, true}) {
        const QByteArray before = ZipEntries(path).value(sheet);
        const qint64 storedBefore = StoredSize(path, sheet);
        OoxmlWorkbookEngine engine;
        // Makes the plan for the sheet state something its blocks do not unpack to, which brings
        // about the failed check; it has to be set before the save.
        engine.misstatePlannedSheet = misstated;
        QCOMPARE(engine.open(path).number, 0);
        const int row = engine.firstEmptyRow(4);
        QCOMPARE(engine.setCell(row, 1, CellValue::Text("Smith")).number, 0);
        // The save reports success in both passes: packing the sheet anew is not an error the
        // caller gets to see.
        QCOMPARE(engine.save().number, 0);
        QByteArray expected = before;
        expected.replace("<dimension ref=\"A4:O" + QByteArray::number(row - 1) + "\"/>",
                         "<dimension ref=\"A4:O" + QByteArray::number(row) + "\"/>");
        expected.replace("</sheetData>",
                         "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) +
                             "\" t=\"inlineStr\"><is><t>Smith</t></is></c></row></sheetData>");
        // libzip checks every part's checksum as it unpacks it.
        QVERIFY(ZipEntries(path).value(sheet) == expected);
        OoxmlWorkbookEngine reader;
        QCOMPARE(reader.open(path).number, 0);
        QCOMPARE(reader.cell(row, 1), CellValue::Text("Smith"));
        // Row 4003 is the last of the first filling and lies just above the appended rows.
        QCOMPARE(reader.cell(4003, 1), CellValue::Text("Client 4003"));
        // Reused blocks add about the row; the sheet packed anew, at the
        // engine's own level, differs by far more.
        const qint64 grown = StoredSize(path, sheet) - storedBefore;
        // The size is compared without its sign in the second pass, because a sheet packed at
        // another level may come out smaller as well as larger.
        QVERIFY2(misstated ? std::abs(grown) > 2000 : grown < 2000, qPrintable(QString::number(grown)));
        // The failed first attempt must leave no temporary file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"results.exl"});
    }
}

// The package's unchanged parts are copied from the file at the save: a file
// another program wrote into since it was read is left as that program left it.
void TestWorkbookRules::workbookChangedWhileOpenIsNotOverwritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    {
        OoxmlWorkbookEngine engine;
        QCOMPARE(engine.add().number, 0);
        QCOMPARE(engine.setCell(4, 1, CellValue::Text("Jones")).number, 0);
        QCOMPARE(engine.saveAs(path).number, 0);
    }
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    // From here on the engine holds a change that is not in the file, based on the file as it was
    // read.
    QCOMPARE(engine.setCell(5, 1, CellValue::Text("Smith")).number, 0);
    {
        QFile file(path);
        // Appending changes the file without the engine's knowledge; the inner block closes it, so
        // the bytes are on disk before the save.
        QVERIFY(file.open(QIODevice::Append));
        file.write("written by another program");
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Taken after the other program's change and before the save: this is the state that has to
    // survive.
    const QByteArray changed = file.readAll();
    file.close();
    const WorkbookFailure failure = engine.save();
    QCOMPARE(failure.number, WorkbookError::DeviceError);
    QVERIFY2(failure.description.contains("was changed by another program"), qPrintable(failure.description));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Neither the added bytes are lost nor is Smith written; the user's row exists only in the
    // engine after such a failure.
    QCOMPARE(file.readAll(), changed);
}

// Runs the tests with a core application only, so they need no display. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkbookRules)
#include "test_workbookrules.moc"
