/*
 * Works on a test document for the editor: turns typed text into checked numbers, builds the rows
 * and messages shown, and adds, edits or deletes entries in the document's 1-based lists. The edit
 * functions check row, entry and capacity, then change the document and report through an Outcome;
 * on a delete, later entries move down one place. The save checks write the document to text,
 * parse that into a fresh document and compare the two. RefreshDerived recomputes the copied
 * answers, maxima and kind flags; the edit functions do not call it, so the caller must run it
 * after them.
 */
#include "editor/editorrules.h"

#include "document/testreader.h"
#include "document/testwriter.h"

#include <algorithm>

namespace quillet {

// The limit comes from the same constant that the capacity checks use, so the number shown follows
// a change of capacity.
QString QuestionsFullMessage() {
    return QStringLiteral("Only %1 questions are allowed!").arg(QuestionCapacity);
}

QString AnswersFullMessage() {
    return QStringLiteral("Only %1 answers are allowed in a question!").arg(OptionCapacity);
}

QString SubscalesFullMessage() {
    return QStringLiteral("Only %1 sub-scales are allowed!").arg(SubscaleCapacity);
}

QString SubscaleRangesFullMessage() {
    return QStringLiteral("Only %1 score ranges are allowed in a sub-scale!").arg(RangeCapacity);
}

// Total score ranges and the ranges of one sub-scale share RangeCapacity; changing that constant
// moves both limits.
QString TotalRangesFullMessage() {
    return QStringLiteral("Only %1 total score ranges are allowed!").arg(RangeCapacity);
}

// The entry checks, the problem messages and the storing functions all parse through here, so a
// text accepted by a check is accepted again when it is stored.
std::optional<Number> WholeNumber(const QString& text) {
    return ParseNumberField(text);
}

// The flag is what tells a typed 0 from a text that is no number, since both give the value 0.
AnswerValue ToAnswerValue(const QString& text) {
    if (const auto value = WholeNumber(text)) {
        return {*value, true};
    }
    return {0, false};
}

QString EditorCaption(const QString& testFileName) {
    return QStringLiteral("Quillet Editor - ") +
           (testFileName.isEmpty() ? QStringLiteral("Untitled") : testFileName);
}

QString EditorHomeText(const QString& testFileName) {
    QString text = QStringLiteral("Select 'tabs' above to edit test properties.") + LineBreak + LineBreak;
    if (testFileName.isEmpty()) {
        text += QStringLiteral("There is currently no test loaded.") + LineBreak + LineBreak +
                QStringLiteral("Edit this test as a new test, or choose 'Open' from the file menu.");
    } else {
        text += QStringLiteral("The current test is '") + testFileName + QLatin1Char('\'');
    }
    return text;
}

// An empty box is reported as no problem, so a page does not complain before the user has typed.
// Other refused texts split in two: "40000" parses as a double and is called out of range, while
// "abc" does not and is called no whole number.
QString NumberProblem(const QString& what, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || WholeNumber(text)) {
        return {};
    }
    bool number = false;
    trimmed.toDouble(&number);
    if (number) {
        // The arg call binds to the literal before the concatenation, so a percent sign in `what`
        // is not taken as a placeholder.
        return what + QStringLiteral(" %1 is out of range: it must lie from -32768 to 32767.").arg(trimmed);
    }
    return what + QStringLiteral(" \"%1\" is not a whole number.").arg(trimmed);
}

// Reports one problem at a time, the low end first. The order of the two ends is looked at only
// when both parse, so a low end of 5 with an empty high end gives no message, and 10 with 5 gives
// the reversed one.
QString RangeProblem(const QString& low, const QString& high) {
    const QString lowProblem = NumberProblem(QStringLiteral("The low end"), low);
    if (!lowProblem.isEmpty()) {
        return lowProblem;
    }
    const QString highProblem = NumberProblem(QStringLiteral("The high end"), high);
    if (!highProblem.isEmpty()) {
        return highProblem;
    }
    const auto from = WholeNumber(low);
    const auto to = WholeNumber(high);
    // Both optionals are tested before they are read, because an empty box gets this far without a
    // value. Equal ends are not reversed.
    if (from && to && *from > *to) {
        return QStringLiteral("The range is reversed: its low end %1 is above its high end %2.")
            .arg(*from)
            .arg(*to);
    }
    return {};
}

QString QuestionTypeCaption(Number type) {
    switch (type) {
    case TemplateChoice:
        return QStringLiteral("Template");
    case OwnChoice:
        return QStringLiteral("Multichoice");
    case ShortAnswer:
        return QStringLiteral("Short Answer");
    case LongAnswer:
        return QStringLiteral("Long Answer");
    // A type number outside the known four is shown as the number itself rather than as an empty
    // caption.
    default:
        return QString::number(type);
    }
}

