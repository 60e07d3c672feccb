/*
 * Shows four texts of the document in edit boxes and keeps the two in step in both directions.
 * Typing reaches the document through typed, which records it with editor.change; refresh carries
 * the texts back into the boxes. The filling flag separates the two directions, so that text set
 * by refresh is not recorded as typing. Both end in markTexts, which judges the texts as the
 * document holds them.
 */
#include "editor/abouttab.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace quillet {

using namespace editorui;

AboutTab::AboutTab(AppState& app, EditorDocument& editor) : EditorTab(app, editor, 0) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    title = makeLine(QStringLiteral("txtTitle"), this);
    introduction = makeTextBox(QStringLiteral("txtIntroduction"), this);
    instructions = makeTextBox(QStringLiteral("txtInstructions"), this);
    completion = makeTextBox(QStringLiteral("txtCompletion"), this);
    grid->addWidget(makeLabel(QStringLiteral("&Title:"), title, this), 0, 0);
    grid->addWidget(title, 1, 0);
    grid->addWidget(makeLabel(QStringLiteral("I&ntroduction to Test:"), introduction, this), 2, 0);
    grid->addWidget(introduction, 3, 0);
    grid->addWidget(makeLabel(QStringLiteral("Test &Instructions:"), instructions, this), 4, 0);
    grid->addWidget(instructions, 5, 0);
    grid->addWidget(makeLabel(QStringLiteral("Test &Completion Message:"), completion, this), 6, 0);
    grid->addWidget(completion, 7, 0);
    // The three long texts share the room the window gives.
    for (int row : {3, 5, 7}) {
        grid->setRowStretch(row, 1);
    }
    // The number is the merge id of the box. Each of the four has its own, so typing in another
    // box begins a new undo step.
    connect(title, &QLineEdit::textChanged, this,
            [this](const QString& text) { typed(&TestDocument::TestTitle, 1, text); });
    // QPlainTextEdit's textChanged carries no text, unlike QLineEdit's, so the handler reads it
    // from the box.
    connect(introduction, &QPlainTextEdit::textChanged, this,
            [this] { typed(&TestDocument::TestIntroduction, 2, textOf(introduction)); });
    connect(instructions, &QPlainTextEdit::textChanged, this,
            [this] { typed(&TestDocument::TestInstructions, 3, textOf(instructions)); });
    connect(completion, &QPlainTextEdit::textChanged, this,
            [this] { typed(&TestDocument::TestCompletionMessage, 4, textOf(completion)); });
}

void AboutTab::refresh(unsigned parts) {
    if (parts & TextsPart) {
        Filling guard(filling);
        const TestDocument& d = doc();
        setLine(title, d.TestTitle);
        setBox(introduction, d.TestIntroduction);
        setBox(instructions, d.TestInstructions);
        setBox(completion, d.TestCompletionMessage);
        // typed returns before its own markTexts while filling is set, so the marks have to be
        // renewed here.
        markTexts();
    }
}

void AboutTab::markTexts() {
    const TestDocument& d = doc();
    markUnkept(title, UnkeptReason(TextField::Title, d.TestTitle));
    markUnkept(introduction, UnkeptReason(TextField::Introduction, d.TestIntroduction));
    markUnkept(instructions, UnkeptReason(TextField::Instructions, d.TestInstructions));
    markUnkept(completion, UnkeptReason(TextField::Completion, d.TestCompletionMessage));
}

void AboutTab::typed(QString TestDocument::*field, int box, const QString& text) {
    if (filling) {
        return;
    }
    // Typing "abc" into the title makes three calls with id 1, which merge into one step. The
    // marks below read the document, so they must follow the change.
    editor.change(
        QStringLiteral("Typing"), TextsPart, [&](TestDocument& d) { d.*field = text; }, box);
    markTexts();
}

bool AboutTab::showField(int field, int, int) {
    // The order must match TextField from Title to Completion, with Title at 0, because the field
    // number is used as the index. The check below turns away other numbers before that.
    QWidget* boxes[4] = {title, introduction, instructions, completion};
    if (field < int(TextField::Title) || field > int(TextField::Completion)) {
        return false;
    }
    boxes[field]->setFocus();
    return true;
}

} // namespace quillet
