/*
 * Shows the tests of the working folder and starts everything else from there: sessions, previews,
 * the editor, the options, the results and the end of the program. ShowMainMenu creates the window
 * and calls Form_Load, which loads the settings before ListTests fills the list. Selecting a row
 * loads that test into the shared document, from which the preview entries read. Beginning a test
 * reads the file again, may ask for names, and opens the session window. While a session lives,
 * the entries that would read or replace the document are disabled.
 */
#include "shell/loadingtest.h"

#include "core/appstate.h"
#include "core/listtests.h"
#include "core/questionlisting.h"
#include "core/reportfileerror.h"
#include "core/sessionresults.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/menulabel.h"
#include "ui/navigator.h"
#include "ui/twips.h"
#include "ui/windowlist.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

const QString NoTestsText = QStringLiteral(
    "There are no valid 'Quillet' files in the 'Quillet' default directory. Select 'Browse' to look in "
    "another "
    "directory or select 'Edit Test' to create a test. Move valid files into the 'Quillet' directory in "
    "order for "
    "them to appear in the start up list. The default directory may be changed by selecting 'options'.");

const QString TestFilter = QStringLiteral("Test Files (*.qvr)|*.qvr|All Files (*)|*");

// Only a readable test goes by its title; the others show the file name and the reason, as in
// "sample.qvr (damaged)". The switch has no default, so a compiler can warn when a new state is
// not handled.
QString rowText(const ListedTest& test) {
    switch (test.state) {
    case ListedTest::State::Damaged:
        return test.fileName + QStringLiteral(" (damaged)");
    case ListedTest::State::Unreadable:
        return test.fileName + QStringLiteral(" (cannot be read)");
    case ListedTest::State::Readable:
        break;
    }
    return test.title;
}

} // namespace

