/*
 * Shows the dialog that saves the test document as a web page, then writes the page and opens it.
 * Typing in the template and address boxes goes straight into app.settings, from which OK takes
 * its values, while the file boxes and the insertion choice are read only when OK is pressed. OK
 * settles first whether to write a new page or insert into an existing one, then makes the whole
 * content in memory, writes it, opens the browser and closes. A refusal or failure before the file
 * is written leaves the dialog open.
 */
#include "web/dialoghtml.h"
#include "core/resultsfile.h"

#include "core/appstate.h"
#include "core/registryandoffice.h"
#include "core/settings.h"
#include "platform/commandline.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "ui/centre.h"
#include "ui/chooserrow.h"
#include "ui/twips.h"
#include "ui/widgettext.h"
#include "web/htmlconverter.h"
#include "web/webpage.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

// Each description names its patterns in brackets, so QtFileFilters uses it as it stands; it also
// trims the space before "All Files".
const QString HtmlFilter =
    QStringLiteral("HTML Files (*.html)|*.html|HTM Files (*.htm)|*.htm| All Files (*.*)|*.*");
const QString ExistsTitle = QStringLiteral("File Already Exists");

// The parent owns the label. The buddy ties the caption to the box it describes.
QLabel* label(const QString& name, const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Builds the boxes, fills them from the settings and connects the signals last. That order
// matters: filling a box must not count as a change made by the user.
DialogHTML::DialogHTML(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("DialogHTML"));
    setWindowTitle(QStringLiteral("Save As HTML File"));
    auto* layout = new QVBoxLayout(this);

    auto* templateGroup = new QGroupBox(QStringLiteral("Using HTML Template File"), this);
    templateGroup->setObjectName(QStringLiteral("Frame4"));
    auto* templateLayout = new QFormLayout(templateGroup);
    templateBox = PathBox(QStringLiteral("txteditor_2"), templateGroup);
    templateChooser = ChooserButton(QStringLiteral("Command2_2"), templateGroup);
    templateLayout->addRow(
        label(QStringLiteral("Label4_0"), QStringLiteral("Template File"), templateBox, templateGroup),
        WithChooserButton(templateBox, templateChooser, templateGroup));
    descriptionBox = new QPlainTextEdit(templateGroup);
    descriptionBox->setObjectName(QStringLiteral("txttempdesc"));
    descriptionBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Given in twips like the other lengths here: 1300 twips are 87 pixels at 96 dots per inch.
    descriptionBox->setMinimumHeight(TwipsToPixels(1300));
    templateLayout->addRow(
        label(QStringLiteral("Label4_1"), QStringLiteral("Description"), descriptionBox, templateGroup),
        descriptionBox);
    layout->addWidget(templateGroup);

    auto* addressGroup = new QGroupBox(QStringLiteral("Required by CGI scripts"), this);
    addressGroup->setObjectName(QStringLiteral("DialogHTMLOptions"));
    auto* addressLayout = new QFormLayout(addressGroup);
    emailBox = PathBox(QStringLiteral("txtEmail"), addressGroup);
    nextPageBox = PathBox(QStringLiteral("txtNextPage"), addressGroup);
    addressLayout->addRow(
        label(QStringLiteral("Label4_2"), QStringLiteral("E-mail Address"), emailBox, addressGroup),
        emailBox);
    addressLayout->addRow(
        label(QStringLiteral("Label4_3"), QStringLiteral("Next Page"), nextPageBox, addressGroup),
        nextPageBox);
    resultsUrlBox = PathBox(QStringLiteral("txtResultsUrl"), addressGroup);
    addressLayout->addRow(
        label(QStringLiteral("Label4_4"), QStringLiteral("Send Results To"), resultsUrlBox, addressGroup),
        resultsUrlBox);
    layout->addWidget(addressGroup);

    auto* insertion = new QGroupBox(QStringLiteral("Insert"), this);
    insertion->setObjectName(QStringLiteral("Frame1"));
    // Kept so that updateControls can switch the whole group on and off.
    insertionGroup = insertion;
    auto* insertLayout = new QHBoxLayout(insertion);
    beforeButton = new QRadioButton(QStringLiteral("Before"), insertion);
    beforeButton->setObjectName(QStringLiteral("Option1_0"));
    afterButton = new QRadioButton(QStringLiteral("After"), insertion);
    afterButton->setObjectName(QStringLiteral("Option1_1"));
    // Together with the text "</body>" this puts the test at the end of an existing page's body
    // unless the user says otherwise.
    beforeButton->setChecked(true);
    insertionTextBox = new QLineEdit(QStringLiteral("</body>"), insertion);
    insertionTextBox->setObjectName(QStringLiteral("Text3"));
    insertLayout->addWidget(beforeButton);
    insertLayout->addWidget(afterButton);
    insertLayout->addSpacing(TwipsToPixels(240));
    insertLayout->addWidget(
        label(QStringLiteral("Label3"), QStringLiteral("Text:"), insertionTextBox, insertion));
    insertLayout->addWidget(insertionTextBox, 1);
    layout->addWidget(insertion);

    auto* files = new QFormLayout;
    targetBox = PathBox(QStringLiteral("Text1"), this);
    targetChooser = ChooserButton(QStringLiteral("Command1_0"), this);
    sourceBox = PathBox(QStringLiteral("Text2"), this);
    sourceChooser = ChooserButton(QStringLiteral("Command1_1"), this);
    files->addRow(label(QStringLiteral("Label1"), QStringLiteral("File name:"), targetBox, this),
                  WithChooserButton(targetBox, targetChooser, this));
    files->addRow(
        label(QStringLiteral("Label2"), QStringLiteral("Insert html into this file:"), sourceBox, this),
        WithChooserButton(sourceBox, sourceChooser, this));
    layout->addLayout(files);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Without auto-default Cancel does not take the default over from OK when it gets the focus.
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    // Form_Load
    templateBox->setText(app.settings.DefaultHTMLTemplate);
    // The example addresses a fresh installation holds lead nowhere, and the
    // page takes them as none: the boxes say so rather than show them.
    nextPageBox->setText(PageAddress(app.settings.DefaultNextPage).isEmpty() ? QString()
                                                                             : app.settings.DefaultNextPage);
    emailBox->setText(PageAddress(app.settings.DefaultEmail).isEmpty() ? QString()
                                                                       : app.settings.DefaultEmail);
    emailBox->setPlaceholderText(QStringLiteral("none: the page has no e-mail link"));
    nextPageBox->setPlaceholderText(QStringLiteral("none: the page has no Continue link"));
    // Shown exactly as it is set, without the test for example addresses that the two boxes above
    // go through.
    resultsUrlBox->setText(app.settings.DefaultResultsUrl);
    resultsUrlBox->setPlaceholderText(QStringLiteral("none: the page sends its results nowhere"));
    resultsUrlBox->setToolTip(QStringLiteral(
        "The address the page sends its results to when the client finishes (an HTTP POST of "
        "the results file), such as http://ADDRESS:PORT/results?access=CODE for quillet-tool serve "
        "(the address it prints, with /results in place of /)"));
    // Called by hand, as are the controls below, because no signal is connected yet.
    gettempdesc();
    updateControls();

    // The three boxes are copied back on every change, so the conversion
    // uses what they hold; the description follows when the box is left.
    connect(templateBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { this->app.settings.DefaultHTMLTemplate = text; });
    // Connected only after the boxes were filled, so an example address that was blanked above
    // stays in the settings until the user types something. What is typed changes the settings in
    // memory at once, and Cancel does not take it back.
    connect(emailBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { this->app.settings.DefaultEmail = text; });
    connect(nextPageBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { this->app.settings.DefaultNextPage = text; });
    connect(resultsUrlBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { this->app.settings.DefaultResultsUrl = text; });
    // Either file box can decide whether the insertion group applies, so both lead to
    // updateControls.
    connect(targetBox, &QLineEdit::textChanged, this, &DialogHTML::updateControls);
    connect(sourceBox, &QLineEdit::textChanged, this, &DialogHTML::updateControls);
    // Makes eventFilter see the box's events, the loss of focus among them.
    templateBox->installEventFilter(this);
    connect(templateChooser, &QPushButton::clicked, this, &DialogHTML::chooseTemplate);
    connect(targetChooser, &QPushButton::clicked, this, &DialogHTML::chooseTarget);
    connect(sourceChooser, &QPushButton::clicked, this, &DialogHTML::chooseSource);
    connect(okButton, &QPushButton::clicked, this, &DialogHTML::OKButton_Click);
    connect(cancelButton, &QPushButton::clicked, this, &DialogHTML::reject);

    // The size must be settled first, since the centred position depends on it.
    adjustSize();
    CentreOnScreen(*this);
}

