// The main menu driven through the scripted platform: the listing, the
// entries it shows and hides, the previews, Begin Test with the client
// dialog, Browse, Options and the command line.
#include "core/sessionresults.h"
#include "editor/frmtesteditor.h"
#include "session/frmtest.h"
#include "shell/frmabout.h"
#include "shell/frmclient.h"
#include "shell/loadingtest.h"
#include "shelltestsupport.h"
#include "textedit/frmedit.h"
#include "ui/menulabel.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace quillet;

namespace {

// The question previews and the question count rest on this text. Questions 1 and 3 have no
// options of their own, so they take Never and Often from the template. Question 2 has three
// options, the middle one without a text, and the listing expected in previewsOpenTextWindows
// leaves that one out. Change a part here and those expectations change with it.
const QByteArray Alpha = "[TITLE]Alpha[/TITLE][INTRODUCTION]Intro A[/INTRODUCTION]"
                         "[INSTRUCTIONS]Do this<P>then that[/INSTRUCTIONS]\r\n"
                         "[TEMPLATE][A]Never[v=0][/A][A]Often[v=1][/A][/TEMPLATE]\r\n"
                         "[Q]First question[/Q]\r\n"
                         "[Q]Own options[A]Yes[v=1][/A][A][v=0][/A][A]No[v=0][/A][/Q]\r\n"
                         "[Q]Short one[QT]2[/QT][/Q]\r\n";
// Holds no introduction, instructions or prompt, so Begin Test starts it without a dialog. Its
// title differs from Alpha's, which lets a test see which of the two files was read.
const QByteArray Beta = "[TITLE]Beta[/TITLE]\r\n[Q]Only[A]One[v=1][/A][/Q]\r\n";
// Has neither introduction nor instructions, so selecting it hides CmdIntro_0 and CmdIntro_1 while
// CmdIntro_2 stays.
const QByteArray Bare = "[TITLE]Bare[/TITLE][Q]Q[A]A[v=1][/A][/Q]";

// Compared character by character with the label. The pieces join into one string without line
// breaks, so the spaces at their ends count.
const QString NoTestsText = QStringLiteral(
    "There are no valid 'Quillet' files in the 'Quillet' default directory. Select 'Browse' to look in "
    "another "
    "directory or select 'Edit Test' to create a test. Move valid files into the 'Quillet' directory in "
    "order for "
    "them to appear in the start up list. The default directory may be changed by selecting 'options'.");

// Gives null when the app holds no main menu, or a window of another type. The app's pointer turns
// null once the menu is deleted, so a test that expects the menu to go must ask again here or look
// at app.mainMenu, and not use a pointer it took earlier.
Loading_Test* menuOf(AppState& app) {
    return qobject_cast<Loading_Test*>(app.mainMenu.data());
}

// Searches all descendants by object name and by type, so a control of the wrong type counts as
// missing. A QVERIFY cannot be used in a function that returns a value, so a missing control ends
// the whole run through qFatal. In return callers may use the result without a null check.
template <class T = QWidget> T* control(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) {
        qFatal("no control %s", qPrintable(name));
    }
    return found;
}

// isVisible is true only when the parents are shown as well, so every entry of a hidden menu reads
// as hidden. The menu must be on screen before this answer says something about one entry.
bool shown(QWidget* window, const QString& name) {
    return control(window, name)->isVisible();
}

// Calls click() on the label itself instead of sending a mouse event, so the place of the entry
// plays no part. The name must belong to a MenuLabel; the icons are tool buttons and are clicked
// directly in iconsActAsTheirEntries.
void click(QWidget* window, const QString& name) {
    control<MenuLabel>(window, name)->click();
}

// Returns the first window whose caption matches exactly, or null, so callers verify the result
// before using it. With two windows of the same caption it cannot tell them apart.
frmEdit* windowTitled(const QString& caption) {
    for (frmEdit* window : OpenWindows<frmEdit>()) {
        if (window->windowTitle() == caption) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in _data
// fills the rows for the test of the same name, which then runs once per row. Each test builds its
// own ShellFixture, so folder, settings and scripted answers start afresh. A failing check returns
// from the test at once, and the lines after it do not run.
class TestMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after every test and every data row, also after a failed one. The tests
    // count open windows, so one left over from an earlier row would spoil the next count.
    void cleanup() { DestroyAllWindows(); }
    void listsTestsByFileNameWithTheirTitles();
    void selectingARowSelectsItsFile();
    void mainMenuRestsWhileASessionRuns();
    void previewEntriesFollowTheSelectedTest_data();
    void previewEntriesFollowTheSelectedTest();
    void emptyFolderShowsTheNoTestsText();
    void unreadableSelectionHidesOnlyThePreviews();
    void previewsOpenTextWindows();
    void questionListingShowsOnlyTheSecondTestsOptions();
    void beginTestAsksForTheNamesTheTestWants_data();
    void beginTestAsksForTheNamesTheTestWants();
    void cancelledClientDialogKeepsTheMainMenu_data();
    void cancelledClientDialogKeepsTheMainMenu();
    void clientAndTesterShowsTheGeneralHeading();
    void commandLineTestIsBegunOncePerRun();
    void browseBeginsTheChosenTestAndUnloads();
    void browseCancelledChangesNothing();
    void optionsRelistsTheNewFolder();
    void damagedTestIsListedMarkedAndTheOthersBegin();
    void damageFoundByACommandStopsOnlyThatCommand_data();
    void damageFoundByACommandStopsOnlyThatCommand();
    void browsedOrCommandLineTestThatCannotBeBegun_data();
    void browsedOrCommandLineTestThatCannotBeBegun();
    void entriesOpenTheWorkingFolderWhereverTheProcessIs();
    void workingFolderThatDoesNotExist_data();
    void workingFolderThatDoesNotExist();
    void emptyStoredWorkingFolderKeepsTheOtherSettings();
    void editorEntriesOpenTheEditor_data();
    void editorEntriesOpenTheEditor();
    void iconsActAsTheirEntries_data();
    void iconsActAsTheirEntries();
    void quitEndsTheApplication();
    void quitAsksBeforeLosingSessionResults_data();
    void quitAsksBeforeLosingSessionResults();
    void quitAsksForEachEditedTextWindow_data();
    void quitAsksForEachEditedTextWindow();
    void entriesKeepTheirPlacesWhenPreviewsHide();
    void returnOnTheSelectedTestBeginsIt_data();
    void returnOnTheSelectedTestBeginsIt();
    void showMainMenuReusesTheLoadedMenu();
    void f1OpensTheMainMenuHelp();
    void tabMarksTheEntryItReaches();
};

// The files are written as b, a, c, so the expected order a, b, c cannot come from the order of
// creation. Sorting by title is ruled out too: that would give Alpha, Alpha, Beta instead of
// Alpha, Beta, Alpha. The text file has a well-formed title and is still left out, because of its
// extension.
void TestMainMenu::listsTestsByFileNameWithTheirTitles() {
    ShellFixture f;
    f.write(QStringLiteral("b.qvr"), Beta);
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("c.qvr"), Alpha); // the same title twice
    f.write(QStringLiteral("notes.txt"), "[TITLE]Not a test[/TITLE]");
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    QVERIFY(menu);
    auto* list = control<QListWidget>(menu, QStringLiteral("Listselect"));
    QStringList titles;
    for (int i = 0; i < list->count(); ++i) {
        titles.append(list->item(i)->text());
    }
    QCOMPARE(titles, QStringList({"Alpha", "Beta", "Alpha"}));
    // TestFiles runs parallel to the rows: row 1 shows "Beta" and entry 1 is "b.qvr". Its entries
    // are bare file names, not paths.
    QCOMPARE(menu->TestFiles, QStringList({"a.qvr", "b.qvr", "c.qvr"}));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(menu->SelectedTestPath, QStringLiteral("a.qvr"));
    QVERIFY(shown(menu, QStringLiteral("Listselect")));
    QVERIFY(shown(menu, QStringLiteral("Lblinstruct")));
    QVERIFY(shown(menu, QStringLiteral("cmdBeginTest")));
    QVERIFY(shown(menu, QStringLiteral("CmdEditTest")));
    QVERIFY(!shown(menu, QStringLiteral("lblalt")));
    QCOMPARE(menu->windowTitle(), QStringLiteral("Quillet Creator - Version %1.%2")
                                      .arg(QUILLET_VERSION_MAJOR)
                                      .arg(QUILLET_VERSION_MINOR));
}

