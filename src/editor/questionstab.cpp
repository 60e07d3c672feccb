/*
 * Builds the question page's controls and carries data between them and the QuestionPage that
 * decides what is shown. Buttons that change the test go through command(), which runs a page
 * operation as a named step; the navigation and Clear buttons go through move(), which only reads
 * the document. Both then copy a fresh view into the boxes with showQuestionView() or
 * showAnswerView(). Those end in updateControls(), which sets button states, type labels and hints
 * from the page and the text now in the boxes. The filling and acting counters mark the stretches
 * where the program, not the user, is the one changing things.
 */
#include "editor/questionstab.h"

#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {

using namespace editorui;

// The question type group: four labels that act as option buttons, the chosen
// one in the window background colour, the others in the menu colour.
class QuestionTypeLabel : public QLabel {
public:
    QuestionTypeLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
        // A label does not paint its own background by default; without this the Window colour set
        // by setChosen would not show.
        setAutoFillBackground(true);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The taller of a fixed height and the font with a margin above and below. If a pixel is
        // 15 twips, 330 gives 22 and 60 gives 4, so a font 16 pixels high asks for 24 and wins.
        setMinimumHeight(std::max(TwipsToPixels(330), fontMetrics().height() + 2 * TwipsToPixels(60)));
    }
    // Run by a left click and by Space, Return or Enter. It may be empty: both handlers test it
    // before the call.
    std::function<void()> onClick;
    // Called for all four labels at every updateControls, so at every keystroke; an unchanged
    // state returns before the palette is touched. The first call must go through even for false,
    // which equals the starting isChosen, or an unchosen label would never get its menu colour.
    void setChosen(bool chosen) {
        if (chosen == isChosen && initialised) {
            return;
        }
        initialised = true;
        isChosen = chosen;
        QPalette colours = palette();
        const QPalette system = QApplication::palette();
        colours.setColor(QPalette::Window, system.color(chosen ? QPalette::Base : QPalette::Button));
        setPalette(colours);
    }

protected:
    // Acts on release, and only with the pointer still over the label, so that a press can be
    // called off by dragging away, as with a button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
            onClick();
        }
    }
    // A key used here is not handed to QLabel, so it does not travel on to the parent as well; the
    // others take the usual way.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
             event->key() == Qt::Key_Enter) &&
            onClick) {
            onClick();
            return;
        }
        QLabel::keyPressEvent(event);
    }

private:
    bool isChosen = false;
    bool initialised = false;
};

