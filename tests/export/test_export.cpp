/*
 * Runs the export of session results from start to end and checks the workbook, the messages and
 * the dialogs it leaves. A scripted platform stands in for the desktop: it records messages, modal
 * dialogs, opened documents and workbook operations, and plays back prepared answers and failures.
 * Most tests set report flags and answers, call exportNow and then read the file back with
 * OoxmlWorkbookEngine. All of them share the fixture that init builds and cleanup takes down, and
 * AlreadyExported in the app state must be cleared before a further export that should run without
 * asking.
 */
#include "core/appstate.h"
#include "core/exportplan.h"
#include "core/sessionanswers.h"
#include "export/dialogexcel.h"
#include "export/dialogexport.h"
#include "export/exportresults.h"
#include "platform/spreadsheetlock.h"
#include "shell/frmclient.h"
#include "support/scriptedplatform.h"
#include "ui/gradientwidget.h"
#include "windownavigator.h"
#include "workbook/workbookooxml.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>

#include <QTest>
#include <pwd.h>
#include <unistd.h>

using namespace quillet;

// Qt Test keeps table columns by metatype, so a type must be declared before a column uses it;
// lockFileLeftBehind fetches a list of MessageAnswer that way.
Q_DECLARE_METATYPE(quillet::CellValue)
Q_DECLARE_METATYPE(QList<quillet::MessageAnswer>)

