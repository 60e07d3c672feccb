// The client dialog, the options dialog and the about box driven through the
// scripted platform.
#include "core/settings.h"
#include "shell/frmabout.h"
#include "shell/frmclient.h"
#include "shell/frmoptions.h"
#include "shelltestsupport.h"
#include "ui/menulabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quillet;

namespace {

// Finds a descendant at any depth by its object name and by type, so a name that belongs to a
// widget of another class counts as not found. A miss ends the whole test program through qFatal,
// which is why callers use the result without checking for null.
template <class T = QWidget> T* control(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) {
        qFatal("no control %s", qPrintable(name));
    }
    return found;
}

QLineEdit* box(QWidget* window, const QString& name) {
    return control<QLineEdit>(window, name);
}

// click() runs the connected slots before it returns, so a test can check the dialog's result and
// the settings on the next line without an event loop. A disabled button would ignore the click.
void press(QWidget* window, const QString& name) {
    control<QPushButton>(window, name)->click();
}

// The settings that the options dialog shows, stored as after a first start.
void loadStoredSettings(ShellFixture& f) {
    // On an empty store this also writes the defaults, 17 entries as returnAppliesTheOptions
    // counts them. A test that looks for later writes therefore has to take its baseline after
    // this call. It also overwrites what is in the settings, so fields a test wants to differ must
    // be set afterwards.
    LoadSettings(f.app.settings, f.platform.settings(), f.app.applicationFolder);
}

// activeTimer reports just the first running timer, so this count is needed beside it to prove
// that no second one runs at the same time.
int activeTimers(const frmAbout& about) {
    int active = 0;
    for (const QTimer* timer : about.tmr) {
        active += timer->isActive() ? 1 : 0;
    }
    return active;
}