// Both files carry the title Alpha, so only the row can tell them apart. Looking the file up by
// its title would find a.qvr and fail here.
void TestMainMenu::selectingARowSelectsItsFile() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("c.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    QCOMPARE(menu->SelectedTestPath, QStringLiteral("c.qvr"));
    click(menu, QStringLiteral("cmdBeginTest"));
    // The selection holds the bare name "c.qvr", while the document holds the full path in the
    // working folder once the test has begun.
    QCOMPARE(f.app.document.TestFileName, f.path(QStringLiteral("c.qvr")));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
}

// While a client takes a test, the main menu behind the session cannot begin
// another one or re-read the test; its test entries work again once the
// session ends. About, Client & Tester and Quit stay available.
void TestMainMenu::mainMenuRestsWhileASessionRuns() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("b.qvr"), Beta);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("cmdBeginTest"));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    // These entries would read, begin or replace a test, or change the folder the tests come from.
    // Each name is also the message of its check, so a failure says which entry was still enabled.
    for (const char* name : {"Listselect", "cmdBeginTest", "CmdIntro_2", "CmdEditTest", "Label3", "Label5",
                             "Picture1_1", "Picture1_2"}) {
        QVERIFY2(!control(menu, QString::fromLatin1(name))->isEnabled(), name);
    }
    for (const char* name : {"Label1_0", "Label1_1", "Label2", "Picture1_3", "Picture1_4"}) {
        QVERIFY2(control(menu, QString::fromLatin1(name))->isEnabled(), name);
    }
    // A click on the disabled entry must have no effect: still one session, and the document still
    // holds Alpha.
    click(menu, QStringLiteral("cmdBeginTest"));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Alpha"));
    // Deletes the session window outright instead of quitting it through its own button, so the
    // entries must come back however the window goes. The delete takes effect at once, so the
    // checks below need no event processing.
    delete OpenWindows<FrmTest>().constFirst();
    QVERIFY(control(menu, QStringLiteral("Listselect"))->isEnabled());
    QVERIFY(control(menu, QStringLiteral("cmdBeginTest"))->isEnabled());
    // Choosing the other row is enough to read that test into the document. The title changing to
    // Beta shows that the selection works again, without Begin Test.
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Beta"));
}

// The column names and types must match the QFETCH lines of the test, and each row gives its
// values in the order of the columns. A mismatch shows only when the test runs, not when it is
// compiled.
void TestMainMenu::previewEntriesFollowTheSelectedTest_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("introduction");
    QTest::addColumn<bool>("instructions");
    QTest::newRow("both texts") << Alpha << true << true;
    QTest::newRow("neither") << Bare << false << false;
    // This row and the next have no question at all. Selecting a test reads its texts without
    // needing one, so each text can be tried alone.
    QTest::newRow("instructions only")
        << QByteArray("[TITLE]I[/TITLE][INSTRUCTIONS]x[/INSTRUCTIONS]") << false << true;
    QTest::newRow("introduction only")
        << QByteArray("[TITLE]I[/TITLE][INTRODUCTION]x[/INTRODUCTION]") << true << false;
}

void TestMainMenu::previewEntriesFollowTheSelectedTest() {
    QFETCH(QByteArray, content);
    QFETCH(bool, introduction);
    QFETCH(bool, instructions);
    ShellFixture f;
    f.write(QStringLiteral("t.qvr"), content);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    QCOMPARE(shown(menu, QStringLiteral("CmdIntro_0")), introduction);
    QCOMPARE(shown(menu, QStringLiteral("CmdIntro_1")), instructions);
    // Holds for each of the four rows: the question preview depends neither on the two texts nor
    // on there being a question.
    QVERIFY(shown(menu, QStringLiteral("CmdIntro_2")));
}

void TestMainMenu::emptyFolderShowsTheNoTestsText() {
    ShellFixture f;
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    QVERIFY(shown(menu, QStringLiteral("lblalt")));
    QCOMPARE(control<QLabel>(menu, QStringLiteral("lblalt"))->text(), NoTestsText);
    // The entries that need a selected test disappear. Those in the second list work without one
    // and must stay, or an empty folder would leave the user no way to browse, edit or change the
    // folder.
    for (const char* hidden : {"Listselect", "Lblinstruct", "cmdBeginTest", "CmdIntro_0", "CmdIntro_1",
                               "CmdIntro_2", "CmdEditTest"}) {
        QVERIFY2(!shown(menu, QString::fromLatin1(hidden)), hidden);
    }
    for (const char* available : {"Label3", "Label7", "Label5", "Label1_0", "Label1_1", "Label2"}) {
        QVERIFY2(shown(menu, QString::fromLatin1(available)), available);
    }
}

void TestMainMenu::unreadableSelectionHidesOnlyThePreviews() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("b.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    // The file has to go after the menu is shown. Removed earlier, b.qvr would not be listed and
    // there would be no row 1 to select.
    QVERIFY(QFile::remove(f.path(QStringLiteral("b.qvr"))));
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    QCOMPARE(menu->SelectedTestPath, QStringLiteral("b.qvr"));
    for (const char* preview : {"CmdIntro_0", "CmdIntro_1", "CmdIntro_2"}) {
        QVERIFY2(!shown(menu, QString::fromLatin1(preview)), preview);
    }
    QVERIFY(shown(menu, QStringLiteral("cmdBeginTest")));
    QVERIFY(shown(menu, QStringLiteral("CmdEditTest")));
    // Selecting a file that cannot be read hides the previews without a message. Begin Test and
    // Edit Test remain on offer for it.
    QVERIFY(f.platform.messages.isEmpty());
}

