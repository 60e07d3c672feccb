// The text editor window driven through the scripted platform: the save
// questions of New, Open and closing, saving and opening files, the
// clipboard entries, printing and the word processor.
#include "core/appstate.h"
#include "core/sessionresults.h"
#include "support/scriptedplatform.h"
#include "textedit/frmedit.h"
#include "ui/widgettext.h"
#include "windownavigator.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// The order of the members matters: app takes the platform and navigator takes app, so each must
// be built before the next. Tests declare the fixture ahead of their windows, so a window on the
// stack is destroyed before the state it refers to.
struct Fixture {
    Fixture() : app(platform) { app.settings.DefaultDirectory = folder.path(); }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QTemporaryDir folder;
    ScriptedPlatform platform;
    AppState app;
    WindowNavigator navigator{app};
};

// The marker for an unreadable file differs from an empty result, so a test can tell "never
// written" from "written with nothing in it".
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return file.readAll();
}

// The file is closed when the helper returns, which flushes the bytes before the window under test
// reads them. A failed QVERIFY here marks the test as failed but returns only from this helper.
void writeAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Finds the action by object name, not by caption. A wrong name ends the whole run through qFatal,
// so callers can use the result without a null check.
QAction* item(frmEdit& window, const char* name) {
    auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
    if (!action) {
        qFatal("no menu item %s", name);
    }
    return action;
}

// The widget holds line breaks as a bare LF, while frmEdit::text() gives CR LF. Tests that compare
// text must pick the form that belongs to the one they ask.
QPlainTextEdit* textBox(frmEdit& window) {
    return window.findChild<QPlainTextEdit*>(QStringLiteral("txtEdit"));
}

// Text as the user types it: the document counts as changed.
void typeText(frmEdit& window, const QString& text) {
    // clear() leaves the document unmodified; the insertion after it is an edit and sets the
    // modified flag. Replacing the pair with setPlainText() would leave the flag unset, and no
    // save question would follow.
    textBox(window)->clear();
    textBox(window)->insertPlainText(ToWidgetText(text));
}

// Compares wording, title, buttons and icon together, so a change to any one of them fails each
// test that expects the save question.
bool isSaveQuestion(const MessageRequest& m) {
    return m.text == QStringLiteral("Do you Want to Save Changes?") && m.title == QStringLiteral("Confirm") &&
           m.buttons == MessageButtons::YesNoCancel && m.icon == MessageIcon::Question;
}

enum class Command { New, Open, Close };

} // namespace

// The test table stores its cells by meta type, so both enums must be declared before addColumn()
// and QFETCH can carry them.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(quillet::MessageAnswer)

class TestFrmEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menusCarryTheirCaptionsAndShortcuts();
    void filledWindowAsksOnlyOnceEdited();
    void sessionReportAsksUntilKept();
    // Qt Test pairs this with saveQuestions() by the _data ending: it fills the table first, then
    // the test runs once for each row.
    void saveQuestions_data();
    void saveQuestions();
    void newTextIsWrittenWithCrLfAndNeverGrows();
    void openedFileKeepsItsEncodingAndLineEnds_data();
    void openedFileKeepsItsEncodingAndLineEnds();
    void textBeyondTheCodePageIsSavedAsUtf8();
    void openReadsTheFileAndNamesTheWindow();
    void closingAnOpenedFileShowsSaveAsPresetWithItsPath();
    void failedSaveAsKeepsEverything();
    void copyAndCutFollowTheSelection();
    void copyAllAndPaste();
    void ctrlZCutsInsteadOfUndoing();
    void ctrlVPastesOnlyOncePasteIsEnabled();
    void changeFontAppliesToTheWholeText();
    void wordProcessorItemAndPaste();
    void accessKeyReachesTheOneEnabledItem();
    void printingWithoutAPrinterSaysSo();
    void endingTheApplicationAsksNothing();
    void windowsAreIndependent();
};

