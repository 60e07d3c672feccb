// "Save As HTML File" driven through the scripted platform.
#include "core/appstate.h"
#include "core/resultsfile.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "support/scriptedplatform.h"
#include "ui/windowlist.h"
#include "web/dialoghtml.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillet;
using namespace Qt::StringLiterals;

// questionTable_data keeps this list type in a data column, and QTest stores column values by
// their meta type. The macro specialises a Qt template, so it has to stand outside any namespace
// and spell the type with its full name.
Q_DECLARE_METATYPE(QList<quillet::MessageAnswer>)

namespace {

// The UTF-8 byte order mark that a written page starts with. The expected pages are built as bytes
// rather than strings so that the mark and the line ends take part in the comparison.
const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
// One template for the whole fixture. The description spans two lines to show that the line break
// survives, and the header uses the title and both addresses. There is no multiple choice or
// footer section, as the fixture's test has a single short answer question.
const QByteArray templateBytes = "[DESCRIPTION]Plain page\nfor tests[/DESCRIPTION]\n"
                                 "[HEADER]<h1>[TEST TITLE]</h1>[EMAIL]|[NEXT PAGE][/HEADER]\n"
                                 "[SHORT ANSWER]<p>[QUESTION TEXT]</p>[/SHORT ANSWER]";
// The closing part of a page made from nothing. A test inserted into an existing page does not
// bring it along, so its presence in the output tells the two ways of saving apart.
const QByteArray credit = "<p align='center'>Test Created By <a href='https://quillet.example.org/'>Quillet "
                          "Creator</a></p></body></html>";
// The page that receives a test. Its end tag is in capitals while the dialog offers "</body>", so
// finding the place must ignore case. Its lines end in a bare line feed, which shows that the
// written copy has been rebuilt with CR LF.
const QByteArray userPage = "<html><body>\n<p>mine</p>\n</BODY></html>\n";

// A short write counts as a failure as well as a file that cannot be opened. qFatal ends the whole
// run, because checks made on a half prepared folder would report misleading differences. Writing
// to an existing path replaces its content.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// The marker stands for a file that cannot be opened. It lets a test compare "no file was written"
// with the same QCOMPARE as a real page, and it stays distinct from an empty file, which gives
// empty bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Finds a child at any depth by its object name and by its type, so the names given to the widgets
// are what these tests hold on to. A wrong name or type ends the run here, since the callers use
// the pointer without testing it.
template <class T = QWidget> T* control(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) {
        qFatal("no control %s", qPrintable(name));
    }
    return found;
}

// A dialog on a temporary folder with a small test already in memory. The order of the members
// matters: app is built on platform, and destruction runs backwards, so the dialog goes first
// while the state it refers to is still alive, and the folder goes last.
struct Fixture {
    Fixture() : app(platform) {
        // A new page takes the user's language.
        QLocale::setDefault(QLocale(u"de_CH"_s));
        // Both HTML folders in the settings point here. The folder has to exist, because the page
        // choosers do not open on a folder that is gone, as goneFolderShowsNoChooser shows.
        QDir(folder.path()).mkdir(u"pages"_s);
        writeFile(path(u"t.qvm"_s), templateBytes);
        app.applicationFolder = folder.path();
        // The tests give relative names such as "out.html" and "t.qvm" and find the files in this
        // folder, so the process's current folder plays no part.
        app.settings.DefaultDirectory = folder.path();
        app.settings.DefaultHTMLTemplate = u"t.qvm"_s;
        app.settings.DefaultEmail = u"desk@example.org"_s;
        app.settings.DefaultNextPage = u"next.html"_s;
        app.settings.DefaultBrowser = u"firefox --new-window"_s;
        app.settings.HtmlDirectory = path(u"pages"_s);
        app.settings.HtmlTemplateDirectory = path(u"pages"_s);
        // This file does not exist on disk. The document is filled from the text below and parsed
        // in place, so a page that comes out right was made from memory.
        app.document.TestFileName = path(u"t.qvr"_s);
        // ParseTest works on TestFileText, so the text must be set before it runs. The question
        // has [QT]2[/QT], which picks the template's [SHORT ANSWER] section.
        app.document.TestFileText = JoinTestFileLines(u"[TITLE]Saved title[/TITLE][Q]Why?[QT]2[/QT][/Q]"_s);
        ParseTest(app.document);
        // The constructor fills the boxes from the settings, so the settings must be complete by
        // now. A test that wants other box contents either types into the boxes or builds a second
        // dialog, as exampleAddressesShownAsNone does.
        dialog = std::make_unique<DialogHTML>(app);
        dialog->show();
    }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QLineEdit* box(const QString& name) const { return control<QLineEdit>(dialog.get(), name); }
    // click() runs the connected slots before it returns, so the messages, files and launches can
    // be checked on the next line. Like a real click, it does nothing on a disabled button.
    void press(const QString& name) const { control<QPushButton>(dialog.get(), name)->click(); }
    QString description() const {
        return control<QPlainTextEdit>(dialog.get(), u"txttempdesc"_s)->toPlainText();
    }