// Creates the controls but puts no test data in them; that waits for loaded(), shown() or
// refresh(). The button arrays are filled before the loop that connects them, and that order has
// to stay.
QuestionsTab::QuestionsTab(AppState& app, EditorDocument& editor) : EditorTab(app, editor, 3) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(groupSpacing());

    // Every question at a glance; choosing one shows it.
    auto* listRow = new QHBoxLayout;
    questionList = new QComboBox(this);
    questionList->setObjectName(QStringLiteral("cboQuestionList"));
    // The width follows the minimum length set below, not the longest question in the list.
    questionList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    questionList->setMinimumContentsLength(20);
    listRow->addWidget(makeLabel(QStringLiteral("&Go to question:"), questionList, this));
    listRow->addWidget(questionList, 1);
    outer->addLayout(listRow);

    auto* questionButtons = new QHBoxLayout;
    questionButtons->setSpacing(rowSpacing());
    // The number given to named() equals the button's enum value, here and in the answer row.
    // Reordering Command or Move would part the object names from the array places.
    commands[AddQuestion] = makeButton(named("CmdQuestion", 0), QStringLiteral("&Add"), this);
    commands[DeleteQuestion] = makeButton(named("CmdQuestion", 1), QStringLiteral("&Delete"), this);
    commands[EditQuestion] = makeButton(named("CmdQuestion", 2), QStringLiteral("Ed&it"), this);
    moves[QuestionBack] = makeButton(named("CmdQuestNav", 0), QStringLiteral("&Back"), this);
    moves[QuestionForward] = makeButton(named("CmdQuestNav", 1), QStringLiteral("Fo&ward"), this);
    moves[QuestionClear] = makeButton(named("CmdQuestNav", 4), QStringLiteral("&Clear"), this);
    // Listed by hand because the row is not a run of the enum: QuestionClear is 4, after the two
    // answer moves.
    for (QPushButton* button : {commands[AddQuestion], commands[DeleteQuestion], commands[EditQuestion],
                                moves[QuestionBack], moves[QuestionForward], moves[QuestionClear]}) {
        questionButtons->addWidget(button);
    }

    questionFrame = makeFrame(QStringLiteral("FrmQuestion"), QString(), this);
    auto* grid = new QGridLayout(questionFrame);
    grid->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    grid->setSpacing(groupSpacing());
    questionText = makeTextBox(QStringLiteral("txtQuestion"), questionFrame);
    questionText->setMinimumHeight(TwipsToPixels(700));
    subscale = new QComboBox(questionFrame);
    subscale->setObjectName(QStringLiteral("QuestionSS"));
    // A long sub-scale name is cut short in the box rather than widening the
    // page beyond the window.
    subscale->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    subscale->setMinimumContentsLength(12);
    grid->addWidget(questionText, 0, 0, 1, 5);
    grid->addWidget(makeLabel(QStringLiteral("S&ub-scale:"), subscale, questionFrame), 1, 0);
    grid->addWidget(subscale, 1, 1, 1, 4);
    // The label's letter needs a buddy to jump to. None is set here, since it changes with the
    // chosen type; updateControls sets it.
    typeLabel = new QLabel(QStringLiteral("Question T&ype:"), questionFrame);
    grid->addWidget(typeLabel, 2, 0);
    // The place in this array is the type number: chooseType receives it and updateControls
    // compares it with CurrentQuestionType. The captions cannot be reordered on their own.
    const QString captions[4] = {QStringLiteral("Template"), QStringLiteral("Multichoice"),
                                 QStringLiteral("Short Answer"), QStringLiteral("Long Answer")};
    for (int t = 0; t < 4; ++t) {
        types[t] = new QuestionTypeLabel(captions[t], questionFrame);
        types[t]->setObjectName(named("ChkQType", t));
        // t is captured by value, as the loop variable is gone when the label is clicked.
        types[t]->onClick = [this, t] { chooseType(t); };
        grid->addWidget(types[t], 2, 1 + t);
    }
    for (int c = 1; c <= 4; ++c) {
        grid->setColumnStretch(c, 1);
    }
    grid->setRowStretch(0, 1);
    // The question frame gets 3 parts of the spare height and the answer area 2. While the answer
    // area is hidden it takes no room.
    outer->addWidget(questionFrame, 3);
    outer->addLayout(questionButtons);

    // The answer area: the answer frame with its buttons below it, as the
    // question frame has its own; no border of its own around the two.
    answerArea = new QFrame(this);
    answerArea->setObjectName(QStringLiteral("Frame6"));
    answerArea->setFrameShape(QFrame::NoFrame);
    auto* answerLayout = new QVBoxLayout(answerArea);
    answerLayout->setContentsMargins(0, 0, 0, 0);
    answerLayout->setSpacing(groupSpacing());
    answerFrame = makeFrame(QStringLiteral("FrameAnswer"), QString(), answerArea);
    auto* answerGrid = new QGridLayout(answerFrame);
    answerGrid->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    answerGrid->setSpacing(groupSpacing());
    answerText = makeTextBox(QStringLiteral("txtAnswer"), answerFrame);
    answerText->setMinimumHeight(TwipsToPixels(600));
    answerValue = makeLine(QStringLiteral("txtAnswerVal"), answerFrame);
    valueProblem = makeHint(QStringLiteral("lblAnswerValProblem"), answerFrame);
    answerGrid->addWidget(answerText, 0, 0, 1, 2);
    answerGrid->addWidget(
        makeLabel(QStringLiteral("&Value of answer if selected:"), answerValue, answerFrame), 1, 0);
    answerGrid->addWidget(answerValue, 1, 1);
    answerGrid->addWidget(valueProblem, 2, 0, 1, 2);
    answerGrid->setRowStretch(0, 1);
    answerLayout->addWidget(answerFrame, 1);
    auto* answerButtons = new QHBoxLayout;
    answerButtons->setSpacing(rowSpacing());
    // The question's own buttons hold the letters Add, Forward and Clear
    // could have; Return in the answer boxes presses Add.
    commands[AddAnswer] = makeButton(named("CmdQuestion", 3), QStringLiteral("Add"), answerArea);
    commands[DeleteAnswer] = makeButton(named("CmdQuestion", 4), QStringLiteral("De&lete"), answerArea);
    commands[EditAnswer] = makeButton(named("CmdQuestion", 5), QStringLiteral("Edi&t"), answerArea);
    moves[AnswerBack] = makeButton(named("CmdQuestNav", 2), QStringLiteral("Bac&k"), answerArea);
    moves[AnswerForward] = makeButton(named("CmdQuestNav", 3), QStringLiteral("Forward"), answerArea);
    moves[AnswerClear] = makeButton(named("CmdQuestNav", 5), QStringLiteral("Clear"), answerArea);
    for (QPushButton* button : {commands[AddAnswer], commands[DeleteAnswer], commands[EditAnswer],
                                moves[AnswerBack], moves[AnswerForward], moves[AnswerClear]}) {
        answerButtons->addWidget(button);
    }
    answerLayout->addLayout(answerButtons);
    outer->addWidget(answerArea, 2);
    outer->addStretch(0);

    // Six is the length of both enums, and i is turned straight into a Command and a Move. A new
    // button needs the arrays, the enum and this bound changed together.
    for (int i = 0; i < 6; ++i) {
        connect(commands[i], &QPushButton::clicked, this, [this, i] { command(Command(i)); });
        connect(moves[i], &QPushButton::clicked, this, [this, i] { move(Move(i)); });
    }
    addOnReturn(answerText, commands[AddAnswer]);
    addOnReturn(answerValue, commands[AddAnswer]);
    // These three handlers do not look at filling, so a refill may run updateControls while the
    // boxes are half changed. The call at the end of showAnswerView gives the state that counts.
    connect(questionText, &QPlainTextEdit::textChanged, this, [this] { updateControls(); });
    connect(answerText, &QPlainTextEdit::textChanged, this, [this] { updateControls(); });
    connect(answerValue, &QLineEdit::textChanged, this, [this] { updateControls(); });
    // activated comes from a choice by the user, not from setCurrentIndex, so fillQuestionList
    // cannot loop back here. Row 0 is question 1, hence the + 1; the new-question slot has no row.
    connect(questionList, &QComboBox::activated, this, [this](int index) { showQuestion(index + 1); });
}

