// "Save as PDF…" where reports are shown (the completion screen, the report
// window, any text window) and the main menu's Results entry, driven through
// the real windows.
#include "resultsfixtures.h"

#include "core/settings.h"
#include "document/testreader.h"
#include "results/frmresults.h"
#include "session/frmtest.h"
#include "shell/loadingtest.h"
#include "shell/shelltestsupport.h"
#include "textedit/frmedit.h"
#include "ui/navigator.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>

using namespace quillet;
using namespace Qt::StringLiterals;

namespace {

// Two adjacent literals make the path, so QUILLET_FIXTURES has to expand to a string literal, not
// to a variable.
const QString StressCheck = QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr");

// The PDF's text, runs of spaces as one; empty when pdftotext is missing.
QString PdfText(const QString& pdf) {
    // -layout keeps the cells of a table row on one line and the final "-" sends the text to
    // standard output. The row checks below, such as "Sleep 3 2–5 1–3", depend on both.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // waitForFinished is false both when the program cannot start and when 30 seconds run out. An
    // empty text passes a "does not contain" check, so the tests pair such checks with text that
    // must be there.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return {};
    }
    // Line breaks are not in the class and survive, so a test can tell where a row ends or that
    // two lines follow each other.
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    return QString::fromUtf8(p.readAllStandardOutput()).replace(spaces, QStringLiteral(" "));
}

// Asked before PdfText, so that a machine without the tool leaves out the text checks, while a
// failing conversion on a machine that has it still fails the test.
bool HavePdfToText() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Searches the application's top-level windows, since a report or results window need not be a
// child of the window that opened it. Hidden windows are passed over, the first match wins, and
// null means none is showing.
template <class T> T* TopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<T*>(w); typed && w->objectName() == name && w->isVisible()) {
            return typed;
        }
    }
    return nullptr;
}

