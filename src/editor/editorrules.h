// The test editor's rules that need no window: the lists of the Sub-Scales,
// Analysis and Template pages, the entry checks, the texts the pages show, and
// the capacities.
//
// Every function works on the test document it is given and keeps its
// invariants: counts within capacity, every QuestionSubscale naming an
// existing sub-scale or 0, answers only on Multichoice questions. An operation
// that cannot be done (a full list, no row chosen, a bound that is no whole
// number) changes nothing stored and says why in its Outcome.
#pragma once

#include "core/oneline.h"
#include "document/testdocument.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillet {

// What an editing operation did. `done` is false when it changed nothing;
// `message` is the text to show the user (empty: show nothing).
struct Outcome {
    bool done = false;
    QString message;
    static Outcome ok() { return {true, {}}; }
    static Outcome refused(QString message = {}) { return {false, std::move(message)}; }
};

// Messages.
inline const QString NotAValidValue = QStringLiteral("Not a valid value");
inline const QString TemplateFullMessage = QStringLiteral("Only 10 answer options are allowed!");
QString QuestionsFullMessage();      // names the 500 questions
QString AnswersFullMessage();        // names the 10 answers of a question
QString SubscalesFullMessage();      // names the 50 sub-scales
QString SubscaleRangesFullMessage(); // names the 50 ranges of a sub-scale
QString TotalRangesFullMessage();    // names the 50 total score ranges

// A whole number as the pages take it: a 16-bit integer, a fraction rounded to
// the nearest whole number (halves to the even one), surrounding spaces
// ignored. Empty when the text is no such number.
std::optional<Number> WholeNumber(const QString& text);

// ToAnswerValue: the value box's text as an answer value; 0 and not valid when
// the text is no whole number (the page then shows NotAValidValue).
struct AnswerValue {
    Number value = 0;
    bool valid = false;
};
AnswerValue ToAnswerValue(const QString& text);

// ---- Texts the window shows.

// Why the number box `what` ("The low end", "The value") cannot be taken as
// it stands: it is no number, or one beyond -32768..32767. Empty when it can
// be taken, and when the box is empty.
QString NumberProblem(const QString& what, const QString& text);
// Why a score range's two bounds cannot be added: a bound is no whole number,
// or the low end is above the high end. Empty when they can.
QString RangeProblem(const QString& low, const QString& high);

// "Quillet Editor - " + the file name, or "Quillet Editor - Untitled".
QString EditorCaption(const QString& testFileName);
// The home page's status text (lines joined by CR LF).
QString EditorHomeText(const QString& testFileName);
// "low to high = text"
QString RangeRow(Number low, Number high, const QString& text);
// "text (v=value)"
QString TemplateRow(const QString& text, Number value);
QStringList SubscaleRangeRows(const TestDocument& doc, int s);
QStringList TotalRangeRows(const TestDocument& doc);
QStringList TemplateRows(const TestDocument& doc);
QStringList SubscaleNames(const TestDocument& doc);
// The entries of QuestionSS: `none` ("<none>" or "<None>") and the names, so an
// entry's position is its sub-scale number.
QStringList QuestionSubscaleEntries(const TestDocument& doc, const QString& none);

// The rows of the Questions page's question list: "3. Multichoice (Rest): Do
// you nap?", the sub-scale left out when there is none, the text cut after 60
// characters.
QStringList QuestionRows(const TestDocument& doc);
// The caption of a question type (0..3): "Template", "Multichoice", ...
QString QuestionTypeCaption(Number type);

// The captions of the File menu's test list for the given file names (at most
// 10 are used): "&1 name" .. "&9 name", then "10 name" without an access key.
constexpr int MenuFileListCapacity = 10;
QStringList MenuFileCaptions(const QStringList& fileNames);

// ---- Sub-Scales page. `sel` is the chosen sub-scale (1-based, 0 = none), `r`
// the chosen range.

Outcome AddSubscale(TestDocument& doc, const QString& name);
Outcome EditSubscale(TestDocument& doc, int sel, const QString& name);
// Removes sub-scale sel; questions of it get no sub-scale, questions of a later
// one follow its new number.
Outcome DeleteSubscale(TestDocument& doc, int sel);

// CheckSubscaleRangeEntry: range "Add" may be pressed (a sub-scale is chosen,
// both bounds are whole numbers, low <= high, the text is not empty).
bool CheckSubscaleRangeEntry(int sel, const QString& low, const QString& high, const QString& text);
// Appends a range to sub-scale sel; refused unless the entry check passes.
Outcome AddSubscaleRange(TestDocument& doc, int sel, const QString& low, const QString& high,
                         const QString& text);