void TestMainMenu::previewsOpenTextWindows() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("CmdIntro_0"));
    click(menu, QStringLiteral("CmdIntro_1"));
    click(menu, QStringLiteral("CmdIntro_2"));
    click(menu, QStringLiteral("CmdIntro_2")); // each click opens another window
    // Four clicks give four windows, because the two question previews do not share one.
    QCOMPARE(OpenWindows<frmEdit>().size(), 4);
    frmEdit* introduction = windowTitled(QStringLiteral("Alpha - Introduction"));
    QVERIFY(introduction);
    QCOMPARE(introduction->text(), QStringLiteral("Intro A"));
    // Text filled in by the program must not count as an edit. Quit depends on this, since it asks
    // about every window that reports itself modified.
    QVERIFY(!introduction->isModified()); // nothing edited yet
    frmEdit* instructions = windowTitled(QStringLiteral("Alpha - Instructions"));
    QVERIFY(instructions);
    // The <P> of the file comes out as a line break in the preview, written as "\r\n".
    QCOMPARE(instructions->text(), QStringLiteral("Do this\r\nthen that"));
    frmEdit* questions = windowTitled(QStringLiteral("Alpha - Questions"));
    QVERIFY(questions);
    // The instructions lead the listing. Questions 1 and 3 show the template's Never and Often,
    // and question 2 shows its own Yes and No, with no empty "[ ]" line for the option without a
    // text. Each question ends with an empty line.
    const QString expected = QStringLiteral("INSTRUCTIONS\r\n\r\nDo this\r\nthen that\r\n\r\n\r\n"
                                            "QUESTION 1\r\nFirst question\r\n[ ] Never\r\n[ ] Often\r\n\r\n"
                                            "QUESTION 2\r\nOwn options\r\n[ ] Yes\r\n[ ] No\r\n\r\n"
                                            "QUESTION 3\r\nShort one\r\n[ ] Never\r\n[ ] Often\r\n\r\n");
    QCOMPARE(questions->text(), expected);
}

// The test with three options is listed first, then the one with a single option. If options of
// the first listing were left in shared state, Two and Three would turn up below Only. The first
// window stays open, so the second is found by its caption.
void TestMainMenu::questionListingShowsOnlyTheSecondTestsOptions() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"),
            "[TITLE]Many[/TITLE][Q]Pick[A]One[v=1][/A][A]Two[v=2][/A][A]Three[v=3][/A][/Q]");
    f.write(QStringLiteral("b.qvr"), "[TITLE]Few[/TITLE][Q]Pick[A]Only[v=1][/A][/Q]");
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("CmdIntro_2"));
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    click(menu, QStringLiteral("CmdIntro_2"));
    frmEdit* second = windowTitled(QStringLiteral("Few - Questions"));
    QVERIFY(second);
    QCOMPARE(second->text(), QStringLiteral("QUESTION 1\r\nPick\r\n[ ] Only\r\n\r\n"));
}

// Either prompt alone brings up the dialog, and each prompt opens its own box only. Without a
// prompt the test begins directly.
void TestMainMenu::beginTestAsksForTheNamesTheTestWants_data() {
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<bool>("clientEnabled");
    QTest::addColumn<bool>("administratorEnabled");
    QTest::newRow("no prompt") << QByteArray() << false << false << false;
    QTest::newRow("client only") << QByteArray("[PROMPT CLIENT NAME]") << true << true << false;
    QTest::newRow("tester only") << QByteArray("[PROMPT TESTER NAME]") << true << false << true;
    QTest::newRow("both") << QByteArray("[PROMPT CLIENT NAME][PROMPT TESTER NAME]") << true << true << true;
}

void TestMainMenu::beginTestAsksForTheNamesTheTestWants() {
    QFETCH(QByteArray, options);
    QFETCH(bool, dialogShown);
    QFETCH(bool, clientEnabled);
    QFETCH(bool, administratorEnabled);
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), "[TITLE]Alpha[/TITLE][Q]Q[A]A[v=1][/A][/Q]" + options);
    // The store is filled before the menu is shown, so that the tester's name reaches the dialog
    // by way of the stored settings. The client's name is set on the app directly.
    f.platform.store.values.insert(QStringLiteral("defaultdirectory"), f.folder.path());
    f.platform.store.values.insert(QStringLiteral("NamePersist"), QStringLiteral("True"));
    f.platform.store.values.insert(QStringLiteral("CarriageReturn"), QStringLiteral("False"));
    f.platform.store.values.insert(QStringLiteral("AdministratorName"), QStringLiteral("Dana"));
    f.app.ClientName = QStringLiteral("Robin");
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    QString heading;
    QString clientText;
    QString administratorText;
    bool clientBoxEnabled = false;
    bool administratorBoxEnabled = false;
    // The step runs while the click on Begin Test further down is still waiting in the dialog. It
    // copies what it sees into the locals above, because a failing QCOMPARE in here would only
    // leave the lambda and the test would go on. The captures by reference hold because the click
    // returns before the locals end.
    f.platform.modalSteps.append([&](QDialog& dialog) {
        heading = control<QLabel>(&dialog, QStringLiteral("Label1"))->text();
        auto* client = control<QLineEdit>(&dialog, QStringLiteral("txtclient_0"));
        auto* administrator = control<QLineEdit>(&dialog, QStringLiteral("txtclient_1"));
        clientText = client->text();
        administratorText = administrator->text();
        clientBoxEnabled = client->isEnabled();
        administratorBoxEnabled = administrator->isEnabled();
        click(&dialog, QStringLiteral("Lblok_0"));
    });
    click(menu, QStringLiteral("cmdBeginTest"));
    // In the row without a prompt the queued step stays unused, and the session opens without any
    // dialog. The rest of the test concerns the dialog, so that row stops after the next check.
    QCOMPARE(f.platform.modalDialogs.size(), dialogShown ? 1 : 0);
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    if (!dialogShown) {
        return;
    }
    QCOMPARE(f.platform.modalDialogs.first(), QStringLiteral("frmClient"));
    QCOMPARE(heading, QStringLiteral("Commencing 'Alpha'"));
    QCOMPARE(clientBoxEnabled, clientEnabled);
    QCOMPARE(administratorBoxEnabled, administratorEnabled);
    QCOMPARE(clientText, clientEnabled ? QStringLiteral("Robin") : QStringLiteral("<Disabled>"));
    QCOMPARE(administratorText, administratorEnabled ? QStringLiteral("Dana") : QStringLiteral("<Disabled>"));
    // A box shown as "<Disabled>" was not read.
    QCOMPARE(f.app.ClientName, QStringLiteral("Robin"));
    // In the client-only row the tester box holds "<Disabled>" when OK is clicked, and Dana must
    // survive it. The tester-only row shows the same for Robin in the line above.
    QCOMPARE(f.app.settings.AdministratorName, QStringLiteral("Dana"));
    // Nothing of the heading "Commencing 'Alpha'" may be kept, or a dialog opened later for
    // another purpose could name this test.
    QVERIFY(f.app.ClientPromptCaption.isEmpty());
}

