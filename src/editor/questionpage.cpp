/*
 * Keeps the place in a test's questions and answers, and carries out the add, edit, delete and
 * step commands on the document passed in. Position 0, for questions and answers alike, is the
 * slot for a new entry; real entries count from 1. Answers typed before their question exists wait
 * in slotAnswers, and answerCount, answer and setAnswers hide that difference from the rest.
 * Commands change the document first and then call ShowQuestion or ShowAnswer, which bring the
 * position back into range and return a view of texts and button states.
 */
#include "editor/questionpage.h"

#include <algorithm>

namespace quillet {

int QuestionPage::answerCount(const TestDocument& doc, int q) const {
    if (q == 0) {
        return int(slotAnswers.size());
    }
    return doc.AnswerCount(q);
}

// In the slot, a number out of range yields a default entry; for a stored question the caller
// keeps a within 1 to answerCount.
AnswerEntry QuestionPage::answer(const TestDocument& doc, int q, int a) const {
    if (q == 0) {
        return slotAnswers.value(a - 1);
    }
    return {doc.AnswerText(q, a), doc.AnswerValue(q, a)};
}

QList<AnswerEntry> QuestionPage::answers(const TestDocument& doc, int q) const {
    QList<AnswerEntry> list;
    for (int a = 1; a <= answerCount(doc, q); ++a) {
        list << answer(doc, q, a);
    }
    return list;
}

// Storing answers also makes the stored question OwnChoice, so a type picked on the page takes
// effect with its first answer change. For the slot the document stays untouched.
void QuestionPage::setAnswers(TestDocument& doc, int q, const QList<AnswerEntry>& list) {
    if (q == 0) {
        slotAnswers = list;
        return;
    }
    doc.AnswerCount(q) = Number(list.size());
    for (int a = 1; a <= list.size(); ++a) {
        doc.AnswerText(q, a) = list[a - 1].text;
        doc.AnswerValue(q, a) = list[a - 1].value;
    }
    doc.QuestionType(q) = OwnChoice;
}

// Clamps n: asking for 9 of 4 questions shows question 4, and with no questions it shows the slot,
// which starts as TemplateChoice.
QuestionView QuestionPage::ShowQuestion(const TestDocument& doc, int n) {
    CurrentQuestion = std::clamp(n, 0, int(doc.QuestionCount));
    SelectQuestionType(doc,
                       CurrentQuestion == 0 ? Number(TemplateChoice) : doc.QuestionType(CurrentQuestion));
    return questionView(doc);
}

// CurrentQuestion must be set beforehand, as its answers are counted here. An OwnChoice question
// opens at its last answer: 3 of 3, or the new-answer slot when it has none.
void QuestionPage::SelectQuestionType(const TestDocument& doc, Number type) {
    CurrentQuestionType = std::clamp<Number>(type, TemplateChoice, LongAnswer);
    if (CurrentQuestionType == OwnChoice) {
        ShowAnswer(doc, answerCount(doc, CurrentQuestion));
    } else {
        CurrentAnswer = 0;
    }
}

// The document may have lost questions since the position was set, so that is clamped first. An
// answer out of range goes to the slot, not to the nearest one: 4 of 3 becomes 0.
AnswerView QuestionPage::ShowAnswer(const TestDocument& doc, int a) {
    CurrentQuestion = std::clamp(CurrentQuestion, 0, int(doc.QuestionCount));
    CurrentAnswer = (a < 0 || a > answerCount(doc, CurrentQuestion)) ? 0 : a;
    return answerView(doc);
}

QuestionView QuestionPage::questionView(const TestDocument& doc) const {
    const int q = CurrentQuestion;
    QuestionView view;
    if (q != 0) {
        view.caption = QStringLiteral("Question %1 of %2").arg(q).arg(doc.QuestionCount);
        view.text = doc.QuestionText(q);
        view.subscale = doc.QuestionSubscale(q);
    } else {
        view.caption = QStringLiteral("New Question (Total = %1)").arg(doc.QuestionCount);
    }
    QuestionButtons& b = view.buttons;
    b.addBold = q == 0;
    b.back = b.forward = b.del = b.edit = doc.QuestionCount >= 1;
    if (q == 0) {
        b.del = b.edit = false;
    }
    b = QuestionTextChanged(b, view.text);
    return view;
}

AnswerView QuestionPage::answerView(const TestDocument& doc) const {
    AnswerView view;
    if (CurrentQuestionType != OwnChoice) {
        return view; // DisableAnswerEntry: empty and locked, the frame hidden
    }
    const int q = CurrentQuestion;
    const int a = CurrentAnswer;
    const int n = answerCount(doc, q);
    view.shown = true;
    AnswerButtons& b = view.buttons;
    b.entry = true;
    if (a != 0) {
        view.caption = QStringLiteral("Answer %1 of %2").arg(a).arg(n);
    } else {
        view.caption = QStringLiteral("New Answer (Total = %1)").arg(n);
        b.addBold = true;
    }
    if (n != 0) {
        if (a != 0) {
            const AnswerEntry entry = answer(doc, q, a);
            view.text = entry.text;
            view.value = QString::number(entry.value);
        }
        b.back = b.forward = b.clear = b.add = b.edit = true;
        b.del = a != 0;
    } else {
        view.value = QStringLiteral("0");
        b.clear = true;
    }
    // Order matters: the value check sets add and edit afresh, so it has the last word over the
    // branches above and the text check.
    b = AnswerTextChanged(b, view.text);
    b = AnswerValueChanged(b, view.value);
    return view;
}

// A negative choice means none was made: the subscale of question old is taken, or 0 when old is
// the slot. A number beyond the document's subscales also becomes 0, as 5 does when there are 3.
int QuestionPage::subscaleFor(const TestDocument& doc, int chosen, int old) const {
    int s = chosen;
    if (chosen < 0) {
        s = old >= 1 ? doc.QuestionSubscale(old) : 0;
    }
    return (s < 0 || s > doc.SubscaleCount) ? 0 : s;
}

Outcome QuestionPage::AddQuestion(TestDocument& doc, const QString& text, int chosenSubscale) {
    if (text.isEmpty()) {
        return Outcome::refused();
    }
    if (doc.QuestionCount >= QuestionCapacity) {
        return Outcome::refused(QuestionsFullMessage());
    }
    const int old = std::clamp(CurrentQuestion, 0, int(doc.QuestionCount));
    const int s = subscaleFor(doc, chosenSubscale, old);
    // Copied while the old position still stands; ShowQuestion below moves it. The new question
    // thus starts with the answers on show, whether from the slot or from another question.
    const QList<AnswerEntry> carried =
        CurrentQuestionType == OwnChoice ? answers(doc, old) : QList<AnswerEntry>{};
    const int q = ++doc.QuestionCount;
    doc.QuestionText(q) = text;
    doc.QuestionSubscale(q) = Number(CurrentQuestionType > OwnChoice ? 0 : s);
    doc.QuestionType(q) = CurrentQuestionType;
    // DeleteQuestion lowers the count without clearing the last place, so a new question must not
    // rely on finding zero answers there.
    doc.AnswerCount(q) = 0;
    if (CurrentQuestionType == OwnChoice) {
        setAnswers(doc, q, carried);
    }
    ShowQuestion(doc, q);
    return Outcome::ok();
}

Outcome QuestionPage::EditQuestion(TestDocument& doc, const QString& text, int chosenSubscale) {
    const int q = CurrentQuestion;
    if (q < 1 || q > doc.QuestionCount) {
        return Outcome::refused();
    }
    const int s = subscaleFor(doc, chosenSubscale, q);
    doc.QuestionText(q) = text;
    doc.QuestionSubscale(q) = Number(CurrentQuestionType < ShortAnswer ? s : 0);
    // Leaving OwnChoice drops the stored answers by zeroing their count; staying with it keeps
    // them.
    if (CurrentQuestionType != OwnChoice) {
        doc.AnswerCount(q) = 0;
    }
    doc.QuestionType(q) = CurrentQuestionType;
    ShowQuestion(doc, q);
    return Outcome::ok();
}

Outcome QuestionPage::DeleteQuestion(TestDocument& doc) {
    const int q = CurrentQuestion;
    if (q < 1 || q > doc.QuestionCount) {
        return Outcome::refused();
    }
    // Later questions move down one place, lowest first, so none is overwritten before it is
    // copied. AnswerCount(i) must be copied ahead of the inner loop, which uses it as its limit.
    // Deleting 2 of 4 moves 3 to 2 and 4 to 3 and shows the new 2; deleting the sole question ends
    // at the slot.
    for (int i = q; i < doc.QuestionCount; ++i) {
        doc.QuestionType(i) = doc.QuestionType(i + 1);
        doc.AnswerCount(i) = doc.AnswerCount(i + 1);
        doc.QuestionSubscale(i) = doc.QuestionSubscale(i + 1);
        doc.QuestionText(i) = doc.QuestionText(i + 1);
        for (int a = 1; a <= doc.AnswerCount(i); ++a) {
            doc.AnswerText(i, a) = doc.AnswerText(i + 1, a);
            doc.AnswerValue(i, a) = doc.AnswerValue(i + 1, a);
        }
    }
    --doc.QuestionCount;
    ShowQuestion(doc, std::min(CurrentQuestion, int(doc.QuestionCount)));
    return Outcome::ok();
}

// Steps back past the slot: with 3 questions, 1 goes to 3, and so does the slot. QuestionForward
// does stop there, going from 3 to 0 and then to 1.
void QuestionPage::QuestionBack(const TestDocument& doc) {
    int q = CurrentQuestion - 1;
    if (q < 1) {
        q = doc.QuestionCount;
    }
    ShowQuestion(doc, q);
}

void QuestionPage::QuestionForward(const TestDocument& doc) {
    int q = CurrentQuestion + 1;
    if (q > doc.QuestionCount) {
        q = 0;
    }
    ShowQuestion(doc, q);
}

void QuestionPage::QuestionClear(const TestDocument& doc) {
    CurrentAnswer = 0;
    slotAnswers.clear();
    ShowQuestion(doc, 0);
}

// nullopt means the command does not apply; an empty list is a valid result, to which AddAnswer
// can append the first answer. With chosen set, the caller may index by CurrentAnswer - 1.
std::optional<QList<AnswerEntry>> QuestionPage::shownAnswers(const TestDocument& doc, bool chosen) const {
    const int q = CurrentQuestion;
    if (CurrentQuestionType != OwnChoice || q < 0 || q > doc.QuestionCount) {
        return std::nullopt;
    }
    QList<AnswerEntry> list = answers(doc, q);
    if (chosen && (CurrentAnswer < 1 || CurrentAnswer > list.size())) {
        return std::nullopt;
    }
    return list;
}

Outcome QuestionPage::AddAnswer(TestDocument& doc, const QString& text, const QString& value) {
    std::optional<QList<AnswerEntry>> list = shownAnswers(doc, false);
    if (!list) {
        return Outcome::refused();
    }
    if (list->size() >= OptionCapacity) {
        return Outcome::refused(AnswersFullMessage());
    }
    const AnswerValue v = ToAnswerValue(value);
    list->append(AnswerEntry{text, v.value});
    setAnswers(doc, CurrentQuestion, *list);
    ShowAnswer(doc, int(list->size()));
    // An invalid value does not stop the add: the entry is stored with the number ToAnswerValue
    // gave, and the outcome carries the message. EditAnswer does the same.
    return {true, v.valid ? QString() : NotAValidValue};
}

Outcome QuestionPage::EditAnswer(TestDocument& doc, const QString& text, const QString& value) {
    std::optional<QList<AnswerEntry>> list = shownAnswers(doc, true);
    if (!list) {
        return Outcome::refused();
    }
    const AnswerValue v = ToAnswerValue(value);
    (*list)[CurrentAnswer - 1] = AnswerEntry{text, v.value};
    setAnswers(doc, CurrentQuestion, *list);
    ShowAnswer(doc, CurrentAnswer);
    return {true, v.valid ? QString() : NotAValidValue};
}

Outcome QuestionPage::DeleteAnswer(TestDocument& doc) {
    std::optional<QList<AnswerEntry>> list = shownAnswers(doc, true);
    if (!list) {
        return Outcome::refused();
    }
    list->removeAt(CurrentAnswer - 1);
    setAnswers(doc, CurrentQuestion, *list);
    // The same number now names the following answer: after deleting 2 of 3, the former third is
    // shown. After deleting 3 of 3 the number is out of range, and ShowAnswer turns to the slot.
    ShowAnswer(doc, CurrentAnswer);
    return Outcome::ok();
}

// Unlike QuestionBack this stops at the slot: 1 goes to 0, and 0 to the last answer.
void QuestionPage::AnswerBack(const TestDocument& doc) {
    int a = CurrentAnswer - 1;
    if (a < 0) {
        a = answerCount(doc, CurrentQuestion);
    }
    ShowAnswer(doc, a);
}

void QuestionPage::AnswerForward(const TestDocument& doc) {
    int a = CurrentAnswer + 1;
    if (a > answerCount(doc, CurrentQuestion)) {
        a = 0;
    }
    ShowAnswer(doc, a);
}

void QuestionPage::AnswerClear() {
    CurrentAnswer = 0;
}

AnswerButtons QuestionPage::answerButtons(const TestDocument& doc, const QString& text,
                                          const QString& value) const {
    AnswerButtons b = answerView(doc).buttons;
    if (!b.entry) {
        return b;
    }
    const bool whole = WholeNumber(value).has_value();
    // While typing, a blank value is accepted for adding if there is text, which
    // AnswerValueChanged alone would not allow; edit still needs a whole number and a chosen
    // answer.
    b.add = whole || (value.trimmed().isEmpty() && !text.isEmpty());
    b.edit = whole && CurrentAnswer != 0;
    return b;
}

QuestionButtons QuestionPage::QuestionTextChanged(QuestionButtons buttons, const QString& text) {
    buttons.add = !text.isEmpty();
    return buttons;
}

// Text can turn add on but does not turn it off; an empty text leaves the button as it was.
AnswerButtons QuestionPage::AnswerTextChanged(AnswerButtons buttons, const QString& text) {
    if (!text.isEmpty() && buttons.entry) {
        buttons.add = true;
    }
    return buttons;
}

AnswerButtons QuestionPage::AnswerValueChanged(AnswerButtons buttons, const QString& value) const {
    if (!buttons.entry) {
        return buttons;
    }
    const bool whole = WholeNumber(value).has_value();
    buttons.add = whole;
    // The new-answer slot holds nothing to edit.
    buttons.edit = whole && CurrentAnswer != 0;
    return buttons;
}

} // namespace quillet