// Only builds the controls. Settings and tests come in with Form_Load, because that step may open
// message boxes and even begin a test.
Loading_Test::Loading_Test(AppState& app, QWidget* parent) : QWidget(parent), app(app) {
    setObjectName(QStringLiteral("Loading_Test"));
    setWindowTitle(ApplicationTitle);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    background = new GradientWidget(this);
    background->setObjectName(QStringLiteral("background"));
    outer->addWidget(background);

    auto* grid = new QGridLayout(background);
    const int margin = TwipsToPixels(300);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setHorizontalSpacing(TwipsToPixels(360));
    grid->setVerticalSpacing(TwipsToPixels(60));

    QFont headingFont = font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    QFont entryFont = font();
    entryFont.setBold(true);

    auto* Label10 = new QLabel(QStringLiteral("Menu"), background);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setFont(headingFont);
    grid->addWidget(Label10, 0, 1, 1, 2);
    auto* listHeading = new QLabel(QStringLiteral("Tests"), background);
    listHeading->setObjectName(QStringLiteral("listHeading"));
    listHeading->setFont(headingFont);
    grid->addWidget(listHeading, 0, 0);

    Listselect = new QListWidget(background);
    Listselect->setObjectName(QStringLiteral("Listselect"));
    Listselect->setMinimumWidth(TwipsToPixels(4200));
    Listselect->setSelectionMode(QAbstractItemView::SingleSelection);
    // The damaged mark fits the row: every row keeps the text's height.
    const int markSize = Listselect->fontMetrics().height();
    Listselect->setIconSize(QSize(markSize, markSize));
    // The row is -1 when the list has no current row, and there is nothing to load then.
    connect(Listselect, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            Listselect_Click();
        }
    });
    // A double click begins the test; plain activation is left alone, since
    // desktops that activate on a single click would begin a test on every
    // selection.
    connect(Listselect, &QListWidget::itemDoubleClicked, this, [this] { cmdBeginTest_Click(); });
    // Return on the selected row begins it, as Begin Test would.
    Listselect->installEventFilter(this);

    lblalt = new QLabel(NoTestsText, background);
    lblalt->setObjectName(QStringLiteral("lblalt"));
    lblalt->setWordWrap(true);
    lblalt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblalt->setMinimumWidth(TwipsToPixels(4200));
    lblalt->hide();

    Lblinstruct = new QLabel(QStringLiteral("Press [F1] for help"), background);
    Lblinstruct->setObjectName(QStringLiteral("Lblinstruct"));

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(Listselect, 1);
    listColumn->addWidget(lblalt, 1);
    listColumn->addWidget(Lblinstruct);
    // The list column runs beside the twelve menu entries, in grid rows 1 to 12. An entry added
    // below needs a larger span here. The list and the "no tests" text share the column, and
    // ListTests shows one of them at a time.
    grid->addLayout(listColumn, 1, 0, 12, 1);

    int row = 1;
    // Adds one entry at the next free grid row and moves the counter on. The object name matters
    // beyond styling: setTestEntriesEnabled finds the entries by it.
    auto addEntry = [&](const QString& name, const QString& caption) {
        auto* entry = new MenuLabel(caption, background);
        entry->setObjectName(name);
        entry->setFont(entryFont);
        // Rows are as tall as the icons beside some of them, so all are even.
        entry->setMinimumHeight(TwipsToPixels(390));
        // An entry that hides keeps its place, so the entries below it never
        // move under the mouse.
        QSizePolicy policy = entry->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        entry->setSizePolicy(policy);
        grid->addWidget(entry, row++, 1);
        return entry;
    };
    cmdBeginTest = addEntry(QStringLiteral("cmdBeginTest"), QStringLiteral("Begin Test"));
    connect(cmdBeginTest, &MenuLabel::clicked, this, &Loading_Test::cmdBeginTest_Click);
    const QString introCaptions[3] = {QStringLiteral("Test Introduction"),
                                      QStringLiteral("Test Instructions"), QStringLiteral("Test Questions")};
    for (int i = 0; i < 3; ++i) {
        CmdIntro[i] = addEntry(QStringLiteral("CmdIntro_%1").arg(i), introCaptions[i]);
        connect(CmdIntro[i], &MenuLabel::clicked, this, [this, i] { CmdIntro_Click(i); });
    }
    CmdEditTest = addEntry(QStringLiteral("CmdEditTest"), QStringLiteral("Edit Test"));
    connect(CmdEditTest, &MenuLabel::clicked, this, &Loading_Test::CmdEditTest_Click);

    // Rows of the entries that the icon column repeats, by icon index.
    int iconRow[5] = {};
    // The row is noted before addEntry advances it. Icon numbers do not follow the order of the
    // entries: Browse stands in row 6 with icon 1, and Editor in row 7 with icon 0.
    iconRow[1] = row;
    auto* Label3 = addEntry(QStringLiteral("Label3"), QStringLiteral("Browse"));
    connect(Label3, &MenuLabel::clicked, this, &Loading_Test::Label3_Click);
    iconRow[0] = row;
    auto* Label7 = addEntry(QStringLiteral("Label7"), QStringLiteral("Editor"));
    connect(Label7, &MenuLabel::clicked, this, &Loading_Test::Label7_Click);
    iconRow[2] = row;
    auto* Label5 = addEntry(QStringLiteral("Label5"), QStringLiteral("Options"));
    connect(Label5, &MenuLabel::clicked, this, &Loading_Test::Label5_Click);
    iconRow[3] = row;
    auto* about = addEntry(QStringLiteral("Label1_0"), QStringLiteral("About"));
    connect(about, &MenuLabel::clicked, this, [this] { Label1_Click(0); });
    iconRow[4] = row;
    auto* client = addEntry(QStringLiteral("Label1_1"), QStringLiteral("Client && Tester"));
    connect(client, &MenuLabel::clicked, this, [this] { Label1_Click(1); });
    auto* cmdResults = addEntry(QStringLiteral("cmdResults"), QStringLiteral("Results"));
    connect(cmdResults, &MenuLabel::clicked, this, &Loading_Test::cmdResults_Click);
    auto* Label2 = addEntry(QStringLiteral("Label2"), QStringLiteral("Quit"));
    connect(Label2, &MenuLabel::clicked, this, &Loading_Test::Label2_Click);
    // The counter is now 13, one past Quit. Giving that empty row the spare height keeps the
    // entries together at the top when the window grows.
    grid->setRowStretch(row, 1);

    // The pictures, the tool tips, iconRow and the cases of Picture1_Click all use the same
    // numbering, so a change in one has to be made in all four.
    const QStyle::StandardPixmap icons[5] = {QStyle::SP_FileDialogContentsView, QStyle::SP_DialogOpenButton,
                                             QStyle::SP_FileDialogDetailedView,
                                             QStyle::SP_MessageBoxInformation, QStyle::SP_DirHomeIcon};
    const QString iconTips[5] = {QStringLiteral("Editor"), QStringLiteral("Browse"),
                                 QStringLiteral("Options"), QStringLiteral("About"),
                                 QStringLiteral("Client & Tester")};
    for (int i = 0; i < 5; ++i) {
        auto* picture = new QToolButton(background);
        picture->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        picture->setIcon(style()->standardIcon(icons[i]));
        picture->setAutoRaise(true);
        picture->setToolTip(iconTips[i]);
        // The icons repeat entries of the menu, so they are kept out of the Tab order.
        picture->setFocusPolicy(Qt::NoFocus);
        connect(picture, &QToolButton::clicked, this, [this, i] { Picture1_Click(i); });
        grid->addWidget(picture, iconRow[i], 2);
    }
    grid->setColumnStretch(0, 1);

    // These wait for a selection: Listselect_Click shows them once it knows what the test
    // contains.
    for (MenuLabel* entry : CmdIntro) {
        entry->hide();
    }
    CmdEditTest->hide();

    InstallHelpKey(*this, app.platform, HelpTopic::MainMenu);
    resize(TwipsToPixels(8400), TwipsToPixels(6300));
}

