// The "Export" page: the spreadsheet export's folder, file name and columns.
#pragma once

#include "editor/optionboxes.h"

namespace quillet {

class ExportTab : public OptionBoxesTab {
    Q_OBJECT
public:
    ExportTab(AppState& app, EditorDocument& editor);
    bool showField(int field, int index, int sub) override;
    void chooseFolder();

private:
    QLineEdit* folder = nullptr;
    QLineEdit* fileName = nullptr;
};

} // namespace quillet