    QTemporaryDir folder;
    ScriptedPlatform platform;
    AppState app;
    std::unique_ptr<DialogHTML> dialog;
};

// The generated text of the fixture's template for its test.
QByteArray generated(const QByteArray& title = "Saved title") {
    // The header is followed directly by the question's block, since line ends between the
    // template's sections are not copied. The two line breaks at the end belong to the one
    // question; a second question would add two more.
    return "<h1>" + title + "</h1>desk@example.org|next.html<p>Why?</p>\r\n\r\n";
}

QByteArray newPage(const QByteArray& title = "Saved title") {
    // The language comes from the default locale set in the fixture, de_CH written as "de-CH". The
    // last line break is added by the writing of the file and is not part of the composed page.
    return bom + "<html lang='de-CH'><head><title>" + title +
           "</title></head><body bgcolor='#FFFFFF' text='#000080'>" + generated(title) + credit + "\r\n";
}

} // namespace

// QTest runs the private slots one by one and repeats a test once for each row of the slot with
// the same name and "_data". Each test builds its own Fixture, scripts the answers the platform
// will give, drives the dialog through its widgets, and then checks the recorded messages, chooser
// requests and launches together with the files on disk.
class TestDialogHtml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest finds this slot by its name and calls it after each test and each data row, also when
    // a check has failed. The local Fixture has already been destroyed by then.
    void cleanup() { DestroyAllWindows(); }
    void formLoad();
    void description();
    void changesAreCopiedAtOnce();
    void templateChooser();
    void htmlChoosers_data();
    void htmlChoosers();
    void goneFolderShowsNoChooser();
    void emptyFileName();
    void questionTable_data();
    void questionTable();
    void insertionProblems_data();
    void insertionProblems();
    void templateFailureWritesNothing();
    void writeFailureKeepsTheOldFile();
    void browser_data();
    void browser();
    void desktopOpenerWithoutBrowser();
    void insertionControlsFollowTheFiles();
    void exampleAddressesShownAsNone();
    void opensModallyOnTheDocumentInMemory();
    void resultsAddressGoesIntoThePage();
};

// Compares the texts the user sees with the exact wording, before anything is typed or pressed.
// The controls are found by object name, so a renamed widget stops the run while a changed caption
// fails one comparison.
void TestDialogHtml::formLoad() {
    Fixture f;
    QCOMPARE(f.dialog->windowTitle(), u"Save As HTML File"_s);
    const QList<std::pair<QString, QString>> captions = {
        {u"Frame4"_s, u"Using HTML Template File"_s},
        {u"DialogHTMLOptions"_s, u"Required by CGI scripts"_s},
        {u"Frame1"_s, u"Insert"_s}};
    for (const auto& [name, caption] : captions) {
        QCOMPARE(control<QGroupBox>(f.dialog.get(), name)->title(), caption);
    }
    const QList<std::pair<QString, QString>> labels = {
        {u"Label4_0"_s, u"Template File"_s},   {u"Label4_1"_s, u"Description"_s},
        {u"Label4_2"_s, u"E-mail Address"_s},  {u"Label4_3"_s, u"Next Page"_s},
        {u"Label4_4"_s, u"Send Results To"_s}, {u"Label3"_s, u"Text:"_s},
        {u"Label1"_s, u"File name:"_s},        {u"Label2"_s, u"Insert html into this file:"_s}};
    for (const auto& [name, caption] : labels) {
        QCOMPARE(control<QLabel>(f.dialog.get(), name)->text(), caption);
    }
    // The first three come from the fixture's settings and the results address is empty because
    // the fixture sets none. The insertion text is filled in beforehand, and the two file names
    // start empty, so pressing OK at once leads to the message checked in emptyFileName.
    const QList<std::pair<QString, QString>> boxes = {{u"txteditor_2"_s, u"t.qvm"_s},
                                                      {u"txtEmail"_s, u"desk@example.org"_s},
                                                      {u"txtNextPage"_s, u"next.html"_s},
                                                      {u"txtResultsUrl"_s, QString()},
                                                      {u"Text3"_s, u"</body>"_s},
                                                      {u"Text1"_s, QString()},
                                                      {u"Text2"_s, QString()}};
    for (const auto& [name, text] : boxes) {
        QCOMPARE(f.box(name)->text(), text);
    }
    for (const QString& name : {u"Command2_2"_s, u"Command1_0"_s, u"Command1_1"_s}) {
        QCOMPARE(control<QPushButton>(f.dialog.get(), name)->text(), u"..."_s);
    }
    QCOMPARE(control<QPushButton>(f.dialog.get(), u"OKButton"_s)->text(), u"OK"_s);
    QCOMPARE(control<QPushButton>(f.dialog.get(), u"CancelButton"_s)->text(), u"Cancel"_s);
    QCOMPARE(control<QRadioButton>(f.dialog.get(), u"Option1_0"_s)->text(), u"Before"_s);
    // Together with the preset "</body>", "Before" makes an inserted test the last thing inside
    // the body unless the user chooses otherwise.
    QVERIFY(control<QRadioButton>(f.dialog.get(), u"Option1_0"_s)->isChecked());
    QCOMPARE(control<QRadioButton>(f.dialog.get(), u"Option1_1"_s)->text(), u"After"_s);
    // The description has been read from the template file by opening the dialog, without the
    // template box having been left.
    QCOMPARE(f.description(), u"Plain page\nfor tests"_s);
}