// Gives the lowest index of a running timer, or -1 when all are stopped. The index is also the
// argument that tmr_Timer takes, so a test can drive the animation by passing it straight back.
int activeTimer(const frmAbout& about) {
    for (int i = 0; i < about.tmr.size(); ++i) {
        if (about.tmr[i]->isActive()) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Each test builds its own ShellFixture, so settings, store and recorded requests start fresh for
// each function and each data row. The fixture is declared before the dialog, because the dialog
// works on f.app and has to be destroyed first. Slots ending in _data fill the rows that the slot
// of the same name then fetches by column name.
class TestShellDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls a slot of this name after each test function and each data row, even when a
    // failed check made the test return early.
    void cleanup() { DestroyAllWindows(); }

    void clientBoxesStartEmptyWithoutPersistence();
    void clientOkStoresTheAdministratorOnlyWhenPersisting_data();
    void clientOkStoresTheAdministratorOnlyWhenPersisting();
    void uncheckingPersistenceErasesTheStoredNameAtOnce();
    void clientCancelAndOtherClosings();
    void clientHeadingShowsTheTitleAsWritten();
    void enterInANameBoxIsOk_data();
    void enterInANameBoxIsOk();

    void applyChangesTheRunButNotTheStore();
    void saveWritesTheStore();
    void cancelKeepsTheSettings();
    void restoreDefaultsStaysInForceAfterCancel();
    void disabledAdministratorNameDisablesItsBox_data();
    void disabledAdministratorNameDisablesItsBox();
    void templateDescription_data();
    void templateDescription();
    void choosersFillTheirBoxesOnlyWhenChosen();
    void ctrlTabSwitchesPagesAndWraps();
    void relativeTemplateIsFoundInTheWorkingFolder();
    void typedTemplateNameShowsItsDescription();
    void optionsKeepsItsSizeOnPageSwitches();
    void tabFollowsTheVisualOrder();
    void returnAppliesTheOptions();
    void emptyWorkingFolderIsRefused_data();
    void emptyWorkingFolderIsRefused();

    void aboutTextsRiseOneAtATimeInAnEndlessLoop();
    void aboutTextShrinksFrom14To9OnItsFirstStep();
    void aboutLinkStartsTheBrowserWithTheAddress();

    void f1OpensTheDialogsHelp_data();
    void f1OpensTheDialogsHelp();
};

// The names are handed over through setName as well as being set in the application, so the empty
// boxes show that they are held back while NamePersist is false, not that they were missing.
void TestShellDialogs::clientBoxesStartEmptyWithoutPersistence() {
    ShellFixture f;
    f.app.settings.NamePersist = false;
    f.app.ClientName = QStringLiteral("Robin");
    f.app.settings.AdministratorName = QStringLiteral("Dana");
    frmClient dialog(f.app);
    dialog.setName(0, f.app.ClientName);
    dialog.setName(1, f.app.settings.AdministratorName);
    QCOMPARE(box(&dialog, QStringLiteral("txtclient_0"))->text(), QString());
    QCOMPARE(box(&dialog, QStringLiteral("txtclient_1"))->text(), QString());
    QVERIFY(!control<QCheckBox>(&dialog, QStringLiteral("Chkpersist"))->isChecked());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirm Client & Test Administrator"));
    // Loading stores nothing.
    QVERIFY(f.platform.store.writes.isEmpty());
}

// The writes column is the exact list of keys expected in the store, in order. An empty list means
// that OK must not touch the store at all.
void TestShellDialogs::clientOkStoresTheAdministratorOnlyWhenPersisting_data() {
    QTest::addColumn<bool>("persist");
    QTest::addColumn<bool>("administratorEnabled");
    QTest::addColumn<QString>("expectedAdministrator");
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("persisting") << true << true << QStringLiteral("Lee")
                                << QStringList{QStringLiteral("AdministratorName")};
    QTest::newRow("not persisting") << false << true << QStringLiteral("Lee") << QStringList();
    // With persistence on, OK writes the name even when its box is disabled: nothing is typed
    // there, so the old "Dana" is what gets stored again.
    QTest::newRow("disabled box keeps the name")
        << true << false << QStringLiteral("Dana") << QStringList{QStringLiteral("AdministratorName")};
}

void TestShellDialogs::clientOkStoresTheAdministratorOnlyWhenPersisting() {
    QFETCH(bool, persist);
    QFETCH(bool, administratorEnabled);
    QFETCH(QString, expectedAdministrator);
    QFETCH(QStringList, writes);
    ShellFixture f;
    f.app.settings.NamePersist = persist;
    f.app.settings.AdministratorName = QStringLiteral("Dana");
    frmClient dialog(f.app);
    dialog.setName(0, QStringLiteral("Robin"));
    // Without persistence the box is given an empty name, although the settings hold "Dana". The
    // third argument decides whether the box can be edited.
    dialog.setName(1, persist ? f.app.settings.AdministratorName : QString(), administratorEnabled);
    dialog.show();
    box(&dialog, QStringLiteral("txtclient_0"))->setText(QStringLiteral("Kim"));
    // The row with the disabled box skips the typing, which leaves "Dana" as the only possible
    // result there.
    if (administratorEnabled) {
        box(&dialog, QStringLiteral("txtclient_1"))->setText(QStringLiteral("Lee"));
    }
    control<MenuLabel>(&dialog, QStringLiteral("Lblok_0"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.app.ClientName, QStringLiteral("Kim"));
    // The conditional operator binds more loosely than ||, so this reads as (persist ||
    // administratorEnabled) ? expected : empty. For "not persisting" that is false || true, which
    // expects "Lee": the typed name holds for the run although it is not stored.
    QCOMPARE(f.app.settings.AdministratorName,
             persist || administratorEnabled ? expectedAdministrator : QString());
    // Comparing the whole list also rules out additional writes, such as NamePersist being stored
    // again by OK.
    QCOMPARE(f.platform.store.writes, writes);
    if (persist) {
        QCOMPARE(f.platform.store.values.value(QStringLiteral("AdministratorName")), expectedAdministrator);
    }
    // The client's name is never stored.
    QVERIFY(!f.platform.store.values.contains(QStringLiteral("ClientName")));
}

void TestShellDialogs::enterInANameBoxIsOk_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("client box") << QStringLiteral("txtclient_0");
    QTest::newRow("administrator box") << QStringLiteral("txtclient_1");
}

void TestShellDialogs::enterInANameBoxIsOk() {
    // This local variable hides the helper function box(), so the line edits below are fetched
    // through control<QLineEdit> instead. The name has to match the data column.
    QFETCH(QString, box);
    ShellFixture f;
    frmClient dialog(f.app);
    dialog.setName(0, QString());
    dialog.setName(1, QString());
    dialog.show();
    // Both boxes are filled whichever row runs. Return in either one must therefore take over both
    // names, not just the one in the box that got the key.
    QTest::keyClicks(control<QLineEdit>(&dialog, QStringLiteral("txtclient_0")), QStringLiteral("Kim"));
    QTest::keyClicks(control<QLineEdit>(&dialog, QStringLiteral("txtclient_1")), QStringLiteral("Lee"));
    QTest::keyClick(control<QLineEdit>(&dialog, box), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.app.ClientName, QStringLiteral("Kim"));
    QCOMPARE(f.app.settings.AdministratorName, QStringLiteral("Lee"));
    // An accepted result alone would not show this: the flag is separate from the dialog's result
    // and is what Cancel sets.
    QVERIFY(!f.app.ClientDialogCancelled);
}

void TestShellDialogs::uncheckingPersistenceErasesTheStoredNameAtOnce() {
    ShellFixture f;
    f.app.settings.NamePersist = true;
    f.app.settings.AdministratorName = QStringLiteral("Dana");
    // The store is filled by hand because the settings are not loaded here. Without this entry
    // there would be nothing to erase.
    f.platform.store.values.insert(QStringLiteral("AdministratorName"), QStringLiteral("Dana"));
    frmClient dialog(f.app);
    dialog.show();
    // click() toggles, so this unchecks the box only because the dialog took its checked state
    // from NamePersist. The store is checked before the dialog is closed, which proves that the
    // change does not wait for OK.
    control<QCheckBox>(&dialog, QStringLiteral("Chkpersist"))->click();
    QCOMPARE(f.platform.store.values.value(QStringLiteral("NamePersist")), QStringLiteral("False"));
    // value() gives an empty string both for a missing key and for an empty value, so either way
    // of erasing the name satisfies this check.
    QCOMPARE(f.platform.store.values.value(QStringLiteral("AdministratorName")), QString());
    QVERIFY(!f.app.settings.NamePersist);
    control<MenuLabel>(&dialog, QStringLiteral("Lblok_1"))->click();
    // Cancelled, yet the stored name stays erased; the field keeps its value.
    QCOMPARE(f.platform.store.values.value(QStringLiteral("AdministratorName")), QString());
    QCOMPARE(f.app.settings.AdministratorName, QStringLiteral("Dana"));
    // Checking it again stores True.
    frmClient again(f.app);
    again.show();
    // The first dialog left NamePersist false in the settings despite being cancelled, so this box
    // starts unchecked and one click checks it.
    control<QCheckBox>(&again, QStringLiteral("Chkpersist"))->click();
    QCOMPARE(f.platform.store.values.value(QStringLiteral("NamePersist")), QStringLiteral("True"));
}

// A title with markup or ampersands in it reads in the heading as written:
// "<b>" is no instruction to the label, and "&&" stays two characters.
void TestShellDialogs::clientHeadingShowsTheTitleAsWritten() {
    ShellFixture f;
    const QString heading = QStringLiteral("Commencing 'Mood && <b>Sleep</b> & Co'");
    f.app.ClientPromptCaption = heading;
    frmClient dialog(f.app);
    auto* label = control<QLabel>(&dialog, QStringLiteral("Label1"));
    QCOMPARE(label->text(), heading);
    // text() returns the same string whatever the format, so the comparison above could not detect
    // markup being interpreted. Under the default automatic format, Qt would take a string with
    // "<b>" in it for rich text.
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

// Runs two dialogs in a row on one fixture, each in its own scope, so that the second one meets
// whatever the first left behind in the application.
void TestShellDialogs::clientCancelAndOtherClosings() {
    ShellFixture f;
    f.app.ClientName = QStringLiteral("Robin");
    f.app.ClientPromptCaption = QStringLiteral("Commencing 'X'");
    {
        frmClient dialog(f.app);
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("Label1"))->text(),
                 QStringLiteral("Commencing 'X'"));
        dialog.setName(0, f.app.ClientName);
        dialog.show();
        box(&dialog, QStringLiteral("txtclient_0"))->setText(QStringLiteral("Other"));
        control<MenuLabel>(&dialog, QStringLiteral("Lblok_1"))->click();
        QVERIFY(f.app.ClientDialogCancelled);
        QCOMPARE(f.app.ClientName, QStringLiteral("Robin"));
        // The caption serves one dialog: it was shown in the heading above and is empty by now, so
        // the next dialog does not inherit it.
        QVERIFY(f.app.ClientPromptCaption.isEmpty());
    }
    {
        frmClient dialog(f.app);
        // The first dialog left this flag true. It is checked before show(), so it must be the
        // constructor that resets it.
        QVERIFY(!f.app.ClientDialogCancelled); // cleared at each opening
        dialog.show();
        box(&dialog, QStringLiteral("txtclient_0"))->setText(QStringLiteral("Other"));
        dialog.close(); // the window's close box: no names, no cancel
        QVERIFY(!f.app.ClientDialogCancelled);
        QCOMPARE(f.app.ClientName, QStringLiteral("Robin"));
    }
}