void TestFrmEdit::menusCarryTheirCaptionsAndShortcuts() {
    Fixture f;
    frmEdit window(f.app);
    QCOMPARE(window.windowTitle(), QStringLiteral("New - Document"));
    // Ctrl+Z and Ctrl+A would mean undo and select all in a plain Qt text box; here they belong to
    // Cut and Save As. An empty QKeySequence states that the item must have no shortcut.
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    } items[] = {
        {"MnuFileNew", "&New", QKeySequence(QStringLiteral("Ctrl+N"))},
        {"MnuFileOpen", "&Open", QKeySequence(QStringLiteral("Ctrl+O"))},
        {"mnufilesave", "&Save", QKeySequence(QStringLiteral("Ctrl+S"))},
        {"mnufilesaveas", "Save &As", QKeySequence(QStringLiteral("Ctrl+A"))},
        {"MnuFilePrint", "&Print", QKeySequence(QStringLiteral("Ctrl+P"))},
        {"MnuFileExit", "E&xit", QKeySequence(QStringLiteral("F1"))},
        {"MnuEditCut", "C&ut", QKeySequence(QStringLiteral("Ctrl+Z"))},
        {"MnuEditCopy", "&Copy", QKeySequence(QStringLiteral("Ctrl+C"))},
        {"mncopyall", "Copy &All", QKeySequence(QStringLiteral("Ctrl+Y"))},
        {"MnuEditPaste", "&Paste", QKeySequence(QStringLiteral("Ctrl+V"))},
        {"MnuEditFont", "C&hange Font", QKeySequence()},
        {"pasteword", "&Paste into Word document", QKeySequence()},
    };
    for (const auto& expected : items) {
        QAction* action = item(window, expected.name);
        QCOMPARE(action->text(), QString::fromLatin1(expected.caption));
        QCOMPARE(action->shortcut(), expected.shortcut);
    }
    // Paste starts out disabled whatever the clipboard holds; later tests show which commands
    // enable it.
    QVERIFY(!item(window, "MnuEditPaste")->isEnabled());
}

