/*
 * Runs the editor's window: a home page and eight tab pages over one shared document, together
 * with opening, saving and leaving. Edits made on the pages go to EditorDocument, whose signals
 * come back here and refresh all the pages with the parts that changed. To replace the open test,
 * the document is reset and filled, the history starts anew, the pages reload and the home page is
 * shown, in that order. Two fields steer much of the rest: shownTab, -1 on the home page, and
 * ownFile, the file that may be overwritten without a question.
 */
#include "editor/frmtesteditor.h"

#include "core/appstate.h"
#include "core/reportfileerror.h"
#include "core/testfiles.h"
#include "core/testwarnings.h"
#include "document/testreader.h"
#include "editor/abouttab.h"
#include "editor/analysistab.h"
#include "editor/automationtab.h"
#include "editor/exporttab.h"
#include "editor/optionstab.h"
#include "editor/questionstab.h"
#include "editor/subscalestab.h"
#include "editor/templatetab.h"
#include "platform/platform.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/menulabel.h"
#include "ui/navigator.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {

using namespace editorui;

namespace {

const QString CannotBeSaved = QStringLiteral("Test Cannot Be Saved");
const QString ToEditorMenu = QStringLiteral("&Return To Editor Menu");
const QString ToMainMenu = QStringLiteral("&Return To Main Menu");
const QString UntitledFile = QStringLiteral("untitled.qvr");

} // namespace

// Form_Load() has to come last: it fills the pages and the file entries of the menu, so both must
// have been built.
frmTestEditor::frmTestEditor(AppState& app, QWidget* parent)
    : QMainWindow(parent), app(app), editor(app.document) {
    setObjectName(QStringLiteral("frmTestEditor"));
    setWindowTitle(QStringLiteral("Quillet Editor"));
    // Eight pages in the designed size: the window's text is a point smaller
    // than the desktop's.
    QFont small = font();
    // A font of 9 points becomes 8 and one of 7.5 becomes 7, the lower limit. A font sized in
    // pixels reports -1 and so also gets 7. The font is set before the controls are built, because
    // fitCaptions() measures with the font a button has at that moment.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    setFont(small);
    buildControls();
    buildMenus();
    connect(&editor, &EditorDocument::modifiedChanged, this, [this] { updateCaption(); });
    connect(&editor, &EditorDocument::changed, this, [this](unsigned parts) { refreshPages(parts); });
    // The pages are refreshed before the switch, so the page brought up already shows the restored
    // state. A place of -1, which stands for the home page, leaves the shown page where it is.
    connect(&editor, &EditorDocument::restored, this, [this](unsigned parts, int place) {
        refreshPages(parts);
        // Undo and redo show the page of the change they undo or redo.
        if (place >= 0 && place < 8 && place != shownTab) {
            showPage(place, false);
        }
    });
    Form_Load();
}

frmTestEditor::~frmTestEditor() = default;

const QuestionPage& frmTestEditor::questionPage() const {
    return questions->questionPage();
}

// ---- Building the window