namespace {

// Four questions: a template choice in sub-scale 1, an own choice in
// sub-scale 2, a short answer, and a template choice in no sub-scale.
void MakeTest(TestDocument& doc) {
    doc.TestTitle = QStringLiteral("Anxiety Scale");
    doc.TestBaseName = QStringLiteral("anxiety");
    doc.QuestionCount = 4;
    // These arrays start at 0 while the document's questions, answers and sub-scales start at 1,
    // hence the q - 1 below.
    const Number types[] = {TemplateChoice, OwnChoice, ShortAnswer, TemplateChoice};
    const Number subscales[] = {1, 2, 0, 0};
    for (int q = 1; q <= 4; ++q) {
        doc.QuestionText(q) = QStringLiteral("Question %1").arg(q);
        doc.QuestionType(q) = types[q - 1];
        doc.QuestionSubscale(q) = subscales[q - 1];
        if (types[q - 1] != ShortAnswer) {
            doc.AnswerCount(q) = 3;
            for (int a = 1; a <= 3; ++a) {
                doc.AnswerText(q, a) = QStringLiteral("Option %1").arg(a);
                // The value tells both option and question: option 2 of question 1 is worth 21,
                // option 3 of question 4 is worth 34. A wrong pick therefore shows in the scores.
                doc.AnswerValue(q, a) = static_cast<Number>(a * 10 + q);
            }
        }
    }
    doc.SubscaleCount = 2;
    doc.SubscaleName(1) = QStringLiteral("Worry");
    doc.SubscaleName(2) = QStringLiteral("Mood");
    doc.HasMultichoice = true;
    doc.HasShortAnswer = true;
    doc.HasLongAnswer = false;
}

void SetFlags(TestDocument& doc, const QList<int>& flags) {
    // Writes every option, so those not listed are cleared. As the tests show, 20 adds a client
    // folder, 21 the client to the file name, 22 opens the workbook afterwards and 16 lets a first
    // export run without asking. 25, 26 and 27 export multiple-choice, short and long answers, 28
    // the client, 29 the date, 30 the sub-scales and 31 the total score.
    for (int i = 1; i <= ReportOptionCount; ++i) {
        doc.ReportOptions(i) = flags.contains(i);
    }
}

QStringList Row(const WorkbookEngine& engine, int row, int columns) {
    // Reads columns 1 to columns as text: numbers and dates become strings and an empty cell "".
    // Tests that care about the kind of a cell compare the CellValue itself.
    QStringList out;
    for (int c = 1; c <= columns; ++c) {
        out << engine.cell(row, c).toString();
    }
    return out;
}

DialogExcel* VisibleProgressWindow() {
    // The export makes its progress window itself and hands out no pointer, so it is looked up
    // among the top-level widgets. Null means that none is on screen.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<DialogExcel*>(w); d && d->isVisible()) {
            return d;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test calls init and cleanup around every test and every table row, so each starts with an
// empty folder, no recorded messages and fresh answers.
class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void columnsInOrder_data();
    void columnsInOrder();
    void rowValues();
    void workbookPath_data();
    void workbookPath();
    void folderThatCannotBeMade();

    void newWorkbookGetsTitleHeaderAndFirstRow();
    void existingWorkbook();
    void noColumnFlags();
    void unansweredAndEmptyExportZero();
    void exportDialogAndOption16();
    void exportDialogCancels_data();
    void exportDialogCancels();
    void exportDialogPathAndColumnsAreUsed();
    void clientDialogWhenTheNameIsNeeded();
    void option22_data();
    void option22();
    void workbookOpenElsewhere();
    void lockFileLeftBehind_data();
    void lockFileLeftBehind();
    void unreadableWorkbookIsNotReplaced();
    void failedSave_data();
    void failedSave();
    void spreadsheetNotInstalled();
    void progressWindowShowsEachStep();

    void dialogEnableRules_data();
    void dialogEnableRules();
    void dialogBrowse();

private:
    // Declared in the order of dependence: the app state refers to the platform and the navigator
    // to the app state, so each must outlive the one after it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedPlatform> platform;
    std::unique_ptr<AppState> app;
    std::unique_ptr<WindowNavigator> navigator;
    // Room for the four questions of MakeTest; init replaces it so that no answer carries over to
    // the next test.
    SessionAnswers answers{4};
    QString startFolder;

    QString path(const QString& name) const { return dir->path() + u'/' + name; }
    void exportNow() { ExportSessionResults(*app, answers, nullptr); }
};

void TestExport::init() {
    startFolder = QDir::currentPath();
    dir = std::make_unique<QTemporaryDir>();
    platform = std::make_unique<ScriptedPlatform>();
    // The entry by which the export sees that a spreadsheet application is installed;
    // spreadsheetNotInstalled removes it.
    platform->classesRoot.insert(QStringLiteral("Excel.Sheet\\CurVer"), QStringLiteral("Quillet.Workbook"));
    app = std::make_unique<AppState>(*platform);
    navigator = std::make_unique<WindowNavigator>(*app);
    MakeTest(app->document);
    app->settings.QuestionPrefix = QStringLiteral("Q.");
    app->settings.QuestionSuffix = QStringLiteral(" ");
    app->settings.DefaultDirectory = dir->path();
    answers = SessionAnswers(4);
    QDir::setCurrent(dir->path());
}

void TestExport::cleanup() {
    // Leaves the temporary folder before it is deleted, so that the process does not stay in a
    // folder that is gone. The objects then go in the reverse order of their making.
    QDir::setCurrent(startFolder);
    navigator.reset();
    app.reset();
    platform.reset();
    dir.reset();
}

void TestExport::columnsInOrder_data() {
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QStringList>("headers");
    // The expected order is fixed: client, date, total, sub-scales, then the questions by number.
    // It follows neither the flag numbers nor the order in the list. The question headers are the
    // prefix "Q.", the number and the suffix of one space, all set in init.
    QTest::newRow("all") << QList<int>{25, 26, 27, 28, 29, 30, 31}
                         << QStringList{"Client", "Date", "Total Score", "Worry", "Mood",
                                        "Q.1 ",   "Q.2 ", "Q.3 ",        "Q.4 "};
    QTest::newRow("none") << QList<int>{} << QStringList{};
    QTest::newRow("scores") << QList<int>{31, 30} << QStringList{"Total Score", "Worry", "Mood"};
    QTest::newRow("multichoice only") << QList<int>{25} << QStringList{"Q.1 ", "Q.2 ", "Q.4 "};
    QTest::newRow("short answers only") << QList<int>{26} << QStringList{"Q.3 "};
    // The flag alone makes no column: the test document has no long answers, so nothing is left to
    // export.
    QTest::newRow("long answers, none in the test") << QList<int>{27} << QStringList{};
    QTest::newRow("client and date") << QList<int>{29, 28} << QStringList{"Client", "Date"};
}

void TestExport::columnsInOrder() {
    QFETCH(QList<int>, flags);
    QFETCH(QStringList, headers);
    SetFlags(app->document, flags);
    QStringList got;
    for (const ExportColumn& c : ExportColumns(app->document, app->settings)) {
        got << c.header;
    }
    QCOMPARE(got, headers);
}

void TestExport::rowValues() {
    TestDocument& doc = app->document;
    SetFlags(doc, {25, 26, 28, 29, 30, 31});
    // The total is 21 + 34 = 55. Question 4 is in no sub-scale, so Worry gets only the 21 and
    // Mood, whose question 2 is unanswered, gets 0.
    answers.ChosenOption[1] = 2; // 21, Worry
    answers.ChosenOption[4] = 3; // 34, no sub-scale: the total only
    answers.TypedAnswer[3] = QStringLiteral("calm\r\nmostly");
    const QList<CellValue> values = ExportRowValues(ExportColumns(doc, app->settings), doc, answers,
                                                    QStringLiteral("Smith"), QDate(2026, 3, 14));
    // Question columns hold the number of the chosen option, not its value: 2 for question 1 and 3
    // for question 4. An unanswered question gives 0, and a typed answer keeps its line break.
    const QList<CellValue> expected{CellValue::Text("Smith"), CellValue::Date(QDate(2026, 3, 14)),
                                    CellValue::Number(55),    CellValue::Number(21),
                                    CellValue::Number(0),     CellValue::Number(2),
                                    CellValue::Number(0),     CellValue::Text("calm\r\nmostly"),
                                    CellValue::Number(3)};
    QCOMPARE(values, expected);

    // Scores are not held in 16 bits.
    for (int q : {1, 2, 4}) {
        doc.AnswerValue(q, 1) = 30000;
        answers.ChosenOption[q] = 1;
    }
    // Three answers worth 30000 each make 90000, more than 16 bits can hold. Index 2 is the total,
    // after client and date.
    const QList<CellValue> wide =
        ExportRowValues(ExportColumns(doc, app->settings), doc, answers, QString(), QDate(2026, 3, 14));
    QCOMPARE(wide[2], CellValue::Number(90000));
}

void TestExport::workbookPath_data() {
    QTest::addColumn<QString>("excelDirectory"); // relative to the temporary folder
    QTest::addColumn<QString>("excelFileName");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder
    QTest::addColumn<QString>("fileNameAfter");
    // Every workbook name here ends in .exl, and a base name not given in the document is taken
    // from the test.
    QTest::newRow("nothing named: default folder and base name") << ""
                                                                 << "" << QList<int>{} << "Smith"
                                                                 << "anxiety.exl"
                                                                 << "";
    // "results.xls" is cut to "results" and stays cut in the document, while the client's name
    // goes only into the path and is not stored.
    QTest::newRow("file name cut at its first dot, client added")
        << ""
        << "results.xls" << QList<int>{21} << "Smith"
        << "results Smith.exl"
        << "results";
    QTest::newRow("export folder made when missing") << "exports"
                                                     << "" << QList<int>{} << ""
                                                     << "exports/anxiety.exl"
                                                     << "";
    QTest::newRow("a final backslash is the separator") << "exports\\"
                                                        << "" << QList<int>{} << ""
                                                        << "exports/anxiety.exl"
                                                        << "";
    QTest::newRow("client sub-folder") << "exports"
                                       << "" << QList<int>{20} << "Smith"
                                       << "exports/Smith/anxiety.exl"
                                       << "";
    QTest::newRow("client sub-folder of the current folder") << ""
                                                             << "" << QList<int>{20, 21} << "Smith"
                                                             << "Smith/anxiety Smith.exl"
                                                             << "";
    // In "../x/y" both dots and both slashes become _, giving "___x_y". The name thus stays one
    // folder below exports instead of leading up and out of it.
    QTest::newRow("client name cannot climb out") << "exports"
                                                  << "" << QList<int>{20, 21} << "../x/y"
                                                  << "exports/___x_y/anxiety ___x_y.exl"
                                                  << "";
    // The client's name already ends the file name in .exl, so no second one is added.
    QTest::newRow(".exl anywhere is kept") << ""
                                           << "book" << QList<int>{21} << "a.exl"
                                           << "book a.exl"
                                           << "book";
    QTest::newRow(".exl in a folder's name is not the file's") << "target.exl"
                                                               << "notes.txt" << QList<int>{} << ""
                                                               << "target.exl/notes.exl"
                                                               << "notes";
    QTest::newRow("a folder beginning with a colon is a folder, not a resource") << ":results"
                                                                                 << "" << QList<int>{} << ""
                                                                                 << ":results/anxiety.exl"
                                                                                 << "";
    // The three control characters are replaced in the path only; the document keeps the file name
    // as it was typed.
    QTest::newRow("control characters of the names become _")
        << QStringLiteral("ex\x1bports") << QStringLiteral("res\aults") << QList<int>{20, 21}
        << QStringLiteral("Sm\x7fith") << "ex_ports/Sm_ith/res_ults Sm_ith.exl"
        << QStringLiteral("res\aults");
    // The check for the extension minds case: "A.EXL" does not count, and .exl is added after it.
    QTest::newRow("upper-case extension is not ours") << ""
                                                      << "" << QList<int>{21} << "A.EXL"
                                                      << "anxiety A.EXL.exl"
                                                      << "";
}

void TestExport::workbookPath() {
    QFETCH(QString, excelDirectory);
    QFETCH(QString, excelFileName);
    QFETCH(QList<int>, flags);
    QFETCH(QString, client);
    QFETCH(QString, expected);
    QFETCH(QString, fileNameAfter);
    TestDocument& doc = app->document;
    doc.ExcelDirectory = excelDirectory;
    doc.ExcelFileName = excelFileName;
    SetFlags(doc, flags);
    // Relative folders are the working folder's, not the process's.
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    // The listing is taken before planning and compared after it, to show that ExportWorkbookPath
    // only works the path out.
    const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const PlannedFile planned = ExportWorkbookPath(doc, client, dir->path(), *platform);
    const QString got = planned.path;
    QCOMPARE(got, path(expected));
    QCOMPARE(doc.ExcelFileName, fileNameAfter);
    QCOMPARE(platform->messageTexts(), QStringList());
    QVERIFY(!planned.outside);
    // Nothing is made until the workbook is written.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // MakeFolderForWriting does the making, as a step of its own; an empty string means that it
    // succeeded.
    QCOMPARE(MakeFolderForWriting(planned, got), QString());
    QVERIFY(QFileInfo(QFileInfo(got).path()).isDir());
    // No process-wide current folder is moved.
    QCOMPARE(QDir::currentPath(), QDir::rootPath());
}

void TestExport::folderThatCannotBeMade() {
    // Files stand where the folders would be.
    QVERIFY(QDir().mkpath(path("exports")));
    // A plain file at "blocked" stops any folder below it, and one at "exports/Smith" stops only
    // the client's folder while "exports" itself stays usable.
    for (const char* name : {"blocked", "exports/Smith"}) {
        QFile blocker(path(name));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    TestDocument& doc = app->document;
    const QString defaultFolder = path("default");
    QVERIFY(QDir().mkpath(defaultFolder));

    doc.ExcelDirectory = path("blocked/exports");
    // The planning step already finds that the folder cannot be made: it reports this once and
    // falls back to the default folder.
    QCOMPARE(ExportWorkbookPath(doc, "Smith", defaultFolder, *platform).path, defaultFolder + "/anxiety.exl");
    QCOMPARE(platform->messageTexts(), QStringList{"Can't make directory: " + path("blocked/exports")});

    // The client's folder fails: the workbook goes to the default folder, not
    // to the export folder.
    platform->messages.clear();
    doc.ExcelDirectory = path("exports");
    SetFlags(doc, {20});
    QCOMPARE(ExportWorkbookPath(doc, "Smith", defaultFolder, *platform).path, defaultFolder + "/anxiety.exl");
    QCOMPARE(platform->messageTexts(), QStringList{"Can't make directory: " + path("exports/Smith")});

    // The export folder failed: the client's name alone is a folder of the
    // working folder.
    platform->messages.clear();
    doc.ExcelDirectory = path("blocked/exports");
    // Flag 20 is still set from above, so the fallback gains the client's folder: default/Jones.
    // Only one message appears, the one for the export folder.
    QCOMPARE(ExportWorkbookPath(doc, "Jones", defaultFolder, *platform).path,
             path("default/Jones/anxiety.exl"));
    QCOMPARE(platform->messageTexts(), QStringList{"Can't make directory: " + path("blocked/exports")});
}

void TestExport::newWorkbookGetsTitleHeaderAndFirstRow() {
    TestDocument& doc = app->document;
    SetFlags(doc, {16, 28, 29, 31, 30});
    app->ClientName = QStringLiteral("Smith");
    // Option 2 of question 1 is worth 21 and option 1 of question 4 is worth 14, which makes the
    // total of 35 below. Mood has no answer and shows 0.
    answers.ChosenOption[1] = 2;
    answers.ChosenOption[4] = 1;
    exportNow();

    const QString workbook = path("anxiety.exl");
    QCOMPARE(platform->messageTexts(), QStringList());
    QCOMPARE(platform->modalDialogs, QStringList());
    // Opening is tried even when no file is there yet; only then is a new workbook added, which is
    // why it ends with saveAs and not save.
    QCOMPARE(platform->workbookRecorder.operations,
             QStringList({"open " + workbook, "add", "saveAs " + workbook, "quit"}));
    QVERIFY(app->AlreadyExported);
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(workbook).number, 0);
    // The layout of a new workbook: title in row 1, row 2 empty, headers in row 3 and results from
    // row 4 on.
    QCOMPARE(reader.cell(1, 1), CellValue::Text("Anxiety Scale"));
    QVERIFY(reader.cell(2, 1).isEmpty());
    QCOMPARE(Row(reader, 3, 6), QStringList({"Client", "Date", "Total Score", "Worry", "Mood", ""}));
    QCOMPARE(reader.cell(4, 2), CellValue::Date(QDate(2026, 3, 14)));
    QCOMPARE(Row(reader, 4, 6), QStringList({"Smith", "2026-03-14", "35", "21", "0", ""}));
    QVERIFY(reader.cell(5, 1).isEmpty());
}

void TestExport::existingWorkbook() {
    TestDocument& doc = app->document;
    SetFlags(doc, {16, 28});
    const QString workbook = path("anxiety.exl");
    for (const char* client : {"Adams", "Brown", "Clark"}) {
        app->ClientName = client;
        // Without this the second and third export would ask in a dialog, as a repeated export of
        // the same session does.
        app->AlreadyExported = false;
        exportNow();
    }
    // A user emptied row 5 (Brown) in a spreadsheet application.
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(workbook).number, 0);
    // The client is the only column these exports wrote, so clearing its cell leaves all of row 5
    // empty and free to be used again.
    engine.setCell(5, 1, CellValue::Empty());
    QCOMPARE(engine.save().number, 0);
    engine.quit();

