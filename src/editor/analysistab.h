// The "Analysis" page: the total-score ranges and their texts.
#pragma once

#include "editor/editortab.h"

namespace quillet {

class AnalysisTab : public EditorTab {
    Q_OBJECT
public:
    AnalysisTab(AppState& app, EditorDocument& editor);
    void refresh(unsigned parts) override;
    bool showField(int field, int index, int sub) override;

    // The buttons, by their place in the control array CmdTotalAdd.
    enum Button { Add = 0, Delete = 1, Edit = 2 };
    void press(Button button);

private:
    void rowChosen();
    void emptyEntry();
    void updateControls();

    QLineEdit* low = nullptr;
    QLineEdit* high = nullptr;
    QPlainTextEdit* text = nullptr;
    QLabel* rangeProblem = nullptr;
    QListWidget* ranges = nullptr;
    QPushButton* buttons[3] = {};
    // The chosen range, 0 = none.
    int CurrentTotalRange = 0;
};

} // namespace quillet
