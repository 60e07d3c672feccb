// The "Template" page: the answer template shared by every Template question.
#pragma once

#include "editor/editortab.h"

namespace quillet {

class TemplateTab : public EditorTab {
    Q_OBJECT
public:
    TemplateTab(AppState& app, EditorDocument& editor);
    void refresh(unsigned parts) override;
    void loaded();
    bool showField(int field, int index, int sub) override;

    // The buttons, by their place in the control array Cmdtemplate.
    enum Button { Add = 0, Delete = 1, Edit = 2 };
    void press(Button button);

private:
    void rowChosen();
    void emptyEntry();
    void updateControls();
    int chosenAnswer() const;

    QPlainTextEdit* answer = nullptr;
    QLineEdit* value = nullptr;
    QLabel* valueProblem = nullptr;
    QListWidget* answers = nullptr;
    QPushButton* buttons[3] = {};
};

} // namespace quillet
