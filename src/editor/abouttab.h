// The "About Test" page: the title, introduction, instructions and
// completion message, each copied into the document as it is typed.
#pragma once

#include "editor/editortab.h"

namespace quillet {

class AboutTab : public EditorTab {
    Q_OBJECT
public:
    AboutTab(AppState& app, EditorDocument& editor);
    void refresh(unsigned parts) override;
    bool showField(int field, int index, int sub) override;

private:
    void typed(QString TestDocument::*field, int box, const QString& text);
    void markTexts();

    QLineEdit* title = nullptr;
    QPlainTextEdit* introduction = nullptr;
    QPlainTextEdit* instructions = nullptr;
    QPlainTextEdit* completion = nullptr;
};

} // namespace quillet