void TestMainMenu::cancelledClientDialogKeepsTheMainMenu_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel entry") << false;
    QTest::newRow("Escape in the name box") << true;
}

void TestMainMenu::cancelledClientDialogKeepsTheMainMenu() {
    QFETCH(bool, escape);
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), "[TITLE]Asks[/TITLE][Q]Q[A]A[v=1][/A][/Q][PROMPT CLIENT NAME]");
    f.write(QStringLiteral("b.qvr"), Beta);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    // The flag is captured by value because the step uses nothing else from the test. Escape is
    // sent to the name box and not to the dialog, so the row also shows that the box lets the key
    // through.
    f.platform.modalSteps.append([escape](QDialog& dialog) {
        if (escape) {
            QTest::keyClick(control<QLineEdit>(&dialog, QStringLiteral("txtclient_0")), Qt::Key_Escape);
        } else {
            click(&dialog, QStringLiteral("Lblok_1"));
        }
    });
    click(menu, QStringLiteral("cmdBeginTest"));
    QVERIFY(f.app.ClientDialogCancelled);
    QVERIFY(OpenWindows<FrmTest>().isEmpty());
    // The same menu object must still be there. A menu that was unloaded and loaded anew would be
    // visible as well, but it would have another address.
    QCOMPARE(f.app.mainMenu.data(), menu);
    QVERIFY(menu->isVisible());
    // A test without prompts begins at once, also after that cancel.
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    click(menu, QStringLiteral("cmdBeginTest"));
    // The count still includes the cancelled dialog, so 1 means that Beta opened none. The cancel
    // flag left from before must not keep Beta from beginning.
    QCOMPARE(f.platform.modalDialogs.size(), 1);
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
}

// A session is begun first, so the heading is checked while a test is in progress: it must be the
// general one and not name Beta. Beta prompts for no names, yet the boxes can be used here, since
// this entry does not go by the test's prompts.
void TestMainMenu::clientAndTesterShowsTheGeneralHeading() {
    ShellFixture f;
    f.write(QStringLiteral("b.qvr"), Beta);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("cmdBeginTest"));
    QString heading;
    bool enabled = false;
    f.platform.modalSteps.append([&](QDialog& dialog) {
        heading = control<QLabel>(&dialog, QStringLiteral("Label1"))->text();
        enabled = control<QLineEdit>(&dialog, QStringLiteral("txtclient_1"))->isEnabled();
        control<QLineEdit>(&dialog, QStringLiteral("txtclient_0"))->setText(QStringLiteral("Sam"));
        click(&dialog, QStringLiteral("Lblok_0"));
    });
    click(menu, QStringLiteral("Label1_1"));
    QCOMPARE(heading,
             QStringLiteral("These names are optional and may be used in reports or exported files..."));
    QVERIFY(enabled);
    QCOMPARE(f.app.ClientName, QStringLiteral("Sam"));
}

void TestMainMenu::commandLineTestIsBegunOncePerRun() {
    ShellFixture f;
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath(QStringLiteral("my test.qvr")), Beta);
    f.write(QStringLiteral("a.qvr"), Alpha);
    // The path contains a space and lies outside the working folder, so it must be taken whole and
    // not be looked up in the list. It has to be set before the menu is shown, because showing the
    // menu begins the test.
    f.app.commandLineText = elsewhere.filePath(QStringLiteral("my test.qvr"));
    ShowMainMenu(f.app);
    QVERIFY(f.app.CommandLineHandled);
    // For a command line test the selection holds the full path, unlike the bare names of listed
    // tests.
    QCOMPARE(menuOf(f.app)->SelectedTestPath, f.app.commandLineText);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Beta"));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    // The main menu loaded anew does not begin it again.
    delete f.app.mainMenu.data();
    // The app's pointer has cleared itself, so the next call must build a new menu.
    // CommandLineHandled belongs to the app and outlives the menu, which is how the new one can
    // know the test was already begun.
    QVERIFY(!f.app.mainMenu);
    ShowMainMenu(f.app);
    QVERIFY(f.app.mainMenu);
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
}

void TestMainMenu::browseBeginsTheChosenTestAndUnloads() {
    ShellFixture f;
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath(QStringLiteral("asks.qvr")),
              "[TITLE]Far[/TITLE][Q]Q[A]A[v=1][/A][/Q][PROMPT CLIENT NAME]");
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    // The answer to the file dialog is queued before the click that opens it. Without a queued
    // answer the dialog counts as cancelled, which browseCancelledChangesNothing uses.
    f.platform.openAnswers.append(elsewhere.filePath(QStringLiteral("asks.qvr")));
    click(menu, QStringLiteral("Label3"));
    QCOMPARE(f.platform.openRequests.size(), 1);
    QCOMPARE(f.platform.openRequests[0].filter, QStringLiteral("Test Files (*.qvr)|*.qvr|All Files (*)|*"));
    // The dialog starts in the working folder, and filter index 1 picks the first filter, the one
    // for test files.
    QCOMPARE(f.platform.openRequests[0].folder, f.folder.path());
    QCOMPARE(f.platform.openRequests[0].filterIndex, 1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Far"));
    // Browse does not ask for names, even when the test would.
    QVERIFY(f.platform.modalDialogs.isEmpty());
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    // The menu is removed by a deferred delete, which Qt carries out when events are processed. No
    // event loop runs here, so the deletion is delivered by hand; otherwise the pointer would
    // still be set in the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.app.mainMenu);
}

void TestMainMenu::browseCancelledChangesNothing() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("Label3"));
    // Delivers a pending deletion, if there is one. Without this a menu wrongly marked for removal
    // would still pass the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(f.app.mainMenu.data(), menu);
    QVERIFY(OpenWindows<FrmTest>().isEmpty());
    QCOMPARE(menu->SelectedTestPath, QStringLiteral("a.qvr"));
}

