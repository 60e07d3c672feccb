// The main menu driven through the scripted platform: the listing, the
// entries it shows and hides, the previews, Begin Test with the client
// dialog, Browse, Options and the command line.
#include "session/frmtest.h"
#include "shell/frmabout.h"
#include "shell/frmclient.h"
#include "shell/loadingtest.h"
#include "shelltestsupport.h"
#include "textedit/frmedit.h"
#include "ui/menulabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace quillet;

namespace {

const QByteArray Alpha = "[TITLE]Alpha[/TITLE][INTRODUCTION]Intro A[/INTRODUCTION]"
                         "[INSTRUCTIONS]Do this<P>then that[/INSTRUCTIONS]\r\n"
                         "[TEMPLATE][A]Never[v=0][/A][A]Often[v=1][/A][/TEMPLATE]\r\n"
                         "[Q]First question[/Q]\r\n"
                         "[Q]Own options[A]Yes[v=1][/A][A][v=0][/A][A]No[v=0][/A][/Q]\r\n"
                         "[Q]Short one[QT]2[/QT][/Q]\r\n";
const QByteArray Beta = "[TITLE]Beta[/TITLE]\r\n[Q]Only[A]One[v=1][/A][/Q]\r\n";
const QByteArray Bare = "[TITLE]Bare[/TITLE][Q]Q[A]A[v=1][/A][/Q]";

const QString NoTestsText = QStringLiteral(
    "There are no valid 'Quillet' files in the 'Quillet' default directory. Select 'Browse' to look in "
    "another "
    "directory or select 'Edit Test' to create a test. Move valid files into the 'Quillet' directory in "
    "order for "
    "them to appear in the start up list. The default directory may be changed by selecting 'options'.");

Loading_Test* menuOf(AppState& app) {
    return qobject_cast<Loading_Test*>(app.mainMenu.data());
}

template <class T = QWidget> T* control(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) {
        qFatal("no control %s", qPrintable(name));
    }
    return found;
}

bool shown(QWidget* window, const QString& name) {
    return control(window, name)->isVisible();
}

void click(QWidget* window, const QString& name) {
    control<MenuLabel>(window, name)->click();
}

frmEdit* windowTitled(const QString& caption) {
    for (frmEdit* window : OpenWindows<frmEdit>()) {
        if (window->windowTitle() == caption) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

class TestMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    void malformedTitleEndsTheApplication();
    void testEditorEntriesSayItIsNotAvailable();
    void iconsActAsTheirEntries_data();
    void iconsActAsTheirEntries();
    void quitEndsTheApplication();
    void showMainMenuReusesTheLoadedMenu();
    void f1OpensTheMainMenuHelp();
    void tabMarksTheEntryItReaches();
};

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

void TestMainMenu::selectingARowSelectsItsFile() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("c.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    QCOMPARE(menu->SelectedTestPath, QStringLiteral("c.qvr"));
    click(menu, QStringLiteral("cmdBeginTest"));
    QCOMPARE(f.app.document.TestFileName, QStringLiteral("c.qvr"));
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
    for (const char* name : {"Listselect", "cmdBeginTest", "CmdIntro_2", "CmdEditTest", "Label3", "Label5",
                             "Picture1_1", "Picture1_2"}) {
        QVERIFY2(!control(menu, QString::fromLatin1(name))->isEnabled(), name);
    }
    for (const char* name : {"Label1_0", "Label1_1", "Label2", "Picture1_3", "Picture1_4"}) {
        QVERIFY2(control(menu, QString::fromLatin1(name))->isEnabled(), name);
    }
    click(menu, QStringLiteral("cmdBeginTest"));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Alpha"));
    delete OpenWindows<FrmTest>().constFirst();
    QVERIFY(control(menu, QStringLiteral("Listselect"))->isEnabled());
    QVERIFY(control(menu, QStringLiteral("cmdBeginTest"))->isEnabled());
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Beta"));
}

void TestMainMenu::previewEntriesFollowTheSelectedTest_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("introduction");
    QTest::addColumn<bool>("instructions");
    QTest::newRow("both texts") << Alpha << true << true;
    QTest::newRow("neither") << Bare << false << false;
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
    QVERIFY(shown(menu, QStringLiteral("CmdIntro_2")));
}