void TestDialogHtml::description() {
    Fixture f;
    // A start tag without its end tag. The file can be read but gives no description, a different
    // failure from the missing file used further down, yet shown with the same text.
    writeFile(f.path(u"broken.qvm"_s), "[DESCRIPTION]no end");
    QLineEdit* templateBox = f.box(u"txteditor_2"_s);
    templateBox->setText(u"broken.qvm"_s);
    // Typing changes the template at once, the description when the box is left.
    QCOMPARE(f.app.settings.DefaultHTMLTemplate, u"broken.qvm"_s);
    QCOMPARE(f.description(), u"Plain page\nfor tests"_s);
    // The event is sent to the box directly, because real focus depends on the window system the
    // test runs under. sendEvent delivers it before returning, so the description can be compared
    // straight away.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(templateBox, &focusOut);
    QCOMPARE(f.description(), u"Description can't be found or file not valid"_s);
    templateBox->setText(u"missing.qvm"_s);
    // Calls the reload itself, without a focus event. The file does not exist this time.
    f.dialog->gettempdesc();
    QCOMPARE(f.description(), u"Description can't be found or file not valid"_s);
    // A template without a usable description is reported in the description box alone; no message
    // box interrupts the typing.
    QVERIFY(f.platform.messages.isEmpty());
}

// Cancel closes the dialog without taking back what was typed into the address and template boxes.
// The typed template does not exist either, and the setting takes it without checking.
void TestDialogHtml::changesAreCopiedAtOnce() {
    Fixture f;
    f.box(u"txtEmail"_s)->setText(u"other@example.org"_s);
    f.box(u"txtNextPage"_s)->setText(u"https://example.org/thanks"_s);
    f.box(u"txteditor_2"_s)->setText(u"typed.qvm"_s);
    f.press(u"CancelButton"_s);
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(f.app.settings.DefaultEmail, u"other@example.org"_s);
    QCOMPARE(f.app.settings.DefaultNextPage, u"https://example.org/thanks"_s);
    QCOMPARE(f.app.settings.DefaultHTMLTemplate, u"typed.qvm"_s);
    // Only in memory: the store learns them when the settings are saved.
    QCOMPARE(f.platform.store.read(SettingsKey::DefaultEmail), std::nullopt);
}

void TestDialogHtml::templateChooser() {
    // Taken before the fixture is built, so the comparison at the end covers the fixture as well
    // as the two chooser calls.
    const QString startFolder = QDir::currentPath();
    Fixture f;
    writeFile(f.path(u"other.qvm"_s), "[DESCRIPTION]Other[/DESCRIPTION]");
    // The scripted answers are used up in order: the first press is cancelled, the second returns
    // the other template. The cancelled press must leave the box as it was.
    f.platform.openAnswers = {std::nullopt, f.path(u"other.qvm"_s)};
    f.press(u"Command2_2"_s);
    QCOMPARE(f.box(u"txteditor_2"_s)->text(), u"t.qvm"_s);
    f.press(u"Command2_2"_s);
    QCOMPARE(f.platform.openRequests.size(), 2);
    const FileChooserRequest& request = f.platform.openRequests[1];
    QCOMPARE(request.title, u"Find Template File"_s);
    QCOMPARE(request.filter, u"Program Files (*.qvm)|*.qvm"_s);
    QCOMPARE(request.filterIndex, 1);
    // The template chooser starts without a preset name, whereas the page choosers offer what
    // stands in their box.
    QCOMPARE(request.fileName, QString());
    QCOMPARE(request.folder, f.folder.path());
    // The box held the relative name "t.qvm" before; a chosen file is entered with its full path.
    // Setting, box and description follow together, without the box having to lose the focus.
    QCOMPARE(f.box(u"txteditor_2"_s)->text(), f.path(u"other.qvm"_s));
    QCOMPARE(f.app.settings.DefaultHTMLTemplate, f.path(u"other.qvm"_s));
    QCOMPARE(f.description(), u"Other"_s);
    // The choosers leave the process's folder alone.
    QCOMPARE(QDir::currentPath(), startFolder);
}

