// The "Automation" page: automation and automatic reporting.
#pragma once

#include "editor/optionboxes.h"

namespace quillet {

class AutomationTab : public OptionBoxesTab {
    Q_OBJECT
public:
    AutomationTab(AppState& app, EditorDocument& editor);
    bool showField(int field, int index, int sub) override;
    void chooseFolder();

private:
    QLineEdit* reportFolder = nullptr;
    QLineEdit* fileName = nullptr;
};

} // namespace quillet