void TestMainMenu::emptyFolderShowsTheNoTestsText() {
    ShellFixture f;
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    QVERIFY(shown(menu, QStringLiteral("lblalt")));
    QCOMPARE(control<QLabel>(menu, QStringLiteral("lblalt"))->text(), NoTestsText);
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
    QVERIFY(QFile::remove(f.path(QStringLiteral("b.qvr"))));
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    QCOMPARE(menu->SelectedTestPath, QStringLiteral("b.qvr"));
    for (const char* preview : {"CmdIntro_0", "CmdIntro_1", "CmdIntro_2"}) {
        QVERIFY2(!shown(menu, QString::fromLatin1(preview)), preview);
    }
    QVERIFY(shown(menu, QStringLiteral("cmdBeginTest")));
    QVERIFY(shown(menu, QStringLiteral("CmdEditTest")));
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
    QCOMPARE(OpenWindows<frmEdit>().size(), 4);
    frmEdit* introduction = windowTitled(QStringLiteral("Alpha - Introduction"));
    QVERIFY(introduction);
    QCOMPARE(introduction->text(), QStringLiteral("Intro A"));
    QVERIFY(introduction->EditModified);
    frmEdit* instructions = windowTitled(QStringLiteral("Alpha - Instructions"));
    QVERIFY(instructions);
    QCOMPARE(instructions->text(), QStringLiteral("Do this\r\nthen that"));
    frmEdit* questions = windowTitled(QStringLiteral("Alpha - Questions"));
    QVERIFY(questions);
    const QString expected = QStringLiteral("INSTRUCTIONS\r\n\r\nDo this\r\nthen that\r\n\r\n\r\n"
                                            "QUESTION 1\r\nFirst question\r\n[ ] Never\r\n[ ] Often\r\n\r\n"
                                            "QUESTION 2\r\nOwn options\r\n[ ] Yes\r\n[ ] No\r\n\r\n"
                                            "QUESTION 3\r\nShort one\r\n[ ] Never\r\n[ ] Often\r\n\r\n");
    QCOMPARE(questions->text(), expected);
}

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
    QCOMPARE(f.app.settings.AdministratorName, QStringLiteral("Dana"));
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
    QCOMPARE(f.app.mainMenu.data(), menu);
    QVERIFY(menu->isVisible());
    // A test without prompts begins at once, also after that cancel.
    control<QListWidget>(menu, QStringLiteral("Listselect"))->setCurrentRow(1);
    click(menu, QStringLiteral("cmdBeginTest"));
    QCOMPARE(f.platform.modalDialogs.size(), 1);
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
}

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
    f.app.commandLineText = elsewhere.filePath(QStringLiteral("my test.qvr"));
    ShowMainMenu(f.app);
    QVERIFY(f.app.CommandLineHandled);
    QCOMPARE(menuOf(f.app)->SelectedTestPath, f.app.commandLineText);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Beta"));
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    // The main menu loaded anew does not begin it again.
    delete f.app.mainMenu.data();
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
    f.platform.openAnswers.append(elsewhere.filePath(QStringLiteral("asks.qvr")));
    click(menu, QStringLiteral("Label3"));
    QCOMPARE(f.platform.openRequests.size(), 1);
    QCOMPARE(f.platform.openRequests[0].filter,
             QStringLiteral("Test Files (*.qvr)|*.qvr| All Files (*.*)|*.*"));
    QCOMPARE(f.platform.openRequests[0].filterIndex, 1);
    QCOMPARE(f.app.document.TestTitle, QStringLiteral("Far"));
    // Browse does not ask for names, even when the test would.
    QVERIFY(f.platform.modalDialogs.isEmpty());
    QCOMPARE(OpenWindows<FrmTest>().size(), 1);
    QCOMPARE(QDir::current().canonicalPath(), QDir(f.folder.path()).canonicalPath());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.app.mainMenu);
}