// Refreshes the description when the template box loses the focus, not at each key, where
// half-typed paths would keep showing the failure text. The event is passed on in every case,
// because the box needs its own focus handling too.
bool DialogHTML::eventFilter(QObject* watched, QEvent* event) {
    if (watched == templateBox && event->type() == QEvent::FocusOut) {
        gettempdesc();
    }
    return QDialog::eventFilter(watched, event);
}

// Gives a path typed in a file box its full meaning relative to the default test folder. The test
// for an existing target and the writing both go through here, so they speak of the same file.
QString DialogHTML::resolved(const QString& path) const {
    return ResolveTemplatePath(path, app.settings.DefaultDirectory);
}

// The insertion settings matter only when there is a page to insert into: a source file is named,
// or the target already exists. With both boxes empty the group is disabled. The empty target is
// ruled out before the path is resolved, so the default folder itself cannot pass for an existing
// file.
void DialogHTML::updateControls() {
    const bool inserts = !sourceBox->text().isEmpty() ||
                         (!targetBox->text().isEmpty() && QFileInfo::exists(resolved(targetBox->text())));
    insertionGroup->setEnabled(inserts);
}

// Fills the description from the template now named in the box. A template without a readable
// description gives a fixed sentence there instead of a message box, so leaving the box never
// interrupts the user.
void DialogHTML::gettempdesc() {
    const std::optional<QString> description =
        TemplateDescription(templateBox->text(), app.settings.DefaultDirectory);
    descriptionBox->setPlainText(description
                                     ? ToWidgetText(*description)
                                     : QStringLiteral("Description can't be found or file not valid"));
}

