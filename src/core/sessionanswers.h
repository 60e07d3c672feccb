// The answers of one session, read by the report and the export.
#pragma once

#include "document/testdocument.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace quillet {

struct SessionAnswers {
    explicit SessionAnswers(int questionCount = 0)
        : ChosenOption(questionCount + 1, 0), TypedAnswer(questionCount + 1) {}

    // Indexed 0..QuestionCount: the chosen option 1..10 (0 = none) and the
    // typed text of a short or long answer ("" = none).
    QList<Number> ChosenOption;
    QList<QString> TypedAnswer;
    // The highest question number answered so far.
    Number FurthestAnswered = 0;
    // When the last question was last answered (invalid until then): the
    // report's "TEST COMPLETED:" time.
    QDateTime CompletedAt;
};

} // namespace quillet
