/*
 * Holds the storage behind the test document's accessors and the two functions that put a document
 * into a starting state. An accessor reaches its entry through question, subscale, option or
 * range, which check the number and hand back a reference into fixed-size storage; a bad number
 * ends in badIndex, which throws. ResetTest and SetNewTestOptions work through those same
 * accessors, so their loops must stay within the capacities too.
 */
#include "document/testdocument.h"

#include <stdexcept>
#include <string>

namespace quillet {

namespace {

// The order is the numbering: the tag of option i stands at position i - 1, so entries must keep
// step with the ReportOption enum. ExcelTotalScore, 31, finds its tag at position 30.
const char* const reportOptionTags[ReportOptionCount] = {
    "[REPORT TITLE]",
    "[REPORT INTRODUCTION]",
    "[REPORT INSTRUCTIONS]",
    "[REPORT MULTICHOICE QUESTION ANSWERS]",
    "[REPORT SUBSCALES]",
    "[REPORT TOTAL SCORE]",
    "[REPORT NUMBER OF QUESTIONS COMPLETED]",
    "[REPORT DATE AND TIME COMPLETED]",
    "[REPORT ANALYSIS]",
    "[PROMPT CLIENT NAME]",
    "[PROMPT TESTER NAME]",
    "[REPORT SHORT ANSWERS]",
    "[REPORT LONG ANSWERS]",
    "[REPORT QUESTIONS]",
    "[DISABLE ALL OPTIONS]",
    "[UPDATE FILES WITHOUT PROMPTING]",
    "[TERMINATE PROGRAM WHEN TEST COMPLETED]",
    "[AUTOSAVE REPORT AS CLIENT]",
    "[AUTOSAVE REPORT DIRECTORY AS CLIENT]",
    "[AUTOSAVE EXCEL DIRECTORY AS CLIENT]",
    "[AUTOSAVE EXCEL REPORT AS CLIENT]",
    "[OPEN EXCEL REPORT WHEN COMPLETED]",
    "[APPEND TO REPORT FILE]",
    "[OPEN REPORT WHEN COMPLETED]",
    "[INCLUDE MULTICHOICE ANSWERS IN EXCEL FILE]",
    "[INCLUDE SHORT ANSWERS IN EXCEL FILE]",
    "[INCLUDE LONG ANSWERS IN EXCEL FILE]",
    "[INCLUDE CLIENT NAME IN EXCEL FILE]",
    "[INCLUDE DATE IN EXCEL FILE]",
    "[INCLUDE SUB-SCALES IN EXCEL FILE]",
    "[INCLUDE TOTAL SCORE IN EXCEL FILE]",
};

} // namespace

void TestDocument::badIndex(const char* list, int index) {
    throw std::out_of_range(std::string("test document: ") + list + " index " + std::to_string(index) +
                            " is outside the list's capacity");
}

QString ReportOptionTag(int i) {
    if (i < 1 || i > ReportOptionCount) {
        TestDocument::badIndex("ReportOptionTag", i);
    }
    return QString::fromLatin1(reportOptionTags[i - 1]);
}

QString TestOptionTag(int i) {
    switch (i) {
    case 1:
        return QStringLiteral("[REPORT ONLY WHEN DONE]");
    case 2:
        return QStringLiteral("[NAVIGATION BUTTONS]");
    default:
        // badIndex never returns, which is why this branch needs no return value.
        TestDocument::badIndex("TestOptions", i);
    }
}

// One extra element per list lets entry n sit at index n, leaving element 0 unused. Both lists get
// their full size here, so raising a count later needs no allocation of entries.
TestDocument::TestDocument() : questions(QuestionCapacity + 1), subscales(SubscaleCapacity + 1) {}

// A question with three options of its own gives 3; one with none, in a test with a five-option
// template, gives 5. The question's type is not looked at, so typed questions get the template's
// count as well.
int TestDocument::shownOptionCount(int q) const {
    const Number own = AnswerCount(q);
    return own > 0 ? own : TemplateCount;
}

// The limit is the capacity, not QuestionCount: in a test of three questions, number 4 is still
// reachable, so a new entry can be filled in before the count is raised. Number 501 throws.
TestDocument::Question& TestDocument::question(int q) {
    if (q < 1 || q > QuestionCapacity) {
        badIndex("question", q);
    }
    return questions[static_cast<std::size_t>(q)];
}

// Borrows the other overload so that the bounds check exists once; casting const away is sound
// because that overload changes nothing and the result is const again.
const TestDocument::Question& TestDocument::question(int q) const {
    return const_cast<TestDocument*>(this)->question(q);
}

TestDocument::Subscale& TestDocument::subscale(int s) {
    if (s < 1 || s > SubscaleCapacity) {
        badIndex("sub-scale", s);
    }
    return subscales[static_cast<std::size_t>(s)];
}

const TestDocument::Subscale& TestDocument::subscale(int s) const {
    return const_cast<TestDocument*>(this)->subscale(s);
}

TestDocument::Option& TestDocument::option(std::array<Option, OptionCapacity + 1>& list, int a) {
    if (a < 1 || a > OptionCapacity) {
        badIndex("answer option", a);
    }
    return list[static_cast<std::size_t>(a)];
}

const TestDocument::Option& TestDocument::option(const std::array<Option, OptionCapacity + 1>& list, int a) {
    return option(const_cast<std::array<Option, OptionCapacity + 1>&>(list), a);
}

TestDocument::Range& TestDocument::range(std::array<Range, RangeCapacity + 1>& list, int k) {
    if (k < 1 || k > RangeCapacity) {
        badIndex("score range", k);
    }
    return list[static_cast<std::size_t>(k)];
}

const TestDocument::Range& TestDocument::range(const std::array<Range, RangeCapacity + 1>& list, int k) {
    return range(const_cast<std::array<Range, RangeCapacity + 1>&>(list), k);
}

void ResetTest(TestDocument& doc) {
    doc.HasMultichoice = false;
    doc.HasShortAnswer = false;
    doc.HasLongAnswer = false;
    doc.LongAnswerDeclared = false;
    doc.ReportDirectory.clear();
    doc.ExcelFileName.clear();
    doc.TestFileName.clear();
    doc.TestFileText.clear();
    doc.TestTitle.clear();
    doc.TestCompletionMessage.clear();
    doc.TestInstructions.clear();
    doc.TestIntroduction.clear();
    doc.TotalAnalysisCount = 0;
    for (int k = 1; k <= RangeCapacity; ++k) {
        // Here k numbers sub-scales, not ranges; the shared loop reaches every sub-scale because
        // both capacities are 50. Changing one of them means splitting this loop.
        doc.SubscaleAnalysisCount(k) = 0;
        doc.TotalAnalysisLow(k) = 0;
        doc.TotalAnalysisHigh(k) = 0;
        doc.TotalAnalysisText(k).clear();
    }
    for (int s = 1; s <= SubscaleCapacity; ++s) {
        for (int k = 1; k <= RangeCapacity; ++k) {
            doc.SubscaleAnalysisLow(s, k) = 0;
            doc.SubscaleAnalysisHigh(s, k) = 0;
            doc.SubscaleAnalysisText(s, k).clear();
        }
    }
    doc.TestOptions(TestOption::ReportOnlyWhenDone) = false;
    doc.TestOptions(TestOption::NavigationButtons) = false;
    for (int i = 1; i <= ReportOptionCount; ++i) {
        doc.ReportOptions(i) = false;
    }
    doc.SubscaleCount = 0;
    // Runs only over the template options in use, so it has to come before TemplateCount is set to
    // 0.
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        doc.TemplateAnswerText(k).clear();
        doc.TemplateAnswerValue(k) = 0;
    }
    doc.TemplateCount = 0;
    doc.MaxAnswerLength = 0;
    doc.MaxAnswerCount = 0;
    // Only the count goes back: the question entries keep their old text, type, sub-scale and
    // answers, so code that adds a question must set each field it relies on.
    doc.QuestionCount = 0;
}

void SetNewTestOptions(TestDocument& doc) {
    for (int i = 1; i <= TestOptionCount; ++i) {
        doc.TestOptions(i) = false;
    }
    // Clearing comes first, so the list below decides alone which report options end up on,
    // whatever the document held before.
    for (int i = 1; i <= ReportOptionCount; ++i) {
        doc.ReportOptions(i) = false;
    }
    for (int i : {ReportOption::Title, ReportOption::Subscales, ReportOption::TotalScore,
                  ReportOption::Analysis, ReportOption::PromptClientName, ReportOption::ExcelClientName,
                  ReportOption::ExcelDate, ReportOption::ExcelTotalScore, ReportOption::ExcelSubscales}) {
        doc.ReportOptions(i) = true;
    }
}

} // namespace quillet
