/*
 * Lays out the folder, the file name and the check boxes of the spreadsheet export, using the
 * check box and text binding support of OptionBoxesTab. Both entry lines are bound to fields of
 * the document. The folder dialog writes only to the folder line, so a chosen folder takes the
 * same way into the document as any other change of that line's text.
 */
#include "editor/exporttab.h"

#include "core/appstate.h"
#include "platform/platform.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

using namespace editorui;

// The 7 is the page's place, which must agree with its position in the window's array of pages.
ExportTab::ExportTab(AppState& app, EditorDocument& editor) : OptionBoxesTab(app, editor, 7) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    auto* exportFrame = makeFrame(QStringLiteral("FrameExport"), QStringLiteral("Export"), this);
    auto* column = new QVBoxLayout(exportFrame);
    column->setContentsMargins(6, 2, 6, 4);
    auto* folders = makeFrame(QStringLiteral("FrameDirectories"), QStringLiteral("Directories"), exportFrame);
    auto* folderGrid = new QGridLayout(folders);
    folderGrid->setContentsMargins(6, 2, 6, 4);
    folder = makeLine(named("txtautosavedirectory", 1), folders);
    folderGrid->addWidget(makeLabel(QStringLiteral("&Directory for reports"), folder, folders), 0, 0, 1, 2);
    auto* chooser = makeButton(named("Command3", 1), QStringLiteral("..."), folders);
    // A fixed width replaces the 750 twips minimum that makeButton() has set, so this button can
    // be narrower.
    chooser->setFixedWidth(TwipsToPixels(500));
    chooser->setToolTip(QStringLiteral("Select a directory"));
    folderGrid->addWidget(folder, 1, 0);
    folderGrid->addWidget(chooser, 1, 1);
    folderGrid->addWidget(reportBox(20, folders), 2, 0, 1, 2);
    column->addWidget(folders);
    auto* file = makeFrame(QStringLiteral("FrameFileName"), QStringLiteral("File Name"), exportFrame);
    auto* fileGrid = new QVBoxLayout(file);
    fileGrid->setContentsMargins(6, 2, 6, 4);
    fileGrid->addWidget(reportBox(21, file));
    fileName = makeLine(named("txtautosavedirectory", 2), file);
    fileGrid->addWidget(makeLabel(QStringLiteral("Specify an Excel file &name:"), fileName, file));
    fileGrid->addWidget(fileName);
    column->addWidget(file);
    outer->addWidget(exportFrame, 3, Qt::AlignTop);
    outer->addWidget(reportGroup(QStringLiteral("Include In Export"), {22, 25, 26, 27, 28, 29, 30, 31}, this),
                     2, Qt::AlignTop);
    // Each line is bound together with the TextField value under which showField() finds it again.
    bindText(folder, &TestDocument::ExcelDirectory, 7, TextField::ExcelDirectory);
    bindText(fileName, &TestDocument::ExcelFileName, 8, TextField::ExcelFileName);
    connect(chooser, &QPushButton::clicked, this, [this] { chooseFolder(); });
    // This comes last because it looks through the finished page for check boxes and for letters
    // already taken.
    AssignAccessKeys(this);
}

// The dialog starts in the default directory, not in the folder the line holds. Without an answer
// the line keeps its text.
void ExportTab::chooseFolder() {
    const std::optional<QString> chosen = app.platform.chooseFolder(QStringLiteral("Select a directory"),
                                                                    app.settings.DefaultDirectory, window());
    if (chosen) {
        folder->setText(*chosen);
    }
}

// Index and sub are ignored because each of the two fields has a single text. The window shows and
// enables the page before it calls this, as a disabled line could not take the focus.
bool ExportTab::showField(int field, int, int) {
    if (field == int(TextField::ExcelDirectory)) {
        folder->setFocus();
        return true;
    }
    if (field == int(TextField::ExcelFileName)) {
        fileName->setFocus();
        return true;
    }
    return false;
}

} // namespace quillet