QStringList QuestionRows(const TestDocument& doc) {
    constexpr qsizetype Start = 60;
    QStringList rows;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        QString row = QStringLiteral("%1. ").arg(q) + QuestionTypeCaption(doc.QuestionType(q));
        const int s = doc.QuestionSubscale(q);
        // The range test keeps SubscaleName from being asked for number 0, which stands for no
        // sub-scale, or for one past the count.
        if (s >= 1 && s <= doc.SubscaleCount) {
            row += QStringLiteral(" (") + OneLine(doc.SubscaleName(s)) + u')';
        }
        QString text = OneLine(doc.QuestionText(q));
        // The cut is made after the text has gone through OneLine. A text of 60 characters stays
        // whole; one of 61 becomes its first 60 and an ellipsis.
        if (text.size() > Start) {
            text = text.left(Start) + QChar(0x2026);
        }
        rows << row + QStringLiteral(": ") + text;
    }
    return rows;
}

// The row format serves both the list boxes and, through rangeText, the comparison after a save.
// It must keep low, high and text visible, or a difference in one of them would go unnoticed
// there.
QString RangeRow(Number low, Number high, const QString& text) {
    return QString::number(low) + QStringLiteral(" to ") + QString::number(high) + QStringLiteral(" = ") +
           text;
}

// Also used by parts to compare answers, so both the text and the value have to stay in the row.
QString TemplateRow(const QString& text, Number value) {
    return text + QStringLiteral(" (v=") + QString::number(value) + QLatin1Char(')');
}

QStringList SubscaleRangeRows(const TestDocument& doc, int s) {
    QStringList rows;
    // With no sub-scale chosen (0) or a number past the count the list is empty, and the document
    // is not indexed.
    if (s < 1 || s > doc.SubscaleCount) {
        return rows;
    }
    for (int r = 1; r <= doc.SubscaleAnalysisCount(s); ++r) {
        rows << RangeRow(doc.SubscaleAnalysisLow(s, r), doc.SubscaleAnalysisHigh(s, r),
                         doc.SubscaleAnalysisText(s, r));
    }
    return rows;
}

QStringList TotalRangeRows(const TestDocument& doc) {
    QStringList rows;
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        rows << RangeRow(doc.TotalAnalysisLow(k), doc.TotalAnalysisHigh(k), doc.TotalAnalysisText(k));
    }
    return rows;
}

QStringList TemplateRows(const TestDocument& doc) {
    QStringList rows;
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        rows << TemplateRow(doc.TemplateAnswerText(k), doc.TemplateAnswerValue(k));
    }
    return rows;
}

QStringList SubscaleNames(const TestDocument& doc) {
    QStringList names;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        names << doc.SubscaleName(s);
    }
    return names;
}

// The `none` entry takes position 0, which pushes the first name to position 1, the number that
// QuestionSubscale stores for it.
QStringList QuestionSubscaleEntries(const TestDocument& doc, const QString& none) {
    return QStringList{none} + SubscaleNames(doc);
}

QStringList MenuFileCaptions(const QStringList& fileNames) {
    QStringList captions;
    // Counts from 1 because n is also the number shown; the list itself is 0-based, hence n - 1.
    // Names past the capacity are dropped.
    for (int n = 1; n <= std::min<int>(MenuFileListCapacity, int(fileNames.size())); ++n) {
        const QString& name = fileNames[n - 1];
        // The ampersand marks the digit as the access key, which works for one digit only, so the
        // tenth caption goes without. The name is inserted last, so a "%1" inside a file name is
        // not filled in.
        captions << (n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(name)
                            : QStringLiteral("%1 %2").arg(n).arg(name));
    }
    return captions;
}

// ---- Sub-scales

Outcome AddSubscale(TestDocument& doc, const QString& name) {
    if (doc.SubscaleCount >= SubscaleCapacity) {
        return Outcome::refused(SubscalesFullMessage());
    }
    // The count is raised first and its new value is the index of the new entry: with 3 sub-scales
    // the new one is number 4.
    const int s = ++doc.SubscaleCount;
    doc.SubscaleName(s) = name;
    // The slot may still hold a count from earlier use; a new sub-scale must start without ranges.
    doc.SubscaleAnalysisCount(s) = 0;
    return Outcome::ok();
}

Outcome EditSubscale(TestDocument& doc, int sel, const QString& name) {
    if (sel < 1 || sel > doc.SubscaleCount) {
        return Outcome::refused();
    }
    doc.SubscaleName(sel) = name;
    return Outcome::ok();
}