// The settings have to be loaded first, since ListTests looks in the working folder they name. A
// test given on the command line is begun last, when the menu behind it is complete.
void Loading_Test::Form_Load() {
    LoadSettings(app.settings, app.platform.settings(), app.applicationFolder);
    CentreOnScreen(*this);
    PaintGradient(*background, MainMenuGradient());
    setWindowTitle(ApplicationTitle +
                   QStringLiteral(" - Version %1.%2").arg(QUILLET_VERSION_MAJOR).arg(QUILLET_VERSION_MINOR));
    ListTests();
    // ListTests may have put questions to the user, and the program may be ending by the time it
    // returns. No test is begun in that case.
    if (app.platform.ending()) {
        return;
    }
    // The mark is set before the test begins and lives in AppState, not in this window. A main
    // menu created later in the same run therefore does not begin the test again.
    if (!app.CommandLineHandled && !app.commandLineText.isEmpty()) {
        SelectedTestPath = app.commandLineText;
        app.CommandLineHandled = true;
        cmdBeginTest_Click();
    }
}

// SelectedTestPath may hold a bare file name from the list, or a path from Browse or the command
// line. Code that opens the selected test goes through here, so that a bare name is looked for in
// the working folder.
QString Loading_Test::testPath(const QString& fileName) const {
    return ResolveAgainst(app.settings.DefaultDirectory, fileName);
}

void Loading_Test::hidePreviewEntries() {
    for (MenuLabel* entry : CmdIntro) {
        entry->hide();
    }
}

void Loading_Test::useWorkingFolder(const QString& folder) {
    app.settings.DefaultDirectory = folder;
    // The folder the user settled on is the one the next start lists.
    app.platform.settings().write(SettingsKey::DefaultDirectory, folder);
}

// Returns true only when a folder was chosen and is there. Cancelling leaves the settings as they
// are.
bool Loading_Test::chooseWorkingFolder() {
    QString start = app.settings.DefaultDirectory;
    // Climbs to the nearest folder that exists, so the chooser opens close to the old place. If
    // only /data is left of /data/tests/old, the steps are /data/tests and then /data. A root is
    // its own parent; the comparison catches that and ends the loop with an empty start, which
    // stands for the home folder.
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString up = QFileInfo(start).absolutePath();
        start = up == start ? QString() : up;
    }
    const std::optional<QString> chosen = app.platform.chooseFolder(
        QStringLiteral("Select a directory"), start.isEmpty() ? QDir::homePath() : start, this);
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    // The choice is stored before it is tested. The return value only tells the caller whether the
    // folder can be listed now.
    useWorkingFolder(*chosen);
    return WorkingFolderState(*chosen) == FolderState::Exists;
}