// A fresh QuestionPage drops the slot's answers and the positions left from the previous test. The
// sub-scale list is filled before the view is shown, because showQuestionView picks its entry by
// position and falls back to the first one when the list is too short. With no questions the count
// is 0, which is the new-question slot.
void QuestionsTab::loaded() {
    page = QuestionPage();
    none = QStringLiteral("<none>");
    fillSubscales();
    page.ShowQuestion(doc(), doc().QuestionCount);
    showQuestionView();
}

// Unlike loaded(), this keeps the page object, and with it the answers waiting in the slot. The
// boxes are refilled, so text typed but not yet added is replaced.
void QuestionsTab::shown() {
    page.ShowQuestion(doc(), doc().QuestionCount);
    showQuestionView();
}

// Sub-scales come first, so that their new entries exist when a question picks one. While acting
// is above 0 the question is not shown again: command() does that itself once it knows whether the
// change went through, and a refused entry must stay in the boxes.
void QuestionsTab::refresh(unsigned parts) {
    if (parts & SubscalesPart) {
        none = QStringLiteral("<None>");
        fillSubscales();
    }
    if ((parts & QuestionsPart) && !acting) {
        // Changed from elsewhere (undo, a deleted sub-scale): the question shown
        // is shown again as it now stands.
        page.ShowQuestion(doc(), page.CurrentQuestion);
        // ShowQuestion has already brought a number past the end back to the last question: with
        // question 5 shown and an undo that leaves 4, the boxes now get question 4.
        showQuestionView();
        return;
    }
    if (parts & (QuestionsPart | SubscalesPart)) {
        fillQuestionList();
    }
    updateControls();
}

void QuestionsTab::fillSubscales() {
    Filling guard(filling);
    // Noted before clear(), which resets it. The place is kept, not the name: with entry 3 shown
    // and only 3 entries left, 3 < 3 fails and entry 0 is taken. The -1 of a list that was empty
    // also becomes 0.
    const int shown = subscale->currentIndex();
    subscale->clear();
    subscale->addItems(QuestionSubscaleEntries(doc(), none));
    subscale->setCurrentIndex(shown >= 0 && shown < subscale->count() ? shown : 0);
}