void TestMainMenu::optionsRelistsTheNewFolder() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    QTemporaryDir other;
    WriteFile(other.filePath(QStringLiteral("z.qvr")), Beta);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    // Queued before the click, because the click does not return until the options dialog is
    // closed.
    f.platform.modalSteps.append([&](QDialog& dialog) {
        control<QLineEdit>(&dialog, QStringLiteral("Txtdirectory"))->setText(other.path());
        control<QAbstractButton>(&dialog, QStringLiteral("OkButton"))->click();
    });
    click(menu, QStringLiteral("Label5"));
    QCOMPARE(f.platform.modalDialogs, QStringList{QStringLiteral("frmOptions")});
    // The new listing replaces the old one: a.qvr must be gone, not merely joined by z.qvr.
    QCOMPARE(menu->TestFiles, QStringList{QStringLiteral("z.qvr")});
    QCOMPARE(control<QListWidget>(menu, QStringLiteral("Listselect"))->item(0)->text(),
             QStringLiteral("Beta"));
    // And a folder without tests hides every test entry.
    QTemporaryDir empty;
    // Each queued step serves one dialog and the earlier one is used up, so the second visit to
    // the options needs its own.
    f.platform.modalSteps.append([&](QDialog& dialog) {
        control<QLineEdit>(&dialog, QStringLiteral("Txtdirectory"))->setText(empty.path());
        control<QAbstractButton>(&dialog, QStringLiteral("OkButton"))->click();
    });
    click(menu, QStringLiteral("Label5"));
    QVERIFY(menu->TestFiles.isEmpty());
    QVERIFY(shown(menu, QStringLiteral("lblalt")));
    QVERIFY(!shown(menu, QStringLiteral("CmdIntro_2")));
    QVERIFY(!shown(menu, QStringLiteral("CmdEditTest")));
}

// A damaged test no longer ends the application: it is listed by its file
// name, marked, and the others are listed and begun as usual. The commands
// that read it say what is wrong with it, naming the whole path.
void TestMainMenu::damagedTestIsListedMarkedAndTheOthersBegin() {
    ShellFixture f;
    // The title tag is opened and never closed, so the file has no title to list and its file name
    // is shown instead.
    f.write(QStringLiteral("a.qvr"), "[TITLE]No end");
    f.write(QStringLiteral("b.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    QVERIFY(menu);
    // Listing a damaged file neither ends the application nor opens a message. The report waits in
    // the row's tooltip until a command needs the file.
    QCOMPARE(f.platform.endRequests, 0);
    QVERIFY(f.platform.messages.isEmpty());
    auto* list = control<QListWidget>(menu, QStringLiteral("Listselect"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("a.qvr (damaged)"));
    // The missing space before "tag" belongs to the expected text, which is compared exactly.
    const QString report = QStringLiteral("I can't find the [/TITLE]tag in the file: ") + f.path("a.qvr");
    QCOMPARE(list->item(0)->toolTip(), report);
    QCOMPARE(list->item(1)->text(), QStringLiteral("Alpha"));
    // The damaged row is selected first: no previews, Begin Test says why.
    QCOMPARE(list->currentRow(), 0);
    for (const char* preview : {"CmdIntro_0", "CmdIntro_1", "CmdIntro_2"}) {
        QVERIFY2(!shown(menu, QString::fromLatin1(preview)), preview);
    }
    click(menu, QStringLiteral("cmdBeginTest"));
    // The message is the same text as the tooltip and appears once, although the file was already
    // found damaged when it was listed.
    QCOMPARE(f.platform.messageTexts(), QStringList{report});
    QVERIFY(OpenWindows<FrmTest>().isEmpty());
    QCOMPARE(f.platform.endRequests, 0);
    QCOMPARE(f.app.mainMenu.data(), menu);
    // The other test begins.
    list->setCurrentRow(1);
    QVERIFY(shown(menu, QStringLiteral("CmdIntro_2")));
    click(menu, QStringLiteral("cmdBeginTest"));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Alpha"));
}

// Damage found past the title (the previews and Begin Test read further):
// the command stops with the report, the row is marked, nothing ends.
void TestMainMenu::damageFoundByACommandStopsOnlyThatCommand_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    // An empty entry means that no command is needed: the first row is selected when the menu is
    // shown, and that already reads as far as the introduction.
    QTest::newRow("introduction, found on selection")
        << QByteArray("[TITLE]T[/TITLE][INTRODUCTION]open") << QString()
        << QStringLiteral("I can't find the [/INTRODUCTION]tag");
    // The title is sound, so the row is listed normally. The option without a value comes to light
    // only when the questions are read for the preview.
    QTest::newRow("question preview")
        << QByteArray("[TITLE]T[/TITLE][Q]Q[A]no value[/A][/Q]") << QStringLiteral("CmdIntro_2")
        << QStringLiteral("I can't find a value assigned to question Q[A]no value[/A]");
    QTest::newRow("begin test") << QByteArray("[TITLE]T[/TITLE][TEMPLATE][A]x[/A][/TEMPLATE]")
                                << QStringLiteral("cmdBeginTest")
                                << QStringLiteral("I can't find a template value");
}

void TestMainMenu::damageFoundByACommandStopsOnlyThatCommand() {
    QFETCH(QByteArray, content);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    ShellFixture f;
    f.write(QStringLiteral("t.qvr"), content);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    auto* list = control<QListWidget>(menu, QStringLiteral("Listselect"));
    const QString report = message + QStringLiteral(" in the file: ") + f.path(QStringLiteral("t.qvr"));
    // In this row the damage is known before any click: the row is marked and its tooltip filled,
    // but no message has appeared. Begin Test then gives the same report as a message. In the
    // other rows the named command is the first to meet the damage.
    if (entry.isEmpty()) {
        QVERIFY(f.platform.messages.isEmpty());
        QCOMPARE(list->item(0)->text(), QStringLiteral("t.qvr (damaged)"));
        QCOMPARE(list->item(0)->toolTip(), report);
        click(menu, QStringLiteral("cmdBeginTest"));
    } else {
        click(menu, entry);
    }
    // Exactly one message is expected in each row, so a report given both on selection and by the
    // command would fail here.
    QCOMPARE(f.platform.messageTexts(), QStringList{report});
    QCOMPARE(f.platform.endRequests, 0);
    QVERIFY(OpenWindows<FrmTest>().isEmpty());
    QVERIFY(OpenWindows<frmEdit>().isEmpty());
    QVERIFY(menu->isVisible());
}

// Browse and the command line stay on the main menu when the test they name
// cannot be read or is malformed.
void TestMainMenu::browsedOrCommandLineTestThatCannotBeBegun_data() {
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("problem"); // missing, locked or damaged
    // Two ways of naming the test and three problems give six rows, such as "browse, locked".
    for (bool commandLine : {false, true}) {
        const char* how = commandLine ? "command line, " : "browse, ";
        for (const char* problem : {"missing", "locked", "damaged"}) {
            // The joined name lives only until the end of this statement. That is enough, because
            // newRow keeps its own copy.
            QTest::newRow((QByteArray(how) + problem).constData())
                << commandLine << QString::fromLatin1(problem);
        }
    }
}

void TestMainMenu::browsedOrCommandLineTestThatCannotBeBegun() {
    QFETCH(bool, commandLine);
    QFETCH(QString, problem);
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath(QStringLiteral("far away.qvr"));
    QString expected;
    if (problem == QStringLiteral("missing")) {
        expected =
            QStringLiteral("The test ") + path + QStringLiteral(" cannot be read: No such file or directory");
    } else if (problem == QStringLiteral("locked")) {
        WriteFile(path, Beta);
        // Takes the read permission away, so that opening the file fails although it exists.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        // Some users, root among them, can read a file whatever its permissions say. For them the
        // expected error cannot be produced, so the row is skipped instead of failing.
        if (QFile(path).open(QIODevice::ReadOnly)) {
            QSKIP("running as a user who reads every file");
        }
        expected = QStringLiteral("The test ") + path + QStringLiteral(" cannot be read: Permission denied");
    } else {
        // The title is fine, but the significance line lacks the equals sign its range needs. The
        // file can therefore be read and still not be begun.
        WriteFile(path, "[TITLE]Far[/TITLE][TOTAL][SIG]1 to 2 no equals[/SIG][/TOTAL]");
        expected = QStringLiteral("I can't find a range in total significance values in the file: ") + path;
    }
    // The order differs between the two ways. The command line text must be in place before the
    // menu is shown, while Browse needs the menu first and its answer queued before the click.
    if (commandLine) {
        f.app.commandLineText = path;
        ShowMainMenu(f.app);
    } else {
        ShowMainMenu(f.app);
        f.platform.openAnswers.append(path);
        click(menuOf(f.app), QStringLiteral("Label3"));
    }
    QCOMPARE(f.platform.messageTexts(), QStringList{expected});
    QVERIFY(OpenWindows<FrmTest>().isEmpty());
    // A successful Browse unloads the menu through a deferred delete. Delivering such deletions
    // here makes sure the menu really stays, instead of merely not being gone yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(menuOf(f.app));
    QVERIFY(menuOf(f.app)->isVisible());
    QCOMPARE(f.platform.endRequests, 0);
}

// The process's current folder is no state: moved elsewhere (as an export
// into a test's folder once did), the list's entries still open the tests
// of the working folder.
void TestMainMenu::entriesOpenTheWorkingFolderWhereverTheProcessIs() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    QTemporaryDir elsewhere;
    // Has the same file name as the listed test. If the entry were opened relative to the
    // process's folder, the title would be Impostor.
    WriteFile(elsewhere.filePath(QStringLiteral("a.qvr")), "[TITLE]Impostor[/TITLE]");
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("cmdBeginTest"));
    // The current folder belongs to the whole process. It is restored before the checks, because a
    // failing check returns at once and would leave later tests in a temporary folder that is then
    // removed.
    QDir::setCurrent(saved);
    QCOMPARE(f.app.document.TestFileName, f.path(QStringLiteral("a.qvr")));
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Alpha"));
    // The document must hold Alpha's three questions; the other a.qvr has none.
    QCOMPARE(f.app.document.QuestionCount, 3);
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
}

