/*
 * Lets the user edit the program settings on two tabbed pages. ShowSettings copies the settings
 * from AppState into the controls and TakeSettings copies them back, so both must name the same
 * fields. Apply takes the controls into memory, Save also writes them to the settings store, and
 * both first insist on a working folder. The chooser buttons only fill their boxes, so a chosen
 * path counts once it is applied or saved. The template box has a description beside it, read from
 * the named file whenever the box is filled or left.
 */
#include "shell/frmoptions.h"

#include "core/appstate.h"
#include "core/reportfileerror.h"
#include "core/sessionnavigation.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "ui/centre.h"
#include "ui/chooserrow.h"
#include "ui/help.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillet {

namespace {

const QString ClientModeNote =
    QStringLiteral("The session fills the screen and shows the client only the questions, the answers and "
                   "the completion message. Report, Export, Auto-Report and the menus wait until the test "
                   "is completed and the administrator takes over with ") +
    TakeOverKeys + u'.';

} // namespace

// Builds all the controls first, then the tab order, the event filters and last the values.
// ShowSettings writes through the member pointers and therefore needs every control to exist.
frmOptions::frmOptions(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));

    auto* layout = new QVBoxLayout(this);
    // The tab widget sizes itself for the larger page, so the dialog keeps
    // its size whichever page is shown.
    tbsOptions = new QTabWidget(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    layout->addWidget(tbsOptions, 1);

    // General Options
    picOptions[0] = new QWidget(tbsOptions);
    picOptions[0]->setObjectName(QStringLiteral("picOptions_0"));
    auto* general = new QVBoxLayout(picOptions[0]);

    auto* administrator = new QGroupBox(QStringLiteral("Test Administrator"), picOptions[0]);
    auto* administratorLayout = new QHBoxLayout(administrator);
    TxtTestAdministrator = PathBox(QStringLiteral("TxtTestAdministrator"), administrator);
    Chkpersist = new QCheckBox(QStringLiteral("Persist Between Tests"), administrator);
    Chkpersist->setObjectName(QStringLiteral("Chkpersist"));
    administratorLayout->addWidget(TxtTestAdministrator, 1);
    administratorLayout->addWidget(Chkpersist);
    general->addWidget(administrator);

    auto* reporting = new QGroupBox(QStringLiteral("Reporting Questions"), picOptions[0]);
    auto* reportingLayout = new QHBoxLayout(reporting);
    const QString suffixLabels[2] = {QStringLiteral("Question Prefix"), QStringLiteral("Question Suffix")};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(suffixLabels[i], reporting);
        txtsuffix[i] = new QLineEdit(reporting);
        txtsuffix[i]->setObjectName(QStringLiteral("txtsuffix_%1").arg(i));
        txtsuffix[i]->setFixedWidth(TwipsToPixels(900));
        label->setBuddy(txtsuffix[i]);
        reportingLayout->addWidget(label);
        reportingLayout->addWidget(txtsuffix[i]);
        reportingLayout->addSpacing(TwipsToPixels(240));
    }
    ChkCarriageReturn = new QCheckBox(QStringLiteral("Carriage Return after"), reporting);
    ChkCarriageReturn->setObjectName(QStringLiteral("ChkCarriageReturn"));
    reportingLayout->addWidget(ChkCarriageReturn);
    reportingLayout->addStretch();
    general->addWidget(reporting);

    auto* files = new QGroupBox(QStringLiteral("Files"), picOptions[0]);
    auto* filesLayout = new QFormLayout(files);
    // The index of a txteditor box is also the number its chooser button passes to Command2_Click:
    // 0 the editor, 1 the browser, 2 the template on the other page. The working folder has its
    // own box and handler, although its row stands between the first two.
    txteditor[0] = PathBox(QStringLiteral("txteditor_0"), files);
    txteditor[1] = PathBox(QStringLiteral("txteditor_1"), files);
    Txtdirectory = PathBox(QStringLiteral("Txtdirectory"), files);
    auto* editorButton = ChooserButton(QStringLiteral("Command2_0"), files);
    auto* browserButton = ChooserButton(QStringLiteral("Command2_1"), files);
    auto* folderButton = ChooserButton(QStringLiteral("CmddefaultDir"), files);
    filesLayout->addRow(QStringLiteral("Default Text Editor"),
                        WithChooserButton(txteditor[0], editorButton, files));
    filesLayout->addRow(QStringLiteral("Working Directory"),
                        WithChooserButton(Txtdirectory, folderButton, files));
    filesLayout->addRow(QStringLiteral("Default Web Browser"),
                        WithChooserButton(txteditor[1], browserButton, files));
    general->addWidget(files);

    // A session handed to a client: full screen, the administrator's
    // controls kept until the test is completed and the administrator takes
    // over.
    auto* sessions = new QGroupBox(QStringLiteral("Sessions"), picOptions[0]);
    auto* sessionsLayout = new QVBoxLayout(sessions);
    ChkClientMode = new QCheckBox(QStringLiteral("&Client Mode"), sessions);
    ChkClientMode->setObjectName(QStringLiteral("ChkClientMode"));
    auto* clientModeNote = new QLabel(ClientModeNote, sessions);
    clientModeNote->setObjectName(QStringLiteral("lblClientMode"));
    clientModeNote->setWordWrap(true);
    sessionsLayout->addWidget(ChkClientMode);
    sessionsLayout->addWidget(clientModeNote);
    general->addWidget(sessions);
    general->addStretch();
    tbsOptions->addTab(picOptions[0], QStringLiteral("General Options"));

    // HTML Export Options
    picOptions[1] = new QWidget(tbsOptions);
    picOptions[1]->setObjectName(QStringLiteral("picOptions_1"));
    auto* html = new QVBoxLayout(picOptions[1]);
    auto* cgi = new QGroupBox(QStringLiteral("Required by CGI scripts"), picOptions[1]);
    auto* cgiLayout = new QFormLayout(cgi);
    txtNextPage = PathBox(QStringLiteral("txtNextPage"), cgi);
    txtEmail = PathBox(QStringLiteral("txtEmail"), cgi);
    cgiLayout->addRow(QStringLiteral("Next Page"), txtNextPage);
    cgiLayout->addRow(QStringLiteral("E-mail Address"), txtEmail);
    html->addWidget(cgi);
    auto* templateFrame = new QGroupBox(QStringLiteral("HTML Template File"), picOptions[1]);
    auto* templateLayout = new QFormLayout(templateFrame);
    txteditor[2] = PathBox(QStringLiteral("txteditor_2"), templateFrame);
    auto* templateButton = ChooserButton(QStringLiteral("Command2_2"), templateFrame);
    templateLayout->addRow(QStringLiteral("Template File"),
                           WithChooserButton(txteditor[2], templateButton, templateFrame));
    txttempdesc = new QPlainTextEdit(templateFrame);
    txttempdesc->setObjectName(QStringLiteral("txttempdesc"));
    // The box shows only what ShowTemplateDescription finds in the file. TakeSettings does not
    // read it.
    txttempdesc->setReadOnly(true);
    txttempdesc->setMinimumHeight(TwipsToPixels(1200));
    // A name typed into the box, not only one chosen, shows its own
    // description once the box is left.
    connect(txteditor[2], &QLineEdit::editingFinished, this, [this] { ShowTemplateDescription(); });
    templateLayout->addRow(QStringLiteral("Description"), txttempdesc);
    html->addWidget(templateFrame, 1);
    tbsOptions->addTab(picOptions[1], QStringLiteral("HTML Export Options"));

    auto* buttons = new QHBoxLayout;
    auto* CmdDefault = new QPushButton(QStringLiteral("Restore Defaults"), this);
    CmdDefault->setObjectName(QStringLiteral("CmdDefault"));
    auto* OkButton = new QPushButton(QStringLiteral("Apply"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    auto* SaveButton = new QPushButton(QStringLiteral("Save"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    auto* CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Return for itself. With that off, Return in a box leads to Apply even after the
    // focus has been on Cancel.
    for (QPushButton* button : {CmdDefault, OkButton, SaveButton, CancelButton}) {
        button->setAutoDefault(false);
    }
    // Return anywhere in the dialog applies, as its OK button would.
    OkButton->setDefault(true);
    buttons->addWidget(CmdDefault);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    // These connections stand after both pages because they need the chooser buttons, which are
    // local to the constructor. The three file choosers share one handler and differ by index
    // only.
    connect(OkButton, &QPushButton::clicked, this, &frmOptions::OKButton_Click);
    connect(SaveButton, &QPushButton::clicked, this, &frmOptions::SaveButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmOptions::CancelButton_Click);
    connect(CmdDefault, &QPushButton::clicked, this, &frmOptions::CmdDefault_Click);
    connect(editorButton, &QPushButton::clicked, this, [this] { Command2_Click(0); });
    connect(browserButton, &QPushButton::clicked, this, [this] { Command2_Click(1); });
    connect(templateButton, &QPushButton::clicked, this, [this] { Command2_Click(2); });
    connect(folderButton, &QPushButton::clicked, this, &frmOptions::CmddefaultDir_Click);

    // Tab follows the pages as they read: top to bottom, each box before its
    // chooser button, then the buttons below the pages.
    const QList<QWidget*> order = {TxtTestAdministrator, Chkpersist,   txtsuffix[0],  txtsuffix[1],
                                   ChkCarriageReturn,    txteditor[0], editorButton,  Txtdirectory,
                                   folderButton,         txteditor[1], browserButton, ChkClientMode,
                                   txtNextPage,          txtEmail,     txteditor[2],  templateButton,
                                   txttempdesc,          CmdDefault,   OkButton,      SaveButton,
                                   CancelButton};
    // Each call links one neighbouring pair, so the 21 controls take 20 calls. A control added to
    // a page has to be entered in the list as well, or its place in the Tab order is left to the
    // order of creation.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    // The dialog sees key strokes before its controls (Ctrl+Tab switches pages).
    installEventFilter(this);
    // The search goes through all levels of children, but finds only those that exist by now. A
    // control created after this loop would handle Ctrl+Tab by itself.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    InstallHelpKey(*this, app.platform, HelpTopic::Options);

    // Form_Load
    adjustSize();
    CentreOnScreen(*this);
    ShowSettings();
}

// Fills every control from the settings in memory and overwrites whatever was typed. It serves
// both the loading of the dialog and Restore Defaults.
void frmOptions::ShowSettings() {
    const ProgramSettings& s = app.settings;
    TxtTestAdministrator->setText(s.AdministratorName);
    // The name is compared in capitals, so "<Disabled>", the text frmClient shows in a disabled
    // box, matches as well as "<DISABLED>". Such a name is displayed but cannot be edited here.
    TxtTestAdministrator->setEnabled(s.AdministratorName.toUpper() != QStringLiteral("<DISABLED>"));
    Chkpersist->setChecked(s.NamePersist);
    txtsuffix[0]->setText(s.QuestionPrefix);
    txtsuffix[1]->setText(s.QuestionSuffix);
    ChkCarriageReturn->setChecked(s.CarriageReturn);
    txteditor[0]->setText(s.DefaultEditor);
    Txtdirectory->setText(s.DefaultDirectory);
    txteditor[1]->setText(s.DefaultBrowser);
    ChkClientMode->setChecked(s.ClientMode);
    txtNextPage->setText(s.DefaultNextPage);
    txtEmail->setText(s.DefaultEmail);
    txteditor[2]->setText(s.DefaultHTMLTemplate);
    ShowTemplateDescription();
}

// The counterpart of ShowSettings: a setting added to one needs its line in the other, or an edit
// is lost. Texts are taken as typed, without trimming, and a disabled administrator box gives back
// the text it was filled with. Only the memory changes; SaveButton_Click does the writing.
void frmOptions::TakeSettings() {
    ProgramSettings& s = app.settings;
    s.AdministratorName = TxtTestAdministrator->text();
    s.NamePersist = Chkpersist->isChecked();
    s.QuestionPrefix = txtsuffix[0]->text();
    s.QuestionSuffix = txtsuffix[1]->text();
    s.CarriageReturn = ChkCarriageReturn->isChecked();
    s.DefaultEditor = txteditor[0]->text();
    s.DefaultDirectory = Txtdirectory->text();
    s.DefaultBrowser = txteditor[1]->text();
    s.ClientMode = ChkClientMode->isChecked();
    s.DefaultNextPage = txtNextPage->text();
    s.DefaultEmail = txtEmail->text();
    s.DefaultHTMLTemplate = txteditor[2]->text();
}

namespace {

// A filter is a row of name and pattern pairs split by bars. This one holds two pairs, both with
// the pattern *, and the difference between them comes from executablesOnly in Command2_Click.
const QString ProgramFilter = QStringLiteral("Programs|*|All Files (*)|*");
const QString NoDescription = QStringLiteral("Description can't be found or file not valid");

} // namespace

// Reads the file named in the box, brings its line breaks into one form and shows the content of
// its DESCRIPTION tag. An empty name, a file that cannot be opened or read, and a malformed file
// all end in the same NoDescription text, with no message box, because this also runs when the
// user merely leaves the box.
void frmOptions::ShowTemplateDescription() {
    // A relative template name is found in the working folder.
    const QString name = txteditor[2]->text();
    // The folder comes from the settings, not from the Txtdirectory box, so a newly typed working
    // folder counts here only after it has been applied.
    QFile file(ResolveAgainst(app.settings.DefaultDirectory, name));
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        txttempdesc->setPlainText(NoDescription);
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll reports a failure only through error() and may hand back the part read so far, so
    // the check has to follow the read.
    if (file.error() != QFileDevice::NoError) {
        txttempdesc->setPlainText(NoDescription);
        return;
    }
    QString decoded = DecodeTestFileBytes(bytes);
    // The pair must be replaced before the single CR, or each CR LF would turn into two breaks.
    // "a\r\nb\rc" becomes "a\nb\nc", which is three lines.
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting "a\nb\n" gives "a", "b" and an empty third part, which is dropped below. An empty
    // file gives a single empty part, so no lines remain and the text stays empty.
    QStringList lines = decoded.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast(); // the line break that ends the last line
    }
    QString text;
    // Every line gets a LineBreak, the last one too, whether or not the file ended in a break.
    // ExtractTag thus sees the same text for files that differ only in their line endings.
    for (const QString& line : std::as_const(lines)) {
        text += line + LineBreak;
    }
    try {
        const TagContent description = ExtractTag(u"DESCRIPTION", text, 1);
        txttempdesc->setPlainText(ToWidgetText(description.content));
    } catch (const FileFormatError&) {
        // A malformed template is the template's fault, not the test's: it
        // has no description to show, and nothing else is touched.
        txttempdesc->setPlainText(NoDescription);
    }
}

// Spaces alone count as empty, but the text itself is not changed. Whether the folder exists is
// not asked here; the main menu does that in ensureWorkingFolder when it lists the tests.
bool frmOptions::workingFolderGiven() {
    if (!Txtdirectory->text().trimmed().isEmpty()) {
        return true;
    }
    app.platform.message(MessageRequest{QStringLiteral("The Working Directory cannot be empty. Enter or "
                                                       "choose the folder that holds your tests."),
                                        {},
                                        MessageButtons::Ok,
                                        MessageIcon::Exclamation},
                         this);
    // The box is on the first page, which must be in front before the box can take the focus.
    // Someone who pressed Apply on the HTML page would otherwise not see what is meant.
    tbsOptions->setCurrentIndex(0);
    Txtdirectory->setFocus();
    return false;
}

// A refusal returns before anything is taken, so the dialog stays open with the edits in place and
// the settings unchanged.
void frmOptions::OKButton_Click() {
    if (!workingFolderGiven()) {
        return;
    }
    TakeSettings();
    accept();
}

// TakeSettings has to come before SaveSettings, which is handed app.settings and not the controls.
// The other order would store the values from before the edit.
void frmOptions::SaveButton_Click() {
    if (!workingFolderGiven()) {
        return;
    }
    TakeSettings();
    SaveSettings(app.settings, app.platform.settings());
    accept();
}

void frmOptions::CancelButton_Click() {
    reject();
}

// The defaults go straight into the settings in memory, without waiting for Apply. ShowSettings
// then brings the controls in line, replacing edits not yet applied; without it the next Apply
// would put the old texts back.
void frmOptions::CmdDefault_Click() {
    SetDefaultSettings(app.settings, app.applicationFolder);
    ShowSettings();
}

// The index picks the title, the filter and the box to fill. When the user cancels the chooser,
// the box keeps its text.
void frmOptions::Command2_Click(int index) {
    static const QString titles[3] = {QStringLiteral("Find Default Editor"),
                                      QStringLiteral("Find Default Browser"),
                                      QStringLiteral("Find Template File")};
    static const QString filters[3] = {ProgramFilter, ProgramFilter,
                                       QStringLiteral("Program Files (*.qvm)|*.qvm")};
    // The index is checked before it reaches the arrays, which hold three entries each.
    if (index < 0 || index > 2) {
        return;
    }
    FileChooserRequest request;
    request.title = titles[index];
    request.filter = filters[index];
    request.filterIndex = 1;
    // The programs filter shows the files that may be run, whatever their name.
    request.executablesOnly = index < 2;
    request.folder = app.settings.DefaultDirectory;
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (chosen) {
        txteditor[index]->setText(*chosen);
        // Text set by the program does not raise editingFinished, so the description has to be
        // refreshed by hand. The editor and browser boxes have nothing that depends on them.
        if (index == 2) {
            ShowTemplateDescription();
        }
    }
}

// Only the box changes here. Cancelling the chooser leaves it alone, and the settings follow on
// Apply or Save.
void frmOptions::CmddefaultDir_Click() {
    const std::optional<QString> chosen =
        app.platform.chooseFolder(QStringLiteral("Select a directory"), app.settings.DefaultDirectory, this);
    if (!chosen) {
        return;
    }
    Txtdirectory->setText(*chosen);
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            // The remainder leads from the last page back to the first: with two pages, (0 + 1) %
            // 2 is 1 and (1 + 1) % 2 is 0. Returning true ends the key stroke here, so neither the
            // focused control nor the tab widget, which knows Ctrl+Tab itself, acts on it a second
            // time.
            tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quillet
