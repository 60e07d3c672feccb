#include "session/dialogautoreport.h"

#include "core/appstate.h"
#include "core/registryandoffice.h"
#include "platform/platform.h"
#include "session/reportoptionboxes.h"
#include "ui/centre.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The options the dialog hands back.
constexpr int DialogOptions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 23, 24};

} // namespace

DialogAutoReport::DialogAutoReport(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("DialogAutoReport"));
    setWindowTitle(QStringLiteral("Auto Report"));
    const TestDocument& doc = app.document;

    auto group = [this, &doc](const QString& title, std::initializer_list<int> options) {
        return MakeReportOptionGroup(doc, title, options, boxes, this);
    };
    QGroupBox* general = group(QStringLiteral("General"), {8, 3, 2, 1});
    QGroupBox* questions = group(QStringLiteral("Questions"), {4, 12, 13, 14, 7});
    QGroupBox* scoring = group(QStringLiteral("Scoring"), {9, 5, 6});
    scoring->setObjectName(QStringLiteral("Frame16"));
    for (int i : {23, 24}) {
        boxes.insert(i, MakeReportOptionBox(doc, i, this));
    }

    auto* label1 = new QLabel(QStringLiteral("Report File Name:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMinimumWidth(360);
    label1->setBuddy(Text1);
    auto* command1 = new QPushButton(QStringLiteral("..."), this);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* label2 = new QLabel(QStringLiteral("N.B. A report has already been created for this test"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("CMDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));

    auto* groups = new QHBoxLayout;
    groups->addWidget(general);
    groups->addWidget(questions);
    groups->addWidget(scoring);
    auto* file = new QHBoxLayout;
    file->addWidget(Text1, 1);
    file->addWidget(command1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(label2, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(boxes[23]);
    layout->addWidget(boxes[24]);
    layout->addWidget(label1);
    layout->addLayout(file);
    layout->addLayout(buttons);

    connect(command1, &QPushButton::clicked, this, &DialogAutoReport::Command1_Click);
    connect(ok, &QPushButton::clicked, this, &DialogAutoReport::CMDOK_Click);
    connect(cancel, &QPushButton::clicked, this, &DialogAutoReport::CancelButton_Click);

    adjustSize();
    CentreOnScreen(*this);
    Text1->setText(app.AutoReportFilePath);
    // Closing by any other way than OK counts as cancel.
    app.AutoReportFilePath = QStringLiteral("<exit>");
    label2->setVisible(app.AlreadyReported);
    EnableReportOptionBoxes(doc, boxes, scoring);
}

void DialogAutoReport::Command1_Click() {
    FileChooserRequest request;
    request.title = QStringLiteral("Select File For Autoreport");
    request.filter = QStringLiteral("Text Files (*.txt)|*.txt| All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("txt");
    // Start from the proposed file; "<exit>" is never offered.
    const QFileInfo proposed(Text1->text());
    request.fileName = proposed.fileName();
    request.folder = !Text1->text().isEmpty() && proposed.absoluteDir().exists()
                         ? proposed.absolutePath()
                         : app.settings.DefaultDirectory;
    if (const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this)) {
        Text1->setText(QFileInfo(*chosen).absoluteFilePath());
    }
    TryChangeDirectory(app.settings.DefaultDirectory);
}

void DialogAutoReport::CMDOK_Click() {
    app.AutoReportFilePath = Text1->text();
    for (int i : DialogOptions) {
        app.document.ReportOptions(i) = boxes[i]->isChecked();
    }
    accept();
}

void DialogAutoReport::CancelButton_Click() {
    app.AutoReportFilePath = QStringLiteral("<exit>");
    reject();
}

} // namespace quillet