void TestShellDialogs::applyChangesTheRunButNotTheStore() {
    ShellFixture f;
    loadStoredSettings(f);
    // The copy is taken after loading, because the first loading itself fills the store. Apply has
    // to leave exactly these values.
    const auto stored = f.platform.store.values;
    frmOptions dialog(f.app);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(box(&dialog, QStringLiteral("txtsuffix_0"))->text(), QStringLiteral("Q."));
    box(&dialog, QStringLiteral("txtsuffix_0"))->setText(QStringLiteral("Item "));
    box(&dialog, QStringLiteral("txteditor_0"))->setText(QStringLiteral("kate"));
    control<QCheckBox>(&dialog, QStringLiteral("ChkCarriageReturn"))->setChecked(true);
    box(&dialog, QStringLiteral("txtEmail"))->setText(QStringLiteral("me@example.org"));
    // The edits so far sit in the boxes. This button, Apply, copies them to the settings of the
    // run and closes the dialog as accepted.
    press(&dialog, QStringLiteral("OkButton"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.app.settings.QuestionPrefix, QStringLiteral("Item "));
    QCOMPARE(f.app.settings.DefaultEditor, QStringLiteral("kate"));
    QVERIFY(f.app.settings.CarriageReturn);
    QCOMPARE(f.app.settings.DefaultEmail, QStringLiteral("me@example.org"));
    QCOMPARE(f.platform.store.values, stored);
    // The next loading of the settings brings the stored values back.
    loadStoredSettings(f);
    QCOMPARE(f.app.settings.QuestionPrefix, QStringLiteral("Q."));
}

void TestShellDialogs::saveWritesTheStore() {
    ShellFixture f;
    loadStoredSettings(f);
    frmOptions dialog(f.app);
    box(&dialog, QStringLiteral("txtsuffix_1"))->setText(QStringLiteral(") "));
    box(&dialog, QStringLiteral("TxtTestAdministrator"))->setText(QStringLiteral("Dana"));
    control<QCheckBox>(&dialog, QStringLiteral("Chkpersist"))->setChecked(false);
    press(&dialog, QStringLiteral("SaveButton"));
    // The key in the store differs from the field name: QuestionSuffix is kept under
    // "globaloptionQuestionSuffix". The trailing space of ") " has to survive as well.
    QCOMPARE(f.platform.store.values.value(QStringLiteral("globaloptionQuestionSuffix")),
             QStringLiteral(") "));
    // The name is stored even though the same Save turns persistence off. This differs from the
    // client dialog, where unchecking the box erases the stored name.
    QCOMPARE(f.platform.store.values.value(QStringLiteral("AdministratorName")), QStringLiteral("Dana"));
    QCOMPARE(f.platform.store.values.value(QStringLiteral("NamePersist")), QStringLiteral("False"));
    QCOMPARE(f.app.settings.QuestionSuffix, QStringLiteral(") "));
}

// Edits one box on each page, so that Cancel is shown to drop the changes of both.
void TestShellDialogs::cancelKeepsTheSettings() {
    ShellFixture f;
    loadStoredSettings(f);
    frmOptions dialog(f.app);
    box(&dialog, QStringLiteral("txtsuffix_0"))->setText(QStringLiteral("changed"));
    box(&dialog, QStringLiteral("txtNextPage"))->setText(QStringLiteral("changed"));
    press(&dialog, QStringLiteral("CancelButton"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.app.settings.QuestionPrefix, QStringLiteral("Q."));
    QCOMPARE(f.app.settings.DefaultNextPage, DefaultNextPageAddress);
}

void TestShellDialogs::restoreDefaultsStaysInForceAfterCancel() {
    ShellFixture f;
    // The settings are set directly and not loaded, so the store begins without any writes and the
    // last check can demand that there are still none.
    f.app.settings.QuestionPrefix = QStringLiteral("Item");
    f.app.settings.DefaultBrowser = QStringLiteral("firefox");
    f.app.settings.AdministratorName = QStringLiteral("Dana");
    f.app.settings.NamePersist = false;
    frmOptions dialog(f.app);
    // This button changes the settings themselves along with the boxes. Cancel afterwards has
    // nothing to take back, since it only discards what is still in the boxes.
    press(&dialog, QStringLiteral("CmdDefault"));
    QCOMPARE(box(&dialog, QStringLiteral("txtsuffix_0"))->text(), QStringLiteral("Q."));
    QCOMPARE(box(&dialog, QStringLiteral("TxtTestAdministrator"))->text(), QStringLiteral("Dana"));
    press(&dialog, QStringLiteral("CancelButton"));
    QCOMPARE(f.app.settings.QuestionPrefix, QStringLiteral("Q."));
    QCOMPARE(f.app.settings.DefaultBrowser, DesktopOpener);
    QVERIFY(f.app.settings.NamePersist);
    // The administrator's name is the exception among the fields checked here: restoring the
    // defaults keeps "Dana", while the prefix, the browser and NamePersist go back.
    QCOMPARE(f.app.settings.AdministratorName, QStringLiteral("Dana"));
    QVERIFY(f.platform.store.writes.isEmpty());
}

void TestShellDialogs::disabledAdministratorNameDisablesItsBox_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("as the main menu writes it") << QStringLiteral("<Disabled>") << false;
    QTest::newRow("any case") << QStringLiteral("<dIsAbLeD>") << false;
    // The angle brackets belong to the marker. The bare word "Disabled" is an ordinary name and
    // leaves the box enabled.
    QTest::newRow("a name") << QStringLiteral("Disabled") << true;
    QTest::newRow("empty") << QString() << true;
}

void TestShellDialogs::disabledAdministratorNameDisablesItsBox() {
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    ShellFixture f;
    f.app.settings.AdministratorName = name;
    frmOptions dialog(f.app);
    // The dialog is not shown, which is enough here: isEnabled() does not depend on visibility,
    // and the name is read during construction.
    QCOMPARE(box(&dialog, QStringLiteral("TxtTestAdministrator"))->isEnabled(), enabled);
}

void TestShellDialogs::templateDescription_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("description");
    // The file has CRLF line ends, the text box gives plain "\n". Text outside the block, such as
    // the HEAD part, must not appear.
    QTest::newRow("a description over lines")
        << QByteArray("[HEAD]x[/HEAD]\r\n[DESCRIPTION]A plain page\r\nwith two lines[/DESCRIPTION]\r\n")
        << QStringLiteral("A plain page\nwith two lines");
    QTest::newRow("lower-case tags") << QByteArray("[description]Short[/description]")
                                     << QStringLiteral("Short");
    // A template without the block simply has an empty description. The fixed message is for a
    // block that cannot be read to its end or a file that is not there.
    QTest::newRow("no description block") << QByteArray("[HEAD]x[/HEAD]\r\n") << QString();
    // A malformed template is the template's fault: it has no description,
    // and nothing is reported against a test or ends anything.
    QTest::newRow("description without end tag")
        << QByteArray("[DESCRIPTION]never ends")
        << QStringLiteral("Description can't be found or file not valid");
}

