// The test document: the one in-memory test that every window shares.
//
// Field names are those of the document model; lists are numbered from 1 and
// each has its own count. Accessors check their index against the list's
// capacity (std::out_of_range on a bad index), so no caller can write past a
// capacity. Entries beyond a count are kept but carry no meaning.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace quillet {

// Numbers of a test are 16-bit signed integers.
using Number = std::int16_t;

// Line break in generated text and in multi-line texts held in memory.
inline const QString LineBreak = QStringLiteral("\r\n");

constexpr int QuestionCapacity = 500;
constexpr int OptionCapacity = 10; // options of one question, and of the template
constexpr int SubscaleCapacity = 50;
constexpr int RangeCapacity = 50; // ranges of one sub-scale, and of the total list
constexpr int ReportOptionCount = 31;
constexpr int TestOptionCount = 2;

// Question type codes.
enum QuestionKind : Number {
    TemplateChoice = 0,
    OwnChoice = 1,
    ShortAnswer = 2,
    LongAnswer = 3,
};

// Report option flags by name, numbered as their tags (ReportOptionTag): 1..31.
namespace ReportOption {
enum : int {
    Title = 1,
    Introduction,
    Instructions,
    MultichoiceAnswers,
    Subscales,
    TotalScore,
    QuestionsCompleted,
    DateTimeCompleted,
    Analysis,
    PromptClientName,
    PromptTesterName,
    ShortAnswers,
    LongAnswers,
    Questions,
    DisableAllOptions,
    UpdateWithoutPrompting,
    TerminateWhenCompleted,
    AutosaveReportAsClient,
    AutosaveReportDirectoryAsClient,
    AutosaveExcelDirectoryAsClient,
    AutosaveExcelReportAsClient,
    OpenExcelWhenCompleted,
    AppendToReportFile,
    OpenReportWhenCompleted,
    ExcelMultichoiceAnswers,
    ExcelShortAnswers,
    ExcelLongAnswers,
    ExcelClientName,
    ExcelDate,
    ExcelSubscales,
    ExcelTotalScore,
};
} // namespace ReportOption

// Test option flags by name (TestOptionTag): 1..2.
namespace TestOption {
enum : int {
    ReportOnlyWhenDone = 1,
    NavigationButtons,
};
} // namespace TestOption

// The tag literal of report option i (1..31), fixed for every test.
QString ReportOptionTag(int i);
// The tags of the two test options.
QString TestOptionTag(int i);

class TestDocument {
public:
    TestDocument();

    // Identity and the four texts.
    QString TestFileName;
    QString TestFileText;
    QString TestBaseName;
    QString TestTitle;
    QString TestIntroduction;
    QString TestInstructions;
    QString TestCompletionMessage;

    // Questions, capacity 500.
    Number QuestionCount = 0;
    QString& QuestionText(int q) { return question(q).text; }
    const QString& QuestionText(int q) const { return question(q).text; }
    Number& QuestionType(int q) { return question(q).type; }
    Number QuestionType(int q) const { return question(q).type; }
    Number& QuestionSubscale(int q) { return question(q).subscale; }
    Number QuestionSubscale(int q) const { return question(q).subscale; }
    Number& AnswerCount(int q) { return question(q).answerCount; }
    Number AnswerCount(int q) const { return question(q).answerCount; }
    QString& AnswerText(int q, int a) { return option(question(q).answers, a).text; }
    const QString& AnswerText(int q, int a) const { return option(question(q).answers, a).text; }
    Number& AnswerValue(int q, int a) { return option(question(q).answers, a).value; }
    Number AnswerValue(int q, int a) const { return option(question(q).answers, a).value; }

    // Answer template, capacity 10.
    Number TemplateCount = 0;
    QString& TemplateAnswerText(int k) { return option(templateOptions, k).text; }
    const QString& TemplateAnswerText(int k) const { return option(templateOptions, k).text; }
    Number& TemplateAnswerValue(int k) { return option(templateOptions, k).value; }
    Number TemplateAnswerValue(int k) const { return option(templateOptions, k).value; }