// The two page choosers share one test. Index 0 is the file to write and uses the save chooser,
// index 1 is the page to insert into and uses the open chooser; the key is the one under which the
// store keeps the last folder.
void TestDialogHtml::htmlChoosers_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("file to write") << 0 << u"Select HTML File for Saving"_s << u"Text1"_s << u"dirhtml"_s;
    QTest::newRow("file to insert into")
        << 1 << u"Select HTML File for Template"_s << u"Text2"_s << u"dirtemphtml"_s;
}

void TestDialogHtml::htmlChoosers() {
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, box);
    QFETCH(QString, key);
    const QString startFolder = QDir::currentPath();
    Fixture f;
    QDir(f.folder.path()).mkdir(u"elsewhere"_s);
    const QString chosen = f.path(u"elsewhere/page.html"_s);
    f.box(box)->setText(u"draft.html"_s);
    const QString button = index == 0 ? u"Command1_0"_s : u"Command1_1"_s;
    // References, not copies: the conditional picks one of the platform's own lists, so the
    // answers set below reach the platform and the requests list grows with each press.
    QList<std::optional<QString>>& answers = index == 0 ? f.platform.saveAnswers : f.platform.openAnswers;
    const QList<FileChooserRequest>& requests =
        index == 0 ? f.platform.saveRequests : f.platform.openRequests;
    answers = {std::nullopt, chosen};

    f.press(button); // cancelled: nothing changes
    QCOMPARE(f.box(box)->text(), u"draft.html"_s);
    // A cancelled chooser stores no folder either.
    QCOMPARE(f.platform.store.read(key), std::nullopt);
    f.press(button);
    QCOMPARE(requests.size(), 2);
    const FileChooserRequest& request = requests[1];
    QCOMPARE(request.title, title);
    QCOMPARE(request.fileName, u"draft.html"_s);
    QCOMPARE(request.folder, f.path(u"pages"_s));
    QCOMPARE(request.filter, u"HTML Files (*.html)|*.html|HTM Files (*.htm)|*.htm| All Files (*.*)|*.*"_s);
    QCOMPARE(request.filterIndex, 1);
    // An extension is added by the chooser for a new file; a page to be opened already has its
    // name.
    QCOMPARE(request.defaultExtension, index == 0 ? u"html"_s : QString());
    // The chooser stays silent about an existing file because the dialog asks about it itself when
    // OK is pressed, and there with the choice of inserting instead of replacing.
    QVERIFY(!request.overwritePrompt);
    QCOMPARE(f.box(box)->text(), chosen);
    const QString remembered =
        index == 0 ? f.app.settings.HtmlDirectory : f.app.settings.HtmlTemplateDirectory;
    // The folder of the chosen page, not the page itself, is where the next chooser starts. It
    // goes into the settings in memory and into the store at once, unlike the typed addresses,
    // which stay in memory.
    QCOMPARE(remembered, f.path(u"elsewhere"_s));
    QCOMPARE(f.platform.store.read(key), std::optional<QString>(f.path(u"elsewhere"_s)));
    // The choosers leave the process's folder alone.
    QCOMPARE(QDir::currentPath(), startFolder);
}

void TestDialogHtml::goneFolderShowsNoChooser() {
    const QString startFolder = QDir::currentPath();
    Fixture f;
    // This folder was not created. Both buttons then do nothing visible: no chooser is requested,
    // and the remembered folder is kept rather than reset to another one.
    f.app.settings.HtmlDirectory = f.path(u"deleted"_s);
    f.app.settings.HtmlTemplateDirectory = f.path(u"deleted"_s);
    f.press(u"Command1_0"_s);
    f.press(u"Command1_1"_s);
    QVERIFY(f.platform.saveRequests.isEmpty());
    QVERIFY(f.platform.openRequests.isEmpty());
    // The choosers leave the process's folder alone.
    QCOMPARE(QDir::currentPath(), startFolder);
    QCOMPARE(f.app.settings.HtmlDirectory, f.path(u"deleted"_s));
}

// Without a name to write, OK ends in one message. The dialog stays open so that the name can be
// filled in, and no browser is started.
void TestDialogHtml::emptyFileName() {
    Fixture f;
    f.press(u"OKButton"_s);
    QCOMPARE(f.platform.messageTexts(), QStringList{u"Please Select an Html file for save"_s});
    QCOMPARE(f.platform.messages[0].buttons, MessageButtons::Ok);
    QCOMPARE(f.platform.messages[0].title, QString());
    QVERIFY(f.dialog->isVisible());
    QVERIFY(f.platform.launches.isEmpty());
}

