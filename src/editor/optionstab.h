// The "Options" page: the report options and the test options.
#pragma once

#include "editor/optionboxes.h"

namespace quillet {

class OptionsTab : public OptionBoxesTab {
    Q_OBJECT
public:
    OptionsTab(AppState& app, EditorDocument& editor);
    void refresh(unsigned parts) override;

private:
    QCheckBox* testBoxes[TestOptionCount + 1] = {};
};

} // namespace quillet
