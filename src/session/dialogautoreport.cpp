/*
 * Lets the user settle the report file's path and the report options before a report is written.
 * The path goes into chosen, which the caller reads through chosenPath() once the dialog has
 * closed, while the options go straight into app.document. Both are stored only in CMDOK_Click, so
 * until then edits live in the widgets alone. The constructor fills boxes, a map from option
 * number to check box, before the layout or OK looks a box up.
 */
#include "session/dialogautoreport.h"

#include "core/appstate.h"
#include "core/autoreport.h"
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

using namespace ReportOption;

// The options the dialog hands back.
constexpr int DialogOptions[] = {Title,
                                 Introduction,
                                 Instructions,
                                 MultichoiceAnswers,
                                 Subscales,
                                 TotalScore,
                                 QuestionsCompleted,
                                 DateTimeCompleted,
                                 Analysis,
                                 ShortAnswers,
                                 LongAnswers,
                                 Questions,
                                 AppendToReportFile,
                                 OpenReportWhenCompleted};

} // namespace

// The order matters at the end: the path is set after its change handler is connected, so the
// proposed path is checked just like typed text.
DialogAutoReport::DialogAutoReport(AppState& app, const QString& proposedPath, QWidget* parent)
    : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("DialogAutoReport"));
    setWindowTitle(QStringLiteral("Auto Report"));
    const TestDocument& doc = app.document;

    auto group = [this, &doc](const QString& title, std::initializer_list<int> options) {
        return MakeReportOptionGroup(doc, title, options, boxes, this);
    };
    QGroupBox* general =
        group(QStringLiteral("General"), {DateTimeCompleted, Instructions, Introduction, Title});
    QGroupBox* questions = group(QStringLiteral("Questions"), {MultichoiceAnswers, ShortAnswers, LongAnswers,
                                                               Questions, QuestionsCompleted});
    QGroupBox* scoring = group(QStringLiteral("Scoring"), {Analysis, Subscales, TotalScore});
    scoring->setObjectName(QStringLiteral("Frame16"));
    // These two stand outside the groups, so they enter the map here. The layout and CMDOK_Click
    // fetch them with operator[], which yields a null pointer for an option never inserted.
    for (int i : {AppendToReportFile, OpenReportWhenCompleted}) {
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
    // Why the dialog may appear although the test says not to prompt.
    auto* outside = new QLabel(QStringLiteral("N.B. This file lies outside the working folder"), this);
    outside->setObjectName(QStringLiteral("LabelOutside"));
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
    layout->addWidget(boxes[AppendToReportFile]);
    layout->addWidget(boxes[OpenReportWhenCompleted]);
    layout->addWidget(label1);
    layout->addLayout(file);
    layout->addWidget(outside);
    layout->addLayout(buttons);

    connect(command1, &QPushButton::clicked, this, &DialogAutoReport::Command1_Click);
    connect(ok, &QPushButton::clicked, this, &DialogAutoReport::CMDOK_Click);
    connect(cancel, &QPushButton::clicked, this, &DialogAutoReport::CancelButton_Click);

    // The size is taken while both notes still count in the layout, so there is room when one
    // shows.
    adjustSize();
    CentreOnScreen(*this);
    // The note follows each change of the text, whether typed, proposed or picked with the
    // chooser.
    connect(Text1, &QLineEdit::textChanged, outside, [this, outside](const QString& text) {
        const QString path = ResolveReportPath(text, this->app.settings.DefaultDirectory);
        outside->setVisible(!path.isEmpty() &&
                            !InsideWorkingFolder(path, this->app.settings.DefaultDirectory));
    });
    // An empty proposedPath does not change the empty line edit and emits no textChanged, so the
    // note has to start hidden.
    outside->hide();
    Text1->setText(proposedPath);
    label2->setVisible(app.AlreadyReported);
    EnableReportOptionBoxes(doc, boxes, scoring);
}

void DialogAutoReport::Command1_Click() {
    FileChooserRequest request;
    request.title = QStringLiteral("Select File For Autoreport");
    request.filter = QStringLiteral("Text Files (*.txt)|*.txt| All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("txt");
    // Start from the file in the box, relative names taken from the working
    // folder.
    const QFileInfo proposed(ResolveReportPath(Text1->text(), app.settings.DefaultDirectory));
    request.fileName = proposed.fileName();
    // An empty box or a missing folder opens the chooser in the working folder. For
    // /work/new/a.txt without a folder /work/new, it opens in DefaultDirectory but still offers
    // a.txt.
    request.folder = !Text1->text().isEmpty() && proposed.absoluteDir().exists()
                         ? proposed.absolutePath()
                         : app.settings.DefaultDirectory;
    if (const std::optional<QString> picked = app.platform.chooseFileToSave(request, this)) {
        Text1->setText(ResolveReportPath(*picked, app.settings.DefaultDirectory));
    }
}

void DialogAutoReport::CMDOK_Click() {
    // An empty box gives an empty string, not an empty optional; autosavetextreport writes no file
    // for either.
    chosen = Text1->text();
    // Stored before the dialog returns, because autosavetextreport then builds the report and
    // chooses append or replace from app.document.
    for (int i : DialogOptions) {
        app.document.ReportOptions(i) = boxes[i]->isChecked();
    }
    accept();
}

void DialogAutoReport::CancelButton_Click() {
    // Escape reaches reject() without this slot and relies on chosen starting empty. The reset
    // covers an earlier OK on the same dialog object.
    chosen.reset();
    reject();
}

} // namespace quillet