// The table of questions asked when the target exists. With an insert file named there is one
// question, whether to replace the target. Without one, the first question offers to insert into
// the target itself; No leads to a second about replacing it with a new page. Cancel stops at
// either step.
void TestDialogHtml::questionTable_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("withText2");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("outcome"); // new, insert-text2, insert-target, stop
    using A = MessageAnswer;
    const QString replaceText2 = u"Would you like to replace'out.html' ?"_s;
    const QString insertTarget = u"Would you like to insert html into 'out.html' ?"_s;
    const QString replaceNew = u"Would you like to replace 'out.html' as a new file ?"_s;
    QTest::newRow("new target, no insert file") << false << false << QList<A>{} << QStringList{} << u"new"_s;
    QTest::newRow("new target, insert file")
        << false << true << QList<A>{} << QStringList{} << u"insert-text2"_s;
    QTest::newRow("existing, insert file, Yes")
        << true << true << QList<A>{A::Yes} << QStringList{replaceText2} << u"insert-text2"_s;
    QTest::newRow("existing, insert file, No")
        << true << true << QList<A>{A::No} << QStringList{replaceText2} << u"stop"_s;
    QTest::newRow("existing, insert file, Cancel")
        << true << true << QList<A>{A::Cancel} << QStringList{replaceText2} << u"stop"_s;
    QTest::newRow("existing, Yes: into itself")
        << true << false << QList<A>{A::Yes} << QStringList{insertTarget} << u"insert-target"_s;
    QTest::newRow("existing, Cancel")
        << true << false << QList<A>{A::Cancel} << QStringList{insertTarget} << u"stop"_s;
    // Two answers for two questions: No declines inserting into out.html, Yes then agrees to
    // replace it, so the old content is gone and a complete new page is written.
    QTest::newRow("existing, No, Yes: new page")
        << true << false << QList<A>{A::No, A::Yes} << QStringList{insertTarget, replaceNew} << u"new"_s;
    QTest::newRow("existing, No, No")
        << true << false << QList<A>{A::No, A::No} << QStringList{insertTarget, replaceNew} << u"stop"_s;
    QTest::newRow("existing, No, Cancel")
        << true << false << QList<A>{A::No, A::Cancel} << QStringList{insertTarget, replaceNew} << u"stop"_s;
}

void TestDialogHtml::questionTable() {
    QFETCH(bool, targetExists);
    QFETCH(bool, withText2);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, outcome);
    Fixture f;
    const QByteArray oldTarget = "<html><body>\r\nold</body></html>";
    if (targetExists) {
        writeFile(f.path(u"out.html"_s), oldTarget);
    }
    // Written for every row, also where it is not named in the dialog, so that the check at the
    // end can read it back without a special case.
    writeFile(f.path(u"pages/mine.html"_s), userPage);
    f.box(u"Text1"_s)->setText(u"out.html"_s); // relative: in the working folder
    if (withText2) {
        f.box(u"Text2"_s)->setText(f.path(u"pages/mine.html"_s));
    }
    f.platform.messageAnswers = answers;
    f.press(u"OKButton"_s);

    // The whole list is compared, which also shows that no further question and no error message
    // came up.
    QCOMPARE(f.platform.messageTexts(), questions);
    for (const MessageRequest& question : std::as_const(f.platform.messages)) {
        QCOMPARE(question.title, u"File Already Exists"_s);
        QCOMPARE(question.buttons, MessageButtons::YesNoCancel);
    }
    QByteArray expected;
    if (outcome == u"new"_s) {
        expected = newPage();
    } else if (outcome == u"insert-text2"_s) {
        // The user's lines come back with CR LF and the end tag keeps its capitals. The two breaks
        // at the end are the one that closed the user's last line and the one added by writing the
        // file.
        expected = bom + "<html><body>\r\n<p>mine</p>\r\n" + generated() + "</BODY></html>\r\n\r\n";
    } else if (outcome == u"insert-target"_s) {
        // The old target had no line end after "</html>". Reading it line by line supplies one and
        // writing adds another, so the result ends in two breaks here as well.
        expected = bom + "<html><body>\r\nold" + generated() + "</body></html>\r\n\r\n";
    } else {
        // A stopped save leaves the target byte for byte as it was, and a target that did not
        // exist is not created.
        expected = targetExists ? oldTarget : QByteArray("<missing>");
    }
    QCOMPARE(readFile(f.path(u"out.html"_s)), expected);
    QCOMPARE(readFile(f.path(u"pages/mine.html"_s)), userPage); // the source is only read
    // Staying open goes with "stop" and closing with a written page; a launch of the browser goes
    // with the closing.
    QCOMPARE(f.dialog->isVisible(), outcome == u"stop"_s);
    QCOMPARE(f.platform.launches.size(), outcome == u"stop"_s ? 0 : 1);
}