// Questions refer to a sub-scale by its position, so closing the gap in the list also means
// renumbering the questions. Deleting 2 of 3 turns a question's 3 into 2 and its 2 into 0, and
// leaves 1 alone.
Outcome DeleteSubscale(TestDocument& doc, int sel) {
    if (sel < 1 || sel > doc.SubscaleCount) {
        return Outcome::refused();
    }
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        // A reference, so the assignments below write straight into the document.
        Number& s = doc.QuestionSubscale(q);
        if (s == sel || s < 0) {
            s = 0;
        } else if (s > sel) {
            --s;
        }
    }
    for (int i = sel; i < doc.SubscaleCount; ++i) {
        doc.SubscaleName(i) = doc.SubscaleName(i + 1);
        // The count is copied before the ranges because the inner loop takes its end from the
        // count just stored.
        doc.SubscaleAnalysisCount(i) = doc.SubscaleAnalysisCount(i + 1);
        for (int r = 1; r <= doc.SubscaleAnalysisCount(i); ++r) {
            doc.SubscaleAnalysisLow(i, r) = doc.SubscaleAnalysisLow(i + 1, r);
            doc.SubscaleAnalysisHigh(i, r) = doc.SubscaleAnalysisHigh(i + 1, r);
            doc.SubscaleAnalysisText(i, r) = doc.SubscaleAnalysisText(i + 1, r);
        }
    }
    // Clears the slot vacated at the end. This must come before the count goes down; afterwards
    // the same expression would name the last sub-scale that remains and empty its ranges.
    doc.SubscaleAnalysisCount(doc.SubscaleCount) = 0;
    --doc.SubscaleCount;
    return Outcome::ok();
}

namespace {

// The two ends of a score range as parsed from the entry boxes; an end whose text is no whole
// number is empty.
struct Bounds {
    std::optional<Number> low;
    std::optional<Number> high;
    // Equal ends are valid, so 5 to 5 is a range of one score. The two presence tests come first
    // because an empty optional must not be dereferenced.
    bool valid() const { return low && high && *low <= *high; }
};

Bounds bounds(const QString& low, const QString& high) {
    return {WholeNumber(low), WholeNumber(high)};
}

} // namespace

// Has no document to look at, so it can only tell that some sub-scale is chosen; AddSubscaleRange
// adds the test against the count.
bool CheckSubscaleRangeEntry(int sel, const QString& low, const QString& high, const QString& text) {
    return sel >= 1 && bounds(low, high).valid() && !text.isEmpty();
}

Outcome AddSubscaleRange(TestDocument& doc, int sel, const QString& low, const QString& high,
                         const QString& text) {
    // The test of sel against both limits must stay ahead of the capacity test, which indexes the
    // document with sel. A faulty entry is refused without a message, a full list with one.
    if (sel > doc.SubscaleCount || !CheckSubscaleRangeEntry(sel, low, high, text)) {
        return Outcome::refused();
    }
    if (doc.SubscaleAnalysisCount(sel) >= RangeCapacity) {
        return Outcome::refused(SubscaleRangesFullMessage());
    }
    // The entry check has already found both ends present and in order, so they can be
    // dereferenced below.
    const Bounds b = bounds(low, high);
    const int r = ++doc.SubscaleAnalysisCount(sel);
    doc.SubscaleAnalysisLow(sel, r) = *b.low;
    doc.SubscaleAnalysisHigh(sel, r) = *b.high;
    doc.SubscaleAnalysisText(sel, r) = text;
    return Outcome::ok();
}

Outcome EditSubscaleRange(TestDocument& doc, int sel, int r, const QString& low, const QString& high,
                          const QString& text) {
    if (sel < 1 || sel > doc.SubscaleCount || r < 1 || r > doc.SubscaleAnalysisCount(sel)) {
        return Outcome::refused();
    }
    const auto l = WholeNumber(low);
    if (!l) {
        // Nothing has been stored yet, so this is a refusal, unlike the return after the high end.
        return Outcome::refused();
    }
    doc.SubscaleAnalysisLow(sel, r) = *l;
    const auto h = WholeNumber(high);
    if (!h) {
        // The low end is already in the document, so done must be true although high and text keep
        // their old values. With low "3" and high "x" the row changes its low end to 3 and nothing
        // else.
        return Outcome{true, {}};
    }
    doc.SubscaleAnalysisHigh(sel, r) = *h;
    doc.SubscaleAnalysisText(sel, r) = text;
    return Outcome::ok();
}

Outcome DeleteSubscaleRange(TestDocument& doc, int sel, int r) {
    if (sel < 1 || sel > doc.SubscaleCount || r < 1 || r > doc.SubscaleAnalysisCount(sel)) {
        return Outcome::refused();
    }
    // The old count is the end of the shift. Deleting range 2 of 4 copies 3 to 2 and 4 to 3 and
    // leaves a count of 3; deleting the last one copies nothing.
    const int n = doc.SubscaleAnalysisCount(sel);
    for (int j = r; j < n; ++j) {
        doc.SubscaleAnalysisLow(sel, j) = doc.SubscaleAnalysisLow(sel, j + 1);
        doc.SubscaleAnalysisHigh(sel, j) = doc.SubscaleAnalysisHigh(sel, j + 1);
        doc.SubscaleAnalysisText(sel, j) = doc.SubscaleAnalysisText(sel, j + 1);
    }
    doc.SubscaleAnalysisCount(sel) = Number(n - 1);
    return Outcome::ok();
}

// ---- Total ranges

