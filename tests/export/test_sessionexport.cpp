// The session window's export: once at completion, and again by its button.
#include "core/appstate.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "session/frmtest.h"
#include "shell/loadingtest.h"
#include "support/scriptedplatform.h"
#include "windownavigator.h"
#include "workbook/workbookooxml.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// Picking the second answer scores 2 and the second question takes typed text, so a client Smith
// who types "calm" is exported as Smith, 2, calm. The rows expected below follow from these values
// and options.
const QString Mood = QStringLiteral("[TITLE]Mood[/TITLE][INSTRUCTIONS]Read[/INSTRUCTIONS]"
                                    "[Q]Pick[A]A[v=1][/A][A]B[v=2][/A][/Q]"
                                    "[Q]Name[QT]2[/QT][/Q]"
                                    "[UPDATE FILES WITHOUT PROMPTING]"
                                    "[INCLUDE CLIENT NAME IN EXCEL FILE]"
                                    "[INCLUDE TOTAL SCORE IN EXCEL FILE]"
                                    "[INCLUDE SHORT ANSWERS IN EXCEL FILE]");

// Members are declared in the order they need each other: app is built from platform, navigator
// from app, and window is created last. Destruction runs backwards, so the window goes before the
// menu and the state it was given.
struct Session {
    explicit Session(const QString& folder) {
        SetDefaultSettings(app.settings, folder);
        app.document.TestFileName = folder + QStringLiteral("/mood.qvr");
        app.document.TestFileText = Mood;
        // Parsing works on the document, so the file name and text have to be set first, and the
        // window has to wait for the parsed questions.
        ParseTest(app.document);
        app.mainMenu = &mainMenu;
        app.ClientName = QStringLiteral("Smith");
        window = std::make_unique<FrmTest>(app);
        window->show();
    }
    // The null check comes before the click because findChild() gives null for an unknown name.
    // isVisibleTo() asks about the button relative to its window, so a button hidden inside the
    // window fails here.
    void click(const QString& name) {
        auto* button = window->findChild<QAbstractButton*>(name);
        QVERIFY2(button && button->isVisibleTo(window.get()) && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The order is fixed: the answer controls are used after CmdBegin, and the last click ends the
    // session. The first export has run by the time this returns, which the tests rely on.
    void complete() {
        click(QStringLiteral("CmdBegin"));
        click(QStringLiteral("Opt_2"));
        window->findChild<QLineEdit*>(QStringLiteral("txtanswer_0"))->setText(QStringLiteral("calm"));
        click(QStringLiteral("Label1_0"));
    }

    ScriptedPlatform platform;
    AppState app{platform};
    WindowNavigator navigator{app};
    QWidget mainMenu;
    std::unique_ptr<FrmTest> window;
};

QStringList Row(const WorkbookEngine& engine, int row) {
    QStringList out;
    for (int c = 1; c <= 3; ++c) {
        out << engine.cell(row, c).toString();
    }
    return out;
}

} // namespace

class TestSessionExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completionExportsOnceAndTheButtonAgain();
    void withoutSpreadsheetEngine();
    void quitAfterAnExportBeginsTheSameTestAgain();
};

void TestSessionExport::completionExportsOnceAndTheButtonAgain() {
    QTemporaryDir dir;
    Session s(dir.path());
    // This entry is what makes a spreadsheet engine count as installed. withoutSpreadsheetEngine()
    // leaves it out and gets the message instead of a workbook.
    s.platform.classesRoot.insert(QStringLiteral("Excel.Sheet\\CurVer"), QStringLiteral("Quillet.Workbook"));
    s.complete();
    const QString workbook = dir.filePath("mood.exl");
    QCOMPARE(s.platform.modalDialogs, QStringList());
    QVERIFY(s.app.AlreadyExported);
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(workbook).number, 0);
    QCOMPARE(Row(reader, 3), QStringList({"Client", "Total Score", "Q.2 "}));
    QCOMPARE(Row(reader, 4), QStringList({"Smith", "2", "calm"}));
    reader.quit();

    // Exported already: the button asks first.
    s.platform.modalSteps.append(
        [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton); });
    // The answer had to be queued before this click, because the dialog is modal: it is opened and
    // closed while the click is still being handled.
    s.click(QStringLiteral("CmdExport"));
    QCOMPARE(s.platform.modalDialogs, QStringList{"DialogExport"});
    QCOMPARE(reader.open(workbook).number, 0);
    QCOMPARE(Row(reader, 5), QStringList({"Smith", "2", "calm"}));
    // The second export adds one row below the first, so row 5 is filled, row 4 is kept and row 6
    // stays empty.
    QVERIFY(reader.cell(6, 1).isEmpty());
}