// Problems met while inserting into a page. In the last row %1 is replaced by the full path; the
// other messages have no place marker, and QString::arg returns those unchanged.
void TestDialogHtml::insertionProblems_data() {
    QTest::addColumn<QString>("insertionText");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty insertion text")
        << QString() << u"pages/mine.html"_s << u"Please enter some text to use as an insertion point"_s;
    QTest::newRow("not found") << u"</head>"_s << u"pages/mine.html"_s << u"Text For Insertion Not Found"_s;
    QTest::newRow("source missing") << u"</body>"_s << u"pages/gone.html"_s
                                    << u"The file %1 cannot be read: the file does not exist"_s;
}

void TestDialogHtml::insertionProblems() {
    QFETCH(QString, insertionText);
    QFETCH(QString, source);
    QFETCH(QString, message);
    Fixture f;
    writeFile(f.path(u"pages/mine.html"_s), userPage);
    f.box(u"Text1"_s)->setText(f.path(u"out.html"_s));
    // A relative name, as in the rows of the table. The message about the missing file names the
    // full path, which shows where the dialog looked.
    f.box(u"Text2"_s)->setText(source);
    f.box(u"Text3"_s)->setText(insertionText);
    f.press(u"OKButton"_s);
    QCOMPARE(f.platform.messageTexts(), QStringList{message.arg(f.path(source))});
    QCOMPARE(f.platform.messages[0].buttons, MessageButtons::Ok);
    // The problem must be found before the target is opened for writing, or an empty out.html
    // would be left behind.
    QVERIFY(!QFile::exists(f.path(u"out.html"_s)));
    QVERIFY(f.dialog->isVisible());
    QVERIFY(f.platform.launches.isEmpty());
}

void TestDialogHtml::templateFailureWritesNothing() {
    Fixture f;
    writeFile(f.path(u"out.html"_s), "keep me");
    f.box(u"txteditor_2"_s)->setText(u"Missing Template.qvm"_s);
    f.box(u"Text1"_s)->setText(f.path(u"out.html"_s));
    // Declines the insertion and agrees to a new page, so that the save gets past both questions
    // and reaches the loading of the template.
    f.platform.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    f.press(u"OKButton"_s);
    // The third message, after the two questions. It names the template as it was typed, without a
    // folder. Although the user agreed to replace the file, its content must survive, because the
    // page is composed before anything is written.
    QCOMPARE(f.platform.messageTexts().last(), u"Error loading HTML template file: Missing Template.qvm"_s);
    QCOMPARE(readFile(f.path(u"out.html"_s)), QByteArray("keep me"));
    QVERIFY(f.dialog->isVisible());
    QVERIFY(f.platform.launches.isEmpty());
}

void TestDialogHtml::writeFailureKeepsTheOldFile() {
    Fixture f;
    const QString target = f.path(u"locked.html"_s);
    writeFile(target, "old page");
    // The target can be read but not written, so the save gets as far as writing and fails there.
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner));
    f.box(u"Text1"_s)->setText(target);
    f.platform.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    f.press(u"OKButton"_s);
    QCOMPARE(f.platform.messages.size(), 3);
    // The reason after the colon comes from the system and differs between platforms, so the test
    // fixes the part before it and leaves the rest open.
    QVERIFY2(
        f.platform.messages[2].text.startsWith(u"The web page could not be saved as "_s + target + u": "_s),
        qPrintable(f.platform.messages[2].text));
    // Longer than the fixed words and the path together, that is, some reason really follows the
    // colon. The path is put in another place than in the message, which makes no difference to
    // the length.
    QVERIFY(f.platform.messages[2].text.size() >
            (u"The web page could not be saved as : "_s + target).size());
    QCOMPARE(readFile(target), QByteArray("old page"));
    QVERIFY(f.dialog->isVisible());
    QVERIFY(f.platform.launches.isEmpty());
}

void TestDialogHtml::browser_data() {
    QTest::addColumn<QString>("browser");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // %1: the page
    QTest::addColumn<QString>("message");
    // The setting is a command line: the first word is the program, the others are its options,
    // and the page is added as the last argument.
    QTest::newRow("browser with an option") << u"firefox --new-window"_s << true << u"firefox"_s
                                            << QStringList{u"--new-window"_s, u"%1"_s} << QString();
    // The quotes keep the space inside the program's path. Without them the first word would be
    // "/opt/my".
    QTest::newRow("browser that does not start")
        << u"\"/opt/my browser/run\""_s << false << u"/opt/my browser/run"_s << QStringList{u"%1"_s}
        << u"The web page was saved as %1, but the web browser could not be started: /opt/my browser/run"_s;
    QTest::newRow("no browser set: the desktop opens it")
        << QString() << true << QString() << QStringList{} << QString();
}