void TestShellDialogs::templateDescription() {
    QFETCH(QByteArray, content);
    QFETCH(QString, description);
    ShellFixture f;
    f.write(QStringLiteral("page.qvm"), content);
    // The file and the setting must both be in place before the dialog is built, because the
    // description is already filled in when the constructor returns.
    f.app.settings.DefaultHTMLTemplate = f.path(QStringLiteral("page.qvm"));
    frmOptions dialog(f.app);
    QCOMPARE(control<QPlainTextEdit>(&dialog, QStringLiteral("txttempdesc"))->toPlainText(), description);
    QVERIFY(f.platform.messages.isEmpty());
    QCOMPARE(f.platform.endRequests, 0);
}

// A relative template name is found in the working folder, wherever the
// process happens to be.
void TestShellDialogs::relativeTemplateIsFoundInTheWorkingFolder() {
    ShellFixture f;
    f.write(QStringLiteral("HTML Template.qvm"), "[DESCRIPTION]Shipped[/DESCRIPTION]");
    loadStoredSettings(f);
    // Makes sure that the name really is relative. With a full path in the setting the lookup in
    // the working folder would not be tested.
    QCOMPARE(f.app.settings.DefaultHTMLTemplate, QStringLiteral("HTML Template.qvm"));
    frmOptions dialog(f.app);
    QCOMPARE(control<QPlainTextEdit>(&dialog, QStringLiteral("txttempdesc"))->toPlainText(),
             QStringLiteral("Shipped"));
}