// A shell with the stress check loaded and its session window showing. The constructor fills
// settings, document and names before FrmTest is made, because the window is handed the app as it
// stands then.
struct Session : ShellFixture {
    explicit Session(bool clientMode = false) {
        SetDefaultSettings(app.settings, folder.path());
        // Set after the defaults, so that the argument decides whatever the defaults hold.
        app.settings.ClientMode = clientMode;
        // A QVERIFY here would just return from the constructor and let the test go on without a
        // window, so a missing fixture ends the program.
        if (!LoadTestFile(app.document, StressCheck)) {
            qFatal("fixture missing");
        }
        ParseTest(app.document);
        // ë is in Latin-1 and Ł is not, so the name shows whether a file name or a PDF keeps
        // letters beyond that set.
        app.ClientName = QStringLiteral("Zoë Łukasz");
        app.settings.AdministratorName = QStringLiteral("Clinic Desk");
        window = new FrmTest(app);
        window->show();
    }
    // The destructor's body runs before the base fixture's members are destroyed, so the windows
    // go while the app they refer to still exists. It also runs when a failed check returns early
    // from a test.
    ~Session() { DestroyAllWindows(); }
    template <class T = QWidget> T* find(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // The worked example: Often, an empty short answer, Rarely.
    void complete() {
        // There is no click on a "next" button: each click has to bring up the following question
        // by itself, and the order must match the fixture's questions. The result is Sleep 3 and
        // Tension 1, total 4, the figures the PDF checks look for.
        QTest::mouseClick(find<QPushButton>("Opt_2"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("Label1_0"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("Opt_1"), Qt::LeftButton);
    }
    FrmTest* window = nullptr;
};

} // namespace

// Each private slot is run by Qt Test as one test and builds its own fixture, so no test depends
// on what another chose, wrote or opened.
class TestPdfWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completionScreenSavesTheSessionsPdf();
    void reportWindowSavesTheSessionsPdf();
    void textWindowSavesItsText();
    void mainMenuOpensTheResults();
    void reportAndPdfNameOneMoment();
    void normGroupGivesTheSessionsPercentiles();
    void reportWindowChoosesTheNormGroup();
    void normGroupWaitsForTheAdministrator();
};

namespace {

// Finds the action by its object name at whatever depth, so a test can trigger an entry without
// opening its menu.
QAction* Action(QWidget* window, const char* name) {
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

// The caption of the File menu's clear entry, as the menu shows it.
QString ClearCaption(QWidget* window, const char* menu) {
    // Emitting aboutToShow by hand runs what is connected to the menu's opening without showing a
    // popup. Reading the text without it could give a caption from before the last choice. The
    // menu's name is a parameter because the entry sits in "mnutest" in the session window and in
    // "mnufile" in the report window.
    auto* file = window->findChild<QMenu*>(QString::fromLatin1(menu));
    Q_EMIT file->aboutToShow();
    return Action(window, "mnunormclear")->text();
}

// The access keys of a menu's entries, each once: a key shared by two
// entries would only move between them.
void CheckAccessKeys(QWidget* window, const char* menu) {
    // A failed QVERIFY2 returns from this helper alone: the test is marked as failed, but its
    // caller carries on.
    QStringList keys;
    for (const QAction* action : window->findChild<QMenu*>(QString::fromLatin1(menu))->actions()) {
        // "&&" stands for a plain ampersand and is removed first, or its second half could be
        // taken for an access key. "C&lear Norm Group" then has its "&" at 1 and gives "l";
        // entries without a key, such as separators, are passed over.
        const QString text = QString(action->text()).remove(QStringLiteral("&&"));
        if (const qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size()) {
            // Access keys ignore case, so "&L" and "&l" count as the same key.
            const QString key = text.mid(at + 1, 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(action->text()));
            keys.append(key);
        }
    }
}

} // namespace

void TestPdfWiring::normGroupGivesTheSessionsPercentiles() {
    Session s;
    const QString workbook = s.path(QStringLiteral("stress.exl"));
    // The title matches the loaded test, so this workbook is taken without a question. Its four
    // rows are the "4 sessions" in the caption.
    QVERIFY(WriteResultsWorkbook(workbook, QStringLiteral("Stress Check"), StressHeaders, StressRows()));
    QCOMPARE(ClearCaption(s.window, "mnutest"), QStringLiteral("C&lear Norm Group"));
    QVERIFY(!Action(s.window, "mnunormclear")->isEnabled());
    CheckAccessKeys(s.window, "mnutest");
    // The answer has to be in place before the trigger, because the entry's handler asks for the
    // file and finishes before trigger() returns.
    s.platform.openAnswers = {workbook};
    Action(s.window, "mnunormgroup")->trigger();
    // Requests and messages pile up through the test, so later counts are running totals and at(1)
    // is the second request.
    QCOMPARE(s.platform.openRequests.size(), 1);
    QCOMPARE(s.platform.openRequests.at(0).filter,
             QStringLiteral("Results workbooks (*.exl *.xlsx)|*.exl;*.xlsx|All files (*)|*"));
    QCOMPARE(s.platform.openRequests.at(0).folder, s.app.settings.DefaultDirectory);
    QVERIFY(s.platform.messages.isEmpty());
    QVERIFY(s.app.reportNormGroup.has_value());
    QCOMPARE(s.app.reportNormGroupPath, workbook);
    QCOMPARE(ClearCaption(s.window, "mnutest"), QStringLiteral("C&lear Norm Group (stress.exl, 4 sessions)"));
    QVERIFY(Action(s.window, "mnunormclear")->isEnabled());

    // A file that is no workbook is refused with its path and the reason;
    // the group chosen before stays.
    const QString broken = s.path(QStringLiteral("broken.exl"));
    s.write(QStringLiteral("broken.exl"), "not a workbook");
    s.platform.openAnswers = {broken};
    Action(s.window, "mnunormgroup")->trigger();
    QCOMPARE(s.platform.openRequests.at(1).folder, s.folder.path()); // where the group was chosen
    QCOMPARE(s.platform.messages.size(), 1);
    const QString said = s.platform.messages.at(0).text;
    // The reason's wording is left open: the text must start with the path and ": ", and be longer
    // than that. The 2 is the length of ": ".
    QVERIFY2(said.startsWith(QStringLiteral("The norm group could not be read from ") + broken + u": "_s) &&
                 said.size() >
                     QStringLiteral("The norm group could not be read from ").size() + broken.size() + 2,
             qPrintable(said));
    QCOMPARE(s.app.reportNormGroupPath, workbook);

    // Another test's results are used only when the administrator says so.
    const QString other = s.path(QStringLiteral("other.exl"));
    QVERIFY(WriteResultsWorkbook(other, QStringLiteral("Sleep Habits"), StressHeaders, StressRows()));
    s.platform.openAnswers = {other};
    s.platform.messageAnswers = {MessageAnswer::No};
    Action(s.window, "mnunormgroup")->trigger();
    QCOMPARE(s.platform.messages.size(), 2);
    QCOMPARE(s.platform.messages.at(1).text,
             QStringLiteral("The workbook ") + other +
                 u" holds the results of 'Sleep Habits', not of 'Stress Check'. Use it as the norm group "
                 u"anyway?"_s);
    QCOMPARE(s.platform.messages.at(1).buttons, MessageButtons::YesNo);
    QVERIFY(s.platform.messages.at(1).safeDefault);
    QCOMPARE(s.app.reportNormGroupPath, workbook);
    // The same file again: the earlier No was not remembered, so the question returns and this
    // time Yes takes the group.
    s.platform.openAnswers = {other};
    s.platform.messageAnswers = {MessageAnswer::Yes};
    Action(s.window, "mnunormgroup")->trigger();
    QCOMPARE(s.app.reportNormGroupPath, other);
    // The matching workbook comes back without a question, which leaves three messages: the broken
    // file, the No and the Yes. The percentiles below need this group and its file name.
    s.platform.openAnswers = {workbook};
    Action(s.window, "mnunormgroup")->trigger();
    QCOMPARE(s.app.reportNormGroupPath, workbook);
    QCOMPARE(s.platform.messages.size(), 3);

    s.complete();
    const QString pdf = s.path(QStringLiteral("normed.pdf"));
    s.platform.saveAnswers = {pdf};
    QTest::mouseClick(s.find<QPushButton>("CmdSavePdf"), Qt::LeftButton);
    // Still three: saving the PDF says nothing when it succeeds.
    QCOMPARE(s.platform.messages.size(), 3);
    QVERIFY(QFile::exists(pdf));

    // Cleared: the PDF has no percentiles again.
    Action(s.window, "mnunormclear")->trigger();
    QVERIFY(!s.app.reportNormGroup.has_value());
    QCOMPARE(ClearCaption(s.window, "mnutest"), QStringLiteral("C&lear Norm Group"));
    const QString plain = s.path(QStringLiteral("plain.pdf"));
    s.platform.saveAnswers = {plain};
    QTest::mouseClick(s.find<QPushButton>("CmdSavePdf"), Qt::LeftButton);
    QVERIFY(QFile::exists(plain));
    // QSKIP leaves the function, so it stands after both PDFs are made; choosing, clearing and
    // saving are tested even without the tool.
    if (!HavePdfToText()) {
        QSKIP("pdftotext (poppler-utils) is not installed");
    }
    // Sleep 3 among 3, 5, 6, 1; Tension 1 among 1, 2, 4, 2; the total 4
    // among 4, 7, 10, 3.
    const QString text = PdfText(pdf);
    // The percentile is the share of sessions below the score plus half the share equal to it.
    // Sleep 3 has one below and one equal, (1 + 0.5) / 4 = 37.5; Tension 1 has none below and one
    // equal, 0.5 / 4 = 12.5; the total 4 again has one and one, 37.5.
    for (const QString& wanted :
         {QStringLiteral("Scale Score Range Possible scores Percentile"),
          QStringLiteral("Sleep 3 2–5 1–3 37.5"), QStringLiteral("Tension 1 0–2 1–3 12.5"),
          QStringLiteral("Total Score 4 0–6 2–6 37.5"),
          QStringLiteral("Percentiles against 4 sessions of 'stress.exl'.")}) {
        QVERIFY2(text.contains(wanted), qPrintable(text));
    }
    const QString plainText = PdfText(plain);
    // The line break straight after the last range shows that the row has no further column.
    QVERIFY(plainText.contains(QStringLiteral("Sleep 3 2–5 1–3\n")));
    // Without its first letter the word matches both "Percentile" and "percentile".
    QVERIFY(!plainText.contains(QStringLiteral("ercentile")));
}

void TestPdfWiring::reportWindowChoosesTheNormGroup() {
    Session s;
    const QString workbook = s.path(QStringLiteral("stress.exl"));
    QVERIFY(WriteResultsWorkbook(workbook, QStringLiteral("Stress Check"), StressHeaders, StressRows()));
    // Here the session is finished and its report open before a group is chosen, so the choice has
    // to reach a report that already exists.
    s.complete();
    QTest::mouseClick(s.find<QPushButton>("CmdReport"), Qt::LeftButton);
    auto* report = TopLevel<frmEdit>(QStringLiteral("frmEdit"));
    QVERIFY(report);
    QVERIFY(Action(report, "mnunormgroup")->isVisible());
    QCOMPARE(ClearCaption(report, "mnufile"), QStringLiteral("C&lear Norm Group"));
    CheckAccessKeys(report, "mnufile");
    s.platform.openAnswers = {workbook};
    Action(report, "mnunormgroup")->trigger();
    QVERIFY(s.platform.messages.isEmpty());
    QCOMPARE(ClearCaption(report, "mnufile"), QStringLiteral("C&lear Norm Group (stress.exl, 4 sessions)"));
    // The session window's menu names the same choice.
    QCOMPARE(ClearCaption(s.window, "mnutest"), QStringLiteral("C&lear Norm Group (stress.exl, 4 sessions)"));
    const QString pdf = s.path(QStringLiteral("report.pdf"));
    s.platform.saveAnswers = {pdf};
    Action(report, "mnufilesavepdf")->trigger();
    QVERIFY(s.platform.messages.isEmpty());
    QVERIFY(QFile::exists(pdf));
    if (HavePdfToText()) {
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Total Score 4 0–6 2–6 37.5")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Percentiles against 4 sessions of 'stress.exl'.")));
    }
    // A file opened in the window is no session's report: nothing to read
    // against a norm group.
    s.write(QStringLiteral("notes.txt"), "Other notes\n");
    s.platform.messageAnswers = {MessageAnswer::No};
    s.platform.openAnswers = {s.path(QStringLiteral("notes.txt"))};
    // The open command asks about the unsaved report first and then for a file, so both answers
    // are set beforehand.
    report->MnuFileOpen_Click();
    // The file's "\n" comes back as "\r\n", the line ending the window's text uses.
    QCOMPARE(report->text(), QStringLiteral("Other notes\r\n"));
    QVERIFY(!Action(report, "mnunormgroup")->isVisible());
    QVERIFY(!Action(report, "mnunormclear")->isVisible());
}