void TestDialogHtml::browser() {
    QFETCH(QString, browser);
    QFETCH(bool, starts);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Fixture f;
    // Changed after the dialog was built, so the browser setting is evidently read when OK is
    // pressed and not kept from the start.
    f.app.settings.DefaultBrowser = browser;
    f.platform.launchSucceeds = starts;
    // The space in the name shows that the page is passed as one argument and is not split like
    // the setting is.
    const QString page = f.path(u"pages/new page.html"_s);
    f.box(u"Text1"_s)->setText(page);
    f.press(u"OKButton"_s);
    QCOMPARE(readFile(page), newPage());
    // With no browser set the platform's own way of opening a document is used, and no program is
    // launched by the dialog.
    if (program.isEmpty()) {
        QVERIFY(f.platform.launches.isEmpty());
        QCOMPARE(f.platform.openedDocuments, QStringList{page});
    } else {
        QCOMPARE(f.platform.launches.size(), 1);
        QCOMPARE(f.platform.launches[0].program, program);
        // Puts the page in place of %1. An option such as "--new-window" has no marker and passes
        // through unchanged.
        for (QString& argument : arguments) {
            argument = argument.arg(page);
        }
        QCOMPARE(f.platform.launches[0].arguments, arguments);
    }
    QCOMPARE(f.platform.messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message.arg(page)});
    // Saved: the dialog closes whether or not the browser started.
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
}

// The desktop's opener ends at once; when it found no browser, the user learns
// where the page is, after the dialog has gone.
void TestDialogHtml::desktopOpenerWithoutBrowser() {
    // Zero means that the opener found a browser; 3 stands for any failure. Each round has its own
    // fixture, so messages of the first cannot show up in the second.
    for (const int exitCode : {0, 3}) {
        Fixture f;
        f.app.settings.DefaultBrowser = u"xdg-open"_s;
        const QString page = f.path(u"pages/p.html"_s);
        f.box(u"Text1"_s)->setText(page);
        f.press(u"OKButton"_s);
        QCOMPARE(readFile(page), newPage());
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.platform.launches.size(), 1);
        QCOMPARE(f.platform.launches[0].program, u"xdg-open"_s);
        QCOMPARE(f.platform.launches[0].arguments, QStringList{page});
        QVERIFY(f.platform.messages.isEmpty());
        // The scripted platform keeps the function to be called when the opener ends, so the test
        // decides when that happens and with which exit code. Nothing may be said before then.
        QCOMPARE(f.platform.openerEnds.size(), 1);
        // The dialog is destroyed before the function runs, so the function must not reach back
        // into it; it has to carry the path of the page and report through the application state
        // or the platform.
        f.dialog.reset();
        f.platform.openerEnds[0](exitCode);
        QCOMPARE(
            f.platform.messageTexts(),
            exitCode == 0
                ? QStringList{}
                : QStringList{u"The web page was saved as %1, but no web browser opened it."_s.arg(page)});
    }
    // An opener that cannot be started is said at once.
    Fixture f;
    f.app.settings.DefaultBrowser = u"/usr/bin/xdg-open"_s;
    f.platform.launchSucceeds = false;
    const QString page = f.path(u"pages/p.html"_s);
    f.box(u"Text1"_s)->setText(page);
    f.press(u"OKButton"_s);
    QCOMPARE(
        f.platform.messageTexts(),
        QStringList{
            u"The web page was saved as %1, but the web browser could not be started: /usr/bin/xdg-open"_s
                .arg(page)});
    // A program that did not start has no end to wait for. A function left registered here could
    // lead to a second message about the same page.
    QVERIFY(f.platform.openerEnds.isEmpty());
}

// The insertion choices count only when the test goes into a page.
void TestDialogHtml::insertionControlsFollowTheFiles() {
    Fixture f;
    QWidget* insertion = control<QGroupBox>(f.dialog.get(), u"Frame1"_s);
    // With neither file named, a new page would be made and there is nothing to insert into.
    QVERIFY(!insertion->isEnabled());
    f.box(u"Text1"_s)->setText(u"new.html"_s);
    QVERIFY(!insertion->isEnabled());
    writeFile(f.path(u"there.html"_s), userPage);
    f.box(u"Text1"_s)->setText(u"there.html"_s); // may receive the test
    QVERIFY(insertion->isEnabled());
    f.box(u"Text1"_s)->setText(u"new.html"_s);
    // The page named here does not exist: naming a file to insert into is enough to enable the
    // choices, while the file to write counts when it exists. A missing page is reported when OK
    // is pressed.
    f.box(u"Text2"_s)->setText(u"pages/mine.html"_s);
    QVERIFY(insertion->isEnabled());
}