// A template name typed into the box (not chosen) shows that template's
// description once the box is left, never the one of the name before.
void TestShellDialogs::typedTemplateNameShowsItsDescription() {
    ShellFixture f;
    f.write(QStringLiteral("first.qvm"), "[DESCRIPTION]First page[/DESCRIPTION]");
    f.write(QStringLiteral("second.qvm"), "[DESCRIPTION]Second page[/DESCRIPTION]");
    f.app.settings.DefaultHTMLTemplate = f.path(QStringLiteral("first.qvm"));
    frmOptions dialog(f.app);
    dialog.show();
    auto* description = control<QPlainTextEdit>(&dialog, QStringLiteral("txttempdesc"));
    QCOMPARE(description->toPlainText(), QStringLiteral("First page"));
    QLineEdit* name = box(&dialog, QStringLiteral("txteditor_2"));
    // Replaces the whole content of the box and leaves it by Tab. The signal may arrive twice when
    // the window does have the focus, so the handler must give the same result when it is
    // repeated.
    const auto typeAndLeave = [&](const QString& text) {
        name->selectAll();
        QTest::keyClicks(name, text);
        QTest::keyClick(name, Qt::Key_Tab);
        Q_EMIT name->editingFinished(); // leaving the box, also where the window has no focus
    };
    typeAndLeave(f.path(QStringLiteral("second.qvm")));
    QCOMPARE(description->toPlainText(), QStringLiteral("Second page"));
    // A full path to a file that does not exist. The message has to replace "Second page", and it
    // appears in the description box alone, without a message to the user.
    typeAndLeave(f.path(QStringLiteral("nosuch.qvm")));
    QCOMPARE(description->toPlainText(), QStringLiteral("Description can't be found or file not valid"));
    QVERIFY(f.platform.messages.isEmpty());
}

// The tab widget counts both pages: the dialog has one size whichever page
// shows, and it fits on the screen.
void TestShellDialogs::optionsKeepsItsSizeOnPageSwitches() {
    ShellFixture f;
    frmOptions dialog(f.app);
    dialog.show();
    // Sizes are measured only once the window is on the screen, because the layout can still
    // change them before that.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* tabs = control<QTabWidget>(&dialog, QStringLiteral("tbsOptions"));
    const QSize first = dialog.size();
    const QSize hint = dialog.sizeHint();
    // The dialog opens on page 0, so starting with 1 makes each of the three steps a real switch,
    // in both directions.
    for (int page : {1, 0, 1}) {
        tabs->setCurrentIndex(page);
        // Layout changes are posted as events. Without handling them here, a resize caused by the
        // switch would go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.size(), first);
        QCOMPARE(dialog.sizeHint(), hint);
    }
    const QRect screen = dialog.screen()->availableGeometry();
    // The frame includes the title bar and borders, which size() leaves out, and the available
    // area excludes space reserved by the desktop.
    QVERIFY(dialog.frameGeometry().width() <= screen.width());
    QVERIFY(dialog.frameGeometry().height() <= screen.height());
}

