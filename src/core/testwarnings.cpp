/*
 * Judges a test by trying it out: ReportsNothing passes an invented, complete session to
 * BuildReport, and TestWarningsOf turns a blank result into a warning, then compares each choice
 * question's sub-scale with the sub-scale count. TestWarnings reduces that list to its messages in
 * the same order. The document is only read.
 */
#include "core/testwarnings.h"

#include "core/report.h"
#include "document/testdocument.h"

namespace quillet {

bool ReportsNothing(const TestDocument& doc) {
    // Every question answered, with its first option or a typed text, by a
    // named client before a named administrator: what any report could show.
    SessionAnswers answers(doc.QuestionCount);
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        answers.ChosenOption[q] = 1;
        answers.TypedAnswer[q] = (doc.QuestionType(q) == ShortAnswer || doc.QuestionType(q) == LongAnswer)
                                     ? QStringLiteral("answer")
                                     : QString();
    }
    answers.FurthestAnswered = doc.QuestionCount;
    const QString report =
        BuildReport(doc, answers, ReportNames{QStringLiteral("Client"), QStringLiteral("Tester")},
                    ReportFormat{}, ReportMoment{QStringLiteral("12:00:00"), QStringLiteral("1/1/2000")});
    // Trimming makes a report of nothing but spaces and line breaks count as blank.
    return report.trimmed().isEmpty();
}

QList<TestWarning> TestWarningsOf(const TestDocument& doc) {
    QList<TestWarning> out;
    // This warning concerns the whole test, so it carries question 0 and comes before those for
    // single questions, which follow in question order.
    if (ReportsNothing(doc)) {
        out << TestWarning{
            0, QStringLiteral("the report of this test would be empty: none of its report options "
                              "(Options page) gives it anything to say")};
    }
    if (doc.SubscaleCount > 0) {
        for (int q = 1; q <= doc.QuestionCount; ++q) {
            const Number type = doc.QuestionType(q);
            const int s = doc.QuestionSubscale(q);
            // Valid sub-scales run from 1 to SubscaleCount: with three, a choice question holding
            // 0 or 4 is warned about, while typed questions are passed over.
            if ((type == TemplateChoice || type == OwnChoice) && (s < 1 || s > doc.SubscaleCount)) {
                out << TestWarning{q, QStringLiteral("question %1 is a multiple-choice question without a "
                                                     "sub-scale, while the test has sub-scales: it counts "
                                                     "towards the total score only")
                                          .arg(q)};
            }
        }
    }
    return out;
}

QStringList TestWarnings(const TestDocument& doc) {
    QStringList out;
    for (const TestWarning& w : TestWarningsOf(doc)) {
        out << w.message;
    }
    return out;
}

} // namespace quillet
