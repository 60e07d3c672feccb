/*
 * Turns the option chosen for each question into its value and sums the values per sub-scale and
 * in total. Both functions read an answer list that is too short as nothing chosen.
 */
#include "core/scoring.h"

namespace quillet {

qint64 ChosenValue(const TestDocument& doc, const SessionAnswers& answers, int q) {
    const Number c = q < answers.ChosenOption.size() ? answers.ChosenOption[q] : Number(0);
    if (c < 1 || c > OptionCapacity) {
        return 0;
    }
    return doc.AnswerValue(q, c);
}

SessionScores ScoreSession(const TestDocument& doc, const SessionAnswers& answers) {
    SessionScores scores;
    scores.SubscaleSum.fill(0, doc.SubscaleCount + 1);
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        const Number c = q < answers.ChosenOption.size() ? answers.ChosenOption[q] : Number(0);
        if (c < 1) {
            continue;
        }
        const qint64 value = ChosenValue(doc, answers, q);
        const Number s = doc.QuestionSubscale(q);
        // With 3 sub-scales, a question numbered 4 falls into slot 0: the index stays inside the
        // list, and the value still counts towards the total.
        const int slot = (s >= 1 && s <= doc.SubscaleCount) ? s : 0;
        scores.SubscaleSum[slot] += value;
        scores.TotalScore += value;
    }
    return scores;
}

} // namespace quillet