    // Sub-scales, capacity 50, each with up to 50 score ranges.
    Number SubscaleCount = 0;
    QString& SubscaleName(int s) { return subscale(s).name; }
    const QString& SubscaleName(int s) const { return subscale(s).name; }
    Number& SubscaleAnalysisCount(int s) { return subscale(s).rangeCount; }
    Number SubscaleAnalysisCount(int s) const { return subscale(s).rangeCount; }
    Number& SubscaleAnalysisLow(int s, int k) { return range(subscale(s).ranges, k).low; }
    Number SubscaleAnalysisLow(int s, int k) const { return range(subscale(s).ranges, k).low; }
    Number& SubscaleAnalysisHigh(int s, int k) { return range(subscale(s).ranges, k).high; }
    Number SubscaleAnalysisHigh(int s, int k) const { return range(subscale(s).ranges, k).high; }
    QString& SubscaleAnalysisText(int s, int k) { return range(subscale(s).ranges, k).text; }
    const QString& SubscaleAnalysisText(int s, int k) const { return range(subscale(s).ranges, k).text; }

    // Total-score analysis, capacity 50.
    Number TotalAnalysisCount = 0;
    Number& TotalAnalysisLow(int k) { return range(totalRanges, k).low; }
    Number TotalAnalysisLow(int k) const { return range(totalRanges, k).low; }
    Number& TotalAnalysisHigh(int k) { return range(totalRanges, k).high; }
    Number TotalAnalysisHigh(int k) const { return range(totalRanges, k).high; }
    QString& TotalAnalysisText(int k) { return range(totalRanges, k).text; }
    const QString& TotalAnalysisText(int k) const { return range(totalRanges, k).text; }

    // Options.
    bool& TestOptions(int i) { return flag(testOptions, i); }
    bool TestOptions(int i) const { return flag(testOptions, i); }
    bool& ReportOptions(int i) { return flag(reportOptions, i); }
    bool ReportOptions(int i) const { return flag(reportOptions, i); }
    QString ReportDirectory;
    QString ExcelDirectory;
    QString ExcelFileName;
    QString AutosaveFileName;

    // Facts derived by the reader.
    Number MaxAnswerLength = 0;
    Number MaxAnswerCount = 0;
    bool HasMultichoice = false;
    bool HasShortAnswer = false;
    bool HasLongAnswer = false;
    bool LongAnswerDeclared = false;

    // The number of options a session shows for question q: its own, or the
    // template options the reader copied in.
    int shownOptionCount(int q) const;

    // Throws std::out_of_range for an index outside a list's capacity.
    [[noreturn]] static void badIndex(const char* list, int index);

private:
    struct Option {
        QString text;
        Number value = 0;
    };
    struct Question {
        QString text;
        Number type = 0;
        Number subscale = 0;
        Number answerCount = 0;
        std::array<Option, OptionCapacity + 1> answers;
    };
    struct Range {
        Number low = 0;
        Number high = 0;
        QString text;
    };
    struct Subscale {
        QString name;
        Number rangeCount = 0;
        std::array<Range, RangeCapacity + 1> ranges;
    };

    Question& question(int q);
    const Question& question(int q) const;
    Subscale& subscale(int s);
    const Subscale& subscale(int s) const;
    static Option& option(std::array<Option, OptionCapacity + 1>& list, int a);
    static const Option& option(const std::array<Option, OptionCapacity + 1>& list, int a);
    static Range& range(std::array<Range, RangeCapacity + 1>& list, int k);
    static const Range& range(const std::array<Range, RangeCapacity + 1>& list, int k);
    template <std::size_t N> static bool& flag(std::array<bool, N>& list, int i) {
        if (i < 1 || static_cast<std::size_t>(i) >= N) {
            badIndex("option flag", i);
        }
        return list[static_cast<std::size_t>(i)];
    }
    template <std::size_t N> static bool flag(const std::array<bool, N>& list, int i) {
        return flag(const_cast<std::array<bool, N>&>(list), i);
    }

    std::vector<Question> questions;
    std::array<Option, OptionCapacity + 1> templateOptions;
    std::vector<Subscale> subscales;
    std::array<Range, RangeCapacity + 1> totalRanges;
    std::array<bool, TestOptionCount + 1> testOptions{};
    std::array<bool, ReportOptionCount + 1> reportOptions{};
};

// Returns the document to its empty state. Clears exactly the fields of the
// model's reset list and leaves the others (the spreadsheet folder, the
// autosave file name, sub-scale names and per-question fields beyond their
// counts).
void ResetTest(TestDocument& doc);

// The options a test begun from nothing starts with, so that its first
// report and export say something: the report's title, sub-scale scores,
// total score and analysis, the prompt for the client's name, and the export
// of the client, the date, the total and the sub-scales. Every other option is
// cleared. A test read from a file keeps exactly the options the file holds.
void SetNewTestOptions(TestDocument& doc);

} // namespace quillet