// A window its caller filled holds nothing the user wrote: it closes without
// a question. Once edited, it asks, and its title bar shows the change.
void TestFrmEdit::filledWindowAsksOnlyOnceEdited() {
    Fixture f;
    // A QPointer turns null when its object is destroyed, which lets the last check see that the
    // window deleted itself.
    QPointer<frmEdit> window =
        frmEdit::OpenTextWindow(f.app, QStringLiteral("Report"), QStringLiteral("a\r\nb"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Report"));
    QCOMPARE(textBox(*window)->toPlainText(), QStringLiteral("a\nb"));
    QVERIFY(!window->isModified());
    QVERIFY(!window->isWindowModified());
    // Moving to the end gives the insertion a known place: the text becomes "a\nb!".
    textBox(*window)->moveCursor(QTextCursor::End);
    textBox(*window)->insertPlainText(QStringLiteral("!"));
    QVERIFY(window->isModified());
    QVERIFY(window->isWindowModified());
    // The caption stays free of any mark; the change shows only through the window's modified
    // state.
    QCOMPARE(window->caption(), QStringLiteral("Report"));
    // Cancel must stop the close, so the window is still there for the steps that follow.
    f.platform.messageAnswers.append(MessageAnswer::Cancel);
    QVERIFY(!window->close());
    QCOMPARE(f.platform.messages.size(), 1);
    QVERIFY(isSaveQuestion(f.platform.messages[0]));
    // Undoing the single insertion returns the document to its unmodified state, so the flag
    // clears without a save.
    textBox(*window)->document()->undo();
    QVERIFY(!window->isModified()); // back as it was: nothing to ask
    QVERIFY(!window->isWindowModified());
    QCOMPARE(window->windowTitle(), QStringLiteral("Report"));
    QVERIFY(window->close());
    // Still one message, the one from the cancelled attempt: the second close asked nothing.
    QCOMPARE(f.platform.messages.size(), 1);
    // Deletion on close is only posted as an event, and no event loop runs here. Sending the
    // deferred deletes by hand makes it happen before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window); // deleted when it closed
}

// For each command on a modified document: the answer to the save question,
// whether the document has a file name, what the Save As dialog answers;
// then whether the command went on, whether a dialog was shown and what the
// file holds.
void TestFrmEdit::saveQuestions_data() {
    // Cells are matched by position: each row must stream its values in the order of these
    // columns, and saveQuestions() fetches them by the same names.
    QTest::addColumn<Command>("command");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("saveAsChosen");
    QTest::addColumn<bool>("wentOn");
    QTest::addColumn<int>("saveDialogs");
    QTest::addColumn<QByteArray>("fileAfter");

    const QByteArray old = "old\r\n";
    // The test types "changed" without a line end; the CR LF after it is added when the text is
    // written.
    const QByteArray saved = "changed\r\n";
    // New and Open share the same five rows. addRow() formats the command into the row name,
    // giving for example "new: cancel" and "open: cancel", so a failure shows which command it
    // came from.
    for (Command command : {Command::New, Command::Open}) {
        const char* name = command == Command::New ? "new" : "open";
        QTest::addRow("%s: yes, named: written without a dialog", name)
            << command << MessageAnswer::Yes << true << false << true << 0 << saved;
        QTest::addRow("%s: yes, unnamed, saved as", name)
            << command << MessageAnswer::Yes << false << true << true << 1 << saved;
        // The user asked to save and nothing was saved: the text stays.
        QTest::addRow("%s: yes, unnamed, save as cancelled", name)
            << command << MessageAnswer::Yes << false << false << false << 1 << QByteArray("<missing>");
        // Answering No goes on without writing, so the file keeps its old bytes although the text
        // in the window had changed.
        QTest::addRow("%s: no", name) << command << MessageAnswer::No << true << false << true << 0 << old;
        QTest::addRow("%s: cancel", name)
            << command << MessageAnswer::Cancel << true << false << false << 0 << old;
    }
    // Closing always shows Save As when answered Yes, even with a name.
    QTest::newRow("close: yes, named, saved as")
        << Command::Close << MessageAnswer::Yes << true << true << true << 1 << saved;
    // Yes followed by a cancelled Save As stops the close and leaves the named file untouched,
    // even though its path was already known.
    QTest::newRow("close: yes, named, save as cancelled")
        << Command::Close << MessageAnswer::Yes << true << false << false << 1 << old;
    QTest::newRow("close: no") << Command::Close << MessageAnswer::No << true << false << true << 0 << old;
    QTest::newRow("close: cancel") << Command::Close << MessageAnswer::Cancel << true << false << false << 0
                                   << old;
}

// Each row builds a modified document, queues the answers, triggers one menu item, then checks the
// question, the dialog and the file. Closing ends the window, so its rows finish early; New and
// Open reuse the window, so theirs go on to check what it shows.
void TestFrmEdit::saveQuestions() {
    QFETCH(Command, command);
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, named);
    QFETCH(bool, saveAsChosen);
    QFETCH(bool, wentOn);
    QFETCH(int, saveDialogs);
    QFETCH(QByteArray, fileAfter);

    Fixture f;
    const QString file = f.path(QStringLiteral("doc.txt"));
    const QString opened = f.path(QStringLiteral("other.txt"));
    writeAll(opened, "other");
    auto* window = new frmEdit(f.app);
    // The window lives on the heap and deletes itself when closed, so whether it is gone tells
    // whether the close went through.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmEdit> alive = window;
    window->show();
    if (named) {
        writeAll(file, "old\r\n");
        // Setting the name directly makes the document a named one without running Open, which
        // would use up a scripted answer and add a request to the counts below.
        window->EditFileName = file;
    }
    typeText(*window, QStringLiteral("changed"));
    QVERIFY(window->isModified());

    f.platform.messageAnswers.append(answer);
    // When no path is queued, the platform answers Save As with nullopt, which plays the cancelled
    // dialog.
    if (saveAsChosen) {
        f.platform.saveAnswers.append(file);
    }
    // Queued for every row, though only an Open that goes on should use it. The count of open
    // requests further down shows whether the chooser was reached.
    f.platform.openAnswers.append(opened);
    switch (command) {
    case Command::New:
        item(*window, "MnuFileNew")->trigger();
        break;
    case Command::Open:
        item(*window, "MnuFileOpen")->trigger();
        break;
    case Command::Close:
        item(*window, "MnuFileExit")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        break;
    }

    QCOMPARE(f.platform.messages.size(), 1);
    QVERIFY(isSaveQuestion(f.platform.messages[0]));
    QCOMPARE(f.platform.saveRequests.size(), saveDialogs);
    if (saveDialogs > 0) {
        // A named document offers its own path in the dialog, an unnamed one offers nothing.
        QCOMPARE(f.platform.saveRequests[0].fileName, named ? file : QString());
        QCOMPARE(f.platform.saveRequests[0].filter,
                 QStringLiteral("Text Files (*.txt)|*.txt|All Files (*)|*"));
        QCOMPARE(f.platform.saveRequests[0].defaultExtension, QStringLiteral("txt"));
        QVERIFY(f.platform.saveRequests[0].overwritePrompt);
    }
    // In the rows where an unnamed document is not saved, the file never came to exist and
    // readAll() gives its "<missing>" marker.
    QCOMPARE(readAll(file), fileAfter);

    if (command == Command::Close) {
        // A window that refused to close is still alive and is deleted here; after a successful
        // close the pointer is null and the delete does nothing.
        QCOMPARE(alive.isNull(), wentOn);
        delete alive.data();
        return;
    }
    // The condition groups as (Open and went on) ? 1 : 0. An Open stopped at the save question
    // must not get as far as showing its chooser.
    QCOMPARE(f.platform.openRequests.size(), command == Command::Open && wentOn ? 1 : 0);
    // A stopped command must leave both the text and the modified flag alone, so the user can
    // still save later.
    if (!wentOn) {
        QCOMPARE(window->text(), QStringLiteral("changed"));
        QVERIFY(window->isModified());
    } else if (command == Command::New) {
        QCOMPARE(window->text(), QString());
        QCOMPARE(window->windowTitle(), QStringLiteral("New - Document"));
        QCOMPARE(window->EditFileName, QString());
        QVERIFY(!window->isModified());
    } else {
        QCOMPARE(window->text(), QStringLiteral("other"));
        QCOMPARE(window->windowTitle(), QStringLiteral("other.txt"));
        QCOMPARE(window->EditFileName, opened);
        QVERIFY(!window->isModified());
    }
    delete window;
}

// A new text (a report) is written with CR LF and one CR LF after it; saved
// again, opened and saved, it stays byte for byte the same.
void TestFrmEdit::newTextIsWrittenWithCrLfAndNeverGrows() {
    Fixture f;
    const QString file = f.path(QStringLiteral("notes.txt"));
    frmEdit window(f.app);
    // The text has no line end after "two", so the final CR LF in the file can only come from
    // saving.
    window.setText(QStringLiteral("one\r\ntwo"));
    f.platform.saveAnswers.append(file);
    item(window, "mnufilesave")->trigger(); // no name yet: Save As
    QCOMPARE(readAll(file), QByteArray("one\r\ntwo\r\n"));
    QCOMPARE(window.windowTitle(), QStringLiteral("notes.txt"));
    QVERIFY(!window.isModified());
    // The document has a name now, so this save writes at once. Adding a line end on each save
    // would show up here as a second CR LF.
    item(window, "mnufilesave")->trigger();
    QCOMPARE(readAll(file), QByteArray("one\r\ntwo\r\n"));
    // Once opened from disk, the text ends in a line break of its own, and saving must not add
    // another. The text is unmodified, so Open asks no question first.
    f.platform.openAnswers.append(file);
    item(window, "MnuFileOpen")->trigger();
    item(window, "mnufilesave")->trigger();
    QCOMPARE(readAll(file), QByteArray("one\r\ntwo\r\n"));
    // One dialog for three saves: only the first had no name to write to.
    QCOMPARE(f.platform.saveRequests.size(), 1);
}

void TestFrmEdit::openedFileKeepsItsEncodingAndLineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("LF, UTF-8, final break")
        << QByteArray("caf\xc3\xa9\nline\n") << QStringLiteral("caf\u00e9\nline\n");
    // The missing final line break is part of what must survive: unlike a new text, an opened one
    // gains no line end when saved.
    QTest::newRow("CR LF, no final break") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringLiteral("a\nb\n");
    // The three leading bytes are the UTF-8 byte order mark. They are not shown as text, yet must
    // be back in the file after saving.
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfmark\n") << QStringLiteral("mark\n");
    // In UTF-8 the byte E9 opens a three-byte sequence, and a space cannot continue it, so these
    // bytes are not valid UTF-8. In Windows-1252 E9 is é and 80 is the euro sign.
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80\r\n") << QStringLiteral("caf\u00e9 \u20ac\n");
    QTest::newRow("no line end") << QByteArray("alone") << QStringLiteral("alone");
    QTest::newRow("empty") << QByteArray() << QString();
}

