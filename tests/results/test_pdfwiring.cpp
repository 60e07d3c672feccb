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
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>

using namespace quillet;

namespace {

const QString StressCheck = QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr");

// The PDF's text, runs of spaces as one; empty when pdftotext is missing.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return {};
    }
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    return QString::fromUtf8(p.readAllStandardOutput()).replace(spaces, QStringLiteral(" "));
}

bool HavePdfToText() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

template <class T> T* TopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<T*>(w); typed && w->objectName() == name && w->isVisible()) {
            return typed;
        }
    }
    return nullptr;
}

struct Session : ShellFixture {
    Session() {
        SetDefaultSettings(app.settings, folder.path());
        if (!LoadTestFile(app.document, StressCheck)) {
            qFatal("fixture missing");
        }
        ParseTest(app.document);
        app.ClientName = QStringLiteral("Zoë Łukasz");
        app.settings.AdministratorName = QStringLiteral("Clinic Desk");
        window = new FrmTest(app);
        window->show();
    }
    ~Session() { DestroyAllWindows(); }
    template <class T = QWidget> T* find(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // The worked example: Often, an empty short answer, Rarely.
    void complete() {
        QTest::mouseClick(find<QPushButton>("Opt_2"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("Label1_0"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("Opt_1"), Qt::LeftButton);
    }
    FrmTest* window = nullptr;
};

} // namespace

class TestPdfWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completionScreenSavesTheSessionsPdf();
    void reportWindowSavesTheSessionsPdf();
    void textWindowSavesItsText();
    void mainMenuOpensTheResults();
    void reportAndPdfNameOneMoment();
};

void TestPdfWiring::completionScreenSavesTheSessionsPdf() {
    Session s;
    auto* save = s.find<QPushButton>("CmdSavePdf");
    QVERIFY(save);
    QVERIFY(!save->isVisible());
    s.complete();
    QCOMPARE(s.find<QLabel>("framequest")->text(), QStringLiteral("Completed"));
    QVERIFY(save->isVisible());
    // Under the completion text, clear of it and of the buttons' row.
    const QRect text = s.find<QTextEdit>("TxtQuest")->geometry();
    QVERIFY(!save->geometry().intersects(text));
    QVERIFY(save->geometry().top() >= text.bottom());
    for (const char* name : {"CmdBack", "CmdReport", "auto", "CmdQuit"}) {
        QVERIFY2(!save->geometry().intersects(s.find<QPushButton>(name)->geometry()), name);
    }
    QVERIFY(save->geometry().bottom() <= s.find<QPushButton>("CmdReport")->geometry().top());
    if (const QString shots = qEnvironmentVariable("QUILLET_SCREENSHOTS"); !shots.isEmpty()) {
        s.window->grab().save(shots + QStringLiteral("/completion.png"));
    }

    const QString pdf = s.path(QStringLiteral("session.pdf"));
    s.platform.saveAnswers = {pdf};
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(s.platform.saveRequests.size(), 1);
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
    s.platform.fixedClock.at = QDateTime(QDate(2026, 3, 4), QTime(9, 59, 59));
    s.platform.fixedClock.stepSeconds = 1;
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
    QCOMPARE(text.count(QStringLiteral("Client: Zoë Łukasz")), 1);
}

void TestPdfWiring::textWindowSavesItsText() {
    ShellFixture f;
    SetDefaultSettings(f.app.settings, f.folder.path());
    QWidget* window =
        f.navigator.showText(QStringLiteral("Notes"), QStringLiteral("Line one\r\nLine two\r\n"));
    const QString pdf = f.path(QStringLiteral("notes.pdf"));
    f.platform.saveAnswers = {pdf};
    window->findChild<QAction*>(QStringLiteral("mnufilesavepdf"))->trigger();
    QCOMPARE(f.platform.saveRequests.at(0).fileName, QStringLiteral("Notes.pdf"));
    QVERIFY(QFile::exists(pdf));
    if (HavePdfToText()) {
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Notes")));
        QVERIFY(text.contains(QStringLiteral("Line one\nLine two")));
        QVERIFY(!text.contains(QStringLiteral("Scores")));
    }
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
    f.platform.openAnswers = {workbook};
    menu->cmdResults_Click();
    auto* results = TopLevel<frmResults>(QStringLiteral("frmResults"));
    QVERIFY(results);
    QCOMPARE(f.platform.openRequests.size(), 1);
    QCOMPARE(f.platform.openRequests.at(0).folder, f.folder.path());
    QCOMPARE(results->workbookPath(), workbook);
    QTRY_VERIFY_WITH_TIMEOUT(!results->loading(), 60000);
    QCOMPARE(results->model().rowCount(), 4);
    DestroyAllWindows();
}

QTEST_MAIN(TestPdfWiring)
#include "test_pdfwiring.moc"