TotalRangeButtons CheckTotalRangeEntry(int k, const QString& low, const QString& high, const QString& text) {
    TotalRangeButtons buttons;
    // Starts from what the chosen row alone allows and then takes away what the entry forbids.
    // Delete needs a row but no entry, so a bad bound or an empty text leaves it enabled.
    buttons.add = true;
    buttons.edit = k >= 1;
    buttons.del = k >= 1;
    if (text.isEmpty() || !bounds(low, high).valid()) {
        buttons.add = false;
        buttons.edit = false;
    }
    return buttons;
}

Outcome AddTotalRange(TestDocument& doc, const QString& low, const QString& high, const QString& text) {
    // The entry is judged before the capacity, so the message about a full list appears only for a
    // range that could otherwise be added.
    if (text.isEmpty() || !bounds(low, high).valid()) {
        return Outcome::refused();
    }
    if (doc.TotalAnalysisCount >= RangeCapacity) {
        return Outcome::refused(TotalRangesFullMessage());
    }
    const Bounds b = bounds(low, high);
    const int k = ++doc.TotalAnalysisCount;
    doc.TotalAnalysisText(k) = text;
    doc.TotalAnalysisLow(k) = *b.low;
    doc.TotalAnalysisHigh(k) = *b.high;
    return Outcome::ok();
}

Outcome EditTotalRange(TestDocument& doc, int k, const QString& low, const QString& high,
                       const QString& text) {
    if (k < 1 || k > doc.TotalAnalysisCount) {
        return Outcome::refused();
    }
    // The text is stored before the bounds are parsed, so every return below reports a change,
    // even when the low end is no number.
    doc.TotalAnalysisText(k) = text;
    const auto l = WholeNumber(low);
    if (!l) {
        return Outcome{true, {}};
    }
    doc.TotalAnalysisLow(k) = *l;
    const auto h = WholeNumber(high);
    if (!h) {
        // Text and low end are stored by now; only the high end keeps its old value.
        return Outcome{true, {}};
    }
    doc.TotalAnalysisHigh(k) = *h;
    return Outcome::ok();
}

Outcome DeleteTotalRange(TestDocument& doc, int k) {
    if (k < 1 || k > doc.TotalAnalysisCount) {
        return Outcome::refused();
    }
    for (int i = k; i < doc.TotalAnalysisCount; ++i) {
        doc.TotalAnalysisLow(i) = doc.TotalAnalysisLow(i + 1);
        doc.TotalAnalysisHigh(i) = doc.TotalAnalysisHigh(i + 1);
        doc.TotalAnalysisText(i) = doc.TotalAnalysisText(i + 1);
    }
    // Lowered only after the loop, which needs the old count to reach the last range. The contents
    // left in the last slot fall outside the count, and AddTotalRange overwrites them.
    --doc.TotalAnalysisCount;
    return Outcome::ok();
}

// ---- Template

TemplateButtons CheckTemplateEntry(int sel, const QString& text, const QString& value) {
    // Without a text and a whole-number value neither button is enabled, whichever answer is
    // chosen.
    if (text.isEmpty() || !WholeNumber(value)) {
        return {};
    }
    return {true, sel >= 1};
}

Outcome AddTemplateAnswer(TestDocument& doc, const QString& text, const QString& value) {
    const auto v = WholeNumber(value);
    if (text.isEmpty() || !v) {
        return Outcome::refused();
    }
    // The template shares OptionCapacity with the answers of a question, and RefreshDerived copies
    // it into questions' answer slots, so the two limits have to agree.
    if (doc.TemplateCount >= OptionCapacity) {
        return Outcome::refused(TemplateFullMessage);
    }
    const int k = ++doc.TemplateCount;
    doc.TemplateAnswerText(k) = text;
    doc.TemplateAnswerValue(k) = *v;
    return Outcome::ok();
}

Outcome EditTemplateAnswer(TestDocument& doc, int sel, const QString& text, const QString& value) {
    const auto v = WholeNumber(value);
    // All conditions are tested before the first store, so an edit here is applied whole or not at
    // all, unlike the edits of score ranges.
    if (sel < 1 || sel > doc.TemplateCount || text.isEmpty() || !v) {
        return Outcome::refused();
    }
    doc.TemplateAnswerText(sel) = text;
    doc.TemplateAnswerValue(sel) = *v;
    return Outcome::ok();
}

Outcome DeleteTemplateAnswer(TestDocument& doc, int sel) {
    if (sel < 1 || sel > doc.TemplateCount) {
        return Outcome::refused();
    }
    for (int i = sel; i < doc.TemplateCount; ++i) {
        doc.TemplateAnswerText(i) = doc.TemplateAnswerText(i + 1);
        doc.TemplateAnswerValue(i) = doc.TemplateAnswerValue(i + 1);
    }
    --doc.TemplateCount;
    return Outcome::ok();
}

// ---- Saving