// Saved unchanged, an opened file gains nothing and loses nothing; a line
// typed into it takes the file's own line end and encoding.
void TestFrmEdit::openedFileKeepsItsEncodingAndLineEnds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    Fixture f;
    const QString file = f.path(QStringLiteral("kept.txt"));
    writeAll(file, bytes);
    frmEdit window(f.app);
    f.platform.openAnswers.append(file);
    item(window, "MnuFileOpen")->trigger();
    QCOMPARE(textBox(window)->toPlainText(), shown);
    // The first save happens with no edit, so the comparison is byte for byte and covers the
    // encoding, the mark and the line ends together.
    item(window, "mnufilesave")->trigger();
    QCOMPARE(readAll(file), bytes);
    QVERIFY(f.platform.messages.isEmpty());

    textBox(window)->moveCursor(QTextCursor::End);
    // é exists in Windows-1252 as well as in Unicode, so no row has a reason to switch encoding.
    // The new break must take the file's own style: "a\r\nb" becomes "a\r\nb\r\né".
    textBox(window)->insertPlainText(QStringLiteral("\n\u00e9"));
    item(window, "mnufilesave")->trigger();
    // Both versions go through the same decoder, so the text and the detected format can be
    // compared without spelling out the expected bytes for each row.
    const DecodedTextFile reread = DecodeTextFile(readAll(file));
    const DecodedTextFile original = DecodeTextFile(bytes);
    QCOMPARE(reread.text, shown + QStringLiteral("\n\u00e9"));
    QVERIFY(reread.format.encoding == original.format.encoding);
    QCOMPARE(reread.format.lineEnd, original.format.lineEnd);
}

