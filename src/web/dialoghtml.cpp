#include "web/dialoghtml.h"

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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

const QString HtmlFilter =
    QStringLiteral("HTML Files (*.html)|*.html|HTM Files (*.htm)|*.htm| All Files (*.*)|*.*");
const QString ExistsTitle = QStringLiteral("File Already Exists");

QLabel* label(const QString& name, const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

} // namespace

DialogHTML::DialogHTML(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("DialogHTML"));
    setWindowTitle(QStringLiteral("Save As HTML File"));
    auto* layout = new QVBoxLayout(this);

    auto* Frame4 = new QGroupBox(QStringLiteral("Using HTML Template File"), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    auto* templateLayout = new QFormLayout(Frame4);
    txteditor[2] = PathBox(QStringLiteral("txteditor_2"), Frame4);
    Command2[2] = ChooserButton(QStringLiteral("Command2_2"), Frame4);
    templateLayout->addRow(
        label(QStringLiteral("Label4_0"), QStringLiteral("Template File"), txteditor[2], Frame4),
        WithChooserButton(txteditor[2], Command2[2], Frame4));
    txttempdesc = new QPlainTextEdit(Frame4);
    txttempdesc->setObjectName(QStringLiteral("txttempdesc"));
    txttempdesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txttempdesc->setMinimumHeight(TwipsToPixels(1300));
    templateLayout->addRow(
        label(QStringLiteral("Label4_1"), QStringLiteral("Description"), txttempdesc, Frame4), txttempdesc);
    layout->addWidget(Frame4);

    auto* DialogHTMLOptions = new QGroupBox(QStringLiteral("Required by CGI scripts"), this);
    DialogHTMLOptions->setObjectName(QStringLiteral("DialogHTMLOptions"));
    auto* cgiLayout = new QFormLayout(DialogHTMLOptions);
    txtEmail = PathBox(QStringLiteral("txtEmail"), DialogHTMLOptions);
    txtNextPage = PathBox(QStringLiteral("txtNextPage"), DialogHTMLOptions);
    cgiLayout->addRow(
        label(QStringLiteral("Label4_2"), QStringLiteral("E-mail Address"), txtEmail, DialogHTMLOptions),
        txtEmail);
    cgiLayout->addRow(
        label(QStringLiteral("Label4_3"), QStringLiteral("Next Page"), txtNextPage, DialogHTMLOptions),
        txtNextPage);
    layout->addWidget(DialogHTMLOptions);

    auto* Frame1 = new QGroupBox(QStringLiteral("Insert"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* insertLayout = new QHBoxLayout(Frame1);
    Option1[0] = new QRadioButton(QStringLiteral("Before"), Frame1);
    Option1[0]->setObjectName(QStringLiteral("Option1_0"));
    Option1[1] = new QRadioButton(QStringLiteral("After"), Frame1);
    Option1[1]->setObjectName(QStringLiteral("Option1_1"));
    Option1[0]->setChecked(true);
    Text3 = new QLineEdit(QStringLiteral("</body>"), Frame1);
    Text3->setObjectName(QStringLiteral("Text3"));
    insertLayout->addWidget(Option1[0]);
    insertLayout->addWidget(Option1[1]);
    insertLayout->addSpacing(TwipsToPixels(240));
    insertLayout->addWidget(label(QStringLiteral("Label3"), QStringLiteral("Text:"), Text3, Frame1));
    insertLayout->addWidget(Text3, 1);
    layout->addWidget(Frame1);

    auto* files = new QFormLayout;
    Text1 = PathBox(QStringLiteral("Text1"), this);
    Command1[0] = ChooserButton(QStringLiteral("Command1_0"), this);
    Text2 = PathBox(QStringLiteral("Text2"), this);
    Command1[1] = ChooserButton(QStringLiteral("Command1_1"), this);
    files->addRow(label(QStringLiteral("Label1"), QStringLiteral("File name:"), Text1, this),
                  WithChooserButton(Text1, Command1[0], this));
    files->addRow(label(QStringLiteral("Label2"), QStringLiteral("Insert html into this file:"), Text2, this),
                  WithChooserButton(Text2, Command1[1], this));
    layout->addLayout(files);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    // Form_Load
    txteditor[2]->setText(app.settings.DefaultHTMLTemplate);
    txtNextPage->setText(app.settings.DefaultNextPage);
    txtEmail->setText(app.settings.DefaultEmail);
    gettempdesc();

    connect(txteditor[2], &QLineEdit::textChanged, this, &DialogHTML::txteditor_Change);
    connect(txtEmail, &QLineEdit::textChanged, this, &DialogHTML::txtEmail_Change);
    connect(txtNextPage, &QLineEdit::textChanged, this, &DialogHTML::txtNextPage_Change);
    txteditor[2]->installEventFilter(this);
    connect(Command2[2], &QPushButton::clicked, this, [this] { Command2_Click(2); });
    connect(Command1[0], &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(Command1[1], &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(OKButton, &QPushButton::clicked, this, &DialogHTML::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &DialogHTML::CancelButton_Click);

    adjustSize();
    CentreOnScreen(*this);
}

bool DialogHTML::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txteditor[2] && event->type() == QEvent::FocusOut) {
        txteditor_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

QString DialogHTML::resolved(const QString& path) const {
    return ResolveTemplatePath(path, app.settings.DefaultDirectory);
}

void DialogHTML::gettempdesc() {
    const std::optional<QString> description =
        TemplateDescription(txteditor[2]->text(), app.settings.DefaultDirectory);
    txttempdesc->setPlainText(description ? ToWidgetText(*description)
                                          : QStringLiteral("Description can't be found or file not valid"));
}

void DialogHTML::txteditor_Change() {
    app.settings.DefaultHTMLTemplate = txteditor[2]->text();
}

void DialogHTML::txteditor_LostFocus() {
    gettempdesc();
}

void DialogHTML::txtEmail_Change() {
    app.settings.DefaultEmail = txtEmail->text();
}

void DialogHTML::txtNextPage_Change() {
    app.settings.DefaultNextPage = txtNextPage->text();
}

void DialogHTML::Command2_Click(int index) {
    if (index != 2) {
        return;
    }
    FileChooserRequest request;
    request.title = QStringLiteral("Find Template File");
    request.filter = QStringLiteral("Program Files (*.qvm)|*.qvm");
    request.filterIndex = 1;
    request.folder = app.settings.DefaultDirectory;
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (chosen && !chosen->isEmpty()) {
        txteditor[2]->setText(*chosen);
        gettempdesc();
    }
}

void DialogHTML::Command1_Click(int index) {
    if (index == 0 || index == 1) {
        chooseHtmlFile(index);
    }
}

void DialogHTML::chooseHtmlFile(int index) {
    QString& remembered = index == 0 ? app.settings.HtmlDirectory : app.settings.HtmlTemplateDirectory;
    QLineEdit* box = index == 0 ? Text1 : Text2;
    if (!remembered.isEmpty() && !CanEnterFolder(remembered)) {
        // A remembered folder that is gone or closed: no chooser.
        return;
    }
    FileChooserRequest request;
    request.fileName = box->text();
    request.filter = HtmlFilter;
    request.filterIndex = 1;
    request.folder = remembered.isEmpty() ? app.settings.DefaultDirectory : remembered;
    std::optional<QString> chosen;
    if (index == 0) {
        request.title = QStringLiteral("Select HTML File for Saving");
        request.defaultExtension = QStringLiteral("html");
        request.overwritePrompt = false; // OK asks
        chosen = app.platform.chooseFileToSave(request, this);
    } else {
        request.title = QStringLiteral("Select HTML File for Template");
        chosen = app.platform.chooseFileToOpen(request, this);
    }
    if (chosen && !chosen->isEmpty()) {
        box->setText(*chosen);
        remembered = QFileInfo(*chosen).absolutePath();
        app.platform.settings().write(
            index == 0 ? SettingsKey::HtmlDirectory : SettingsKey::HtmlTemplateDirectory, remembered);
    }
}

void DialogHTML::OKButton_Click() {
    const QString T = Text1->text();
    if (T.isEmpty()) {
        app.platform.message(QStringLiteral("Please Select an Html file for save"), MessageButtons::Ok);
        return;
    }
    const QString target = resolved(T);
    PageRequest request;
    if (QFileInfo::exists(target)) {
        if (!Text2->text().isEmpty()) {
            if (app.platform.message(QStringLiteral("Would you like to replace'") + T + QStringLiteral("' ?"),
                                     MessageButtons::YesNoCancel, MessageIcon::Question,
                                     ExistsTitle) != MessageAnswer::Yes) {
                return;
            }
            request = PageRequest{true, resolved(Text2->text()), {}, {}};
        } else {
            const MessageAnswer insert = app.platform.message(
                QStringLiteral("Would you like to insert html into '") + T + QStringLiteral("' ?"),
                MessageButtons::YesNoCancel, MessageIcon::Question, ExistsTitle);
            if (insert == MessageAnswer::Yes) {
                request = PageRequest{true, target, {}, {}};
            } else if (insert == MessageAnswer::No) {
                if (app.platform.message(QStringLiteral("Would you like to replace '") + T +
                                             QStringLiteral("' as a new file ?"),
                                         MessageButtons::YesNoCancel, MessageIcon::Question,
                                         ExistsTitle) != MessageAnswer::Yes) {
                    return;
                }
            } else {
                return;
            }
        }
    } else if (!Text2->text().isEmpty()) {
        request = PageRequest{true, resolved(Text2->text()), {}, {}};
    }

    HtmlConverterState converted;
    QString message;
    if (!BuildHtmlPage(app.document, app.settings.DefaultHTMLTemplate, app.settings.DefaultDirectory,
                       HtmlAddresses{app.settings.DefaultEmail, app.settings.DefaultNextPage}, converted,
                       &message)) {
        // A page without the test would be no use: nothing is written, and the
        // dialog stays open for another template.
        app.platform.message(message, MessageButtons::Ok);
        return;
    }
    request.insertionText = Text3->text();
    request.place = Option1[1]->isChecked() ? InsertionPlace::After : InsertionPlace::Before;
    const std::optional<QString> content =
        ComposePage(app.document.TestTitle, converted.HtmlPage, request, &message);
    if (!content) {
        app.platform.message(message, MessageButtons::Ok);
        return;
    }
    QString error;
    if (!WritePageFile(target, *content, &error)) {
        app.platform.message(QStringLiteral("The web page could not be saved as %1: %2").arg(target, error),
                             MessageButtons::Ok, MessageIcon::Exclamation);
        return;
    }
    const QString page = QFileInfo(target).absoluteFilePath();
    const CommandLine browser = CommandWithArgument(app.settings.DefaultBrowser, page);
    const bool opened = browser.isEmpty() ? app.platform.openDocument(page)
                                          : app.platform.launch(browser.program, browser.arguments);
    if (!opened) {
        app.platform.message(
            browser.isEmpty()
                ? QStringLiteral("The web page was saved as %1, but no program to open it was found.")
                      .arg(page)
                : QStringLiteral("The web page was saved as %1, but the web browser could not be started: %2")
                      .arg(page, browser.program),
            MessageButtons::Ok, MessageIcon::Exclamation);
    }
    accept();
}

void DialogHTML::CancelButton_Click() {
    reject();
}

void openhtmleditor(AppState& app, QWidget* parent) {
    DialogHTML dialog(app, parent);
    app.platform.runModal(dialog);
}

} // namespace quillet