namespace {

// One comparable piece of a document: the name is what the user is told if the piece differs, the
// content is everything about it that must survive a save.
struct Part {
    QString name;
    QString content;
};

QString rangeText(Number low, Number high, const QString& text) {
    return RangeRow(low, high, text);
}

// The parts of a document that the file carries, as comparable texts. A
// Multichoice question without answers is written, and read, as a template one.
QList<Part> parts(const TestDocument& doc, bool title) {
    QList<Part> out;
    // The caller leaves the title out of both lists when it is empty, as it would then differ
    // after reading.
    if (title) {
        out << Part{QStringLiteral("the title"), doc.TestTitle};
    }
    out << Part{QStringLiteral("the introduction"), doc.TestIntroduction}
        << Part{QStringLiteral("the instructions"), doc.TestInstructions}
        << Part{QStringLiteral("the completion message"), doc.TestCompletionMessage};
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        QString content = doc.SubscaleName(s);
        for (int r = 1; r <= doc.SubscaleAnalysisCount(s); ++r) {
            content += u'\n' + rangeText(doc.SubscaleAnalysisLow(s, r), doc.SubscaleAnalysisHigh(s, r),
                                         doc.SubscaleAnalysisText(s, r));
        }
        out << Part{QStringLiteral("sub-scale %1").arg(s), content};
    }
    // The count follows its entries on purpose of the position-by-position comparison. If
    // sub-scale 2 is lost in reading, its place holds this part instead, the names differ, and
    // "sub-scale 2" is reported.
    out << Part{QStringLiteral("the number of sub-scales"), QString::number(doc.SubscaleCount)};
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        out << Part{QStringLiteral("total score range %1").arg(k),
                    rangeText(doc.TotalAnalysisLow(k), doc.TotalAnalysisHigh(k), doc.TotalAnalysisText(k))};
    }
    out << Part{QStringLiteral("the number of total score ranges"), QString::number(doc.TotalAnalysisCount)};
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        out << Part{QStringLiteral("template answer %1").arg(k),
                    TemplateRow(doc.TemplateAnswerText(k), doc.TemplateAnswerValue(k))};
    }
    out << Part{QStringLiteral("the number of template answers"), QString::number(doc.TemplateCount)};
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        // Decided by the type and the question's own answer count, so template answers copied in
        // by RefreshDerived, which leaves that count alone, are not compared as the question's
        // own.
        const bool own = doc.QuestionType(q) == OwnChoice && doc.AnswerCount(q) > 0;
        const Number type =
            (doc.QuestionType(q) == OwnChoice && !own) ? Number(TemplateChoice) : doc.QuestionType(q);
        // Type and sub-scale go on a line of their own after the text: a template question of
        // sub-scale 2 ends in "0/2".
        QString content =
            doc.QuestionText(q) + QStringLiteral("\n%1/%2").arg(type).arg(doc.QuestionSubscale(q));
        for (int a = 1; own && a <= doc.AnswerCount(q); ++a) {
            content += u'\n' + TemplateRow(doc.AnswerText(q, a), doc.AnswerValue(q, a));
        }
        out << Part{QStringLiteral("question %1").arg(q), content};
    }
    out << Part{QStringLiteral("the number of questions"), QString::number(doc.QuestionCount)};
    // One digit for each option, test options first and report options after them, so a single
    // changed option changes the string.
    QString flags;
    for (int i = 1; i <= TestOptionCount; ++i) {
        flags += doc.TestOptions(i) ? u'1' : u'0';
    }
    for (int i = 1; i <= ReportOptionCount; ++i) {
        flags += doc.ReportOptions(i) ? u'1' : u'0';
    }
    out << Part{QStringLiteral("the options"), flags}
        << Part{QStringLiteral("the base directory for reports"), doc.ReportDirectory}
        << Part{QStringLiteral("the directory for the Excel file"), doc.ExcelDirectory}
        << Part{QStringLiteral("the Excel file name"), doc.ExcelFileName}
        << Part{QStringLiteral("the report file name"), doc.AutosaveFileName};
    return out;
}

} // namespace

// Runs the real writer and reader, so it needs no list of troublesome tags. The reading goes into
// a separate document and `doc` stays untouched.
QString UnkeptPart(const TestDocument& doc) {
    TestDocument back;
    back.TestFileText = JoinTestFileLines(TestFileContent(doc));
    try {
        ParseTest(back);
    } catch (const FileFormatError& error) {
        // A text can break the structure so far that reading fails; no single part can be named
        // then, so the reader's own message is passed on.
        return QStringLiteral("the whole test (") + error.message() + u')';
    }
    // An empty title reads back as "Untitled", as it should.
    const bool title = !doc.TestTitle.isEmpty();
    const QList<Part> written = parts(doc, title);
    const QList<Part> read = parts(back, title);
    for (qsizetype i = 0; i < written.size(); ++i) {
        // The length is tested first because the read list can be shorter. Names are compared as
        // well as contents, as an entry lost or gained shifts the parts after it.
        if (i >= read.size() || read[i].name != written[i].name || read[i].content != written[i].content) {
            return written[i].name;
        }
    }
    return read.size() == written.size() ? QString() : QStringLiteral("the test");
}

// ---- Texts the file cannot hold