// Stores low, high and text into range r in that order, stopping at the first
// bound that is no whole number (what came before it stays stored).
Outcome EditSubscaleRange(TestDocument& doc, int sel, int r, const QString& low, const QString& high,
                          const QString& text);
Outcome DeleteSubscaleRange(TestDocument& doc, int sel, int r);

// ---- Analysis page. `k` is CurrentTotalRange (0 = none).

struct TotalRangeButtons {
    bool add = false;
    bool edit = false;
    bool del = false;
    friend bool operator==(const TotalRangeButtons&, const TotalRangeButtons&) = default;
};
// CheckTotalRangeEntry: the three buttons for the chosen row and the entry.
TotalRangeButtons CheckTotalRangeEntry(int k, const QString& low, const QString& high, const QString& text);
Outcome AddTotalRange(TestDocument& doc, const QString& low, const QString& high, const QString& text);
// Stores text, low and high into range k in that order, stopping at the first
// bound that is no whole number.
Outcome EditTotalRange(TestDocument& doc, int k, const QString& low, const QString& high,
                       const QString& text);
Outcome DeleteTotalRange(TestDocument& doc, int k);

// ---- Template page. `sel` is the chosen answer (0 = none).

struct TemplateButtons {
    bool add = false;
    bool edit = false;
    friend bool operator==(const TemplateButtons&, const TemplateButtons&) = default;
};
// The entry check of the template page.
TemplateButtons CheckTemplateEntry(int sel, const QString& text, const QString& value);
Outcome AddTemplateAnswer(TestDocument& doc, const QString& text, const QString& value);
Outcome EditTemplateAnswer(TestDocument& doc, int sel, const QString& text, const QString& value);
Outcome DeleteTemplateAnswer(TestDocument& doc, int sel);

// ---- Saving.

// The format does not escape its tags: a text that holds one ("[/Q]", "[A]", a
// "[" in a question) is not read back as it was typed, and some make the file
// unreadable. Names the first part of the document that would not read back
// as it stands ("question 3", "the introduction"); empty when all would.
QString UnkeptPart(const TestDocument& doc);

// The texts a test holds, by the field that shows each. `index` and `sub`
// name the entry: the sub-scale and its range, the question and its answer,
// the total-score range or the template answer (1-based).
enum class TextField {
    Title,
    Introduction,
    Instructions,
    Completion,
    SubscaleName,
    SubscaleRange,
    TotalRange,
    TemplateAnswer,
    Question,
    Answer,
    ReportDirectory,
    AutosaveFileName,
    ExcelDirectory,
    ExcelFileName,
};

struct UnkeptText {
    TextField field = TextField::Title;
    int index = 0;
    int sub = 0;
    friend bool operator==(const UnkeptText&, const UnkeptText&) = default;
};

// The editor page that shows a field (0..7, as the tabs stand).
int PageOfField(TextField field);
// "About Test: the completion message", "Questions: the text of question 3".
QString DescribeUnkept(const UnkeptText& text);

// Whether the file reads `text` back as it stands when it is `field`'s text
// (`type` is the question's type for a question text). Empty texts are kept.
bool FileKeeps(TextField field, const QString& text, Number type = ShortAnswer);
// The reason shown on a field whose text the file cannot hold; empty when it can.
QString UnkeptReason(TextField field, const QString& text, Number type = ShortAnswer);
// Every text of the document that the file would not read back as it stands,
// in the order of the pages.
QList<UnkeptText> UnkeptTexts(const TestDocument& doc);
// The warning before saving such a test: every such text, with its page and field.
QString UnkeptTextsMessage(const QList<UnkeptText>& texts);
// The text the file keeps in place of `text`: its square brackets written as
// round ones and, where that is not enough, "<" as "‹".
QString KeepableText(TextField field, const QString& text, Number type = ShortAnswer);
// Puts the keepable form of each listed text into the document.
void MakeKeepable(TestDocument& doc, const QList<UnkeptText>& texts);

// ---- Derived data.

// Keeps what the reader derives in step with the edits, so that the document
// in memory is the one a save and a reading would give: the template copied
// into every question without options of its own, the widest answer list, the
// longest answer block and which kinds of question occur.
void RefreshDerived(TestDocument& doc);

} // namespace quillet
