// The "Sub-Scales" page: the sub-scale names and each one's score ranges.
#pragma once

#include "editor/editortab.h"

namespace quillet {

class SubscalesTab : public EditorTab {
    Q_OBJECT
public:
    SubscalesTab(AppState& app, EditorDocument& editor);
    void refresh(unsigned parts) override;
    void loaded();
    bool showField(int field, int index, int sub) override;

    // The buttons, by their place in the control array CmdSubScaleAdd.
    enum Button {
        AddName = 0,
        DeleteName = 1,
        AddRange = 2,
        DeleteRange = 3,
        EditName = 4,
        EditRange = 5,
        Clear = 6
    };
    void press(Button button);

private:
    void nameChosen();
    void rangeChosen();
    void emptyRangeEntry();
    void updateControls();
    int chosenSubscale() const;
    int chosenRange() const;

    QLineEdit* name = nullptr;
    QListWidget* names = nullptr;
    QListWidget* ranges = nullptr;
    QLineEdit* low = nullptr;
    QLineEdit* high = nullptr;
    QPlainTextEdit* rangeText = nullptr;
    QLabel* rangeProblem = nullptr;
    QPushButton* buttons[7] = {};
    // The name box holds a typed name, not the chosen row's: Add may be pressed.
    bool nameTyped = false;
};

} // namespace quillet