int PageOfField(TextField field) {
    // The numbers must match the order of the editor's tabs. No field listed here leads to page 5.
    // The switch has no default, which lets compilers warn when a new field is not handled.
    switch (field) {
    case TextField::Title:
    case TextField::Introduction:
    case TextField::Instructions:
    case TextField::Completion:
        return 0;
    case TextField::SubscaleName:
    case TextField::SubscaleRange:
        return 1;
    case TextField::TemplateAnswer:
        return 2;
    case TextField::Question:
    case TextField::Answer:
        return 3;
    case TextField::TotalRange:
        return 4;
    case TextField::ReportDirectory:
    case TextField::AutosaveFileName:
        return 6;
    case TextField::ExcelDirectory:
    case TextField::ExcelFileName:
        return 7;
    }
    return 0;
}

QString DescribeUnkept(const UnkeptText& t) {
    switch (t.field) {
    case TextField::Title:
        return QStringLiteral("About Test: the title");
    case TextField::Introduction:
        return QStringLiteral("About Test: the introduction");
    case TextField::Instructions:
        return QStringLiteral("About Test: the instructions");
    case TextField::Completion:
        return QStringLiteral("About Test: the completion message");
    case TextField::SubscaleName:
        return QStringLiteral("Sub-Scales: the name of sub-scale %1").arg(t.index);
    case TextField::SubscaleRange:
        // The smaller unit is named first, so `sub` fills the first placeholder: index 3 with sub
        // 2 reads "range 2 of sub-scale 3".
        return QStringLiteral("Sub-Scales: the text of range %1 of sub-scale %2").arg(t.sub).arg(t.index);
    case TextField::TemplateAnswer:
        return QStringLiteral("Template: answer %1").arg(t.index);
    case TextField::Question:
        return QStringLiteral("Questions: the text of question %1").arg(t.index);
    case TextField::Answer:
        return QStringLiteral("Questions: answer %1 of question %2").arg(t.sub).arg(t.index);
    case TextField::TotalRange:
        return QStringLiteral("Analysis: the text of total score range %1").arg(t.index);
    case TextField::ReportDirectory:
        return QStringLiteral("Automation: the base directory for reports");
    case TextField::AutosaveFileName:
        return QStringLiteral("Automation: the report file name");
    case TextField::ExcelDirectory:
        return QStringLiteral("Export: the directory for reports");
    case TextField::ExcelFileName:
        return QStringLiteral("Export: the Excel file name");
    }
    return {};
}

namespace {

// A test that holds `text` in `field` and as little else as the field needs.
TestDocument probeFor(TextField field, const QString& text, Number type) {
    TestDocument probe;
    // Every test read back has a title; the probe's is one that needs no reading.
    probe.TestTitle = QStringLiteral("T");
    switch (field) {
    case TextField::Title:
        probe.TestTitle = text;
        break;
    case TextField::Introduction:
        probe.TestIntroduction = text;
        break;
    case TextField::Instructions:
        probe.TestInstructions = text;
        break;
    case TextField::Completion:
        probe.TestCompletionMessage = text;
        break;
    case TextField::SubscaleName:
    case TextField::SubscaleRange:
        // Name and range text need each other in the probe: whichever is not under test gets a
        // plain letter, so a difference can only come from `text`.
        probe.SubscaleCount = 1;
        probe.SubscaleName(1) = field == TextField::SubscaleName ? text : QStringLiteral("S");
        probe.SubscaleAnalysisCount(1) = 1;
        probe.SubscaleAnalysisLow(1, 1) = 0;
        probe.SubscaleAnalysisHigh(1, 1) = 1;
        probe.SubscaleAnalysisText(1, 1) = field == TextField::SubscaleRange ? text : QStringLiteral("R");
        break;
    case TextField::TotalRange:
        probe.TotalAnalysisCount = 1;
        probe.TotalAnalysisLow(1) = 0;
        probe.TotalAnalysisHigh(1) = 1;
        probe.TotalAnalysisText(1) = text;
        break;
    case TextField::TemplateAnswer:
        probe.TemplateCount = 1;
        probe.TemplateAnswerText(1) = text;
        probe.TemplateAnswerValue(1) = -7;
        break;
    case TextField::Question:
    case TextField::Answer:
        probe.QuestionCount = 1;
        probe.QuestionText(1) = field == TextField::Question ? text : QStringLiteral("Q");
        // An answer exists only on a question with its own options, so the type passed in is
        // ignored for that field and counts only for a question text.
        probe.QuestionType(1) = field == TextField::Answer ? Number(OwnChoice) : type;
        // An own-choice question without answers would be treated as a template one, and the text
        // would not be tried in the form it has in the real file.
        if (probe.QuestionType(1) == OwnChoice) {
            probe.AnswerCount(1) = 1;
            probe.AnswerText(1, 1) = field == TextField::Answer ? text : QStringLiteral("A");
            probe.AnswerValue(1, 1) = -7;
        }
        break;
    case TextField::ReportDirectory:
        probe.ReportDirectory = text;
        break;
    case TextField::AutosaveFileName:
        probe.AutosaveFileName = text;
        break;
    case TextField::ExcelDirectory:
        probe.ExcelDirectory = text;
        break;
    case TextField::ExcelFileName:
        probe.ExcelFileName = text;
        break;
    }
    return probe;
}

// Whether the file reads the document back as it stands.
bool readsBack(const TestDocument& doc, bool title) {
    // The same round trip as in UnkeptPart, but only a yes or no is needed, so a failed reading
    // simply counts as no.
    TestDocument back;
    back.TestFileText = JoinTestFileLines(TestFileContent(doc));
    try {
        ParseTest(back);
    } catch (const FileFormatError&) {
        return false;
    }
    const QList<Part> written = parts(doc, title);
    const QList<Part> read = parts(back, title);
    // With equal lengths settled here, the loop can index both lists by the same number.
    if (written.size() != read.size()) {
        return false;
    }
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (read[i].name != written[i].name || read[i].content != written[i].content) {
            return false;
        }
    }
    return true;
}