// Tab walks the controls as they read, box before its button.
void TestShellDialogs::tabFollowsTheVisualOrder() {
    ShellFixture f;
    frmOptions dialog(f.app);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // focusWidget() is null while no window of the application is active, and the lines below use
    // it without a check. The wait therefore has to succeed first.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const QStringList expected = {"TxtTestAdministrator", "Chkpersist",  "txtsuffix_0", "txtsuffix_1",
                                  "ChkCarriageReturn",    "txteditor_0", "Command2_0",  "Txtdirectory",
                                  "CmddefaultDir",        "txteditor_1", "Command2_1",  "ChkClientMode",
                                  "CmdDefault",           "OkButton",    "SaveButton",  "CancelButton"};
    box(&dialog, QStringLiteral("TxtTestAdministrator"))->setFocus();
    QStringList reached{QApplication::focusWidget()->objectName()};
    // Starts at 1 because setFocus has already supplied the first name: 16 names take 15 presses
    // of Tab. Each key goes to the control that has the focus at that moment, so the real chain is
    // followed.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(reached, expected);
    // On the second page, the same from its first box.
    control<QTabWidget>(&dialog, QStringLiteral("tbsOptions"))->setCurrentIndex(1);
    box(&dialog, QStringLiteral("txtNextPage"))->setFocus();
    QStringList second{QApplication::focusWidget()->objectName()};
    // Four presses reach the five names of this page. The walk ends at the description, before the
    // buttons that both pages share.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        second.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(second, QStringList({"txtNextPage", "txtEmail", "txteditor_2", "Command2_2", "txttempdesc"}));
}

// Return in a box presses the default button, Apply.
void TestShellDialogs::returnAppliesTheOptions() {
    ShellFixture f;
    loadStoredSettings(f);
    frmOptions dialog(f.app);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(control<QPushButton>(&dialog, QStringLiteral("OkButton"))->isDefault());
    box(&dialog, QStringLiteral("txtsuffix_0"))->setText(QStringLiteral("Item "));
    // A line edit does not use up Return, so the key goes on to the dialog, which clicks its
    // default button. That the button is the default one is checked before the key is sent.
    QTest::keyClick(box(&dialog, QStringLiteral("txtsuffix_0")), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.app.settings.QuestionPrefix, QStringLiteral("Item "));
    QVERIFY(f.platform.store.writes.size() == 17); // only the first use wrote
}

// An empty working folder is refused by Apply and Save alike: the dialog
// stays open and nothing changes.
void TestShellDialogs::emptyWorkingFolderIsRefused_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Apply") << QStringLiteral("OkButton");
    QTest::newRow("Save") << QStringLiteral("SaveButton");
}