    // The flags changed since the workbook was made: its header stays, the
    // row follows the flags, and goes into the emptied row.
    SetFlags(doc, {16, 28, 31});
    app->ClientName = QStringLiteral("Dunn");
    // Option 3 of question 2 is worth 32, the total expected beside Dunn.
    answers.ChosenOption[2] = 3;
    app->AlreadyExported = false;
    platform->workbookRecorder.operations.clear();
    exportNow();
    // An existing workbook is saved in place: there is no add and no saveAs.
    QCOMPARE(platform->workbookRecorder.operations, QStringList({"open " + workbook, "save", "quit"}));
    QCOMPARE(engine.open(workbook).number, 0);
    QCOMPARE(Row(engine, 3, 2), QStringList({"Client", ""}));
    QCOMPARE(Row(engine, 4, 2), QStringList({"Adams", ""}));
    // Dunn lands between Adams and Clark, in the emptied row 5, and not after the last row. Row 7
    // staying empty shows that nothing was appended as well.
    QCOMPARE(Row(engine, 5, 2), QStringList({"Dunn", "32"}));
    QCOMPARE(Row(engine, 6, 2), QStringList({"Clark", ""}));
    QVERIFY(engine.cell(7, 1).isEmpty());
}

// A test that chooses no columns writes nothing, makes no folder, and says
// so each time instead of reporting a row that is not there.
void TestExport::noColumnFlags() {
    TestDocument& doc = app->document;
    doc.ExcelFileName = QStringLiteral("plain");
    doc.ExcelDirectory = QStringLiteral("results");
    // Flag 16 keeps the dialog away but chooses no column.
    SetFlags(doc, {16});
    exportNow();
    app->AlreadyExported = false;
    exportNow();
    const QString workbook = path("results/plain.exl");
    const QString text = "Nothing was written to the workbook '" + workbook +
                         "': the test chooses no columns to export. Choose them under \"Include In Export\" "
                         "on the Export page of the test editor.";
    QCOMPARE(platform->messageTexts(), QStringList({text, text}));
    // The folder would have been made just before writing; that it is missing shows that the
    // export stopped earlier.
    QVERIFY(!QFileInfo::exists(path("results")));
    QCOMPARE(platform->workbookRecorder.operations, QStringList());
    QVERIFY(!app->AlreadyExported);
}