// Returns true when there is a working folder to list, after asking the user where necessary. No
// folder set, or a path that is not a folder, offers a choice of another one; a missing folder may
// also be created. After a true answer the caller must read DefaultDirectory afresh, because
// chooseWorkingFolder may have replaced it.
bool Loading_Test::ensureWorkingFolder() {
    const QString folder = app.settings.DefaultDirectory;
    switch (WorkingFolderState(folder)) {
    case FolderState::Exists:
        return true;
    case FolderState::Empty: {
        const MessageAnswer answer = app.platform.message(
            MessageRequest{
                QStringLiteral("No working folder is set. Choose the folder that holds your tests?"),
                {},
                MessageButtons::OkCancel,
                MessageIcon::Exclamation},
            this);
        return answer == MessageAnswer::Ok && chooseWorkingFolder();
    }
    case FolderState::NotFolder: {
        const MessageAnswer answer = app.platform.message(
            MessageRequest{QStringLiteral("The working folder ") + folder +
                               QStringLiteral(" is not a folder. Choose another folder?"),
                           {},
                           MessageButtons::OkCancel,
                           MessageIcon::Exclamation},
            this);
        return answer == MessageAnswer::Ok && chooseWorkingFolder();
    }
    case FolderState::Missing:
        break;
    }
    const MessageAnswer answer = app.platform.message(
        MessageRequest{QStringLiteral("The working folder ") + folder +
                           QStringLiteral(" does not exist. Create it?\n\n"
                                          "Yes creates the folder, No lets you choose another folder, "
                                          "Cancel lists no tests."),
                       {},
                       MessageButtons::YesNoCancel,
                       MessageIcon::Question},
        this);
    if (answer == MessageAnswer::No) {
        return chooseWorkingFolder();
    }
    // Anything but Yes or No counts as Cancel, so no folder is created without a clear answer.
    if (answer != MessageAnswer::Yes) {
        return false;
    }
    // The returned text is the reason for the failure, and an empty one means success.
    const QString failure = MakeFolderPath(folder);
    if (!failure.isEmpty()) {
        app.platform.message(
            MessageRequest{QStringLiteral("Can't make directory: ") + folder + QStringLiteral(": ") + failure,
                           {},
                           MessageButtons::Ok,
                           MessageIcon::Exclamation},
            this);
        return false;
    }
    return true;
}

// Builds listed, TestFiles and the rows of Listselect anew. All three share one index, which
// Listselect_Click and markDamaged rely on, so they must be filled in the same order and never
// sorted separately.
void Loading_Test::ListTests() {
    {
        // Keeps row changes caused by clearing away from Listselect_Click, which would otherwise
        // look up names in a TestFiles that is about to be emptied.
        const QSignalBlocker quiet(Listselect);
        Listselect->clear();
    }
    TestFiles.clear();
    listed.clear();
    // A working folder that is not there is said so; another folder is never
    // listed in its place.
    if (ensureWorkingFolder()) {
        listed = ListTestsInFolder(app.document, app.settings.DefaultDirectory);
    }
    for (const ListedTest& test : std::as_const(listed)) {
        // The name goes in before its row, so that a selection signal raised by adding the row
        // already finds it.
        TestFiles.append(test.fileName);
        auto* item = new QListWidgetItem(rowText(test), Listselect);
        if (!test.readable()) {
            item->setToolTip(test.problem);
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        }
    }
    // An empty folder and a refused one look the same from here on: the hint takes the place of
    // the list, and the entries that need a selected test disappear.
    if (TestFiles.isEmpty()) {
        Listselect->hide();
        Lblinstruct->hide();
        cmdBeginTest->hide();
        hidePreviewEntries();
        CmdEditTest->hide();
        lblalt->show();
        return;
    }
    Listselect->show();
    Lblinstruct->show();
    cmdBeginTest->show();
    lblalt->hide();
    // Setting the current row to the value it already has raises no signal. The handler is
    // therefore called directly in that case, and either way the first test gets loaded.
    if (Listselect->currentRow() == 0) {
        Listselect_Click();
    } else {
        Listselect->setCurrentRow(0);
    }
}

// Corrects a row whose test turned out to be malformed only when more of it was read. Callers may
// pass the current row unchecked, since -1 and rows past the end are ignored. Writing the state
// into listed makes later selections of the row treat it as damaged too.
void Loading_Test::markDamaged(int row, const QString& problem) {
    if (row < 0 || row >= listed.size()) {
        return;
    }
    listed[row].state = ListedTest::State::Damaged;
    listed[row].problem = problem;
    if (QListWidgetItem* item = Listselect->item(row)) {
        item->setText(rowText(listed[row]));
        item->setToolTip(problem);
        item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    }
}