void TestMainMenu::browseCancelledChangesNothing() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    click(menu, QStringLiteral("Label3"));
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
    f.platform.modalSteps.append([&](QDialog& dialog) {
        control<QLineEdit>(&dialog, QStringLiteral("Txtdirectory"))->setText(other.path());
        control<QAbstractButton>(&dialog, QStringLiteral("OkButton"))->click();
    });
    click(menu, QStringLiteral("Label5"));
    QCOMPARE(f.platform.modalDialogs, QStringList{QStringLiteral("frmOptions")});
    QCOMPARE(menu->TestFiles, QStringList{QStringLiteral("z.qvr")});
    QCOMPARE(control<QListWidget>(menu, QStringLiteral("Listselect"))->item(0)->text(),
             QStringLiteral("Beta"));
    // And a folder without tests hides every test entry.
    QTemporaryDir empty;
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

void TestMainMenu::malformedTitleEndsTheApplication() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    f.write(QStringLiteral("b.qvr"), "[TITLE]No end");
    ShowMainMenu(f.app);
    QCOMPARE(f.platform.endRequests, 1);
    QCOMPARE(f.platform.messages.size(), 1);
    QVERIFY2(f.platform.messages[0].text.endsWith(QStringLiteral(" in the file: b.qvr")),
             qPrintable(f.platform.messages[0].text));
}

void TestMainMenu::testEditorEntriesSayItIsNotAvailable() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
    const QString before = f.app.document.TestFileName;
    click(menu, QStringLiteral("CmdEditTest"));
    click(menu, QStringLiteral("Label7"));
    QCOMPARE(f.platform.messages.size(), 2);
    QCOMPARE(f.platform.messages[0].text,
             QStringLiteral("The test editor is not available in this version of Quillet Creator."));
    QCOMPARE(f.platform.messages[1].text, f.platform.messages[0].text);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(f.app.mainMenu.data(), menu);
    QCOMPARE(f.app.document.TestFileName, before);
}

void TestMainMenu::iconsActAsTheirEntries_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("modal");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("openRequests");
    QTest::addColumn<int>("aboutBoxes");
    QTest::newRow("editor") << 0 << QString() << 1 << 0 << 0;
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
    control<QToolButton>(menuOf(f.app), QStringLiteral("Picture1_%1").arg(index))->click();
    QCOMPARE(f.platform.modalDialogs, modal.isEmpty() ? QStringList() : QStringList{modal});
    QCOMPARE(f.platform.messages.size(), messages);
    QCOMPARE(f.platform.openRequests.size(), openRequests);
    QCOMPARE(OpenWindows<frmAbout>().size(), aboutBoxes);
}

void TestMainMenu::quitEndsTheApplication() {
    ShellFixture f;
    ShowMainMenu(f.app);
    click(menuOf(f.app), QStringLiteral("Label2"));
    QCOMPARE(f.platform.endRequests, 1);
    QVERIFY(f.platform.messages.isEmpty());
}

void TestMainMenu::showMainMenuReusesTheLoadedMenu() {
    ShellFixture f;
    f.write(QStringLiteral("a.qvr"), Alpha);
    ShowMainMenu(f.app);
    Loading_Test* menu = menuOf(f.app);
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
    QApplication::setActiveWindow(menu);
    QVERIFY(QTest::qWaitForWindowActive(menu));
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
    const QString plain = begin->text();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), begin);
    QVERIFY(begin->text() != plain);
    QVERIFY(begin->text().contains(QStringLiteral("underline")));
    QTest::keyClick(begin, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != begin);
    QCOMPARE(begin->text(), plain);
}

QTEST_MAIN(TestMainMenu)
#include "test_mainmenu.moc"
