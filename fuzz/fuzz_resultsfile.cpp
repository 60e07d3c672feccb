// Feeds arbitrary bytes to the results-file reader as a file or a mail, and
// what it accepts to the check against a small test. Besides crashes and
// sanitizer reports it traps on broken promises: a reading is either results
// or a refusal with a reason, what is read is written and read back the
// same, and checked answers only hold options the test shows.
#include "core/resultsfile.h"
#include "document/testdocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace quillet;

// Four questions: own options "a", "" (hidden) and "c"; a short answer; a
// long answer; own options "x" and "y".
const TestDocument& Doc() {
    static const TestDocument doc = [] {
        TestDocument d;
        d.TestTitle = QStringLiteral("Fuzz");
        d.QuestionCount = 4;
        d.QuestionType(1) = OwnChoice;
        d.AnswerCount(1) = 3;
        d.AnswerText(1, 1) = QStringLiteral("a");
        d.AnswerText(1, 3) = QStringLiteral("c");
        d.QuestionType(2) = ShortAnswer;
        d.QuestionType(3) = LongAnswer;
        d.QuestionType(4) = OwnChoice;
        d.AnswerCount(4) = 2;
        d.AnswerText(4, 1) = QStringLiteral("x");
        d.AnswerText(4, 2) = QStringLiteral("y");
        return d;
    }();
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ResultsReading reading = ReadResultsText(bytes);
    if (reading.results.has_value() != (reading.problem == ResultsProblem::None)) {
        std::abort();
    }
    if (!reading.results) {
        if (reading.reason.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const ResultsSubmission& results = *reading.results;
    const ResultsReading again = ParseResults(WriteResults(results));
    if (!again.results || again.results->submission != results.submission ||
        again.results->fingerprint != results.fingerprint ||
        again.results->finishedText != results.finishedText || again.results->finished != results.finished ||
        again.results->choices != results.choices || again.results->texts.keys() != results.texts.keys()) {
        std::abort();
    }
    ResultsSubmission ours = results;
    ours.fingerprint = TestFingerprint(Doc());
    const ResultsCheck check = CheckAgainstTest(ours, Doc());
    if (check.answers.has_value() != check.reason.isEmpty()) {
        std::abort();
    }
    if (check.answers) {
        const SessionAnswers& answers = *check.answers;
        for (int q = 1; q <= 4; ++q) {
            const Number option = answers.ChosenOption.value(q);
            const bool choice = q == 1 || q == 4;
            if (option != 0 && (!choice || Doc().AnswerText(q, static_cast<int>(option)).isEmpty())) {
                std::abort();
            }
            if (choice && !answers.TypedAnswer.value(q).isEmpty()) {
                std::abort();
            }
        }
    }
    return 0;
}