void TestExport::unansweredAndEmptyExportZero() {
    TestDocument& doc = app->document;
    SetFlags(doc, {16, 28, 25, 26});
    // Only question 2 is answered, with option 1, so its column, the third, is the only one that
    // is not 0.
    answers.ChosenOption[2] = 1;
    exportNow();
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(path("anxiety.exl")).number, 0);
    QCOMPARE(Row(reader, 3, 5), QStringList({"Client", "Q.1 ", "Q.2 ", "Q.3 ", "Q.4 "}));
    // No client name, question 1 and 4 unanswered, no short answer typed.
    for (int c = 1; c <= 5; ++c) {
        // Blanks are exported as the number 0, and this holds for the missing client name and the
        // missing short answer too, not just for choices.
        QCOMPARE(reader.cell(4, c), CellValue::Number(c == 3 ? 1 : 0));
    }
    QVERIFY(reader.cell(4, 6).isEmpty());
}

void TestExport::exportDialogAndOption16() {
    TestDocument& doc = app->document;
    SetFlags(doc, {16, 28});
    app->ClientName = QStringLiteral("Smith");
    exportNow();
    QCOMPARE(platform->modalDialogs, QStringList());
    QVERIFY(app->AlreadyExported);

    // A second export asks, and says the session was exported already.
    bool noteShown = false;
    QString proposed;
    // Each step in modalSteps serves one modal dialog. It runs while the dialog is open, so it can
    // look at the widgets and has to close the dialog itself.
    platform->modalSteps.append([&](QDialog& d) {
        noteShown = d.findChild<QLabel*>("Label2")->isVisible();
        proposed = d.findChild<QLineEdit*>("Text1")->text();
        QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    exportNow();
    QCOMPARE(platform->modalDialogs, QStringList{"DialogExport"});
    QVERIFY(noteShown);
    QCOMPARE(proposed, path("anxiety.exl"));
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(path("anxiety.exl")).number, 0);
    // The second export appends a further row for the same client; it does not replace the first.
    QCOMPARE(Row(reader, 4, 1) + Row(reader, 5, 1), QStringList({"Smith", "Smith"}));

    // Without option 16 even the first export asks, without the note.
    doc.ReportOptions(16) = false;
    app->AlreadyExported = false;
    platform->modalSteps.append([&](QDialog& d) {
        noteShown = d.findChild<QLabel*>("Label2")->isVisible();
        QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    exportNow();
    QCOMPARE(platform->modalDialogs, QStringList({"DialogExport", "DialogExport"}));
    QVERIFY(!noteShown);
}

void TestExport::exportDialogCancels_data() {
    QTest::addColumn<int>("how"); // 0 Cancel, 1 close box, 2 OK with an empty path
    QTest::newRow("Cancel") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("OK without a path") << 2;
}

void TestExport::exportDialogCancels() {
    QFETCH(int, how);
    SetFlags(app->document, {28});
    // Three ways out that must not write anything. OK with an empty path really accepts the
    // dialog, so the export itself has to treat that path as a cancel.
    platform->modalSteps.append([&](QDialog& d) {
        if (how == 0) {
            QTest::mouseClick(d.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        } else if (how == 1) {
            d.close();
        } else {
            d.findChild<QLineEdit*>("Text1")->clear();
            QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        }
    });
    exportNow();
    // Only OK hands a path back; the proposed one is never taken for it.
    QCOMPARE(app->ExportFilePath, how == 2 ? QString() : path("anxiety.exl"));
    QCOMPARE(platform->workbookRecorder.operations, QStringList());
    QVERIFY(!app->AlreadyExported);
    QVERIFY(!QFileInfo::exists(path("anxiety.exl")));
}

void TestExport::exportDialogPathAndColumnsAreUsed() {
    TestDocument& doc = app->document;
    SetFlags(doc, {28, 29});
    app->ClientName = QStringLiteral("Smith");
    platform->modalSteps.append([&](QDialog& d) {
        d.findChild<QLineEdit*>("Text1")->setText(path("chosen.exl"));
        // The boxes change the document's flags when OK is clicked, before the columns are worked
        // out, so the workbook already follows them: the date goes and the total comes in.
        d.findChild<QCheckBox*>("ChkReportOptions_29")->setChecked(false);
        d.findChild<QCheckBox*>("ChkReportOptions_31")->setChecked(true);
        QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    exportNow();
    QVERIFY(!doc.ReportOptions(29));
    QVERIFY(doc.ReportOptions(31));
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(path("chosen.exl")).number, 0);
    QCOMPARE(Row(reader, 3, 3), QStringList({"Client", "Total Score", ""}));
    // No question is answered, so the total is 0.
    QCOMPARE(Row(reader, 4, 2), QStringList({"Smith", "0"}));
    QVERIFY(!QFileInfo::exists(path("anxiety.exl")));
}

void TestExport::clientDialogWhenTheNameIsNeeded() {
    // Flag 21 needs the name for the file and flag 28 for the column; with the name unknown the
    // export asks for it first.
    SetFlags(app->document, {16, 21, 28});
    platform->modalSteps.append([&](QDialog& d) {
        // The step only gets a QDialog. The cast relies on frmClient being the one dialog this
        // export opens, which the check of modalDialogs confirms.
        auto& client = static_cast<frmClient&>(d);
        client.txtclient(0)->setText("Jones");
        client.Lblok_Click(0);
    });
    exportNow();
    QCOMPARE(platform->modalDialogs, QStringList{"frmClient"});
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(path("anxiety Jones.exl")).number, 0);
    QCOMPARE(reader.cell(4, 1), CellValue::Text("Jones"));

    // With the name known, no dialog.
    app->AlreadyExported = false;
    exportNow();
    // The list still holds just the first dialog: the name given then is remembered in the app
    // state.
    QCOMPARE(platform->modalDialogs, QStringList{"frmClient"});
}

void TestExport::option22_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<bool>("opens");
    QTest::newRow("clear: closed after saving") << false << true;
    QTest::newRow("set: opened for the user") << true << true;
    // The export itself succeeds here; only showing the workbook fails, which gives a message and
    // still counts as exported.
    QTest::newRow("set, no application") << true << false;
}

void TestExport::option22() {
    QFETCH(bool, set);
    QFETCH(bool, opens);
    SetFlags(app->document, set ? QList<int>{16, 28, 22} : QList<int>{16, 28});
    platform->openSucceeds = opens;
    exportNow();
    const QString workbook = path("anxiety.exl");
    // The last operation tells the two ways apart: the engine quits, or it hands the file over for
    // the user to open.
    QCOMPARE(platform->workbookRecorder.operations.last(),
             set ? QStringLiteral("fileForUser") : QStringLiteral("quit"));
    QCOMPARE(platform->openedDocuments, set ? QStringList{workbook} : QStringList());
    QCOMPARE(platform->messageTexts(),
             set && !opens ? QStringList{"No spreadsheet application was found to open the workbook '" +
                                         workbook + "'."}
                           : QStringList());
    QVERIFY(app->AlreadyExported);
}

void TestExport::workbookOpenElsewhere() {
    SetFlags(app->document, {16, 28});
    const QString workbook = path("anxiety.exl");
    exportNow();
    // An empty lock file under LibreOffice's naming pattern. It names no owner, so the message can
    // give only its path and no offer to remove it follows.
    QFile lock(path(".~lock.anxiety.exl#"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    QFile file(workbook);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    app->AlreadyExported = false;
    platform->workbookRecorder.operations.clear();
    exportNow();
    QCOMPARE(platform->messageTexts(),
             QStringList{"Please close Excel. The file '" + workbook +
                         "' cannot be appended whilst it is open\n\nIts lock file is '" +
                         path(".~lock.anxiety.exl#") + "'."});
    // The export gives up at the open, so no later step can have touched the file; the bytes are
    // compared as well.
    QCOMPARE(platform->workbookRecorder.operations, QStringList{"open " + workbook});
    QVERIFY(!app->AlreadyExported);
    QVERIFY(!VisibleProgressWindow());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

namespace {

// A process table of one process: its command name, run by this user.
void WriteProcessTable(const QString& folder, const QString& command) {
    // Follows the layout of Linux's /proc: a folder named by the process number, with the command
    // name in its comm file. The folder belongs to the user who runs the test.
    QVERIFY(QDir().mkpath(folder + "/4242"));
    QFile comm(folder + "/4242/comm");
    QVERIFY(comm.open(QIODevice::WriteOnly));
    comm.write(command.toUtf8() + '\n');
}

QString ThisUser() {
    // Asks for the effective user, and answers an empty string when the system has no entry for
    // that number.
    const struct passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

void TestExport::lockFileLeftBehind_data() {
    QTest::addColumn<QString>("lockName");
    QTest::addColumn<QByteArray>("lockContent");
    QTest::addColumn<QString>("running"); // the process table's one command
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<QString>("said"); // the lock file's sentence, "%1" its path
    QTest::addColumn<bool>("asked");   // offered to remove it
    QTest::addColumn<bool>("appended");
    // The lock contents are built from the real computer and user names, since the export compares
    // them with the machine it runs on.
    const QString here = QSysInfo::machineHostName();
    // As LibreOffice writes it: the user's full name, the system user, the
    // computer, when, the profile.
    const QByteArray lo = "Ann Smith," + ThisUser().toUtf8() + "," + here.toUtf8() +
                          ",19.12.2026 01:11,file:///home/ann/.config/libreoffice/4;";
    const QString staleText = "Its lock file '%1' was left by LibreOffice of the user '" + ThisUser() +
                              "' on this computer (" + here +
                              "), and no LibreOffice of that user runs any more.";
    // All the conditions for an offer are met: this computer, a known user, and a process table
    // that holds only bash. After Yes the export goes on by itself.
    QTest::newRow("LibreOffice ended: removed on Yes")
        << ".~lock.anxiety.exl#" << lo << "bash" << QList<MessageAnswer>{MessageAnswer::Yes} << staleText
        << true << true;
    QTest::newRow("LibreOffice ended: kept on No")
        << ".~lock.anxiety.exl#" << lo << "bash" << QList<MessageAnswer>{MessageAnswer::No} << staleText
        << true << false;
    // The same lock with soffice.bin in the process table: the owner may still have the workbook
    // open, so it is named but removal is not offered.
    QTest::newRow("LibreOffice still runs")
        << ".~lock.anxiety.exl#" << lo << "soffice.bin" << QList<MessageAnswer>{}
        << "Its lock file is '%1' (LibreOffice, user '" + ThisUser() + "' on '" + here + "')." << false
        << false;
    // Processes on another computer cannot be seen from here, so the lock has to be taken as live
    // even though no LibreOffice runs on this one.
    QTest::newRow("LibreOffice on another computer")
        << ".~lock.anxiety.exl#"
        << QByteArray("Ann," + ThisUser().toUtf8() + ",elsewhere,19.12.2026 01:11,x;") << "bash"
        << QList<MessageAnswer>{}
        << "Its lock file is '%1' (LibreOffice, user '" + ThisUser() + "' on 'elsewhere')." << false << false;
    // For a user without an entry on this computer no processes can be matched, so this lock is
    // treated as live too.
    QTest::newRow("a user this computer does not know")
        << ".~lock.anxiety.exl#"
        << QByteArray("Ann,no-such-user-here," + here.toUtf8() + ",19.12.2026 01:11,x;") << "bash"
        << QList<MessageAnswer>{}
        << "Its lock file is '%1' (LibreOffice, user 'no-such-user-here' on '" + here + "')." << false
        << false;
    // Microsoft Office's owner file names no computer.
    QTest::newRow("Microsoft Office owner file")
        << "~$anxiety.exl"
        << (QByteArray("\x03"
                       "ann") +
            QByteArray(158, ' '))
        << "bash" << QList<MessageAnswer>{} << "Its lock file is '%1' (Microsoft Office, user 'ann')."
        << false << false;
}

// A lock file is named, with the owner it records; one whose owner was on
// this computer and no longer runs is offered for removal, and the export
// goes on once it is gone. The folder afterwards: the lock file gone and the
// row appended, or both as they were.
void TestExport::lockFileLeftBehind() {
    QFETCH(QString, lockName);
    QFETCH(QByteArray, lockContent);
    QFETCH(QString, running);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(QString, said);
    QFETCH(bool, asked);
    QFETCH(bool, appended);
    SetFlags(app->document, {16, 28});
    const QString workbook = path("anxiety.exl");
    app->ClientName = QStringLiteral("Smith");
    // A first export without any lock makes the workbook, so that the second one below has a file
    // to append to.
    exportNow();
    QVERIFY(QFileInfo::exists(workbook));
    const QString table = path("proc");
    WriteProcessTable(table, running);
    ProcessTableFolder = table;
    // ProcessTableFolder is shared by the whole program. The destructor sets it back even when a
    // failed check returns early, so later tests do not read this made-up table.
    struct Restore {
        ~Restore() { ProcessTableFolder = QStringLiteral("/proc"); }
    } restore;
    QFile lock(path(lockName));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(lockContent);
    lock.close();
    platform->messages.clear();
    platform->messageAnswers = answers;
    app->AlreadyExported = false;
    app->ClientName = QStringLiteral("Jones");
    exportNow();
    const QString inUse =
        "Please close Excel. The file '" + workbook + "' cannot be appended whilst it is open";
    const QString sentence = said.arg(path(lockName));
    QCOMPARE(platform->messageTexts(),
             QStringList{asked ? inUse + "\n\n" + sentence + "\n\nRemove the lock file and export again?"
                               : inUse + "\n\n" + sentence});
    // The question with Yes and No comes only for an abandoned lock; in the other cases the
    // message can just be acknowledged.
    QCOMPARE(platform->messages[0].buttons, asked ? MessageButtons::YesNo : MessageButtons::Ok);
    if (asked) {
        QVERIFY(platform->messages[0].safeDefault);
    }
    // The lock file remains exactly when nothing was appended. The made-up process table does not
    // appear, because only files are listed.
    QStringList expected{"anxiety.exl"};
    if (!appended) {
        expected << lockName;
        expected.sort();
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(app->AlreadyExported, appended);
    QVERIFY(!VisibleProgressWindow());
    OoxmlWorkbookEngine reader;
    // The engine itself refuses a workbook while its lock file is there, so reading it back also
    // shows whether the lock is really gone.
    QCOMPARE(reader.open(workbook).number, appended ? 0 : int(WorkbookError::FileInUse));
    if (appended) {
        QCOMPARE(reader.cell(5, 1), CellValue::Text("Jones"));
        // Smith is in row 4 and Jones in row 5, so the first empty row from 4 on is 6: one row was
        // added, not two.
        QCOMPARE(reader.firstEmptyRow(4), 6);
    }
}

// A workbook that exists but cannot be read now (an I/O error, no
// permission) is said to be so, with the reason, and left as it was; the
// row is kept in a copy for the user.
void TestExport::unreadableWorkbookIsNotReplaced() {
    SetFlags(app->document, {16, 28});
    const QString workbook = path("anxiety.exl");
    QFile file(workbook);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Text that is no workbook at all, so that any write by the export would show in the
    // comparison below.
    file.write("results the user keeps");
    file.close();
    app->ClientName = QStringLiteral("Smith");
    // failNext makes the next operation of that name fail with the given error, here the first
    // open.
    platform->workbookRecorder.failNext.insert(
        "open", WorkbookFailure{WorkbookError::DeviceError,
                                "Cannot read the workbook '" + workbook + "' (Input/output error)"});
    exportNow();
    QCOMPARE(platform->openedDocuments.size(), 1);
    const QString copy = platform->openedDocuments[0];
    QCOMPARE(platform->messageTexts(),
             QStringList{"Error 57 : Failed to save Excel File - Cannot read the workbook '" + workbook +
                         "' (Input/output error); the workbook was left as it was\n\nThe results are kept in "
                         "the copy '" +
                         copy + "'."});
    // A saveAs would mean that the export took the failed open for a missing file and wrote a new
    // workbook over the user's results.
    QVERIFY(!platform->workbookRecorder.operations.join(u',').contains("saveAs"));
    QFile after(workbook);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), QByteArray("results the user keeps"));
    // The copy is kept in some other folder, and no temporary file stays next to the workbook.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"anxiety.exl"});
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(copy).number, 0);
    // The copy is a new workbook with the usual layout, so the row that could not be added is
    // found in row 4.
    QCOMPARE(reader.cell(4, 1), CellValue::Text("Smith"));
}

void TestExport::failedSave_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message"); // before the copy's path
    QTest::addColumn<bool>("exported");
    QTest::newRow("disk full")
        << 61
        << "Error 61 : Failed to save Excel File - The disk is full\n\nThe results are "
           "kept in the copy '"
        << false;
    // Error 1004 is passed over without a message and the session counts as exported, but the
    // unsaved workbook is still opened for the user.
    QTest::newRow("1004 is not shown") << 1004 << QString() << true;
}

void TestExport::failedSave() {
    QFETCH(int, number);
    QFETCH(QString, message);
    QFETCH(bool, exported);
    SetFlags(app->document, {16, 28});
    app->ClientName = QStringLiteral("Smith");
    // The failure hits saveAs, after the workbook was filled in, so the row exists and can be kept
    // in a copy.
    platform->workbookRecorder.failNext.insert("saveAs", WorkbookFailure{number, "The disk is full"});
    exportNow();
    QCOMPARE(platform->openedDocuments.size(), 1);
    const QString copy = platform->openedDocuments[0];
    // The table's text ends just before the copy's path, which is only known after the export, so
    // path and closing quote are added here.
    QCOMPARE(platform->messageTexts(),
             message.isEmpty() ? QStringList() : QStringList{message + copy + "'."});
    QCOMPARE(app->AlreadyExported, exported);
    QVERIFY(!QFileInfo::exists(path("anxiety.exl")));
    QVERIFY(!VisibleProgressWindow());
    // The user gets the unsaved workbook to save by hand.
    QCOMPARE(platform->openedDocuments.size(), 1);
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(platform->openedDocuments[0]).number, 0);
    QCOMPARE(reader.cell(4, 1), CellValue::Text("Smith"));
}

void TestExport::spreadsheetNotInstalled() {
    // Takes away the entry that init made. The export then stops before any workbook operation, as
    // the empty list below shows.
    platform->classesRoot.clear();
    SetFlags(app->document, {16, 28});
    exportNow();
    QCOMPARE(platform->messageTexts(), QStringList{"Excel does not appear to be installed"});
    QCOMPARE(platform->workbookRecorder.operations, QStringList());
    QVERIFY(!app->AlreadyExported);
}

void TestExport::progressWindowShowsEachStep() {
    SetFlags(app->document, {16, 28});
    const QString workbook = path("anxiety.exl");
    QStringList seen;
    bool painted = false;
    // Called at each workbook operation while the export is still running, which is the only time
    // the window can be watched.
    platform->workbookRecorder.onOperation = [&](const QString& operation) {
        DialogExcel* progress = VisibleProgressWindow();
        // Keeps the first word of the operation, so "open /some/path" is noted as "open", and sets
        // the text of the window beside it.
        seen << operation.section(' ', 0, 0) + ": " + (progress ? progress->messageText() : "no window");
        if (progress) {
            auto* background = progress->findChild<GradientWidget*>();
            painted = background && background->gradient().startRed == 143 &&
                      background->gradient().startGreen == 185 && background->gradient().startBlue == 246 &&
                      background->gradient().endLevel == 253 && background->persistentDrawing();
            QCOMPARE(progress->windowTitle(), QStringLiteral("Dialog Caption"));
            QCOMPARE(progress->findChild<QLabel*>("Label2")->text(), QStringLiteral("Please Wait"));
        }
    };
    exportNow();
    // The window goes away before the quit, while open, add and saveAs each show a text of their
    // own.
    QCOMPARE(seen, QStringList({"open: Opening Excel for Export", "add: Creating New Excel Export File",
                                "saveAs: Saving " + workbook, "quit: no window"}));
    QVERIFY(painted);
    QVERIFY(!VisibleProgressWindow());
}

void TestExport::dialogEnableRules_data() {
    QTest::addColumn<bool>("multichoice");
    QTest::addColumn<bool>("shortAnswer");
    QTest::addColumn<bool>("longAnswer");
    QTest::addColumn<int>("subscales");
    QTest::addColumn<QList<int>>("enabled");
    // Boxes 22, 28 and 29 are enabled in every row. 25 and 31 need multiple-choice questions, 26
    // short answers and 27 long ones, while 30 needs both multiple-choice questions and at least
    // one sub-scale.
    QTest::newRow("everything") << true << true << true << 2 << QList<int>{22, 25, 26, 27, 28, 29, 30, 31};
    QTest::newRow("no short answers") << true << false << true << 2 << QList<int>{22, 25, 27, 28, 29, 30, 31};
    QTest::newRow("multichoice without sub-scales")
        << true << false << false << 0 << QList<int>{22, 25, 28, 29, 31};
    // Two sub-scales are set, yet 30 and 31 are off: without multiple-choice questions there is
    // nothing to score.
    QTest::newRow("text answers only") << false << true << true << 2 << QList<int>{22, 26, 27, 28, 29};
}

void TestExport::dialogEnableRules() {
    QFETCH(bool, multichoice);
    QFETCH(bool, shortAnswer);
    QFETCH(bool, longAnswer);
    QFETCH(int, subscales);
    QFETCH(QList<int>, enabled);
    TestDocument& doc = app->document;
    doc.HasMultichoice = multichoice;
    doc.HasShortAnswer = shortAnswer;
    doc.HasLongAnswer = longAnswer;
    doc.SubscaleCount = static_cast<Number>(subscales);
    // Every flag set: a disabled box keeps its tick, and OK keeps the flag.
    SetFlags(doc, {22, 25, 26, 27, 28, 29, 30, 31});
    app->ExportFilePath = path("x.exl");
    DialogExport dialog(*app);
    // No path is chosen until OK is clicked; this is how a caller tells a cancelled dialog from an
    // accepted one.
    QVERIFY(!dialog.chosenPath());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Test Results"));
    QCOMPARE(dialog.findChild<QLineEdit*>("Text1")->text(), path("x.exl"));
    QVERIFY(dialog.findChild<QLabel*>("Label2")->isHidden());
    for (int flag : DialogExport::OptionFlags()) {
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("ChkReportOptions_%1").arg(flag));
        QVERIFY(box);
        // A disabled box still shows its tick. The test can then tell a box that is off because of
        // the document from one the user cleared.
        QCOMPARE(box->isEnabled(), enabled.contains(flag));
        QVERIFY(box->isChecked());
    }
    dialog.findChild<QCheckBox*>("ChkReportOptions_28")->setChecked(false);
    dialog.OKButton_Click();
    QCOMPARE(app->ExportFilePath, path("x.exl"));
    QCOMPARE(dialog.chosenPath(), std::optional<QString>(path("x.exl")));
    for (int flag : DialogExport::OptionFlags()) {
        // Only 28, unticked above, is cleared. The flags behind disabled boxes survive OK, so the
        // user's choice is still there if the document later gains such questions.
        QCOMPARE(doc.ReportOptions(flag), flag != 28);
    }
}

void TestExport::dialogBrowse() {
    app->ExportFilePath = path("x.exl");
    DialogExport dialog(*app);
    auto* text = dialog.findChild<QLineEdit*>("Text1");
    // Three answers for three clicks: a file, a cancelled chooser and an empty name. Only the
    // first may change the text box.
    platform->openAnswers = {path("other.exl"), std::nullopt, QString()};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(text->text(), path("other.exl")); // cancelled or empty: unchanged
    }
    QCOMPARE(platform->openRequests.size(), 3);
    const FileChooserRequest& request = platform->openRequests[0];
    QCOMPARE(request.title, QStringLiteral("Find An Excel File For Export"));
    QCOMPARE(request.filter, QStringLiteral("Excel Files (*.exl)|*.exl| All Files (*.*)|*.*"));
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.defaultExtension, QStringLiteral("exl"));
}

// Unlike a test without a GUI, this one needs a QApplication, because the export shows real
// widgets.
QTEST_MAIN(TestExport)
#include "test_export.moc"