// Characters that the file's 8-bit code page cannot hold are not lost: the
// file is written as UTF-8, and the user is told.
void TestFrmEdit::textBeyondTheCodePageIsSavedAsUtf8() {
    Fixture f;
    const QString file = f.path(QStringLiteral("old.txt"));
    writeAll(file, "caf\xe9\r\n");
    frmEdit window(f.app);
    f.platform.openAnswers.append(file);
    item(window, "MnuFileOpen")->trigger();
    textBox(window)->moveCursor(QTextCursor::End);
    // U+4E2D has no place in Windows-1252, so this one character forces the change of encoding.
    textBox(window)->insertPlainText(QStringLiteral("\u4e2d"));
    item(window, "mnufilesave")->trigger();
    // The whole file is converted, not just the new character: é goes from the one byte E9 to C3
    // A9, and the added character becomes E4 B8 AD. The CR LF stays, and no line end is added
    // after the last line.
    QCOMPARE(readAll(file), QByteArray("caf\xc3\xa9\r\n\xe4\xb8\xad"));
    QCOMPARE(
        f.platform.messageTexts(),
        QStringList{QStringLiteral("The text holds characters that the file's encoding (Windows-1252) cannot "
                                   "hold: ") +
                    file + QStringLiteral(" was saved as UTF-8.")});
    // Saving in another encoding still counts as a save, so closing has nothing left to ask.
    QVERIFY(!window.isModified());
}

void TestFrmEdit::openReadsTheFileAndNamesTheWindow() {
    Fixture f;
    const QString file = f.path(QStringLiteral("letter.txt"));
    writeAll(file, "Dear \xc3\xa9lise,\r\nhello");
    frmEdit window(f.app);
    f.platform.openAnswers.append(file);
    item(window, "MnuFileOpen")->trigger();
    QVERIFY(f.platform.messages.isEmpty()); // nothing to save yet
    QCOMPARE(window.text(), QStringLiteral("Dear \u00e9lise,\r\nhello"));
    // After opening, the cursor stands behind the last character; its position is compared with
    // the widget's own text, where a line break counts as one character.
    QCOMPARE(textBox(window)->textCursor().position(), textBox(window)->toPlainText().size());
    QCOMPARE(f.platform.openRequests[0].filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*)|*"));
    // A file of the older 8-bit code page is read as such, not garbled.
    const QString legacy = f.path(QStringLiteral("legacy.txt"));
    // Here E9 is the last byte, so as UTF-8 it would be a sequence cut short.
    writeAll(legacy, "caf\xe9");
    f.platform.openAnswers.append(legacy);
    item(window, "MnuFileOpen")->trigger();
    QCOMPARE(window.text(), QStringLiteral("caf\u00e9"));
    // Opening the first file again gives the window a known name and title, which the failed open
    // after it must leave in place.
    f.platform.openAnswers.append(file);
    item(window, "MnuFileOpen")->trigger();
    // A file that cannot be read leaves the window as it was.
    f.platform.openAnswers.append(f.path(QStringLiteral("missing.txt")));
    item(window, "MnuFileOpen")->trigger();
    QCOMPARE(window.EditFileName, file);
    QCOMPARE(window.windowTitle(), QStringLiteral("letter.txt"));
}