void TestPdfWiring::normGroupWaitsForTheAdministrator() {
    Session s(true);
    QAction* choose = Action(s.window, "mnunormgroup");
    QVERIFY(!choose->isEnabled());
    // Triggering the disabled entry must do nothing: no file request may be recorded.
    choose->trigger();
    QVERIFY(s.platform.openRequests.isEmpty());
    s.complete();
    // Finishing the test does not unlock the entry in client mode; takeOver() does.
    QVERIFY(!choose->isEnabled());
    s.window->takeOver();
    QVERIFY(choose->isEnabled());
    s.platform.openAnswers = {std::nullopt}; // cancelled: nothing chosen, nothing said
    choose->trigger();
    QCOMPARE(s.platform.openRequests.size(), 1);
    QVERIFY(s.platform.messages.isEmpty());
    QVERIFY(!s.app.reportNormGroup.has_value());
}

void TestPdfWiring::completionScreenSavesTheSessionsPdf() {
    Session s;
    auto* save = s.find<QPushButton>("CmdSavePdf");
    QVERIFY(save);
    // The button exists from the start but stays hidden until the session is complete.
    QVERIFY(!save->isVisible());
    s.complete();
    QCOMPARE(s.find<QLabel>("framequest")->text(), QStringLiteral("Completed"));
    QVERIFY(save->isVisible());
    // Under the completion text, clear of it and of the buttons' row.
    const QRect text = s.find<QTextEdit>("TxtQuest")->geometry();
    QVERIFY(!save->geometry().intersects(text));
    // QRect's bottom() is top + height - 1, the last row inside the rectangle. A button starting
    // on that very row would pass here, and the intersects check above catches it.
    QVERIFY(save->geometry().top() >= text.bottom());
    for (const char* name : {"CmdBack", "CmdReport", "auto", "CmdQuit"}) {
        QVERIFY2(!save->geometry().intersects(s.find<QPushButton>(name)->geometry()), name);
    }
    QVERIFY(save->geometry().bottom() <= s.find<QPushButton>("CmdReport")->geometry().top());
    // Pictures are written just when the variable names a folder; an ordinary run skips this.
    if (const QString shots = qEnvironmentVariable("QUILLET_SCREENSHOTS"); !shots.isEmpty()) {
        s.window->grab().save(shots + QStringLiteral("/completion.png"));
    }

    const QString pdf = s.path(QStringLiteral("session.pdf"));
    s.platform.saveAnswers = {pdf};
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(s.platform.saveRequests.size(), 1);
    // The suggested name is the test's title and the client's name, with the letters unchanged.
    QCOMPARE(s.platform.saveRequests.at(0).fileName, QStringLiteral("Stress Check Zoë Łukasz.pdf"));
    QVERIFY(s.platform.messages.isEmpty());
    QVERIFY(QFile::exists(pdf));
    if (HavePdfToText()) {
        const QString text = PdfText(pdf);
        for (const QString& wanted :
             {QStringLiteral("Stress Check"), QStringLiteral("Client: Zoë Łukasz"),
              QStringLiteral("Q.1 I sleep well = Often"), QStringLiteral("Sleep 3 2–5 1–3"),
              QStringLiteral("Scores against their ranges")}) {
            QVERIFY2(text.contains(wanted), qPrintable(wanted));
        }
    }
    // Another screen hides it again.
    s.window->findChild<QAction*>(QStringLiteral("mnutestshow_1"))->trigger();
    QVERIFY(!save->isVisible());
}

