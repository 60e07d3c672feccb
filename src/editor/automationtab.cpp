/*
 * Lays out the automation options and the settings for automatic reports. The check boxes come
 * from the base class by option number, and bindText ties the two text boxes to ReportDirectory
 * and AutosaveFileName. The folder chooser does not touch the document itself: it writes into the
 * folder's box, and the binding takes it from there.
 */
#include "editor/automationtab.h"

#include "core/appstate.h"
#include "platform/platform.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

using namespace editorui;

AutomationTab::AutomationTab(AppState& app, EditorDocument& editor) : OptionBoxesTab(app, editor, 6) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->addWidget(reportGroup(QStringLiteral("Automation"), {15, 16, 17}, this));
    auto* reporting =
        makeFrame(QStringLiteral("FrameAutomaticReporting"), QStringLiteral("Automatic Reporting"), this);
    auto* grid = new QGridLayout(reporting);
    grid->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    grid->setVerticalSpacing(rowSpacing());
    reportFolder = makeLine(named("txtautosavedirectory", 0), reporting);
    grid->addWidget(makeLabel(QStringLiteral("&Base directory for reports"), reportFolder, reporting), 0, 0,
                    1, 2);
    auto* chooser = makeButton(named("Command3", 0), QStringLiteral("..."), reporting);
    chooser->setFixedWidth(TwipsToPixels(500));
    chooser->setToolTip(QStringLiteral("Select a directory"));
    grid->addWidget(reportFolder, 1, 0);
    grid->addWidget(chooser, 1, 1);
    int row = 2;
    // The list gives the order on the page, not the order of the numbers. The four boxes take rows
    // 2 to 5, which leaves row 6 for the label of the file name and row 7 for its box.
    for (int i : {19, 18, 23, 24}) {
        grid->addWidget(reportBox(i, reporting), row++, 0, 1, 2);
    }
    fileName = makeLine(QStringLiteral("Text1"), reporting);
    grid->addWidget(makeLabel(QStringLiteral("Specify a file &name:"), fileName, reporting), row++, 0, 1, 2);
    grid->addWidget(fileName, row++, 0, 1, 2);
    outer->addWidget(reporting);
    outer->addStretch(1);
    // 5 and 6 follow on from the 1 to 4 of the boxes in AboutTab, so none of these six boxes
    // shares a number.
    bindText(reportFolder, &TestDocument::ReportDirectory, 5, TextField::ReportDirectory);
    bindText(fileName, &TestDocument::AutosaveFileName, 6, TextField::AutosaveFileName);
    connect(chooser, &QPushButton::clicked, this, [this] { chooseFolder(); });
    // Comes last, when the controls and their captions are in place.
    AssignAccessKeys(this);
}

void AutomationTab::chooseFolder() {
    // The chooser starts in the working folder; the process's current folder is left alone.
    const std::optional<QString> chosen = app.platform.chooseFolder(QStringLiteral("Select a directory"),
                                                                    app.settings.DefaultDirectory, window());
    // Without a chosen folder the box keeps its text. setText emits textChanged but not
    // textEdited, so only a listener to the first one notices the new folder.
    if (chosen) {
        reportFolder->setText(*chosen);
    }
}

bool AutomationTab::showField(int field, int, int) {
    if (field == int(TextField::ReportDirectory)) {
        reportFolder->setFocus();
        return true;
    }
    if (field == int(TextField::AutosaveFileName)) {
        fileName->setFocus();
        return true;
    }
    // The field has no text box on this page, and the focus stays where it was.
    return false;
}

} // namespace quillet
