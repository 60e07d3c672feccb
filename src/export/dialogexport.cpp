/*
 * Lets the user confirm the export path and tick what goes into the workbook. The constructor
 * copies the path and the flags out of the application state into widgets, and only OK copies them
 * back, so leaving any other way changes neither. The checkboxes are held in a map by flag number,
 * and that number ties together the order list, the captions, the enabling rules and the
 * write-back.
 */
#include "export/dialogexport.h"

#include "core/appstate.h"
#include "core/testpaths.h"
#include "platform/platform.h"
#include "ui/centre.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

// The order decides the place in the grid. A flag added here also needs a case in Caption, or its
// box has no text; taking out 22, 25, 26, 27, 30 or 31 breaks the constructor, which looks those
// boxes up by number.
const QList<int>& DialogExport::OptionFlags() {
    static const QList<int> flags{28, 29, 31, 30, 25, 26, 27, 22};
    return flags;
}

namespace {

QString Caption(int flag) {
    switch (flag) {
    case 28:
        return QStringLiteral("Client Name");
    case 29:
        return QStringLiteral("Date of Test");
    case 31:
        return QStringLiteral("Total Score");
    case 30:
        return QStringLiteral("Sub-scales");
    case 25:
        return QStringLiteral("Multichoice Answers");
    case 26:
        return QStringLiteral("Short Answers");
    case 27:
        return QStringLiteral("Long Answers");
    case 22:
        return QStringLiteral("Open Report When Created");
    }
    return {};
}

} // namespace

DialogExport::DialogExport(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("DialogExport"));
    setWindowTitle(QStringLiteral("Export Test Results"));
    setModal(true);

    auto* label1 = new QLabel(QStringLiteral("Excel File For Export"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMinimumWidth(360);
    auto* command1 = new QPushButton(QStringLiteral("..."), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setAutoDefault(false);
    connect(command1, &QPushButton::clicked, this, &DialogExport::Command1_Click);

    auto* frame = new QGroupBox(QStringLiteral("Include In Export"), this);
    frame->setObjectName(QStringLiteral("Frame19"));
    auto* grid = new QGridLayout(frame);
    const TestDocument& doc = app.document;
    int position = 0;
    for (int flag : OptionFlags()) {
        // Flag 22 is not a column of the export, so its box belongs to the dialog and stands in
        // the button row instead of the frame.
        auto* box = new QCheckBox(Caption(flag), flag == 22 ? static_cast<QWidget*>(this) : frame);
        box->setObjectName(QStringLiteral("ChkReportOptions_%1").arg(flag));
        box->setChecked(doc.ReportOptions(flag));
        ChkReportOptions.insert(flag, box);
        if (flag != 22) {
            // Two boxes to a row: flag 30, the fourth, has position 3 and lands in row 1, column
            // 1.
            grid->addWidget(box, position / 2, position % 2);
            ++position;
        }
    }
    // Answers and scores need the questions they come from; a disabled box
    // keeps its tick.
    ChkReportOptions[25]->setEnabled(doc.HasMultichoice);
    ChkReportOptions[31]->setEnabled(doc.HasMultichoice);
    ChkReportOptions[30]->setEnabled(doc.HasMultichoice);
    ChkReportOptions[26]->setEnabled(doc.HasShortAnswer);
    ChkReportOptions[27]->setEnabled(doc.HasLongAnswer);
    // Sub-scales need both multichoice questions and at least one sub-scale, so this test only
    // switches the box off and does not turn it back on.
    if (doc.SubscaleCount == 0) {
        ChkReportOptions[30]->setEnabled(false);
    }

    Label2 = new QLabel(QStringLiteral("N.B. This Test Has Already Been Exported"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red;"));
    Label2->setVisible(app.AlreadyExported);

    // Why the dialog may appear although the test says not to prompt.
    auto* outside = new QLabel(QStringLiteral("N.B. This file lies outside the working folder"), this);
    outside->setObjectName(QStringLiteral("LabelOutside"));
    connect(Text1, &QLineEdit::textChanged, outside, [this, outside](const QString& text) {
        // Relative text is resolved against the working folder first, as the export does with the
        // accepted path, so the hint judges the file that would be written.
        const QString path = ResolveAgainstWorkingFolder(text, this->app.settings.DefaultDirectory);
        outside->setVisible(!path.isEmpty() &&
                            !InsideWorkingFolder(path, this->app.settings.DefaultDirectory));
    });
    // Hidden by hand because setting an empty path at the end of the constructor changes no text
    // and so sends no signal to hide it.
    outside->hide();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DialogExport::OKButton_Click);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &DialogExport::CancelButton_Click);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(Text1, 1);
    pathRow->addWidget(command1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ChkReportOptions[22]);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addLayout(pathRow);
    layout->addWidget(frame);
    layout->addWidget(Label2);
    layout->addWidget(outside);
    layout->addLayout(buttons);

    // Any way out but OK leaves chosenPath() empty and cancels the export.
    Text1->setText(app.ExportFilePath);
    // Sized after the path is in, so that the outside hint is counted when it shows, and before
    // the centring.
    adjustSize();
    CentreOnScreen(*this);
}

void DialogExport::Command1_Click() {
    FileChooserRequest request;
    request.title = QStringLiteral("Find An Excel File For Export");
    request.filter = QStringLiteral("Excel Files (*.exl)|*.exl| All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("exl");
    request.fileName = Text1->text();
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (chosen && !chosen->isEmpty()) {
        Text1->setText(*chosen);
    }
}

void DialogExport::OKButton_Click() {
    // The path is kept as typed, even empty; the caller resolves it and takes an empty one as a
    // cancel.
    app.ExportFilePath = Text1->text();
    chosen = Text1->text();
    for (auto it = ChkReportOptions.cbegin(); it != ChkReportOptions.cend(); ++it) {
        // Disabled boxes are written too; as they keep their tick, their flags keep the value they
        // had.
        app.document.ReportOptions(it.key()) = it.value()->isChecked();
    }
    accept();
}

void DialogExport::CancelButton_Click() {
    // Escape and the window's close button do not come through here, but chosen is then still
    // empty because only OK fills it.
    chosen.reset();
    reject();
}

} // namespace quillet