void TestPdfWiring::reportWindowSavesTheSessionsPdf() {
    Session s;
    s.complete();
    QTest::mouseClick(s.find<QPushButton>("CmdReport"), Qt::LeftButton);
    auto* report = TopLevel<frmEdit>(QStringLiteral("frmEdit"));
    QVERIFY(report);
    // Not yet kept: marked as unsaved until it is saved, printed or exported.
    QCOMPARE(report->windowTitle(), QStringLiteral("Report for Stress Check[*]"));
    // An edit to the report's text is what the PDF shows.
    report->setText(report->text() + QStringLiteral("Seen again in April.\r\n"));
    const QString pdf = s.path(QStringLiteral("report.pdf"));
    s.platform.saveAnswers = {pdf};
    report->findChild<QAction*>(QStringLiteral("mnufilesavepdf"))->trigger();
    QVERIFY(s.platform.messages.isEmpty());
    QVERIFY(QFile::exists(pdf));
    if (HavePdfToText()) {
        const QString text = PdfText(pdf);
        // The PDF joins two sources: the window's text with its edit, and the score table from the
        // session. With no norm group chosen, the total's row ends at its ranges.
        QVERIFY(text.contains(QStringLiteral("Client: Zoë Łukasz")));
        QVERIFY(text.contains(QStringLiteral("CUMULATIVE SCORE= 4")));
        QVERIFY(text.contains(QStringLiteral("Seen again in April.")));
        QVERIFY(text.contains(QStringLiteral("Total Score 4 0–6 2–6")));
    }

    // A file opened in the report window is no longer the session's report:
    // its PDF has no scores.
    const QString notes = s.path(QStringLiteral("notes.txt"));
    s.write(QStringLiteral("notes.txt"), "Other notes\n");
    s.platform.messageAnswers = {MessageAnswer::No}; // the edited report is not kept
    s.platform.openAnswers = {notes};
    report->MnuFileOpen_Click();
    QCOMPARE(report->text(), QStringLiteral("Other notes\r\n"));
    const QString other = s.path(QStringLiteral("other.pdf"));
    s.platform.saveAnswers = {other};
    report->findChild<QAction*>(QStringLiteral("mnufilesavepdf"))->trigger();
    QVERIFY(QFile::exists(other));
    if (HavePdfToText()) {
        const QString text = PdfText(other);
        QVERIFY(text.contains(QStringLiteral("Other notes")));
        QVERIFY(!text.contains(QStringLiteral("Scores")));
    }
}