void DialogHTML::chooseTemplate() {
    FileChooserRequest request;
    request.title = QStringLiteral("Find Template File");
    request.filter = QStringLiteral("Program Files (*.qvm)|*.qvm");
    request.filterIndex = 1;
    request.folder = app.settings.DefaultDirectory;
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (chosen && !chosen->isEmpty()) {
        templateBox->setText(*chosen);
        // Needed here because a change of text alone updates the setting but not the description,
        // and the box need not have had the focus.
        gettempdesc();
    }
}

namespace {

// The remembered folder of a chooser; false when it is set but cannot be
// entered (gone or closed), in which case no chooser is shown.
bool chooserFolder(const AppState& app, const QString& remembered, FileChooserRequest& request) {
    // An empty folder means that none was remembered yet, which is no failure: the chooser then
    // starts in the default test folder.
    if (!remembered.isEmpty() && !CanEnterFolder(remembered)) {
        return false;
    }
    request.folder = remembered.isEmpty() ? app.settings.DefaultDirectory : remembered;
    request.filter = HtmlFilter;
    request.filterIndex = 1;
    return true;
}

} // namespace

void DialogHTML::chooseTarget() {
    FileChooserRequest request;
    if (!chooserFolder(app, app.settings.HtmlDirectory, request)) {
        return;
    }
    request.title = QStringLiteral("Select HTML File for Saving");
    request.fileName = targetBox->text();
    request.defaultExtension = QStringLiteral("html");
    request.overwritePrompt = false; // OK asks
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (chosen && !chosen->isEmpty()) {
        // Setting the text also runs updateControls, so choosing an existing file enables the
        // insertion group at once.
        targetBox->setText(*chosen);
        app.settings.HtmlDirectory = QFileInfo(*chosen).absolutePath();
        // Stored right away, so the folder is remembered even when the dialog is cancelled
        // afterwards.
        app.platform.settings().write(SettingsKey::HtmlDirectory, app.settings.HtmlDirectory);
    }
}