void TestMainMenu::workingFolderThatDoesNotExist_data() {
    QTest::addColumn<int>("answer"); // the answer to the question
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("chooserShown");
    // Yes creates the folder and asks nothing more, No goes on to the folder dialog, and Cancel
    // does neither.
    QTest::newRow("create it") << int(MessageAnswer::Yes) << true << false;
    QTest::newRow("choose another") << int(MessageAnswer::No) << false << true;
    QTest::newRow("leave it") << int(MessageAnswer::Cancel) << false << false;
}

// A working folder that is not there is said so, with the offer to create it
// or to choose another; no other folder is ever listed in its place.
void TestMainMenu::workingFolderThatDoesNotExist() {
    QFETCH(int, answer);
    QFETCH(bool, created);
    QFETCH(bool, chooserShown);
    ShellFixture f;
    // Two levels are missing, so Yes has to create "gone" as well as "deeper". It also makes the
    // nearest existing folder the fixture's own, which is where the folder dialog is expected to
    // start.
    const QString missing = f.path(QStringLiteral("gone/deeper"));
    QTemporaryDir other;
    WriteFile(other.filePath(QStringLiteral("z.qvr")), Beta);
    // Assigns the whole store instead of adding to it, so no value from the fixture remains beside
    // these three.
    f.platform.store.values = {
        {"defaultdirectory", missing}, {"NamePersist", "True"}, {"CarriageReturn", "False"}};
    f.platform.messageAnswers.append(MessageAnswer(answer));
    // Queued in every row but used only after No. In the other rows the count of folder requests
    // shows that it was left alone.
    f.platform.folderAnswers.append(other.path());
    // The process's own folder holds a test that must never be listed.
    const QString saved = QDir::currentPath();
    // From here until the menu is shown, the process stands in a folder that does hold a test.
    // Falling back to the current folder would list here.qvr.
    QVERIFY(QDir::setCurrent(f.folder.path()));
    f.write(QStringLiteral("here.qvr"), Alpha);
    ShowMainMenu(f.app);
    QDir::setCurrent(saved);
    Loading_Test* menu = menuOf(f.app);
    QCOMPARE(f.platform.messages.size(), 1);
    QCOMPARE(f.platform.messages[0].text,
             QStringLiteral("The working folder ") + missing +
                 QStringLiteral(" does not exist. Create it?\n\nYes creates the folder, No lets you choose "
                                "another folder, Cancel lists no tests."));
    QVERIFY(f.platform.messages[0].buttons == MessageButtons::YesNoCancel);
    QCOMPARE(QFileInfo(missing).isDir(), created);
    QCOMPARE(f.platform.folderRequests.size(), chooserShown ? 1 : 0);
    QVERIFY(!menu->TestFiles.contains(QStringLiteral("here.qvr")));
    if (chooserShown) {
        QCOMPARE(f.platform.folderRequests[0], f.folder.path()); // the nearest folder that exists
        QCOMPARE(menu->TestFiles, QStringList{QStringLiteral("z.qvr")});
        // The chosen folder must reach both the running settings and the store, or the same
        // question would come back at the next start.
        QCOMPARE(f.app.settings.DefaultDirectory, other.path());
        QCOMPARE(f.platform.store.values.value(QStringLiteral("defaultdirectory")), other.path());
    } else {
        // Yes and Cancel both end with an empty list, since a folder just created holds no tests.
        // The setting keeps the path that was missing at the start.
        QVERIFY(menu->TestFiles.isEmpty());
        QVERIFY(shown(menu, QStringLiteral("lblalt")));
        QCOMPARE(f.app.settings.DefaultDirectory, missing);
    }
}

// Only a missing key is a first use: an empty stored folder keeps the other
// settings, lists nothing and asks for a folder.
void TestMainMenu::emptyStoredWorkingFolderKeepsTheOtherSettings() {
    ShellFixture f;
    // The key is present with an empty value, which differs from a key that is absent. The other
    // entries are there to show that they survive.
    f.platform.store.values = {{"defaultdirectory", ""},
                               {"NamePersist", "True"},
                               {"CarriageReturn", "False"},
                               {"AdministratorName", "Dana"},
                               {"defaulteditor", "gedit"}};
    f.platform.messageAnswers.append(MessageAnswer::Cancel);
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    // Nothing may be written to the store: starting over with defaults would overwrite the name
    // and the editor checked below.
    QVERIFY(f.platform.store.writes.isEmpty());
    QCOMPARE(f.app.settings.AdministratorName, QStringLiteral("Dana"));
    QCOMPARE(f.app.settings.DefaultEditor, QStringLiteral("gedit"));
    // An empty setting gets its own question, not the one about a folder that does not exist,
    // because there is no path to name or create.
    QCOMPARE(
        f.platform.messageTexts(),
        QStringList{QStringLiteral("No working folder is set. Choose the folder that holds your tests?")});
    QVERIFY(menuOf(f.app)->TestFiles.isEmpty());
}