// The field a text stands in, for reading (a const document) or writing.
template <class Document> auto& fieldOf(Document& doc, const UnkeptText& t) {
    // The return type follows the document: a const one gives a const text, another gives one that
    // can be assigned to. An entry must still exist at the stored numbers, since they are used as
    // indexes without a check.
    switch (t.field) {
    case TextField::Title:
        return doc.TestTitle;
    case TextField::Introduction:
        return doc.TestIntroduction;
    case TextField::Instructions:
        return doc.TestInstructions;
    case TextField::Completion:
        return doc.TestCompletionMessage;
    case TextField::SubscaleName:
        return doc.SubscaleName(t.index);
    case TextField::SubscaleRange:
        return doc.SubscaleAnalysisText(t.index, t.sub);
    case TextField::TotalRange:
        return doc.TotalAnalysisText(t.index);
    case TextField::TemplateAnswer:
        return doc.TemplateAnswerText(t.index);
    case TextField::Question:
        return doc.QuestionText(t.index);
    case TextField::Answer:
        return doc.AnswerText(t.index, t.sub);
    case TextField::ReportDirectory:
        return doc.ReportDirectory;
    case TextField::AutosaveFileName:
        return doc.AutosaveFileName;
    case TextField::ExcelDirectory:
        return doc.ExcelDirectory;
    case TextField::ExcelFileName:
        // Leaves the switch for the return below it, so that every path yields a reference.
        break;
    }
    return doc.ExcelFileName;
}

QString textOfField(const TestDocument& doc, const UnkeptText& t) {
    return fieldOf(doc, t);
}

// Only for a question text is `index` looked up as a question here. Elsewhere it may be a
// sub-scale, a range or 0, and the type has no effect on the probe.
Number questionTypeOf(const TestDocument& doc, const UnkeptText& t) {
    return t.field == TextField::Question ? doc.QuestionType(t.index) : Number(ShortAnswer);
}

} // namespace

bool FileKeeps(TextField field, const QString& text, Number type) {
    if (text.isEmpty()) {
        return true;
    }
    // Only texts that hold a tag's characters or a paragraph mark can read
    // back otherwise; the rest need no reading.
    if (!text.contains(u'[') && !text.contains(u']') && !text.contains(u'<')) {
        return true;
    }
    // The title can take part in the comparison: an empty text has already returned, and for other
    // fields the probe has a fixed title.
    return readsBack(probeFor(field, text, type), true);
}

// Asks the same question as UnkeptTexts, so the reason shown on a field and the warning before
// saving agree.
QString UnkeptReason(TextField field, const QString& text, Number type) {
    if (FileKeeps(field, text, type)) {
        return {};
    }
    return QStringLiteral("The test file cannot hold this text as it stands: a tag in square brackets (or "
                          "\"<P>\") in it would be read as part of the file. Saving writes its square "
                          "brackets as round ones.");
}

QList<UnkeptText> UnkeptTexts(const TestDocument& doc) {
    QList<UnkeptText> out;
    // Collects positions, not copies of the texts, so a later step can find and rewrite the
    // entries. The type defaults to one that matters to no field but a question text.
    auto check = [&](TextField field, int index, int sub, const QString& text, Number type = ShortAnswer) {
        if (!FileKeeps(field, text, type)) {
            out << UnkeptText{field, index, sub};
        }
    };
    // Fields that occur once in a test carry 0 for both numbers. The calls follow the page order
    // of PageOfField, which makes the first entry the one on the earliest page.
    check(TextField::Title, 0, 0, doc.TestTitle);
    check(TextField::Introduction, 0, 0, doc.TestIntroduction);
    check(TextField::Instructions, 0, 0, doc.TestInstructions);
    check(TextField::Completion, 0, 0, doc.TestCompletionMessage);
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        check(TextField::SubscaleName, s, 0, doc.SubscaleName(s));
        for (int r = 1; r <= doc.SubscaleAnalysisCount(s); ++r) {
            check(TextField::SubscaleRange, s, r, doc.SubscaleAnalysisText(s, r));
        }
    }
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        check(TextField::TemplateAnswer, k, 0, doc.TemplateAnswerText(k));
    }
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        check(TextField::Question, q, 0, doc.QuestionText(q), doc.QuestionType(q));
        // Answer slots of other questions may hold copies of the template; those texts are checked
        // once, as template answers.
        if (doc.QuestionType(q) == OwnChoice) {
            for (int a = 1; a <= doc.AnswerCount(q); ++a) {
                check(TextField::Answer, q, a, doc.AnswerText(q, a));
            }
        }
    }
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        check(TextField::TotalRange, k, 0, doc.TotalAnalysisText(k));
    }
    check(TextField::ReportDirectory, 0, 0, doc.ReportDirectory);
    check(TextField::AutosaveFileName, 0, 0, doc.AutosaveFileName);
    check(TextField::ExcelDirectory, 0, 0, doc.ExcelDirectory);
    check(TextField::ExcelFileName, 0, 0, doc.ExcelFileName);
    return out;
}