// The example addresses of a fresh installation are shown as none; the
// settings keep them until the user types another.
void TestDialogHtml::exampleAddressesShownAsNone() {
    Fixture f;
    f.app.settings.DefaultEmail = DefaultEmailAddress;
    f.app.settings.DefaultNextPage = DefaultNextPageAddress;
    // A second dialog, because the fixture's own one filled its boxes before the settings were
    // changed. It is declared after the fixture and is therefore destroyed first.
    DialogHTML dialog(f.app);
    QCOMPARE(control<QLineEdit>(&dialog, u"txtEmail"_s)->text(), QString());
    QCOMPARE(control<QLineEdit>(&dialog, u"txtNextPage"_s)->text(), QString());
    // The empty box still carries a hint as placeholder text, which is not part of its content and
    // does not reach the settings or the page.
    QVERIFY(!control<QLineEdit>(&dialog, u"txtEmail"_s)->placeholderText().isEmpty());
    // Filling the box with nothing must not count as a change by the user, or opening the dialog
    // would already wipe the setting.
    QCOMPARE(f.app.settings.DefaultEmail, DefaultEmailAddress);
    const QString page = f.path(u"example.html"_s);
    control<QLineEdit>(&dialog, u"Text1"_s)->setText(page);
    control<QPushButton>(&dialog, u"OKButton"_s)->click();
    // The template has "[EMAIL]|[NEXT PAGE]" between the heading and the question. With both
    // addresses taken as none, the bar alone is left.
    QVERIFY(readFile(page).contains("<h1>Saved title</h1>|<p>"));
}

void TestDialogHtml::opensModallyOnTheDocumentInMemory() {
    Fixture f;
    f.dialog.reset();
    // Changes the parsed title and leaves TestFileText with "Saved title". The page must show the
    // new one, so it is made from the parsed document and not from the text again.
    f.app.document.TestTitle = u"Edited, not saved"_s;
    const QString page = f.path(u"edited.html"_s);
    // The step stands in for the user while the dialog is open. It holds page and fixture by
    // reference, which is sound because both outlive the call of openhtmleditor below.
    f.platform.modalSteps.append([&](QDialog& dialog) {
        control<QLineEdit>(&dialog, u"Text1"_s)->setText(page);
        control<QPushButton>(&dialog, u"OKButton"_s)->click();
    });
    openhtmleditor(f.app, nullptr);
    QCOMPARE(f.platform.modalDialogs, QStringList{u"DialogHTML"_s});
    QCOMPARE(readFile(page), newPage("Edited, not saved"));
}

// The results address is a setting as the other addresses are, and the page
// written names the test in memory by its fingerprint.
void TestDialogHtml::resultsAddressGoesIntoThePage() {
    Fixture f;
    // A header and nothing else, so the one paragraph to be checked stands at the start of the
    // generated text. The address is put in an attribute, where an ampersand has to be escaped.
    writeFile(f.path(u"r.qvm"_s), "[HEADER]<p data-url=\"[RESULTS URL]\">[TEST FINGERPRINT]</p>[/HEADER]");
    f.box(u"txteditor_2"_s)->setText(u"r.qvm"_s);
    f.box(u"txtResultsUrl"_s)->setText(u"http://127.0.0.1:8080/results?a=1&b=2"_s);
    QCOMPARE(f.app.settings.DefaultResultsUrl, u"http://127.0.0.1:8080/results?a=1&b=2"_s);
    // Edited after parsing. The expected fingerprint is computed from the same document further
    // down, so a page naming the state before the edit would fail.
    f.app.document.TestTitle = u"Edited, not saved"_s;
    f.box(u"Text1"_s)->setText(u"r.html"_s);
    f.press(u"OKButton"_s);
    QCOMPARE(f.platform.messageTexts(), QStringList());
    const QByteArray page = readFile(f.path(u"r.html"_s));
    // The setting keeps the address as typed, with a bare "&"; escaping it as "&amp;" happens on
    // the way into the page.
    const QByteArray expected = "<p data-url=\"http://127.0.0.1:8080/results?a=1&amp;b=2\">" +
                                TestFingerprint(f.app.document).toLatin1() + "</p>";
    QVERIFY2(page.contains(expected), page.constData());

    // A new dialog shows the address the settings hold.
    DialogHTML again(f.app);
    QCOMPARE(control<QLineEdit>(&again, u"txtResultsUrl"_s)->text(),
             u"http://127.0.0.1:8080/results?a=1&b=2"_s);
}

// Creates a QApplication, which widgets need before the first one is built. The moc file is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestDialogHtml)
#include "test_dialoghtml.moc"