void TestMainMenu::editorEntriesOpenTheEditor_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("file"); // in the working folder
    QTest::addColumn<QString>("title");
    // The plain literals become QString values in the row, matching the columns. An empty file
    // name stands for the editor opened without a test.
    QTest::newRow("Edit Test") << "CmdEditTest"
                               << "a.qvr"
                               << "Alpha";
    QTest::newRow("Editor") << "Label7"
                            << ""
                            << "Untitled";
}

void TestMainMenu::editorEntriesOpenTheEditor() {
    QFETCH(QString, entry);
    QFETCH(QString, file);
    QFETCH(QString, title);
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(0);
    click(menu, entry);
    // Opening the editor unloads the menu through a deferred delete, which has to be delivered
    // before the pointer can read as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.app.mainMenu.isNull());
    const QList<frmTestEditor*> editors = OpenWindows<frmTestEditor>();
    QCOMPARE(editors.size(), 1);
    const QString caption =
        file.isEmpty() ? QStringLiteral("Untitled") : QDir(f.app.settings.DefaultDirectory).filePath(file);
    // "[*]" is the place where Qt shows the mark of a modified window. windowTitle() returns it as
    // it was set, so it belongs to the expected caption.
    QCOMPARE(editors.first()->windowTitle(),
             QStringLiteral("Quillet Editor - ") + caption + QStringLiteral("[*]"));
    QCOMPARE(editors.first()->findChild<QLineEdit*>(QStringLiteral("txtTitle"))->text(), title);
    QVERIFY(f.platform.messages.isEmpty());
}

void TestMainMenu::iconsActAsTheirEntries_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("modal");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("openRequests");
    QTest::addColumn<int>("aboutBoxes");
    // This row expects nothing in any column, because opening the editor touches none of them. The
    // last check of the test covers it by counting the editor windows.
    QTest::newRow("editor") << 0 << QString() << 0 << 0 << 0;
    QTest::newRow("browse") << 1 << QString() << 0 << 1 << 0;
    QTest::newRow("options") << 2 << QStringLiteral("frmOptions") << 0 << 0 << 0;
    QTest::newRow("about") << 3 << QString() << 0 << 0 << 1;
    QTest::newRow("client") << 4 << QStringLiteral("frmClient") << 0 << 0 << 0;
}

void TestMainMenu::iconsActAsTheirEntries() {
    QFETCH(int, index);
    QFETCH(QString, modal);
    QFETCH(int, messages);
    QFETCH(int, openRequests);
    QFETCH(int, aboutBoxes);
    ShellFixture f;
    ShowMainMenu(f.app);
    // The index makes the object name, from Picture1_0 to Picture1_4. The folder is empty here, so
    // the icons must work without a selected test.
    control<QToolButton>(menuOf(f.app), QStringLiteral("Picture1_%1").arg(index))->click();
    QCOMPARE(f.platform.modalDialogs, modal.isEmpty() ? QStringList() : QStringList{modal});
    QCOMPARE(f.platform.messages.size(), messages);
    QCOMPARE(f.platform.openRequests.size(), openRequests);
    QCOMPARE(OpenWindows<frmAbout>().size(), aboutBoxes);
    QCOMPARE(OpenWindows<frmTestEditor>().size(), index == 0 ? 1 : 0);
}

void TestMainMenu::quitEndsTheApplication() {
    ShellFixture f;
    ShowMainMenu(f.app);
    click(menuOf(f.app), QStringLiteral("Label2"));
    // The platform counts the request instead of ending the process, which lets the test run on
    // and check it.
    QCOMPARE(f.platform.endRequests, 1);
    QVERIFY(f.platform.messages.isEmpty());
}

void TestMainMenu::quitAsksBeforeLosingSessionResults_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("ends");
    // The question depends on two flags: it is asked only when something was answered and not yet
    // kept. Yes then ends the application, and No keeps it running.
    QTest::newRow("nothing answered") << false << false << QList<int>{} << false << true;
    QTest::newRow("reported or exported") << true << true << QList<int>{} << false << true;
    QTest::newRow("at risk, Yes") << true << false << QList<int>{int(MessageAnswer::Yes)} << true << true;
    QTest::newRow("at risk, No") << true << false << QList<int>{int(MessageAnswer::No)} << true << false;
}

// Quit while a session runs asks before its unkept answers are lost, and
// only then.
void TestMainMenu::quitAsksBeforeLosingSessionResults() {
    QFETCH(bool, answered);
    QFETCH(bool, kept);
    QFETCH(QList<int>, answers);
    QFETCH(bool, asks);
    QFETCH(bool, ends);
    ShellFixture f;
    ShowMainMenu(f.app);
    // Sets the state of a session directly, without opening one. The first value is true in every
    // row, and only the other two vary.
    f.app.sessionResults = SessionResults{true, answered, kept};
    for (int answer : answers) {
        f.platform.messageAnswers.append(MessageAnswer(answer));
    }
    click(menuOf(f.app), QStringLiteral("Label2"));
    QCOMPARE(
        f.platform.messageTexts(),
        asks ? QStringList{QStringLiteral("The results of this session have not been reported or exported. "
                                          "Leave anyway?")}
             : QStringList{});
    if (asks) {
        // The default button must be the one that loses nothing.
        QVERIFY(f.platform.messages[0].safeDefault); // Enter alone keeps the session
    }
    QCOMPARE(f.platform.endRequests, ends ? 1 : 0);
}

void TestMainMenu::quitAsksForEachEditedTextWindow_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("ends");
    // Two windows are edited. No to both asks twice and ends, Cancel in the first leaves the
    // second unasked, and No followed by Cancel asks twice and still does not end.
    QTest::newRow("No to both") << QList<int>{int(MessageAnswer::No), int(MessageAnswer::No)} << 2 << true;
    QTest::newRow("Cancel in the first") << QList<int>{int(MessageAnswer::Cancel)} << 1 << false;
    QTest::newRow("No, then Cancel") << QList<int>{int(MessageAnswer::No), int(MessageAnswer::Cancel)} << 2
                                     << false;
}