void QuestionsTab::fillQuestionList() {
    const QSignalBlocker quiet(questionList);
    const QStringList rows = QuestionRows(doc());
    // The rows are compared first and rebuilt only when the count or a text differs, since this
    // runs after every change of question and after answer commands too.
    bool same = questionList->count() == rows.size();
    for (int i = 0; same && i < rows.size(); ++i) {
        same = questionList->itemText(i) == rows[i];
    }
    if (!same) {
        questionList->clear();
        questionList->addItems(rows);
        for (int q = 1; q <= rows.size(); ++q) {
            questionList->setItemData(q - 1, ToWidgetText(doc().QuestionText(q)), Qt::ToolTipRole);
        }
    }
    // The new-question slot is 0, which gives -1: no row is chosen.
    questionList->setCurrentIndex(page.CurrentQuestion - 1);
    questionList->setEnabled(!rows.isEmpty());
}

void QuestionsTab::showQuestion(int n) {
    page.ShowQuestion(doc(), n);
    showQuestionView();
}

// Replaces everything typed in the question boxes with the page's view. It goes on to
// showAnswerView because another question brings other answers, and that call also updates the
// buttons.
void QuestionsTab::showQuestionView() {
    const QuestionView view = page.questionView(doc());
    {
        Filling guard(filling);
        questionFrame->setTitle(view.caption);
        setBox(questionText, view.text);
        // A sub-scale number beyond the list shows the first entry instead of leaving the box
        // without a choice.
        subscale->setCurrentIndex(view.subscale < subscale->count() ? view.subscale : 0);
    }
    fillQuestionList();
    showAnswerView();
}

// Leaves the question boxes alone, so a question still being typed survives answer moves, answer
// commands and a change of type.
void QuestionsTab::showAnswerView() {
    const AnswerView view = page.answerView(doc());
    {
        Filling guard(filling);
        answerFrame->setTitle(view.caption);
        setBox(answerText, view.text);
        setLine(answerValue, view.value);
    }
    updateControls();
}

// Derives every state anew and writes no text into the entry boxes, so it can be called after any
// change, in any number.
void QuestionsTab::updateControls() {
    const TestDocument& d = doc();
    const QuestionView question = page.questionView(d);
    // The view's buttons fit the question as the page holds it; the typed text then corrects them.
    QuestionButtons qb = QuestionPage::QuestionTextChanged(question.buttons, questionText->toPlainText());
    commands[AddQuestion]->setEnabled(qb.add);
    setBold(commands[AddQuestion], qb.addBold);
    commands[DeleteQuestion]->setEnabled(qb.del);
    commands[EditQuestion]->setEnabled(qb.edit);
    moves[QuestionBack]->setEnabled(qb.back);
    moves[QuestionForward]->setEnabled(qb.forward);
    // Short and long answers belong to no sub-scale: the choice would be dropped.
    subscale->setEnabled(page.CurrentQuestionType < ShortAnswer);
    subscale->setToolTip(page.CurrentQuestionType < ShortAnswer
                             ? QString()
                             : QStringLiteral("Short and long answers belong to no sub-scale."));
    for (int t = 0; t < 4; ++t) {
        types[t]->setChosen(t == page.CurrentQuestionType);
    }
    // Clamped to stay inside the array. A type of 7 would give the last label as buddy, while the
    // loop above would mark no label as chosen.
    typeLabel->setBuddy(types[std::clamp<int>(page.CurrentQuestionType, 0, 3)]);
    types[TemplateChoice]->setVisible(d.TemplateCount >= 1);
    types[TemplateChoice]->setEnabled(d.TemplateCount >= 1);

    const AnswerView answer = page.answerView(d);
    const QString value = answerValue->text();
    const AnswerButtons b = page.answerButtons(d, textOf(answerText), value);
    answerArea->setVisible(answer.shown);
    answerText->setEnabled(b.entry);
    answerValue->setEnabled(b.entry);
    commands[AddAnswer]->setEnabled(b.add);
    setBold(commands[AddAnswer], b.addBold);
    commands[DeleteAnswer]->setEnabled(b.del);
    commands[EditAnswer]->setEnabled(b.edit);
    moves[AnswerBack]->setEnabled(b.back);
    moves[AnswerForward]->setEnabled(b.forward);
    moves[AnswerClear]->setEnabled(b.clear);
    // With the answer area hidden the hint is emptied, whatever the value box still holds.
    setHint(valueProblem, answer.shown ? NumberProblem(QStringLiteral("The value"), value) : QString());
    markUnkept(questionText,
               UnkeptReason(TextField::Question, textOf(questionText), page.CurrentQuestionType));
    markUnkept(answerText, UnkeptReason(TextField::Answer, textOf(answerText)));
}

