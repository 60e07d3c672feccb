// Scoring a session: the one function behind the report and the export.
#pragma once

#include "core/sessionanswers.h"

#include <QList>

namespace quillet {

struct SessionScores {
    // The sum of the chosen options' values per sub-scale, indexed
    // 0..SubscaleCount; 0 for a sub-scale in which nothing was chosen. Slot 0
    // collects the questions without a sub-scale and those whose sub-scale
    // number names no sub-scale; it is never reported.
    QList<qint64> SubscaleSum;
    // The sum over all questions. Sums are wide: 500 questions valued 32767
    // cannot overflow them.
    qint64 TotalScore = 0;
};

SessionScores ScoreSession(const TestDocument& doc, const SessionAnswers& answers);

// The value of the option chosen for question q, or 0 when none is chosen.
qint64 ChosenValue(const TestDocument& doc, const SessionAnswers& answers, int q);

} // namespace quillet