// Quit asks for every text window the user edited, and only for those: a
// preview or report never edited asks nothing. Cancel stops the Quit.
void TestMainMenu::quitAsksForEachEditedTextWindow() {
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, ends);
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("CmdIntro_0"));
    click(menu, QStringLiteral("CmdIntro_1"));
    click(menu, QStringLiteral("CmdIntro_2"));
    QCOMPARE(OpenWindows<frmEdit>().size(), 3);
    // Only these two windows are edited. The question preview is left as it was opened, so a third
    // question would mean that Quit asks about untouched windows.
    for (const QString& caption :
         {QStringLiteral("Alpha - Introduction"), QStringLiteral("Alpha - Instructions")}) {
        frmEdit* window = windowTitled(caption);
        QVERIFY(window);
        auto* box = window->findChild<QPlainTextEdit*>(QStringLiteral("txtEdit"));
        // The text is typed key by key into the box, as a user would do it, because text set by
        // the program does not count as an edit.
        QTest::keyClicks(box, QStringLiteral("typed"));
        QVERIFY(window->isModified());
        QVERIFY(window->isWindowModified());
    }
    for (int answer : answers) {
        f.platform.messageAnswers.append(MessageAnswer(answer));
    }
    click(menu, QStringLiteral("Label2"));
    QCOMPARE(f.platform.messages.size(), questions);
    for (const MessageRequest& question : std::as_const(f.platform.messages)) {
        QCOMPARE(question.text, QStringLiteral("Do you Want to Save Changes?"));
    }
    // One Cancel is enough to keep the application running, even when an earlier window was
    // answered with No.
    QCOMPARE(f.platform.endRequests, ends ? 1 : 0);
    // The questions window stays open all along: it holds nothing unsaved.
    QVERIFY(windowTitled(QStringLiteral("Alpha - Questions")));
}

// Hidden preview entries keep their places: the entry under the mouse is
// the same whichever test is selected.
void TestMainMenu::entriesKeepTheirPlacesWhenPreviewsHide() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("b.qvr"), Bare);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    // Positions mean something only once the window is on screen and its layout has run. The
    // layout is activated by hand so that no pending change remains when the places are recorded.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->layout()->activate();
    QMap<QString, QRect> before;
    for (const char* name :
         {"cmdBeginTest", "CmdIntro_0", "CmdIntro_1", "CmdIntro_2", "CmdEditTest", "Label3"}) {
        before.insert(QString::fromLatin1(name), control(menu, QString::fromLatin1(name))->geometry());
    }
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    QVERIFY(!shown(menu, QStringLiteral("CmdIntro_0")));
    QVERIFY(!shown(menu, QStringLiteral("CmdIntro_1")));
    // Hiding entries asks for a new layout by way of an event. It is delivered and the layout
    // activated again, or the old places would be compared with themselves and the check could not
    // fail.
    QCoreApplication::processEvents();
    menu->layout()->activate();
    for (const char* name : {"cmdBeginTest", "CmdIntro_2", "CmdEditTest", "Label3"}) {
        QCOMPARE(control(menu, QString::fromLatin1(name))->geometry(),
                 before.value(QString::fromLatin1(name)));
    }
    // Where "Test Introduction" was, a click meets nothing that acts.
    const QPoint where = before.value(QStringLiteral("CmdIntro_0")).center();
    // childAt passes over hidden widgets, so it returns whatever is visible at that spot, or null.
    // The cast gives null for both an empty spot and a widget of another type, and either one
    // passes.
    QWidget* under = menu->findChild<QWidget*>(QStringLiteral("background"))->childAt(where);
    QVERIFY(!qobject_cast<MenuLabel*>(under));
}

// Return, and the keypad's Enter, begin the chosen test. In client mode the
// main menu stays hidden while the session runs and comes back after it.
void TestMainMenu::returnOnTheSelectedTestBeginsIt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("clientMode");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    // The keypad's key has its own code and arrives with the keypad modifier, so it is a case
    // apart from Return.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    QTest::newRow("Return, client mode") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
}

void TestMainMenu::returnOnTheSelectedTestBeginsIt() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, clientMode);
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("b.qvr"), Beta);
    ShowMainMenu(f.app);
    // Set after the menu is shown, so the mode has to be looked up when the test begins and not
    // when the menu loads.
    f.app.settings.ClientMode = clientMode;
    Loading_Test* menu = menuOf(f.app);
    auto* list = control<QListWidget>(menu, QStringLiteral("Listselect"));
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Beta"));
    // In client mode the menu is hidden and the session fills the screen; otherwise the menu stays
    // visible and the session has a normal window.
    QCOMPARE(menu->isVisible(), !clientMode);
    FrmTest* session = OpenWindows<FrmTest>().first();
    QCOMPARE(session->isFullScreen(), clientMode);
    // Ends the session through its own quit handler. Afterwards the menu must be visible in every
    // row, whether it was hidden or not.
    session->CmdQuit_Click();
    QVERIFY(menuOf(f.app)->isVisible());
}

void TestMainMenu::showMainMenuReusesTheLoadedMenu() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    // Hidden but not deleted, so the app still holds the menu. The next call must show this one
    // again, which the address and the window count confirm.
    menu->hide();
    ShowMainMenu(f.app);
    QCOMPARE(f.app.mainMenu.data(), menu);
    QVERIFY(menu->isVisible());
    QCOMPARE(OpenWindows<Loading_Test>().size(), 1);
}

void TestMainMenu::f1OpensTheMainMenuHelp() {
    ShellFixture f;
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    // Keyboard handling depends on the active window, and activation may take a moment, so the
    // test waits for it before sending keys.
    QApplication::setActiveWindow(menu);
    QVERIFY(QTest::qWaitForWindowActive(menu));
    // The key goes to the list and not to the menu window, so help has to work while a control
    // inside the menu receives the key.
    QTest::keyClick(control(menu, QStringLiteral("Listselect")), Qt::Key_F1);
    QCOMPARE(f.platform.helpTopics, QStringList{QStringLiteral("mainmenu")});
}

// The entries are labels: without a mark a keyboard user cannot tell which
// one Return would run.
void TestMainMenu::tabMarksTheEntryItReaches() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    QApplication::setActiveWindow(menu);
    QVERIFY(QTest::qWaitForWindowActive(menu));
    auto* list = control<QListWidget>(menu, QStringLiteral("Listselect"));
    auto* begin = control<MenuLabel>(menu, QStringLiteral("cmdBeginTest"));
    // Taken before the focus moves, as the measure for both the marked and the restored text.
    const QString plain = begin->text();
    list->setFocus();
    // One Tab from the list must reach Begin Test, so this also fixes the order of the first two
    // stops.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), begin);
    QVERIFY(begin->text() != plain);
    // The mark is part of the label's text, so code that compares or copies the text of a focused
    // entry also gets the markup.
    QVERIFY(begin->text().contains(QStringLiteral("underline")));
    QTest::keyClick(begin, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != begin);
    // Losing the focus must bring back exactly the earlier text, so that marks neither stay behind
    // nor pile up.
    QCOMPARE(begin->text(), plain);
}

// Creates the QApplication that the windows need and runs the tests. The class with Q_OBJECT is
// defined in this source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestMainMenu)
#include "test_mainmenu.moc"
