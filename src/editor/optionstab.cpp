/*
 * Lays out two framed groups of check boxes, one for report options and one for test options. The
 * report boxes come from the base class, which also wires and refreshes them; the test boxes are
 * made, wired and refreshed here in the same way, under the same filling flag.
 */
#include "editor/optionstab.h"

#include "core/optioncaptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillet {

using namespace editorui;

OptionsTab::OptionsTab(AppState& app, EditorDocument& editor) : OptionBoxesTab(app, editor, 5) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(groupSpacing());
    auto* tests = makeFrame(QStringLiteral("FrameTestOptions"), QStringLiteral("Test Options"), this);
    auto* testRow = new QHBoxLayout(tests);
    testRow->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    // Options count from 1, so testBoxes has one spare place and its entry 0 stays null.
    for (int i = 1; i <= TestOptionCount; ++i) {
        auto* box = new QCheckBox(TestOptionCaption(i), tests);
        box->setObjectName(named("ChkTestOptions", i));
        testBoxes[i] = box;
        connect(box, &QCheckBox::toggled, this, [this, i](bool ticked) {
            if (!filling) {
                // The constructor's parameter hides the member of the same name, and the lambda
                // captures just this and i, hence this->editor.
                this->editor.change(QStringLiteral("Option"), OptionsPart,
                                    [i, ticked](TestDocument& d) { d.TestOptions(i) = ticked; });
            }
        });
        testRow->addWidget(box);
    }
    auto* report = makeFrame(QStringLiteral("FrameReportOptions"), QStringLiteral("Report Options"), this);
    auto* grid = new QGridLayout(report);
    grid->setContentsMargins(rowSpacing(), 2, rowSpacing(), rowSpacing());
    grid->setSpacing(groupSpacing());
    // The four lists together hold the numbers 1 to 14 once each; a number listed twice would give
    // two boxes for one flag.
    grid->addWidget(reportGroup(QStringLiteral("General"), {1, 2, 3, 8}, report), 0, 0);
    grid->addWidget(reportGroup(QStringLiteral("Prompts"), {10, 11}, report), 1, 0);
    grid->addWidget(reportGroup(QStringLiteral("Questions"), {4, 7, 12, 13, 14}, report), 0, 1);
    grid->addWidget(reportGroup(QStringLiteral("Scoring"), {5, 6, 9}, report), 1, 1);
    outer->addWidget(report);
    outer->addWidget(tests);
    outer->addStretch(1);
    AssignAccessKeys(this);
}

void OptionsTab::refresh(unsigned parts) {
    OptionBoxesTab::refresh(parts);
    if (parts & OptionsPart) {
        // The base class's guard ended when its refresh returned, so setting the test boxes needs
        // one of its own.
        Filling guard(filling);
        for (int i = 1; i <= TestOptionCount; ++i) {
            testBoxes[i]->setChecked(doc().TestOptions(i));
        }
    }
}

} // namespace quillet
