/*
 * Shows the loaded test's options as check boxes and copies them back into app.document when OK is
 * pressed. The constructor reads the document once to set the boxes; after that the boxes hold the
 * edits, and the document stays unchanged until OKButton_Click. Both sides find a box by its
 * option number, in testBoxes for the test options and in boxes for the report options.
 */
#include "session/frmoptionstest.h"

#include "core/appstate.h"
#include "session/reportoptionboxes.h"
#include "ui/centre.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

frmOptionsTest::frmOptionsTest(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("frmOptionsTest"));
    setWindowTitle(QStringLiteral("Test Options"));
    const TestDocument& doc = app.document;

    auto* testGroup = new QGroupBox(QStringLiteral("Test Options"), this);
    auto* testLayout = new QVBoxLayout(testGroup);
    // Slot 0 is a filler so that an option's number is its index, here and in testBoxes, whose
    // slot 0 stays null. A further test option needs a caption here and a larger testBoxes.
    const QString testCaptions[TestOptionCount + 1] = {
        QString(), QStringLiteral("Allow Reporting Only When Test Completed"),
        QStringLiteral("Allow Navigation Buttons")};
    for (int i = TestOption::ReportOnlyWhenDone; i <= TestOption::NavigationButtons; ++i) {
        testBoxes[i] = new QCheckBox(testCaptions[i], testGroup);
        testBoxes[i]->setObjectName(QStringLiteral("ChkTestOptions_%1").arg(i));
        testBoxes[i]->setChecked(doc.TestOptions(i));
        testLayout->addWidget(testBoxes[i]);
    }

    auto* reportGroup = new QGroupBox(QStringLiteral("Report Options"), this);
    // Each call also adds its boxes to the map that OKButton_Click reads.
    auto group = [this, &doc, reportGroup](const QString& title, std::initializer_list<int> options) {
        return MakeReportOptionGroup(doc, title, options, boxes, reportGroup);
    };
    using namespace ReportOption;
    QGroupBox* prompts = group(QStringLiteral("Prompts"), {PromptClientName, PromptTesterName});
    QGroupBox* general =
        group(QStringLiteral("General"), {DateTimeCompleted, Instructions, Introduction, Title});
    QGroupBox* questions = group(QStringLiteral("Questions"), {MultichoiceAnswers, ShortAnswers, LongAnswers,
                                                               Questions, QuestionsCompleted});
    QGroupBox* scoring = group(QStringLiteral("Scoring"), {Analysis, Subscales, TotalScore});
    scoring->setObjectName(QStringLiteral("Frame16"));
    auto* reportLayout = new QGridLayout(reportGroup);
    reportLayout->addWidget(prompts, 0, 0);
    reportLayout->addWidget(general, 1, 0);
    // Questions and Scoring span both rows, beside Prompts above General in the first column.
    reportLayout->addWidget(questions, 0, 1, 2, 1);
    reportLayout->addWidget(scoring, 0, 2, 2, 1);

    auto* note = new QLabel(
        QStringLiteral("N.B. Some automation options may only be changed using the Test Editor"), this);
    note->setObjectName(QStringLiteral("Label2"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(testGroup);
    layout->addWidget(reportGroup);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmOptionsTest::OKButton_Click);
    connect(cancel, &QPushButton::clicked, this, &frmOptionsTest::CancelButton_Click);

    adjustSize();
    CentreOnScreen(*this);
    // Left until last, when the four groups have filled the map passed here.
    EnableReportOptionBoxes(doc, boxes, scoring);
}

void frmOptionsTest::OKButton_Click() {
    for (int i = TestOption::ReportOnlyWhenDone; i <= TestOption::NavigationButtons; ++i) {
        app.document.TestOptions(i) = testBoxes[i]->isChecked();
    }
    // The options shown here: the report's contents and prompts, 1 to 14.
    for (int i = ReportOption::Title; i <= ReportOption::Questions; ++i) {
        // The four groups must cover this range without a gap: 2 prompts, 4 general, 5 question
        // and 3 scoring options make the 14. A number without a box would give a null pointer
        // here.
        app.document.ReportOptions(i) = boxes[i]->isChecked();
    }
    accept();
}

void frmOptionsTest::CancelButton_Click() {
    // There is nothing to restore, since the boxes are copied to the document only on OK.
    reject();
}

} // namespace quillet