void TestSessionExport::withoutSpreadsheetEngine() {
    QTemporaryDir dir;
    Session s(dir.path());
    s.complete();
    QCOMPARE(s.platform.messageTexts(), QStringList{"Excel does not appear to be installed"});
    QVERIFY(s.window->findChild<QPushButton*>("CmdExport")->isHidden());
    QVERIFY(!QFileInfo::exists(dir.filePath("mood.exl")));
}

// An export into the test's own folder moves nothing the main menu relies
// on: after Quit, Begin Test starts the test the menu lists, not an empty
// "Untitled" session read from the export folder.
void TestSessionExport::quitAfterAnExportBeginsTheSameTestAgain() {
    QTemporaryDir dir;
    {
        QFile file(dir.filePath("mood.qvr"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The folder is relative and is not created here, yet the workbook is expected at
        // exports/mood.exl below the test's own folder.
        file.write((Mood + QStringLiteral("[EXCEL DIR]exports[/EXCEL DIR]")).toUtf8());
    }
    // The current folder belongs to the whole process. It is kept here and put back at the end,
    // before the temporary folder is removed.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    ScriptedPlatform platform;
    platform.classesRoot.insert(QStringLiteral("Excel.Sheet\\CurVer"), QStringLiteral("Quillet.Workbook"));
    AppState app(platform);
    WindowNavigator navigator(app);
    SetDefaultSettings(app.settings, dir.path());
    app.applicationFolder = dir.path();
    app.ClientName = QStringLiteral("Smith");
    // The menu creates the session window itself, so it has to be looked up. A window that is
    // closed but not yet deleted is skipped by isVisible(), and null means that no session is
    // open.
    const auto session = [&]() -> FrmTest* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<FrmTest*>(w); f && f->isVisible()) {
                return f;
            }
        }
        return nullptr;
    };
    const auto click = [](QWidget* window, const char* name) {
        auto* button = window->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(button && button->isVisibleTo(window) && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    ShowMainMenu(app);
    QVERIFY(app.mainMenu);
    click(app.mainMenu, "cmdBeginTest");
    FrmTest* first = session();
    QVERIFY(first);
    QCOMPARE(first->windowTitle().contains(QStringLiteral("Untitled")), false);
    click(first, "CmdBegin");
    click(first, "Opt_2");
    first->findChild<QLineEdit*>(QStringLiteral("txtanswer_0"))->setText(QStringLiteral("calm"));
    click(first, "Label1_0");
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(dir.filePath("exports/mood.exl")).number, 0);
    QCOMPARE(Row(reader, 4), QStringList({"Smith", "2", "calm"}));
    // Had the export changed the current folder to exports, the second Begin Test could look for
    // mood.qvr in the wrong place.
    QCOMPARE(QDir::currentPath(), QDir(dir.path()).absolutePath());

    click(first, "CmdQuit");
    QVERIFY(app.mainMenu);
    // The menu's test entries come back once the session window is gone.
    QTRY_VERIFY(!session() && app.mainMenu->findChild<QWidget*>(QStringLiteral("cmdBeginTest"))->isEnabled());
    click(app.mainMenu, "cmdBeginTest");
    FrmTest* second = session();
    QVERIFY(second);
    // Title and question count come from the file, so an empty session would fail both checks.
    QCOMPARE(app.document.TestTitle, QStringLiteral("Mood"));
    QCOMPARE(app.document.QuestionCount, Number(2));
    QCOMPARE(platform.messageTexts(), QStringList());
    // Both windows are deleted while app, a local of this function, still exists.
    delete second;
    delete app.mainMenu.data();
    QDir::setCurrent(before);
}

QTEST_MAIN(TestSessionExport)
#include "test_sessionexport.moc"