void frmTestEditor::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("editorArea"));
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);

    tbsOptions = new QTabBar(central);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions->setExpanding(false);
    tbsOptions->setDrawBase(true);
    tbsOptions->setUsesScrollButtons(false);
    tbsOptions->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 3px 5px; border: 1px solid palette(mid); border-bottom: none;"
                       " background: palette(button); margin-right: 1px; }"
                       " QTabBar::tab:selected { background: palette(base); }"));
    const QString captions[8] = {QStringLiteral("About Test"), QStringLiteral("Sub-Scales"),
                                 QStringLiteral("Template"),   QStringLiteral("Questions"),
                                 QStringLiteral("Analysis"),   QStringLiteral("Options"),
                                 QStringLiteral("Automation"), QStringLiteral("Export")};
    for (const QString& caption : captions) {
        tbsOptions->addTab(caption);
    }
    tbsOptions->setTabToolTip(0, QStringLiteral("General information about test"));
    // The tab bar keeps its current tab while the home page is shown. A click on that tab changes
    // nothing in the bar, so currentChanged stays silent and only this signal leads back to the
    // page.
    connect(tbsOptions, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0) {
            tbsOptions_Click(tab);
        }
    });
    // Catches changes of tab made without a click, as from the keyboard. Changes made by
    // showPage() are held off by selecting, and a tab the click has already shown by the
    // comparison with shownTab. The connection follows the addTab() calls because adding the first
    // tab makes it current, which would call for pages that do not exist yet.
    connect(tbsOptions, &QTabBar::currentChanged, this, [this](int tab) {
        if (!selecting && tab >= 0 && tab != shownTab) {
            tbsOptions_Click(tab);
        }
    });
    layout->addWidget(tbsOptions);

    pages = new QStackedWidget(central);
    pages->setObjectName(QStringLiteral("pages"));
    layout->addWidget(pages, 1);

    // The home page.
    auto* home = new QWidget(pages);
    home->setObjectName(QStringLiteral("home"));
    auto* homeLayout = new QVBoxLayout(home);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    Picture1 = new GradientWidget(home);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(TwipsToPixels(900));
    auto* bannerLayout = new QHBoxLayout(Picture1);
    auto* title = new QLabel(QStringLiteral("Quillet Editor"), Picture1);
    title->setObjectName(QStringLiteral("lbltitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    bannerLayout->addWidget(title);
    homeLayout->addWidget(Picture1);
    lblinstructions = new QLabel(home);
    lblinstructions->setObjectName(QStringLiteral("lblinstructions"));
    lblinstructions->setWordWrap(true);
    lblinstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblinstructions->setMargin(8);
    homeLayout->addWidget(lblinstructions, 1);
    Frame23 = new QFrame(home);
    Frame23->setObjectName(QStringLiteral("Frame23"));
    Frame23->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QHBoxLayout(Frame23);
    Picture2 = new QLabel(Frame23);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    Picture2->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no clicked signal, so eventFilter() watches for the mouse button and does
    // what Label10 does.
    Picture2->installEventFilter(this);
    Label10 = new MenuLabel(QStringLiteral("Save Test As &WWW Page"), Frame23);
    Label10->setObjectName(QStringLiteral("Label10"));
    connect(Label10, &MenuLabel::clicked, this, [this] { openhtmleditor(); });
    frameLayout->addWidget(Picture2);
    frameLayout->addWidget(Label10, 1);
    homeLayout->addWidget(Frame23);
    // The home page must be added first: showPage() counts on it being at index 0 and the tab
    // pages following from 1.
    pages->addWidget(home);

    // The pages are created without a parent; adding them to the stack below makes the stack their
    // owner.
    about = new AboutTab(app, editor);
    subscales = new SubscalesTab(app, editor);
    answerTemplate = new TemplateTab(app, editor);
    questions = new QuestionsTab(app, editor);
    analysis = new AnalysisTab(app, editor);
    options = new OptionsTab(app, editor);
    automation = new AutomationTab(app, editor);
    exporting = new ExportTab(app, editor);
    // The order here must match the captions of the tab bar and the place each page passes to its
    // base class, since one index serves them all.
    EditorTab* tabs[8] = {about,    subscales, answerTemplate, questions,
                          analysis, options,   automation,     exporting};
    for (int i = 0; i < 8; ++i) {
        picOptions[i] = tabs[i];
        picOptions[i]->setObjectName(named("picOptions", i));
        picOptions[i]->setEnabled(false);
        pages->addWidget(picOptions[i]);
    }

    auto* buttons = new QHBoxLayout;
    Command2 = makeButton(QStringLiteral("Command2"), ToMainMenu, central);
    Command1 = makeButton(QStringLiteral("Command1"), QStringLiteral("&Save Test"), central);
    Quit = makeButton(QStringLiteral("Quit"), QStringLiteral("&Quit"), central);
    // The one button for both ways back: wide enough for either caption.
    fitCaptions(Command2, {ToMainMenu, ToEditorMenu}, 2250);
    // These calls replace the smaller minimum width that makeButton() has set.
    fitCaptions(Command1, {Command1->text()}, 1215);
    fitCaptions(Quit, {Quit->text()}, 1215);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Quit, &QPushButton::clicked, this, [this] { Quit_Click(); });
    buttons->addWidget(Command2);
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Quit);
    layout->addLayout(buttons);

    // Typing in any box goes to the editor's history; the boxes' own undo
    // keys are left to it.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        box->installEventFilter(this);
    }
    for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>()) {
        box->installEventFilter(this);
    }
}