void TestFrmEdit::closingAnOpenedFileShowsSaveAsPresetWithItsPath() {
    Fixture f;
    const QString file = f.path(QStringLiteral("opened.txt"));
    writeAll(file, "text");
    frmEdit window(f.app);
    window.show();
    f.platform.openAnswers.append(file);
    item(window, "MnuFileOpen")->trigger();
    // Real key events are sent, so the edit takes the same path as a user's typing and marks the
    // document as modified.
    QTest::keyClicks(textBox(window), QStringLiteral("more"));
    QVERIFY(window.isModified());
    // No save answer is queued, so the platform cancels the Save As dialog that follows this Yes,
    // and the close must be refused.
    f.platform.messageAnswers.append(MessageAnswer::Yes); // then Save As is cancelled
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(f.platform.saveRequests.size(), 1);
    QCOMPARE(f.platform.saveRequests[0].fileName, file);
    // The flag records that Save As did not finish, the same for a cancelled dialog as for a
    // failed write.
    QVERIFY(window.SaveAsFailed);
    QCOMPARE(readAll(file), QByteArray("text"));
}

void TestFrmEdit::failedSaveAsKeepsEverything() {
    Fixture f;
    frmEdit window(f.app);
    typeText(window, QStringLiteral("keep"));
    // The chooser accepts this path, but its folders do not exist, so the failure comes from
    // writing the file, not from the dialog.
    const QString target = f.path(QStringLiteral("no/such/folder/x.txt"));
    f.platform.saveAnswers.append(target);
    item(window, "mnufilesaveas")->trigger();
    QVERIFY(window.SaveAsFailed);
    // The reason at the end of the message is the system's own error text, so this comparison
    // depends on its English wording.
    QCOMPARE(f.platform.messageTexts(),
             QStringList{QStringLiteral("The file ") + target +
                         QStringLiteral(" could not be saved: No such file or directory")});
    // Text, name and caption stay as before the attempt; taking over the new name early would
    // point later saves at a file that was never written.
    QVERIFY(window.isModified());
    QCOMPARE(window.EditFileName, QString());
    QCOMPARE(window.caption(), QStringLiteral("New - Document"));
}

void TestFrmEdit::copyAndCutFollowTheSelection() {
    Fixture f;
    frmEdit window(f.app);
    QClipboard* clipboard = QApplication::clipboard();
    window.setText(QStringLiteral("alpha beta"));
    // Known text goes on the clipboard first, so the next check can tell an emptied clipboard from
    // an untouched one.
    clipboard->setText(QStringLiteral("before"));
    textBox(window)->moveCursor(QTextCursor::End);
    // Copy and Cut differ when nothing is selected: both empty the clipboard, but only Cut enables
    // Paste.
    item(window, "MnuEditCopy")->trigger(); // nothing selected
    QCOMPARE(clipboard->text(), QString());
    QVERIFY(!item(window, "MnuEditPaste")->isEnabled());

    item(window, "MnuEditCut")->trigger(); // nothing selected: empties, enables Paste
    QCOMPARE(clipboard->text(), QString());
    QVERIFY(item(window, "MnuEditPaste")->isEnabled());
    QCOMPARE(window.text(), QStringLiteral("alpha beta"));

    QTextCursor cursor = textBox(window)->textCursor();
    cursor.setPosition(0);
    // The anchor stays at 0 while the position moves to 6, which selects "alpha " with its space
    // and leaves "beta" after the cut.
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    textBox(window)->setTextCursor(cursor);
    item(window, "MnuEditCut")->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("alpha "));
    QCOMPARE(window.text(), QStringLiteral("beta"));
}

void TestFrmEdit::copyAllAndPaste() {
    Fixture f;
    frmEdit window(f.app);
    window.setText(QStringLiteral("line one\r\nline two"));
    item(window, "mncopyall")->trigger();
    // The clipboard holds the widget's form with LF, while window.text() below gives CR LF for the
    // same break.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line one\nline two"));
    QVERIFY(item(window, "MnuEditPaste")->isEnabled());
    textBox(window)->moveCursor(QTextCursor::End);
    item(window, "MnuEditPaste")->trigger();
    // No break is put between old and pasted text, so "line two" runs straight into "line one".
    QCOMPARE(window.text(), QStringLiteral("line one\r\nline twoline one\r\nline two"));
}

void TestFrmEdit::ctrlZCutsInsteadOfUndoing() {
    Fixture f;
    frmEdit window(f.app);
    window.show();
    // Shortcuts are matched only in the active window, so the key press below would reach no menu
    // item without this and the wait after it.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClicks(textBox(window), QStringLiteral("abc"));
    textBox(window)->selectAll();
    QTest::keyClick(textBox(window), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.text(), QString());
    // Undo could empty the box as well; the text on the clipboard and the enabled Paste item are
    // what prove that Cut ran.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
    QVERIFY(item(window, "MnuEditPaste")->isEnabled());
}