// Makes the row the selected test, loads its file into the shared document and decides which
// previews to offer. Begin Test and Edit Test stay available for a damaged test as well, so the
// user can hear what is wrong or repair it.
void Loading_Test::Listselect_Click() {
    const int row = Listselect->currentRow();
    if (row < 0 || row >= TestFiles.size()) {
        return;
    }
    SelectedTestPath = TestFiles[row];
    cmdBeginTest->show();
    CmdEditTest->show();
    TestDocument& doc = app.document;
    // A damaged or unreadable test is said so when a command reads it; its
    // row is marked and its previews rest.
    if (!LoadTestFile(doc, testPath(SelectedTestPath)) || !listed.value(row).readable()) {
        hidePreviewEntries();
        return;
    }
    // Only the parts needed for the menu are read here. The questions are parsed when their
    // preview is asked for, so a fault in them may show up only then.
    try {
        ReadIntroduction(doc);
        ReadInstructions(doc);
        ReadTitle(doc);
    } catch (const FileFormatError& error) {
        hidePreviewEntries();
        markDamaged(row, FileErrorText(app, error.message()));
        return;
    }
    // A test without an introduction or instructions gets no entry for them. The question listing
    // is offered for every test that got this far.
    CmdIntro[0]->setVisible(!doc.TestIntroduction.isEmpty());
    CmdIntro[1]->setVisible(!doc.TestInstructions.isEmpty());
    CmdIntro[2]->show();
}