// Creates all the actions once. The entries for test files start hidden and without a caption, and
// updatefilelist() later shows and names as many as it needs.
void frmTestEditor::buildMenus() {
    auto addAction = [this](QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                            auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        if (!key.isEmpty()) {
            action->setShortcut(key);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFileMenu"));
    addAction(mnuFile, named("mnufile", 1), QStringLiteral("&New Test"), QKeySequence::New,
              [this] { mnufile_Click(1); });
    addAction(mnuFile, named("mnufile", 2), QStringLiteral("&Open Test"), QKeySequence::Open,
              [this] { mnufile_Click(2); });
    mnuFile->addSeparator();
    addAction(mnuFile, QStringLiteral("mnufilesave"), QStringLiteral("&Save Test"), QKeySequence::Save,
              [this] { mnufilesave_Click(); });
    addAction(mnuFile, QStringLiteral("mnufilesaveas"), QStringLiteral("Save &As"), QKeySequence(),
              [this] { mnufilesaveas_Click(); });
    savehtml = addAction(mnuFile, QStringLiteral("savehtml"), QStringLiteral("Save as &html"), QKeySequence(),
                         [this] { openhtmleditor(); });
    mnubar = mnuFile->addSeparator();
    mnubar->setObjectName(QStringLiteral("mnubar"));
    mnubar->setVisible(false);
    // The entries are numbered from 1, and n is captured by value so that each action keeps its
    // own number after the loop.
    for (int n = 1; n <= MenuFileListCapacity; ++n) {
        mnuop[n] =
            addAction(mnuFile, named("mnuop", n), QString(), QKeySequence(), [this, n] { mnuop_Click(n); });
        mnuop[n]->setVisible(false);
    }
    mnuFile->addSeparator();
    addAction(mnuFile, QStringLiteral("quiteditor"), QStringLiteral("&Quit"), QKeySequence(),
              [this] { quiteditor_Click(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEditMenu"));
    // Actions made by the undo stack follow it by themselves: they are enabled only when there is
    // something to undo or redo.
    QAction* undo = editor.undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("mnuundo"));
    // This key and the two for Redo are the combinations that eventFilter() keeps from the text
    // boxes, so the two places must be changed together.
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = editor.undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("mnuredo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptionsMenu"));
    addAction(options, QStringLiteral("gen"), QStringLiteral("&General Options"), QKeySequence(),
              [this] { gen_Click(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelpMenu"));
    addAction(help, QStringLiteral("hlp"), QStringLiteral("Help"), QKeySequence(), [this] { hlp_Click(); });
    addAction(help, QStringLiteral("about"), QStringLiteral("&About Quillet"), QKeySequence(),
              [this] { about_Click(); });

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] { hlp_Click(); });
    // Moving on from the last tab wraps round: with eight tabs, (7 + 1) % 8 gives 0.
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextTab->setContext(Qt::WindowShortcut);
    connect(nextTab, &QShortcut::activated, this,
            [this] { tbsOptions_Click((tbsOptions->currentIndex() + 1) % tbsOptions->count()); });
}

// ---- Loading and the home page

void frmTestEditor::Form_Load() {
    // The minimum size below is taken from this size, so the resize has to come first. Further
    // down, loadFile() fills the document before LoadTestIntoEditor() shows it.
    resize(TwipsToPixels(WidthTwips), TwipsToPixels(HeightTwips));
    // The designed size is the smallest; the pages' boxes and lists take any room beyond it.
    setMinimumSize(size());
    CentreOnScreen(*this);
    loadFile(app.document.TestFileName);
    LoadTestIntoEditor();
    PaintGradient(*Picture1, MainMenuGradient());
    ShowEditorHome();
}

// Reads path into the document, or prepares an empty test when path is empty or the reading fails.
// An absolute path passes through absoluteFilePath() unchanged, so the bare names of the main menu
// and the full paths of the file dialog both work. It only changes the document and the history;
// the caller must follow it with LoadTestIntoEditor().
void frmTestEditor::loadFile(const QString& path) {
    TestDocument& doc = app.document;
    // A bare name (the main menu's list) lies in the working folder.
    const bool read = path.isEmpty() ||
                      LoadAndParseTest(app, QDir(app.settings.DefaultDirectory).absoluteFilePath(path), this);
    if (path.isEmpty() || !read) {
        // A file that cannot be read or is damaged has been reported; the editor
        // starts an empty test without a name rather than one that would save
        // over it with what little was read.
        if (!read) {
            ResetTest(doc);
        }
        ParseTest(doc);
        if (path.isEmpty() && doc.TestFileText.isEmpty()) {
            // A test begun from nothing reports and exports what a first test needs.
            SetNewTestOptions(doc);
        }
    }
    // This takes the name the document ended up with, not the path that was asked for.
    // SaveTestFile() compares its target with it to decide whether to ask before replacing a file.
    ownFile = doc.TestFileName;
    // The history starts only now, when the document is complete, so the steps of loading are not
    // part of it.
    editor.reset();
}

// The tab bar is left as it is, so its current tab says nothing about whether the home page is
// shown; shownTab does. Saving as a web page is offered only for a test that has a file name.
void frmTestEditor::ShowEditorHome() {
    shownTab = -1;
    editor.setPlace(-1);
    for (EditorTab* p : picOptions) {
        p->setEnabled(false);
    }
    pages->setCurrentIndex(0);
    const QString name = app.document.TestFileName;
    lblinstructions->setText(ToWidgetText(EditorHomeText(name)));
    Frame23->setVisible(!name.isEmpty());
    savehtml->setEnabled(!name.isEmpty());
    Command2->setText(ToMainMenu);
}

void frmTestEditor::tbsOptions_Click(int tab) {
    if (tab < 0 || tab >= 8) {
        return;
    }
    showPage(tab, true);
}

// Brings up a page for a click, for undo and redo, or for a text that has to be put right. Only a
// click calls shown() on the Questions page, whichever tab it was; the other two must not move the
// page away from the question they are about. Nothing is refreshed here, because refreshPages()
// keeps hidden pages up to date as well.
void frmTestEditor::showPage(int tab, bool clicked) {
    {
        // Filling raises selecting for this block only, so the currentChanged signal caused by the
        // next line is not taken for a choice of the user.
        Filling guard(selecting);
        tbsOptions->setCurrentIndex(tab);
    }
    Command2->setText(ToEditorMenu);
    for (int i = 0; i < 8; ++i) {
        picOptions[i]->setEnabled(i == tab);
    }
    // The home page sits at index 0, so tab 3 is index 4 of the stack.
    pages->setCurrentIndex(tab + 1);
    shownTab = tab;
    // Changes made from here on belong to this page, and undo or redo hands the place back through
    // the restored signal.
    editor.setPlace(tab);
    if (clicked) {
        // A tab clicked shows the last question on the Questions page.
        questions->shown();
    }
}

// The first tab asks for context 4002 and the last for 4009; the home page has the editor's
// general topic.
QString frmTestEditor::helpTopic() const {
    return shownTab >= 0 ? HelpTopic::EditorContext(4002 + shownTab) : HelpTopic::Editor;
}

// Qt replaces "[*]" in a title with its mark for unsaved changes when setWindowModified() is true,
// and with nothing otherwise.
void frmTestEditor::updateCaption() {
    setWindowTitle(EditorCaption(app.document.TestFileName) + QStringLiteral("[*]"));
    setWindowModified(editor.isModified());
}

// Shows what the document already holds, so it must follow loadFile() or a reset. The three
// loaded() calls come before the refresh, which then fills the controls of all the pages.
void frmTestEditor::LoadTestIntoEditor() {
    updatefilelist();
    updateCaption();
    subscales->loaded();
    answerTemplate->loaded();
    questions->loaded();
    refreshPages(AllParts);
}

// Hidden pages are refreshed too, since showPage() relies on them being current.
void frmTestEditor::refreshPages(unsigned parts) {
    for (EditorTab* p : picOptions) {
        p->refresh(parts);
    }
}

// ---- Files

void frmTestEditor::updatefilelist() {
    // Lists the test files of the default directory in the File menu. Entry n opens MenuFileList[n
    // - 1]: with three files, entries 1 to 3 are shown with their paths at 0 to 2, and the rest
    // are hidden and blank. Files beyond the menu's capacity are left out.
    QDir folder(app.settings.DefaultDirectory);
    const QStringList names = folder.entryList({QStringLiteral("*.qvr")}, QDir::Files, QDir::Name);
    const QStringList captions = MenuFileCaptions(names);
    MenuFileList.clear();
    for (int n = 1; n <= MenuFileListCapacity; ++n) {
        const bool used = n <= captions.size();
        mnuop[n]->setVisible(used);
        mnuop[n]->setText(used ? captions[n - 1] : QString());
        if (used) {
            MenuFileList << folder.filePath(names[n - 1]);
        }
    }
    mnubar->setVisible(!captions.isEmpty());
}

void frmTestEditor::openhtmleditor() {
    // The dialog works on the test as it stands, unsaved edits included.
    app.navigator->saveAsWebPage(this);
}

// Answers 1 when the user must stay, -1 when nothing is left unsaved, and 0 when the edits are to
// be dropped. Callers compare with 1 only, so both other answers let them go on.
int frmTestEditor::ConfirmSaveChanges() {
    if (!editor.isModified()) {
        return -1;
    }
    const MessageAnswer answer = app.platform.message(
        MessageRequest{QStringLiteral("Do you Want to Save Changes?"), QStringLiteral("Confirm"),
                       MessageButtons::YesNoCancel, MessageIcon::Question},
        this);
    switch (answer) {
    case MessageAnswer::Yes: {
        // SaveTestAs() only ever sets this flag, so it has to be cleared before each use.
        SaveAsCancelled = false;
        const bool saved = app.document.TestFileName.isEmpty() ? SaveTestAs() : SaveTestFile();
        // Leaving after a failed save would lose the edits: stay.
        return (SaveAsCancelled || !saved) ? 1 : -1;
    }
    case MessageAnswer::No:
        return 0;
    // Cancel, or any answer other than Yes and No, keeps the user in the editor.
    default:
        return 1;
    }
}

// This and SaveTestFile() call each other, but not without end: SaveTestFile() turns to this
// dialog only while the document has no name, and here a name is set before the call goes back.
bool frmTestEditor::SaveTestAs() {
    FileChooserRequest request;
    request.title = QStringLiteral("Save Test As");
    request.filter = QStringLiteral("Text Files (*.qvr)|*.qvr| All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("qvr");
    request.folder = app.settings.DefaultDirectory;
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (!chosen || chosen->isEmpty()) {
        SaveAsCancelled = true;
        return false;
    }
    // Both names must be in place before SaveTestFile() runs. With an empty document name it would
    // open this dialog again, and with a different ownFile it would ask a second time about
    // replacing the file.
    app.document.TestFileName = *chosen;
    // The dialog asked before replacing an existing file.
    ownFile = *chosen;
    // Cleared so that its value after the save tells whether keepableTexts() has brought up a page
    // with a text to correct. Going home would then hide that page again.
    showingUnkept = false;
    const bool saved = SaveTestFile();
    if (!showingUnkept) {
        ShowEditorHome();
    }
    return saved;
}

// Answers true only when the file has been written. The checks run in a fixed order: a name, a
// target that is the test's own or may be replaced, texts the file can hold, and nothing else it
// would lose. Only then is the disk touched, so a refusal at any point leaves the old file as it
// was.
bool frmTestEditor::SaveTestFile() {
    TestDocument& doc = app.document;
    if (doc.TestFileName.isEmpty()) {
        // SaveTestAs() does the whole save itself, so its success is final. If it fails and the
        // name is still empty, the dialog was cancelled and the message is shown here; with a name
        // set, the inner call has already told the reason or asked the user.
        if (SaveTestAs()) {
            return true;
        }
        if (doc.TestFileName.isEmpty()) {
            tell(CannotBeSaved);
        }
        return false;
    }
    const QString path = doc.TestFileName;
    const QFileInfo target(path);
    // Absolute paths are compared so that a relative and a full name of one file count as equal.
    // After newTest() ownFile is empty, so an untitled.qvr that already exists in the folder leads
    // to the question.
    if (target.exists() && target.absoluteFilePath() != QFileInfo(ownFile).absoluteFilePath()) {
        const MessageAnswer replace = app.platform.message(
            MessageRequest{QStringLiteral("The file '") + path +
                               QStringLiteral("' already exists and is not the test being edited.") +
                               LineBreak + QStringLiteral("Do you want to replace it?"),
                           QStringLiteral("Confirm"), MessageButtons::YesNo, MessageIcon::Exclamation},
            this);
        if (replace != MessageAnswer::Yes) {
            tell(CannotBeSaved);
            return false;
        }
    }
    // This may change the document by replacing texts, so it has to come before the check of what
    // is still unkept and before the writing.
    if (!keepableTexts()) {
        return false;
    }
    // What the file still would not read back as it stands is never written.
    if (const QString unkept = UnkeptPart(doc); !unkept.isEmpty()) {
        tell(CannotBeSaved + LineBreak + LineBreak + QStringLiteral("The test file cannot keep ") + unkept +
             QStringLiteral(" as it stands."));
        return false;
    }
    QString error;
    if (!WriteTestFile(doc, path, &error)) {
        tell(CannotBeSaved + LineBreak + LineBreak + path + QStringLiteral(": ") + error);
        return false;
    }
    doc.TestFileText.clear();
    // These lines run only after the file was written. After a failed save the test still counts
    // as modified, and leaving the editor asks again.
    ownFile = path;
    editor.markSaved();
    updateCaption();
    // The save may have added a file to the default directory, which the File menu should now
    // list.
    updatefilelist();
    // Saved as it is: what would make the test fall short in use is said.
    if (const QStringList warnings = TestWarnings(doc); !warnings.isEmpty()) {
        // The warnings have no influence on the result, as the file is already written. The first
        // dash is put before the list and join() supplies the others, so two warnings give two
        // lines that each begin with "- ".
        app.platform.message(MessageRequest{QStringLiteral("The test was saved. Please note:") + LineBreak +
                                                LineBreak + QStringLiteral("- ") +
                                                warnings.join(LineBreak + QStringLiteral("- ")),
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::Information},
                             this);
    }
    return true;
}

// Answers true when saving may go on, either because all texts fit or because the user agreed to
// have them replaced. On refusal it leads to the first of the texts and the save is given up.
bool frmTestEditor::keepableTexts() {
    const QList<UnkeptText> unkept = UnkeptTexts(app.document);
    if (unkept.isEmpty()) {
        return true;
    }
    const MessageAnswer answer =
        app.platform.message(MessageRequest{UnkeptTextsMessage(unkept), QStringLiteral("Confirm"),
                                            MessageButtons::OkCancel, MessageIcon::Exclamation},
                             this);
    if (answer != MessageAnswer::Ok) {
        // The first of them is shown, to be put right.
        const UnkeptText& first = unkept.first();
        const int page = PageOfField(first.field);
        // The page has to be shown and enabled before showField() can give one of its controls the
        // focus. Passing false keeps the Questions page from moving to another question first.
        showPage(page, false);
        // Tells SaveTestAs() and Command1_Click() not to return to the home page.
        showingUnkept = true;
        picOptions[page]->showField(int(first.field), first.index, first.sub);
        return false;
    }
    // The replacement is an ordinary step of the document, so it can be undone and all the pages
    // show the new texts.
    editor.change(QStringLiteral("Texts the File Can Hold"), AllParts,
                  [&](TestDocument& d) { MakeKeepable(d, unkept); });
    return true;
}

// The open test is discarded before the dialog appears, so unsaved changes must have been dealt
// with by then; mnufile_Click() sees to that with ConfirmSaveChanges().
void frmTestEditor::OpenTestFile() {
    ResetTest(app.document);
    FileChooserRequest request;
    request.title = QStringLiteral("Open Test");
    request.filter = QStringLiteral("Test Files (*.qvr)|*.qvr| All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.folder = app.settings.DefaultDirectory;
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (chosen && !chosen->isEmpty()) {
        loadFile(*chosen);
    } else {
        // The reset test without a file name remains.
        ownFile.clear();
        editor.reset();
    }
    LoadTestIntoEditor();
    ShowEditorHome();
}

void frmTestEditor::newTest() {
    ResetTest(app.document);
    // The name is only proposed and no file is created. Because the test has a name, a first save
    // goes straight to this path without a dialog, and the cleared ownFile makes it ask if such a
    // file already exists.
    app.document.TestFileName = QDir(app.settings.DefaultDirectory).filePath(UntitledFile);
    SetNewTestOptions(app.document);
    ownFile.clear();
    editor.reset();
    LoadTestIntoEditor();
    ShowEditorHome();
}

void frmTestEditor::mnufile_Click(int index) {
    if (ConfirmSaveChanges() == 1) {
        return;
    }
    if (index == 1) {
        newTest();
    } else {
        OpenTestFile();
    }
}

void frmTestEditor::mnuop_Click(int index) {
    if (index < 1 || index > MenuFileList.size()) {
        return;
    }
    // The path is copied before the question is asked: saving from there runs updatefilelist(),
    // which rebuilds MenuFileList, and the same index could then mean another file.
    const QString path = MenuFileList[index - 1];
    if (ConfirmSaveChanges() == 1) {
        return;
    }
    ResetTest(app.document);
    loadFile(path);
    LoadTestIntoEditor();
    ShowEditorHome();
}

// Unlike the Save Test button, this stays on the current page when the test already has a name.
void frmTestEditor::mnufilesave_Click() {
    SaveTestFile();
}

void frmTestEditor::Command1_Click() {
    // Cleared first, so that a value left over from an earlier save cannot keep the page open.
    showingUnkept = false;
    SaveTestFile();
    // A text to be put right stays shown.
    if (!showingUnkept) {
        ShowEditorHome();
    }
}

void frmTestEditor::mnufilesaveas_Click() {
    SaveAsCancelled = false;
    SaveTestAs();
}

// ---- Leaving

bool frmTestEditor::leave() {
    if (ConfirmSaveChanges() == 1) {
        return false;
    }
    // Set before close(), so that closeEvent() does not ask about the same changes a second time.
    leaving = true;
    // The main menu is shown before this window closes, because by default Qt ends the program
    // when its last visible window is closed.
    app.navigator->showMainMenu();
    close();
    return true;
}

// On a tab page the button goes back to the home page and asks nothing, as the edits stay in the
// document. Only from the home page does it leave the editor.
void frmTestEditor::Command2_Click() {
    if (shownTab >= 0) {
        ShowEditorHome();
        return;
    }
    leave();
}

void frmTestEditor::Quit_Click() {
    leave();
}

void frmTestEditor::quiteditor_Click() {
    leave();
}

void frmTestEditor::closeEvent(QCloseEvent* event) {
    // The question is asked when the window is closed directly, as from its title bar. It is
    // skipped when leave() has already asked and while the program is ending. Ignoring the event
    // keeps the window open.
    if (!leaving && !app.platform.ending() && ConfirmSaveChanges() == 1) {
        event->ignore();
        return;
    }
    leaving = true;
    QMainWindow::closeEvent(event);
}

void frmTestEditor::gen_Click() {
    app.navigator->runOptions(this);
}

void frmTestEditor::about_Click() {
    app.navigator->showAbout();
}

void frmTestEditor::hlp_Click() {
    app.platform.showHelp(helpTopic(), this);
}

void frmTestEditor::tell(const QString& text) {
    app.platform.message(MessageRequest{text, {}, MessageButtons::Ok, MessageIcon::Exclamation}, this);
}

// Serves two kinds of widget: the picture on the home page, which it makes clickable, and the
// entry boxes that existed when buildControls() installed it.
bool frmTestEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture2 && event->type() == QEvent::MouseButtonRelease) {
        openhtmleditor();
        return true;
    }
    // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut, and a text
    // box accepts it for the undo keys it knows. The key would then go to the box and not to the
    // menu. Ignoring the event and returning true keeps the box from seeing it, so the menu's
    // shortcut takes effect.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination combination = key->keyCombination();
        if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
            combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
            combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
            // Left to the Edit menu's Undo and Redo.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quillet