void TestShellDialogs::emptyWorkingFolderIsRefused() {
    QFETCH(QString, button);
    ShellFixture f;
    loadStoredSettings(f);
    // Loading has already written the defaults, so only the growth of this number says anything
    // about the button.
    const qsizetype writes = f.platform.store.writes.size();
    frmOptions dialog(f.app);
    dialog.show();
    // Moves away from the page that holds the folder box. The refusal has to bring page 0 back, so
    // that the user sees the box that needs an entry.
    control<QTabWidget>(&dialog, QStringLiteral("tbsOptions"))->setCurrentIndex(1);
    // Two spaces and not an empty text: a folder name made of blanks alone counts as empty too.
    box(&dialog, QStringLiteral("Txtdirectory"))->setText(QStringLiteral("  "));
    box(&dialog, QStringLiteral("TxtTestAdministrator"))->setText(QStringLiteral("Changed"));
    press(&dialog, button);
    QCOMPARE(
        f.platform.messageTexts(),
        QStringList{QStringLiteral("The Working Directory cannot be empty. Enter or choose the folder that "
                                   "holds your tests.")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(control<QTabWidget>(&dialog, QStringLiteral("tbsOptions"))->currentIndex(), 0);
    QCOMPARE(f.app.settings.DefaultDirectory, f.folder.path());
    // The other edit was valid, yet it is not taken over either. The folder must therefore be
    // checked before any field is copied to the settings.
    QVERIFY(f.app.settings.AdministratorName.isEmpty());
    QCOMPARE(f.platform.store.writes.size(), writes);
}

void TestShellDialogs::choosersFillTheirBoxesOnlyWhenChosen() {
    ShellFixture f;
    loadStoredSettings(f);
    // Set after the loading, which would otherwise put the default template name back.
    f.app.settings.DefaultHTMLTemplate = f.path(QStringLiteral("missing.qvm"));
    frmOptions dialog(f.app);
    auto* description = control<QPlainTextEdit>(&dialog, QStringLiteral("txttempdesc"));
    QCOMPARE(description->toPlainText(), QStringLiteral("Description can't be found or file not valid"));

    QTemporaryDir chosenFolder;
    // Answers are queued before the button is pressed, since the platform's folder request is
    // served during the click.
    f.platform.folderAnswers.append(chosenFolder.path());
    press(&dialog, QStringLiteral("CmddefaultDir"));
    QCOMPARE(box(&dialog, QStringLiteral("Txtdirectory"))->text(), chosenFolder.path());
    // The chooser starts in the folder from the settings. The folder chosen just now is only in
    // the box and does not change that.
    QCOMPARE(f.platform.folderRequests, QStringList{f.app.settings.DefaultDirectory});

    const QString editorBefore = box(&dialog, QStringLiteral("txteditor_0"))->text();
    // No answer is waiting in openAnswers, which the scripted platform treats as a cancelled
    // chooser. The box must then keep its text.
    press(&dialog, QStringLiteral("Command2_0")); // cancelled
    QCOMPARE(box(&dialog, QStringLiteral("txteditor_0"))->text(), editorBefore);
    QCOMPARE(f.platform.openRequests.last().title, QStringLiteral("Find Default Editor"));
    // Programs here have no extension: the first filter shows what may be run.
    QCOMPARE(f.platform.openRequests.last().filter, QStringLiteral("Programs|*|All Files (*)|*"));
    QVERIFY(f.platform.openRequests.last().executablesOnly);
    // The box already shows the newly chosen folder, but until Apply or Save the choosers still
    // begin in the one from the settings.
    QCOMPARE(f.platform.openRequests.last().folder, f.app.settings.DefaultDirectory);

    f.platform.openAnswers.append(QStringLiteral("/usr/bin/browser"));
    press(&dialog, QStringLiteral("Command2_1"));
    QCOMPARE(box(&dialog, QStringLiteral("txteditor_1"))->text(), QStringLiteral("/usr/bin/browser"));
    QCOMPARE(f.platform.openRequests.last().title, QStringLiteral("Find Default Browser"));
    QVERIFY(f.platform.openRequests.last().executablesOnly);

    f.write(QStringLiteral("chosen.qvm"), "[DESCRIPTION]Chosen one[/DESCRIPTION]");
    f.platform.openAnswers.append(f.path(QStringLiteral("chosen.qvm")));
    press(&dialog, QStringLiteral("Command2_2"));
    QCOMPARE(f.platform.openRequests.last().title, QStringLiteral("Find Template File"));
    QCOMPARE(f.platform.openRequests.last().filter, QStringLiteral("Program Files (*.qvm)|*.qvm"));
    QVERIFY(!f.platform.openRequests.last().executablesOnly);
    QCOMPARE(box(&dialog, QStringLiteral("txteditor_2"))->text(), f.path(QStringLiteral("chosen.qvm")));
    // Choosing a file updates the description at once; unlike typing, it does not need the box to
    // be left.
    QCOMPARE(description->toPlainText(), QStringLiteral("Chosen one"));
    // Nothing reaches the settings before Apply or Save.
    QCOMPARE(f.app.settings.DefaultBrowser, DesktopOpener);
}

void TestShellDialogs::ctrlTabSwitchesPagesAndWraps() {
    ShellFixture f;
    frmOptions dialog(f.app);
    dialog.show();
    auto* tabs = control<QTabWidget>(&dialog, QStringLiteral("tbsOptions"));
    QWidget* general = control(&dialog, QStringLiteral("picOptions_0"));
    QWidget* html = control(&dialog, QStringLiteral("picOptions_1"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("General Options"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("HTML Export Options"));
    // The dialog has to be shown for this, as isVisible() is false for each control of a hidden
    // window.
    QVERIFY(general->isVisible() && !html->isVisible());
    // The dialog sees the keys before the control that has the focus.
    QTest::keyClick(box(&dialog, QStringLiteral("txtsuffix_0")), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(!general->isVisible() && html->isVisible());
    // The second key goes to a box on the page now showing. From index 1, the last page, the
    // switch wraps to 0.
    QTest::keyClick(box(&dialog, QStringLiteral("txtEmail")), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(general->isVisible() && !html->isVisible());
}

void TestShellDialogs::aboutTextsRiseOneAtATimeInAnEndlessLoop() {
    ShellFixture f;
    frmAbout about(f.app);
    about.show();
    const int texts = static_cast<int>(frmAbout::ScrollingTexts().size());
    // There is one label more than there are texts: index 0 comes before the series, and the texts
    // take the indexes from 1 on.
    QCOMPARE(about.lblAn.size(), texts + 1);
    QCOMPARE(about.lblAn[2]->text(),
             QStringLiteral("This program was designed\nto assist in the creation\nof electronic "
                            "tests\nand the reporting of results."));
    QCOMPARE(activeTimer(about), 0);
    // The place where a text waits, 10 below the lower edge of the panel. A label still at this
    // value has not begun to rise.
    const double below = about.panelHeight() + 10;
    QList<int> order;
    // Two rounds of the series, one step at a time.
    for (int step = 0; step < 100000 && order.size() < 2 * (texts + 1); ++step) {
        const int active = activeTimer(about);
        QCOMPARE(activeTimers(about), 1);
        // A timer stays active for many steps, so its index is noted only when it differs from the
        // last one noted.
        if (order.isEmpty() || order.last() != active) {
            order.append(active);
            if (active > 0) {
                // A text starts to rise only once the one before it has left.
                for (int other = 1; other < texts + 1; ++other) {
                    // Looks at the labels after the active one: with 3 texts and timer 1 just
                    // started, labels 2 and 3 must still be waiting below.
                    if (other > active) {
                        QCOMPARE(about.labelTop(other), below);
                    }
                }
            }
        }
        // Calls the handler directly instead of waiting for the timer. No event loop runs in
        // between, so real timeouts cannot add steps and the test takes no real waiting time.
        about.tmr_Timer(active);
    }
    // Index 0 belongs to each round and not just to the start: with 3 texts the order is 0, 1, 2,
    // 3, 0, 1, 2, 3.
    QList<int> expected;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i <= texts; ++i) {
            expected.append(i);
        }
    }
    QCOMPARE(order, expected);
}

void TestShellDialogs::aboutTextShrinksFrom14To9OnItsFirstStep() {
    ShellFixture f;
    frmAbout about(f.app);
    about.show();
    QCOMPARE(about.labelFontSize(1), 14.0);
    // One step of timer 0 comes first, since it precedes the first text. The size of 14 is read
    // before any step has been made.
    about.tmr_Timer(0);
    about.tmr_Timer(1);
    QCOMPARE(about.labelFontSize(1), 9.0);
    // Moved up by 20, and by 2 more for the change of size.
    QCOMPARE(about.labelTop(1), about.panelHeight() + 10 - 22);
    // While a step begins at 320 or lower down the panel, the size must stay at 9. The loop relies
    // on each step moving the label up.
    while (about.labelTop(1) >= 300 + 20) {
        about.tmr_Timer(1);
        QCOMPARE(about.labelFontSize(1), 9.0);
    }
    // The label is now above 320, and the size must have dropped below 9 by the second of these
    // steps.
    about.tmr_Timer(1);
    about.tmr_Timer(1);
    QVERIFY(about.labelFontSize(1) < 9.0);
}

void TestShellDialogs::aboutLinkStartsTheBrowserWithTheAddress() {
    ShellFixture f;
    // The setting is a command line, not just a path: the quotes keep the space inside the program
    // name, and what follows them is an argument. The address has to be appended last.
    f.app.settings.DefaultBrowser = QStringLiteral("\"/opt/my browser/run\" --new-window");
    frmAbout about(f.app);
    about.show();
    control<MenuLabel>(&about, QStringLiteral("Label6"))->click();
    QCOMPARE(f.platform.launches.size(), 1);
    QCOMPARE(f.platform.launches[0].program, QStringLiteral("/opt/my browser/run"));
    QCOMPARE(f.platform.launches[0].arguments,
             QStringList({QStringLiteral("--new-window"), ProductWebAddress}));
    // The second label closes the box. Until then it stays open, also after the link has been
    // used.
    control<MenuLabel>(&about, QStringLiteral("Label4"))->click();
    QVERIFY(!about.isVisible());
}

void TestShellDialogs::f1OpensTheDialogsHelp_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("focus");
    // The focus column names a control inside the dialog that gets the key; for the about box that
    // is a label.
    QTest::newRow("options") << QStringLiteral("frmOptions") << QStringLiteral("txtsuffix_0");
    QTest::newRow("client") << QStringLiteral("frmClient") << QStringLiteral("txtclient_0");
    QTest::newRow("about") << QStringLiteral("frmAbout") << QStringLiteral("Label2");
}

void TestShellDialogs::f1OpensTheDialogsHelp() {
    QFETCH(QString, dialog);
    QFETCH(QString, focus);
    ShellFixture f;
    // Declared after the fixture, so the dialog is destroyed before the application object it was
    // built with.
    std::unique_ptr<QDialog> window;
    QString topic;
    if (dialog == QStringLiteral("frmOptions")) {
        window = std::make_unique<frmOptions>(f.app);
        topic = QStringLiteral("options");
    } else if (dialog == QStringLiteral("frmClient")) {
        window = std::make_unique<frmClient>(f.app);
        topic = QStringLiteral("client");
    } else {
        window = std::make_unique<frmAbout>(f.app);
        topic = QStringLiteral("about");
    }
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The key goes to a control inside and not to the dialog itself, so the dialog has to pick it
    // up from there. The list must hold exactly one topic, which rules out opening the help twice.
    QTest::keyClick(control(window.get(), focus), Qt::Key_F1);
    QCOMPARE(f.platform.helpTopics, QStringList{topic});
}

// Creates the application object that widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestShellDialogs)
#include "test_shelldialogs.moc"
