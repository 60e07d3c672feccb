// Building the report of a 500-question test with every section on.
#include "core/report.h"

#include <benchmark/benchmark.h>

using namespace quillet;

// Fills a document and a set of answers by hand, both indexed from 1, and times only the building
// of the report from them.
static void BM_BuildReport500(benchmark::State& state) {
    TestDocument doc;
    doc.TestTitle = QStringLiteral("Large Inventory");
    doc.TestIntroduction = QStringLiteral("An introduction of a few words.");
    doc.TestInstructions = QStringLiteral("Choose the answer that fits you best.");
    for (int i = 1; i <= 14; ++i) {
        doc.ReportOptions(i) = true;
    }
    doc.SubscaleCount = 10;
    for (int s = 1; s <= 10; ++s) {
        doc.SubscaleName(s) = QStringLiteral("Scale %1").arg(s);
        doc.SubscaleAnalysisCount(s) = 5;
        for (int r = 1; r <= 5; ++r) {
            // Ranges meet without overlapping: r = 1 covers 0 to 99 and r = 5 covers 400 to 499.
            // The total's ranges below follow the same pattern in steps of 1,000.
            doc.SubscaleAnalysisLow(s, r) = Number((r - 1) * 100);
            doc.SubscaleAnalysisHigh(s, r) = Number(r * 100 - 1);
            doc.SubscaleAnalysisText(s, r) = QStringLiteral("Range %1 of scale %2").arg(r).arg(s);
        }
    }
    doc.TotalAnalysisCount = 10;
    for (int r = 1; r <= 10; ++r) {
        doc.TotalAnalysisLow(r) = Number((r - 1) * 1000);
        doc.TotalAnalysisHigh(r) = Number(r * 1000 - 1);
        doc.TotalAnalysisText(r) = QStringLiteral("Total range %1").arg(r);
    }
    doc.QuestionCount = 500;
    SessionAnswers answers(500);
    for (int q = 1; q <= 500; ++q) {
        doc.QuestionText(q) = QStringLiteral("Question number %1 asks about something").arg(q);
        // Every tenth question takes typed text, which gives 50 short answers and 450 choices, so
        // both kinds of answer are in the report.
        doc.QuestionType(q) = q % 10 == 0 ? ShortAnswer : OwnChoice;
        // Deals the questions out over the ten scales; multiples of 11 get 0, which is none of the
        // scales numbered 1 to 10.
        doc.QuestionSubscale(q) = Number(q % 11);
        if (doc.QuestionType(q) == OwnChoice) {
            doc.AnswerCount(q) = 5;
            for (int a = 1; a <= 5; ++a) {
                doc.AnswerText(q, a) = QStringLiteral("Answer %1").arg(a);
                doc.AnswerValue(q, a) = Number(a);
            }
            answers.ChosenOption[q] = Number(q % 6); // some left unanswered
        } else {
            answers.TypedAnswer[q] = QStringLiteral("typed text");
        }
    }
    // Marks the session as having reached the last question.
    answers.FurthestAnswered = 500;
    const ReportNames names{QStringLiteral("Client"), QStringLiteral("Administrator")};
    // A fixed time and date, rather than the clock, give each iteration the same input.
    const ReportMoment moment{QStringLiteral("9:26:53 AM"), QStringLiteral("3/14/26")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildReport(doc, answers, names, ReportFormat{}, moment));
    }
}
BENCHMARK(BM_BuildReport500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