// Ctrl+V belongs to Paste, which stays disabled until the first cut or copy
// in this window: the text box must not paste on its own before that.
void TestFrmEdit::ctrlVPastesOnlyOncePasteIsEnabled() {
    Fixture f;
    frmEdit window(f.app);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.setText(QStringLiteral("abc"));
    textBox(window)->moveCursor(QTextCursor::End);
    // Text from outside the window is ready to paste, so an unchanged "abc" shows that the key
    // press was held back, not that there was nothing to insert.
    QApplication::clipboard()->setText(QStringLiteral("elsewhere"));
    QTest::keyClick(textBox(window), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(window.text(), QStringLiteral("abc"));

    // Copy All replaces "elsewhere" with "abc" and enables Paste; with the cursor at the end, the
    // same key now gives "abcabc".
    item(window, "mncopyall")->trigger();
    textBox(window)->moveCursor(QTextCursor::End);
    QTest::keyClick(textBox(window), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(window.text(), QStringLiteral("abcabc"));
}

void TestFrmEdit::changeFontAppliesToTheWholeText() {
    Fixture f;
    frmEdit window(f.app);
    window.setText(QStringLiteral("some text"));
    const QFont before = textBox(window)->font();
    // The platform leaves the font argument alone on a cancel, so the text box must keep the font
    // it had.
    f.platform.fontAnswers.append(std::nullopt); // cancelled
    item(window, "MnuEditFont")->trigger();
    QCOMPARE(textBox(window)->font(), before);
    QFont chosen(QStringLiteral("Monospace"), 17);
    chosen.setItalic(true);
    f.platform.fontAnswers.append(chosen);
    item(window, "MnuEditFont")->trigger();
    QCOMPARE(textBox(window)->font().pointSize(), 17);
    QVERIFY(textBox(window)->font().italic());
    // The cursor ends up behind the nine characters of "some text".
    QCOMPARE(textBox(window)->textCursor().position(), 9);
}

void TestFrmEdit::wordProcessorItemAndPaste() {
    {
        Fixture f;
        frmEdit window(f.app);
        // No registry value is scripted in this first fixture, so the item must stay hidden. The
        // inner block ends this window and fixture before the second pair is built.
        QVERIFY(!item(window, "pasteword")->isVisible());
    }
    Fixture f;
    // The value goes in before the window is constructed, since the item is expected to be visible
    // right after that.
    f.platform.classesRoot.insert(QStringLiteral("Word.Document\\CurVer"), QStringLiteral("Writer"));
    frmEdit window(f.app);
    QVERIFY(item(window, "pasteword")->isVisible());
    window.setText(QStringLiteral("whole\r\ntext"));
    item(window, "pasteword")->trigger();
    QCOMPARE(f.platform.wordProcessorTexts, QStringList{QStringLiteral("whole\r\ntext")});
    // The text also goes to the clipboard, which is what lets the message for a failed start point
    // the user there.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("whole\ntext"));
    QVERIFY(f.platform.messages.isEmpty());
    // The platform records the text even when it reports failure, so the message is the sign that
    // the window noticed the result.
    f.platform.wordProcessorSucceeds = false;
    item(window, "pasteword")->trigger();
    QCOMPARE(f.platform.messageTexts(),
             QStringList{
                 QStringLiteral("The word processor could not be started. The text is on the clipboard.")});
}

// "&Paste" and "&Paste into Word document" share their access key; while
// Paste is disabled, P in the open Edit menu runs the one item it can.
void TestFrmEdit::accessKeyReachesTheOneEnabledItem() {
    Fixture f;
    f.platform.classesRoot.insert(QStringLiteral("Word.Document\\CurVer"), QStringLiteral("Writer"));
    frmEdit window(f.app);
    window.setText(QStringLiteral("for the letter"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!item(window, "MnuEditPaste")->isEnabled());
    auto* edit = window.findChild<QMenu*>(QStringLiteral("MnuEdit"));
    QVERIFY(edit);
    // popup() returns at once, where exec() would block until the menu closed and the key press
    // could not be sent.
    edit->popup(window.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QTest::keyClick(edit, Qt::Key_P);
    QCOMPARE(f.platform.wordProcessorTexts, QStringList{QStringLiteral("for the letter")});
    // The menu may close a little after the key press, so the check is repeated for a while before
    // it fails.
    QTRY_VERIFY(!edit->isVisible());
}

void TestFrmEdit::printingWithoutAPrinterSaysSo() {
    Fixture f;
    frmEdit window(f.app);
    window.setText(QStringLiteral("to print"));
    item(window, "MnuFilePrint")->trigger();
    QCOMPARE(f.platform.printedTexts, QStringList{QStringLiteral("to print")});
    QVERIFY(f.platform.messages.isEmpty());
    // From here printText() returns false and fills in its error text, and the window must show
    // exactly that text to the user.
    f.platform.printerAvailable = false;
    item(window, "MnuFilePrint")->trigger();
    QCOMPARE(f.platform.messageTexts(),
             QStringList{QStringLiteral("There is no printer set up on this computer.")});
}

void TestFrmEdit::endingTheApplicationAsksNothing() {
    Fixture f;
    QPointer<frmEdit> window = frmEdit::OpenTextWindow(f.app, QStringLiteral("Report"), QStringLiteral("x"));
    // An edited document would normally ask on closing, so the silence below comes from the ending
    // application alone.
    typeText(*window, QStringLiteral("edited"));
    // Raises the platform's request count, which makes ending() true from now on.
    f.platform.endApplication();
    QVERIFY(window->close());
    QVERIFY(f.platform.messages.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
}

void TestFrmEdit::windowsAreIndependent() {
    Fixture f;
    QPointer<frmEdit> first = frmEdit::OpenTextWindow(f.app, QStringLiteral("One"), QStringLiteral("1"));
    QPointer<frmEdit> second = frmEdit::OpenTextWindow(f.app, QStringLiteral("Two"), QStringLiteral("2"));
    typeText(*first, QStringLiteral("one"));
    // Typing the same "2" again still counts as an edit, so the second window is modified although
    // its text looks unchanged.
    typeText(*second, QStringLiteral("2"));
    // A single No is queued, meant for the first window; the second must keep its text and its
    // modified state.
    f.platform.messageAnswers.append(MessageAnswer::No);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(second);
    QCOMPARE(second->text(), QStringLiteral("2"));
    QVERIFY(second->isModified());
    // Deleted without being closed, so no save question comes up for its modified text.
    delete second.data();
}

// A session's report asks before it is thrown away, unedited or not, until
// it is saved; New asks as closing does; keeping it keeps the answers it
// shows, not answers given since.
void TestFrmEdit::sessionReportAsksUntilKept() {
    Fixture f;
    BeginSessionResults(f.app.sessionResults);
    ResultsChanged(f.app.sessionResults);
    // The stamp marks the state of the answers that the report was made from; it is read before
    // the answers change again further down.
    const quint64 shown = f.app.sessionResults.stamp;
    PdfReportContent content;
    content.title = QStringLiteral("Mood");
    content.client = QStringLiteral("Ann");
    frmEdit* window =
        frmEdit::OpenTextWindow(f.app, QStringLiteral("Report for Mood"), QStringLiteral("R\r\n"));
    // Ties the window to the report's content and to that stamp; nothing has been typed, yet the
    // window must now count as modified.
    window->setSessionReport(content, shown);
    QVERIFY(window->holdsUnkeptReport());
    QVERIFY(window->isWindowModified());
    // New: Cancel keeps the report.
    f.platform.messageAnswers = {MessageAnswer::Cancel};
    item(*window, "MnuFileNew")->trigger();
    QCOMPARE(f.platform.messageTexts(), QStringList{QStringLiteral("Do you Want to Save Changes?")});
    QCOMPARE(window->text(), QStringLiteral("R\r\n"));
    // The answers change, then the old report is saved: it keeps nothing.
    ResultsChanged(f.app.sessionResults);
    // This replaces the whole queue, so this path alone is waiting for the Save As dialog.
    f.platform.saveAnswers = {f.path(QStringLiteral("r.txt"))};
    item(*window, "mnufilesave")->trigger();
    // The suggested file name is built from the title and the client: "Mood" and "Ann" give "Mood
    // Ann.txt".
    QCOMPARE(f.platform.saveRequests.last().fileName, QStringLiteral("Mood Ann.txt"));
    QVERIFY(!window->holdsUnkeptReport());
    QVERIFY(!window->isWindowModified());
    // The report itself is saved, but its stamp is older than the current answers, so saving it
    // must not mark those newer answers as kept.
    QVERIFY(!f.app.sessionResults.kept);
    // Saved: closing asks nothing.
    f.platform.messages.clear();
    // The earlier question was cleared from the list, so an empty list afterwards means that this
    // close asked nothing.
    window->close();
    QCOMPARE(f.platform.messageTexts(), QStringList());
}

// Supplies main() with the application object that widgets and the clipboard need. The include
// after it is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestFrmEdit)
#include "test_frmedit.moc"