bool Loading_Test::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Listselect && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries the keypad modifier.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && Listselect->currentRow() >= 0 &&
            cmdBeginTest->isVisible() && cmdBeginTest->isEnabled()) {
            cmdBeginTest_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Loading_Test::showSessionWindow() {
    QWidget* session = app.navigator->showSession();
    // One session at a time: while it runs, the entries that read or replace
    // the test document rest, so nothing re-reads the test under a client.
    // About, Client & Tester and Quit stay available.
    setTestEntriesEnabled(false);
    // The entries come back when the session window is destroyed, not when it is merely hidden.
    // With this window as the context, the connection goes away if the menu is deleted first, as
    // happens after Browse.
    connect(session, &QObject::destroyed, this, [this] { setTestEntriesEnabled(true); });
    // In client mode the client meets the session alone; the session shows
    // the main menu again when it ends.
    if (app.settings.ClientMode) {
        hide();
    }
}

// The entries are looked up by object name, and a name that is not found is passed over silently.
// Renaming an entry without changing this table would leave it enabled during a session. The icons
// of Editor, Browse and Options are listed along with the entries they repeat.
void Loading_Test::setTestEntriesEnabled(bool enabled) {
    static const char* const names[] = {"Listselect", "cmdBeginTest", "CmdIntro_0", "CmdIntro_1",
                                        "CmdIntro_2", "CmdEditTest",  "Label3",     "Label7",
                                        "Label5",     "Picture1_0",   "Picture1_1", "Picture1_2"};
    for (const char* name : names) {
        if (QWidget* entry = findChild<QWidget*>(QString::fromLatin1(name))) {
            entry->setEnabled(enabled);
        }
    }
}

void Loading_Test::cmdBeginTest_Click() {
    // The test is read anew: a file that cannot be read or is malformed is
    // said so and no session starts.
    if (!LoadAndParseTest(app, testPath(SelectedTestPath), this)) {
        return;
    }
    TestDocument& doc = app.document;
    // Two options of the test decide whether names are asked for, and one of them is enough to
    // open the dialog. Both are passed on, so that the dialog can tell which names are wanted.
    const bool askClient = doc.ReportOptions(ReportOption::PromptClientName);
    const bool askAdministrator = doc.ReportOptions(ReportOption::PromptTesterName);
    if (askClient || askAdministrator) {
        // The heading must be set before the dialog is created, because its constructor reads it
        // and closing the dialog clears it.
        app.ClientPromptCaption = QStringLiteral("Commencing '") + doc.TestTitle + QStringLiteral("'");
        app.navigator->runClientDialog(this, askClient, askAdministrator);
        if (app.ClientDialogCancelled) {
            return;
        }
    }
    showSessionWindow();
}

// The introduction and the instructions were read when the row was selected and are only displayed
// here. The questions still have to be parsed.
void Loading_Test::CmdIntro_Click(int index) {
    TestDocument& doc = app.document;
    switch (index) {
    case 0:
        app.navigator->showText(doc.TestTitle + QStringLiteral(" - Introduction"), doc.TestIntroduction);
        break;
    case 1:
        app.navigator->showText(doc.TestTitle + QStringLiteral(" - Instructions"), doc.TestInstructions);
        break;
    case 2:
        try {
            ParseTest(doc);
        } catch (const FileFormatError& error) {
            ReportFileError(app, error, this);
            // The user hears of the fault first; then the row takes its mark and the previews go,
            // so the same listing is not offered again for a test now known to be damaged.
            markDamaged(Listselect->currentRow(), FileErrorText(app, error.message()));
            hidePreviewEntries();
            return;
        }
        app.navigator->showText(doc.TestTitle + QStringLiteral(" - Questions"), QuestionListing(doc));
        break;
    default:
        break;
    }
}

void Loading_Test::CmdEditTest_Click() {
    // The editor receives the test through the shared document, so the name has to be in place
    // before it opens. The menu closes last, and ShowMainMenu has set it to be deleted on closing.
    app.document.TestFileName = SelectedTestPath;
    app.navigator->showEditor();
    close();
}

void Loading_Test::Label7_Click() {
    // The selected test is still loaded in the shared document. Without the reset and the cleared
    // name, the editor would be opened on what the last selection left there.
    ResetTest(app.document);
    app.document.TestFileName.clear();
    app.navigator->showEditor();
    close();
}

// The results overview, which asks for the workbook.
void Loading_Test::cmdResults_Click() {
    app.navigator->showResults(QString());
}

void Loading_Test::Label3_Click() {
    FileChooserRequest request;
    request.filter = TestFilter;
    request.filterIndex = 1;
    request.folder = app.settings.DefaultDirectory;
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (!chosen) {
        return;
    }
    SelectedTestPath = *chosen;
    // A test that cannot be begun leaves the main menu as it is.
    if (!LoadAndParseTest(app, testPath(SelectedTestPath), this)) {
        return;
    }
    showSessionWindow();
    // Closing deletes the menu, so this has to be the last step. The members are still used by
    // showSessionWindow just before.
    close();
}

void Loading_Test::Label5_Click() {
    app.navigator->runOptions(this);
    // The options may have changed the working folder, so the list is built again, whether the
    // dialog was applied or cancelled.
    ListTests();
}

void Loading_Test::Label1_Click(int index) {
    if (index == 0) {
        app.navigator->showAbout();
        return;
    }
    app.navigator->runClientDialog(this);
}

void Loading_Test::Label2_Click() {
    // Nothing the user wrote goes without a question: a running session's
    // answers that were neither reported nor exported go only when the user
    // says so, then each edited window is asked to close, and Cancel in any
    // of them stops the Quit.
    if (SessionResultsAtRisk(app) &&
        app.platform.message(
            MessageRequest{LeaveSessionQuestion, {}, MessageButtons::YesNo, MessageIcon::Question, true},
            this) != MessageAnswer::Yes) {
        return;
    }
    if (!CloseModifiedWindows()) {
        return;
    }
    app.platform.endApplication();
}

// Each icon calls the handler of the entry beside it, so both ways always do the same.
void Loading_Test::Picture1_Click(int index) {
    switch (index) {
    case 0:
        Label7_Click();
        break;
    case 1:
        Label3_Click();
        break;
    case 2:
        Label5_Click();
        break;
    case 3:
        Label1_Click(0);
        break;
    case 4:
        Label1_Click(1);
        break;
    default:
        break;
    }
}

// Keeps to a single main menu. One that is already loaded is only brought to the front, without
// reading the settings or the folder again.
void ShowMainMenu(AppState& app) {
    if (QWidget* loaded = app.mainMenu.data()) {
        loaded->show();
        loaded->raise();
        loaded->activateWindow();
        return;
    }
    auto* menu = new Loading_Test(app);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is registered before Form_Load, which may open dialogs or begin a test, so a call
    // arriving meanwhile finds this window and does not create a second one.
    app.mainMenu = menu;
    // Showing comes before loading. Form_Load may begin a test from the command line, and in
    // client mode that hides the menu; a show() afterwards would bring it back in front of the
    // client.
    menu->show();
    menu->Form_Load();
}

} // namespace quillet