void TestPdfWiring::reportAndPdfNameOneMoment() {
    // An unfinished session's report takes the time it is made; a clock that
    // ticks between two readings must not give the PDF's heading another
    // time than the text below it, or the heading's lines show twice.
    Session s;
    // One second before the hour, with a step of one second: a second reading gives 10:00:00, so
    // hour, minute and second all differ and the two times cannot look alike.
    s.platform.fixedClock.at = QDateTime(QDate(2026, 3, 4), QTime(9, 59, 59));
    s.platform.fixedClock.stepSeconds = 1;
    // One answer of three leaves the session unfinished, so it has no completion time of its own.
    QTest::mouseClick(s.find<QPushButton>("Opt_2"), Qt::LeftButton);
    QTest::mouseClick(s.find<QPushButton>("CmdReport"), Qt::LeftButton);
    auto* report = TopLevel<frmEdit>(QStringLiteral("frmEdit"));
    QVERIFY(report);
    const QString pdf = s.path(QStringLiteral("moment.pdf"));
    s.platform.saveAnswers = {pdf};
    report->findChild<QAction*>(QStringLiteral("mnufilesavepdf"))->trigger();
    QVERIFY(s.platform.messages.isEmpty());
    QVERIFY(QFile::exists(pdf));
    if (!HavePdfToText()) {
        QSKIP("pdftotext (poppler-utils) is not installed");
    }
    const QString text = PdfText(pdf);
    QCOMPARE(text.count(QStringLiteral("TEST COMPLETED")), 0);
    // Exactly one: a heading whose time differed from the text's would leave the client's line in
    // the PDF twice.
    QCOMPARE(text.count(QStringLiteral("Client: Zoë Łukasz")), 1);
}