QString UnkeptTextsMessage(const QList<UnkeptText>& texts) {
    QString message = QStringLiteral("The test file cannot hold these texts as they stand: a tag in square "
                                     "brackets in them would be read as part of the file.") +
                      LineBreak + LineBreak;
    // A message box has room for a screenful; the rest are counted.
    constexpr qsizetype Listed = 20;
    for (qsizetype i = 0; i < texts.size() && i < Listed; ++i) {
        message += QStringLiteral("- ") + DescribeUnkept(texts[i]) + LineBreak;
    }
    // With 25 texts, 20 are listed and the last line reads "and 5 more"; with exactly 20 there is
    // no such line.
    if (texts.size() > Listed) {
        message += QStringLiteral("- and %1 more").arg(texts.size() - Listed) + LineBreak;
    }
    message += LineBreak + QStringLiteral("OK saves them with their square brackets written as round ones. "
                                          "Cancel shows the first of them.");
    return message;
}

// Each replacement swaps one character for one, so the length stays the same: "[A] often" becomes
// "(A) often".
QString KeepableText(TextField field, const QString& text, Number type) {
    QString kept = text;
    kept.replace(u'[', u'(');
    kept.replace(u']', u')');
    // Tried again with the brackets gone, so "<" is changed only where it still prevents an exact
    // reading, and a harmless "a < b" keeps its sign.
    if (!FileKeeps(field, kept, type)) {
        kept.replace(u'<', QChar(0x2039));
    }
    return kept;
}

// The list must come from this document in its present state; adding no entries but deleting one
// in between would make the stored numbers point at other texts.
void MakeKeepable(TestDocument& doc, const QList<UnkeptText>& texts) {
    for (const UnkeptText& t : texts) {
        // The type is looked up because whether a question text is kept can depend on it.
        fieldOf(doc, t) = KeepableText(t.field, textOfField(doc, t), questionTypeOf(doc, t));
    }
}

// ---- Derived data

void RefreshDerived(TestDocument& doc) {
    auto blockLength = [](const QString& text, Number value) {
        // The block's content as written: the text and its value tag "[v=n]".
        return text.size() + 4 + QString::number(value).size();
    };
    qsizetype longest = 0;
    // Starts from the template, so its size counts even when no question uses it.
    int widest = doc.TemplateCount;
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        longest = std::max(longest, blockLength(doc.TemplateAnswerText(k), doc.TemplateAnswerValue(k)));
    }
    // The flags below can only turn on, so they are cleared first; otherwise deleting the last
    // question of a kind would leave its flag set.
    doc.HasMultichoice = doc.HasShortAnswer = doc.HasLongAnswer = doc.LongAnswerDeclared = false;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        const Number type = doc.QuestionType(q);
        // The same rule as in parts: Multichoice without answers falls back on the template.
        const bool own = type == OwnChoice && doc.AnswerCount(q) > 0;
        if (own) {
            widest = std::max<int>(widest, doc.AnswerCount(q));
            for (int a = 1; a <= doc.AnswerCount(q); ++a) {
                longest = std::max(longest, blockLength(doc.AnswerText(q, a), doc.AnswerValue(q, a)));
            }
        } else {
            // Applies to short and long answer questions too. AnswerCount is left as it is, so the
            // copies do not turn into options of the question's own on the next run.
            for (int k = 1; k <= doc.TemplateCount; ++k) {
                doc.AnswerText(q, k) = doc.TemplateAnswerText(k);
                doc.AnswerValue(q, k) = doc.TemplateAnswerValue(k);
            }
        }
        doc.HasMultichoice = doc.HasMultichoice || type == TemplateChoice || type == OwnChoice;
        doc.HasShortAnswer = doc.HasShortAnswer || type == ShortAnswer;
        doc.HasLongAnswer = doc.HasLongAnswer || type == LongAnswer;
        doc.LongAnswerDeclared = doc.LongAnswerDeclared || type == LongAnswer;
    }
    // The length is gathered in a wider type and capped at the largest value of a 16-bit Number,
    // which would otherwise wrap.
    doc.MaxAnswerLength = Number(std::min<qsizetype>(longest, 32767));
    doc.MaxAnswerCount = Number(widest);
}

} // namespace quillet
