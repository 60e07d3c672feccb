/*
 * Edits the shared list of template answers, each a text with a value. Choosing a row copies the
 * stored answer into the two entry boxes, typing there re-checks which buttons may be pressed, and
 * a press runs a change on the document and then refills the list from it. The document holds the
 * answers and the list only mirrors them, so row numbers, counted from 1 with 0 for no row, must
 * match its indices.
 */
#include "editor/templatetab.h"

#include "ui/twips.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

using namespace editorui;

TemplateTab::TemplateTab(AppState& app, EditorDocument& editor) : EditorTab(app, editor, 2) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* frame = makeFrame(QStringLiteral("FrameTemplate"), QStringLiteral("Answer Template"), this);
    auto* grid = new QGridLayout(frame);
    answer = makeTextBox(QStringLiteral("txtTemplate"), frame);
    answer->setMinimumHeight(TwipsToPixels(700));
    value = makeLine(QStringLiteral("txtValueTemplate"), frame);
    valueProblem = makeHint(QStringLiteral("lblValueTemplateProblem"), frame);
    answers = makeList(QStringLiteral("ListTemplate"), frame);
    grid->addWidget(makeLabel(QStringLiteral("&Answer:"), answer, frame), 0, 0, Qt::AlignTop);
    grid->addWidget(answer, 0, 1);
    grid->addWidget(makeLabel(QStringLiteral("&Value of answer if selected:"), value, frame), 1, 0);
    grid->addWidget(value, 1, 1);
    grid->addWidget(valueProblem, 2, 0, 1, 2);
    auto* row = new QHBoxLayout;
    const char* captions[3] = {"A&dd", "De&lete", "Ed&it"};
    for (int i = 0; i < 3; ++i) {
        // The captions stand in the order of the Button enum, since the index becomes the pressed
        // button: i = 1 is captioned Delete and calls press(Delete).
        buttons[i] = makeButton(named("Cmdtemplate", i), QString::fromLatin1(captions[i]), frame);
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { press(Button(i)); });
        row->addWidget(buttons[i]);
    }
    row->addStretch(1);
    grid->addLayout(row, 3, 0, 1, 2);
    grid->addWidget(answers, 4, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(4, 2);
    outer->addWidget(frame);
    addOnReturn(answer, buttons[Add]);
    addOnReturn(value, buttons[Add]);
    connect(answer, &QPlainTextEdit::textChanged, this, [this] { updateControls(); });
    connect(value, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(answers, &QListWidget::itemSelectionChanged, this, [this] { rowChosen(); });
    updateControls();
}

int TemplateTab::chosenAnswer() const {
    const int k = rowOf(answers);
    // A row beyond the stored answers counts as no choice: with three answers, row 4 gives 0, so
    // callers need only test for k >= 1.
    return k <= doc().TemplateCount ? k : 0;
}

void TemplateTab::loaded() {
    chooseRow(answers, 0);
    emptyEntry();
}

void TemplateTab::refresh(unsigned parts) {
    if (parts & TemplatePart) {
        const TestDocument& d = doc();
        QStringList tips;
        for (int k = 1; k <= d.TemplateCount; ++k) {
            tips << TemplateRow(d.TemplateAnswerText(k), d.TemplateAnswerValue(k));
        }
        fillList(answers, TemplateRows(d), tips);
    }
    // Outside the test, so the buttons and hints are brought up to date even when the mask leaves
    // the list alone.
    updateControls();
}

void TemplateTab::updateControls() {
    const int k = chosenAnswer();
    const TemplateButtons b = CheckTemplateEntry(k, textOf(answer), value->text());
    buttons[Add]->setEnabled(b.add);
    buttons[Edit]->setEnabled(b.edit);
    // Delete ignores the boxes and needs only a chosen row; Add and Edit also depend on what is
    // typed.
    buttons[Delete]->setEnabled(k >= 1);
    setHint(valueProblem, NumberProblem(QStringLiteral("The value"), value->text()));
    markUnkept(answer, UnkeptReason(TextField::TemplateAnswer, textOf(answer)));
}

void TemplateTab::rowChosen() {
    const int k = chosenAnswer();
    // With no row chosen the boxes keep their text, so a refused entry is still there after
    // press() clears the selection.
    if (k >= 1) {
        Filling guard(filling);
        setBox(answer, doc().TemplateAnswerText(k));
        setLine(value, QString::number(doc().TemplateAnswerValue(k)));
    }
    updateControls();
}

void TemplateTab::emptyEntry() {
    Filling guard(filling);
    setBox(answer, QString());
    setLine(value, QString());
}

void TemplateTab::press(Button button) {
    // The row and both texts are read before anything changes, because Delete empties the boxes
    // before it runs and the end of this method drops the selection.
    const int k = chosenAnswer();
    const QString text = textOf(answer);
    const QString typedValue = value->text();
    switch (button) {
    case Add:
        // A refused answer (the eleventh) stays in the boxes.
        if (run(QStringLiteral("Add Template Answer"), TemplatePart,
                [&](TestDocument& d) { return AddTemplateAnswer(d, text, typedValue); })) {
            emptyEntry();
        }
        break;
    case Delete:
        emptyEntry();
        run(QStringLiteral("Delete Template Answer"), TemplatePart,
            [&](TestDocument& d) { return DeleteTemplateAnswer(d, k); });
        break;
    case Edit:
        run(QStringLiteral("Edit Template Answer"), TemplatePart,
            [&](TestDocument& d) { return EditTemplateAnswer(d, k, text, typedValue); });
        break;
    }
    chooseRow(answers, 0);
    refresh(TemplatePart);
}

bool TemplateTab::showField(int field, int index, int) {
    if (field != int(TextField::TemplateAnswer)) {
        return false;
    }
    chooseRow(answers, index);
    // Called directly because choosing a row that is already selected raises no selection change,
    // and the boxes may hold other text by then.
    rowChosen();
    answer->setFocus();
    return true;
}

} // namespace quillet
