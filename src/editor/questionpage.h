// The Questions page without its window: which question and answer are
// shown, the new-question slot, the buttons' rules and what the controls show.
//
// Question 0 is the new-question slot. Its answers belong to the page, not to
// the document: answers typed while "New Question" is shown wait there, are
// copied to every question added from the slot, and stay for the next new
// question until the question "Clear" button empties them. Answer 0 of every
// question is the new-answer slot, which is empty whenever it is shown.
//
// The operations that change the document take it as an argument, so that the
// window can run them inside one undoable step.
#pragma once

#include "editor/editorrules.h"

#include <QList>

#include <optional>

namespace quillet {

struct AnswerEntry {
    QString text;
    Number value = 0;
    friend bool operator==(const AnswerEntry&, const AnswerEntry&) = default;
};

struct QuestionButtons {
    bool add = false; // question "Add": the text box is not empty
    bool addBold = false;
    bool del = false;
    bool edit = false;
    bool back = false;
    bool forward = false;
    friend bool operator==(const QuestionButtons&, const QuestionButtons&) = default;
};

struct AnswerButtons {
    bool entry = false; // txtAnswer and txtAnswerVal
    bool add = false;
    bool addBold = false;
    bool del = false;
    bool edit = false;
    bool back = false;
    bool forward = false;
    bool clear = false;
    friend bool operator==(const AnswerButtons&, const AnswerButtons&) = default;
};

// What the question frame shows.
struct QuestionView {
    QString caption;  // FrmQuestion
    QString text;     // txtQuestion
    int subscale = 0; // the QuestionSS entry: 0 "<none>", else the sub-scale number
    QuestionButtons buttons;
};

// What the answer frame shows (Frame6 is shown only for Multichoice).
struct AnswerView {
    bool shown = false;
    QString caption; // FrameAnswer
    QString text;    // txtAnswer
    QString value;   // txtAnswerVal
    AnswerButtons buttons;
};

class QuestionPage {
public:
    int CurrentQuestion = 0;
    Number CurrentQuestionType = TemplateChoice;
    int CurrentAnswer = 0;

    // The answers waiting in the new-question slot.
    const QList<AnswerEntry>& newQuestionAnswers() const { return slotAnswers; }

    // Answers of question q as the page sees them (q = 0: the slot's).
    int answerCount(const TestDocument& doc, int q) const;
    AnswerEntry answer(const TestDocument& doc, int q, int a) const;

    // ShowQuestion: question n (0 = the new-question slot; a number beyond the
    // questions shows the last one), with its stored type.
    QuestionView ShowQuestion(const TestDocument& doc, int n);
    // SelectQuestionType: the type chosen on the page; the question keeps its
    // stored type until "Add" or "Edit".
    void SelectQuestionType(const TestDocument& doc, Number type);
    // ShowAnswer: answer a of the current question (0 or beyond: the new-answer slot).
    AnswerView ShowAnswer(const TestDocument& doc, int a);

    QuestionView questionView(const TestDocument& doc) const;
    AnswerView answerView(const TestDocument& doc) const;

    // Question buttons. `text` is txtQuestion; `chosenSubscale` the position
    // of the chosen QuestionSS entry, -1 when none is chosen.
    Outcome AddQuestion(TestDocument& doc, const QString& text, int chosenSubscale);
    Outcome EditQuestion(TestDocument& doc, const QString& text, int chosenSubscale);
    Outcome DeleteQuestion(TestDocument& doc);
    void QuestionBack(const TestDocument& doc);
    void QuestionForward(const TestDocument& doc);
    void QuestionClear(const TestDocument& doc);

    // Answer buttons; they change the current question's answers at once. An
    // answer given to a stored question makes it a Multichoice question, so
    // that no other type ever holds answers. An invalid value is stored as 0
    // and the outcome carries NotAValidValue.
    Outcome AddAnswer(TestDocument& doc, const QString& text, const QString& value);
    Outcome EditAnswer(TestDocument& doc, const QString& text, const QString& value);
    Outcome DeleteAnswer(TestDocument& doc);
    void AnswerBack(const TestDocument& doc);
    void AnswerForward(const TestDocument& doc);
    void AnswerClear();

    // The answer buttons for the shown answer when the answer box holds `text`
    // and the value box `value`: Add needs a whole-number value, or an empty
    // one with a text (then 0 is stored and the user is told); Edit needs a
    // whole-number value and a shown answer.
    AnswerButtons answerButtons(const TestDocument& doc, const QString& text, const QString& value) const;

    // Typing rules: the buttons after a change of txtQuestion, txtAnswer or
    // txtAnswerVal.
    static QuestionButtons QuestionTextChanged(QuestionButtons buttons, const QString& text);
    static AnswerButtons AnswerTextChanged(AnswerButtons buttons, const QString& text);
    AnswerButtons AnswerValueChanged(AnswerButtons buttons, const QString& value) const;

private:
    int subscaleFor(const TestDocument& doc, int chosen, int old) const;
    void setAnswers(TestDocument& doc, int q, const QList<AnswerEntry>& answers);
    QList<AnswerEntry> answers(const TestDocument& doc, int q) const;
    // The shown question's answers when the answer buttons may act on them
    // (Multichoice shown; with `chosen`, an answer is shown, not the new-answer slot).
    std::optional<QList<AnswerEntry>> shownAnswers(const TestDocument& doc, bool chosen) const;

    QList<AnswerEntry> slotAnswers;
};

} // namespace quillet