// Works like chooseTarget but remembers a folder of its own, so pages to insert into and pages to
// save can live in different places.
void DialogHTML::chooseSource() {
    FileChooserRequest request;
    if (!chooserFolder(app, app.settings.HtmlTemplateDirectory, request)) {
        return;
    }
    request.title = QStringLiteral("Select HTML File for Template");
    request.fileName = sourceBox->text();
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (chosen && !chosen->isEmpty()) {
        sourceBox->setText(*chosen);
        app.settings.HtmlTemplateDirectory = QFileInfo(*chosen).absolutePath();
        app.platform.settings().write(SettingsKey::HtmlTemplateDirectory, app.settings.HtmlTemplateDirectory);
    }
}

// Settles where the page's content comes from and asks before an existing target is written over.
// No value means that the user declined and OK must stop; a default PageRequest is a real answer
// and means a new page.
std::optional<PageRequest> DialogHTML::askPageRequest() {
    const QString T = targetBox->text();
    const QString target = resolved(T);
    // The source is the page the test is put into. It is separate from the target, so another file
    // can serve as the model and is itself not written.
    const auto insertInto = [this](const QString& source) {
        PageRequest request;
        request.insert = true;
        request.sourcePath = source;
        return request;
    };
    const auto ask = [this](const QString& question) {
        return app.platform.message(question, MessageButtons::YesNoCancel, MessageIcon::Question,
                                    ExistsTitle);
    };
    // With no file in the way nothing is asked: an empty source box gives a new page, a filled one
    // a copy of that source with the test inserted.
    if (!QFileInfo::exists(target)) {
        return sourceBox->text().isEmpty() ? PageRequest{} : insertInto(resolved(sourceBox->text()));
    }
    // Both files are named, so the only open question is whether the target may be replaced. No
    // and Cancel both stop here.
    if (!sourceBox->text().isEmpty()) {
        if (ask(QStringLiteral("Would you like to replace'") + T + QStringLiteral("' ?")) !=
            MessageAnswer::Yes) {
            return std::nullopt;
        }
        return insertInto(resolved(sourceBox->text()));
    }
    switch (ask(QStringLiteral("Would you like to insert html into '") + T + QStringLiteral("' ?"))) {
    case MessageAnswer::Yes:
        // The target is its own source: its present content is kept, and the result is written
        // back to the same path.
        return insertInto(target);
    // No to inserting may still mean replacing the whole file, so that is asked separately, and
    // only a second Yes allows it. Cancel at the first question skips the second.
    case MessageAnswer::No:
        if (ask(QStringLiteral("Would you like to replace '") + T + QStringLiteral("' as a new file ?")) ==
            MessageAnswer::Yes) {
            return PageRequest{};
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Each step that fails or is declined returns without closing the dialog, so the user can correct
// the boxes and press OK again. Only a written page leads to accept.
void DialogHTML::OKButton_Click() {
    if (targetBox->text().isEmpty()) {
        app.platform.message(QStringLiteral("Please Select an Html file for save"), MessageButtons::Ok);
        return;
    }
    std::optional<PageRequest> request = askPageRequest();
    if (!request) {
        return;
    }
    // Filled in for new pages as well; askPageRequest has decided whether the request inserts at
    // all.
    request->insertionText = insertionTextBox->text();
    request->place = afterButton->isChecked() ? InsertionPlace::After : InsertionPlace::Before;
    // A language tag such as "de", taken from the application's default locale.
    request->language = QLocale().bcp47Name();
    QString message;
    HtmlPageValues values;
    // Taken from the settings, not the boxes. The two differ only for an example address that was
    // blanked and never edited, which the page takes as none.
    values.email = app.settings.DefaultEmail;
    values.nextPage = app.settings.DefaultNextPage;
    values.resultsUrl = app.settings.DefaultResultsUrl;
    values.fingerprint = TestFingerprint(app.document);
    // The content is complete in memory before anything is written. That matters when a page is
    // inserted into the target itself, where source and result are the same file.
    const std::optional<QString> content =
        MakePageContent(app.document, app.settings.DefaultHTMLTemplate, app.settings.DefaultDirectory, values,
                        *request, &message);
    if (!content) {
        // A page without the test would be no use: nothing is written, and the
        // dialog stays open for another template or insertion text.
        app.platform.message(message, MessageButtons::Ok);
        return;
    }
    const QString target = resolved(targetBox->text());
    QString error;
    if (!WritePageFile(target, *content, &error)) {
        app.platform.message(QStringLiteral("The web page could not be saved as %1: %2").arg(target, error),
                             MessageButtons::Ok, MessageIcon::Exclamation);
        return;
    }
    // The page is saved by now, so trouble with the browser is only reported and the dialog closes
    // all the same. The path is made absolute so that it does not depend on the working folder of
    // the program that opens it.
    openInBrowser(QFileInfo(target).absoluteFilePath());
    accept();
}

// Takes one of three ways: no browser set hands the page to the desktop through openDocument, the
// desktop's opener is watched for its exit code, and other programs are simply launched. Each
// message repeats where the page was saved.
void DialogHTML::openInBrowser(const QString& page) {
    const CommandLine browser = CommandWithArgument(app.settings.DefaultBrowser, page);
    bool opened = false;
    if (browser.isEmpty()) {
        opened = app.platform.openDocument(page);
    } else if (QFileInfo(browser.program).fileName() == DesktopOpener) {
        // The desktop's opener starts whatever is there, and says by its exit
        // code when nothing was: the page is saved all the same, so say where.
        Platform& platform = app.platform;
        // The answer may come after the dialog has gone, so the function captures the platform and
        // a copy of the path, not the dialog. A crashed opener arrives as -1 and is reported like
        // other codes that are not 0.
        opened = platform.launchOpener(browser.program, browser.arguments, [&platform, page](int exitCode) {
            if (exitCode != 0) {
                platform.message(
                    QStringLiteral("The web page was saved as %1, but no web browser opened it.").arg(page),
                    MessageButtons::Ok, MessageIcon::Exclamation);
            }
        });
    } else {
        // Nothing is heard from this program after its start, so only a failed start can be
        // reported.
        opened = app.platform.launch(browser.program, browser.arguments);
    }
    // An opener that started but found no browser does not come here; its own function reports
    // that. The wording depends on whether a browser was set, and names the program if so.
    if (!opened) {
        app.platform.message(
            browser.isEmpty()
                ? QStringLiteral("The web page was saved as %1, but no program to open it was found.")
                      .arg(page)
                : QStringLiteral("The web page was saved as %1, but the web browser could not be started: %2")
                      .arg(page, browser.program),
            MessageButtons::Ok, MessageIcon::Exclamation);
    }
}

void openhtmleditor(AppState& app, QWidget* parent) {
    // The dialog lives on the stack, which works because runModal returns only after it has
    // closed.
    DialogHTML dialog(app, parent);
    app.platform.runModal(dialog);
}

} // namespace quillet