void QuestionsTab::command(Command which) {
    // Relies on the enum order: the three question commands come before AddAnswer. The entries are
    // copied before the operation runs, so that a refill during it cannot alter what is stored.
    const QString text = textOf(which < AddAnswer ? questionText : answerText);
    const int chosen = subscale->currentIndex();
    const QString value = answerValue->text();
    bool done = false;
    {
        // Holds back the reshowing in refresh() for changes made by these buttons. The block ends
        // before the views are shown below.
        Filling acts(acting);
        switch (which) {
        case AddQuestion:
            done = run(QStringLiteral("Add Question"), QuestionsPart,
                       [&](TestDocument& d) { return page.AddQuestion(d, text, chosen); });
            break;
        case DeleteQuestion:
            done = run(QStringLiteral("Delete Question"), QuestionsPart,
                       [&](TestDocument& d) { return page.DeleteQuestion(d); });
            break;
        case EditQuestion:
            done = run(QStringLiteral("Edit Question"), QuestionsPart,
                       [&](TestDocument& d) { return page.EditQuestion(d, text, chosen); });
            break;
        case AddAnswer:
            done = run(QStringLiteral("Add Answer"), QuestionsPart,
                       [&](TestDocument& d) { return page.AddAnswer(d, text, value); });
            break;
        case DeleteAnswer:
            done = run(QStringLiteral("Delete Answer"), QuestionsPart,
                       [&](TestDocument& d) { return page.DeleteAnswer(d); });
            break;
        case EditAnswer:
            done = run(QStringLiteral("Edit Answer"), QuestionsPart,
                       [&](TestDocument& d) { return page.EditAnswer(d, text, value); });
            break;
        }
    }
    if (!done) {
        // A refused entry (the 501st question, the 11th answer) stays as typed.
        updateControls();
        return;
    }
    if (which < AddAnswer) {
        showQuestionView();
    } else {
        // An answer can turn a stored question into Multichoice, so the list is compared again,
        // but the question boxes keep what is typed in them.
        fillQuestionList();
        showAnswerView();
    }
}

// Nothing here goes through run(), as the document is not changed. The answer cases return early
// so as not to refill the question boxes; the question cases leave the switch and share the call
// at the end.
void QuestionsTab::move(Move which) {
    const TestDocument& d = doc();
    switch (which) {
    case QuestionBack:
        page.QuestionBack(d);
        break;
    case QuestionForward:
        page.QuestionForward(d);
        break;
    case QuestionClear:
        page.QuestionClear(d);
        break;
    case AnswerBack:
        page.AnswerBack(d);
        showAnswerView();
        return;
    case AnswerForward:
        page.AnswerForward(d);
        showAnswerView();
        return;
    case AnswerClear:
        page.AnswerClear();
        showAnswerView();
        return;
    }
    showQuestionView();
}

// The choice stays on the page until Add or Edit stores it. Refilling the answer part is enough to
// bring up or hide the answer area, and updateControls recolours the labels.
void QuestionsTab::chooseType(int type) {
    page.SelectQuestionType(doc(), Number(type));
    showAnswerView();
}

// Returns false for a field that is not on this tab, before anything is changed. index is the
// question and sub the answer: an answer field with 4 and 2 shows answer 2 of question 4.
bool QuestionsTab::showField(int field, int index, int sub) {
    if (field != int(TextField::Question) && field != int(TextField::Answer)) {
        return false;
    }
    showQuestion(index);
    if (field == int(TextField::Question)) {
        questionText->setFocus();
        return true;
    }
    // Must follow showQuestion, because the answer number counts within the current question.
    page.ShowAnswer(doc(), sub);
    showAnswerView();
    answerText->setFocus();
    return true;
}

} // namespace quillet