void TestPdfWiring::textWindowSavesItsText() {
    // The bare shell is enough: no test is loaded, and the window gets its title and text
    // directly.
    ShellFixture f;
    SetDefaultSettings(f.app.settings, f.folder.path());
    QWidget* window =
        f.navigator.showText(QStringLiteral("Notes"), QStringLiteral("Line one\r\nLine two\r\n"));
    const QString pdf = f.path(QStringLiteral("notes.pdf"));
    f.platform.saveAnswers = {pdf};
    window->findChild<QAction*>(QStringLiteral("mnufilesavepdf"))->trigger();
    QCOMPARE(f.platform.saveRequests.at(0).fileName, QStringLiteral("Notes.pdf"));
    // A text has no scores to read against a norm group.
    QVERIFY(!window->findChild<QAction*>(QStringLiteral("mnunormgroup"))->isVisible());
    QVERIFY(QFile::exists(pdf));
    if (HavePdfToText()) {
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Notes")));
        // The text goes in with "\r\n" and pdftotext gives "\n"; the two lines must stay separate
        // and next to each other.
        QVERIFY(text.contains(QStringLiteral("Line one\nLine two")));
        QVERIFY(!text.contains(QStringLiteral("Scores")));
    }
    // This fixture is not a Session, whose destructor would do it, so the windows are destroyed
    // here while the app still exists.
    DestroyAllWindows();
}

void TestPdfWiring::mainMenuOpensTheResults() {
    ShellFixture f;
    const QString workbook = f.path(QStringLiteral("stress.exl"));
    QVERIFY(WriteResultsWorkbook(workbook, QStringLiteral("Stress Check"), StressHeaders, StressRows()));
    ShowMainMenu(f.app);
    auto* menu = qobject_cast<Loading_Test*>(f.app.mainMenu.data());
    QVERIFY(menu);
    auto* entry = menu->findChild<QWidget*>(QStringLiteral("cmdResults"));
    QVERIFY(entry && entry->isVisible());
    // The overview opens and asks for the workbook, starting in the test folder.
    f.app.settings.DefaultDirectory = f.folder.path();
    // The folder and the answer are set after the menu is shown, so the click has to read the
    // folder at that moment, not when the menu was built.
    f.platform.openAnswers = {workbook};
    menu->cmdResults_Click();
    auto* results = TopLevel<frmResults>(QStringLiteral("frmResults"));
    QVERIFY(results);
    QCOMPARE(f.platform.openRequests.size(), 1);
    QCOMPARE(f.platform.openRequests.at(0).folder, f.folder.path());
    QCOMPARE(results->workbookPath(), workbook);
    // Loading goes on after the window opens. The macro keeps events running until it ends, for up
    // to 60 seconds; a row count read sooner could miss sessions.
    QTRY_VERIFY_WITH_TIMEOUT(!results->loading(), 60000);
    QCOMPARE(results->model().rowCount(), 4);
    DestroyAllWindows();
}

// Makes the QApplication that these widgets need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPdfWiring)
#include "test_pdfwiring.moc"
