/*
 * Loads a test file as one joined string and fills a TestDocument from the tagged blocks in it.
 * LoadTestFile decodes the bytes and joins the lines into TestFileText; ParseTest then resets the
 * counts and runs the section readers over one shared Scanner, which searches a capitalised copy
 * and cuts its results from the original text. Sub-scales and template are read before the
 * questions, because questions copy the template's options and have their sub-scale numbers
 * checked against the count. A section ends early through SilentFailure, which run swallows, or
 * through FileFormatError, which leaves ParseTest unless the observer lets it pass. What was
 * stored before either exception stays in the document.
 */
#include "document/testreader.h"

#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace quillet {

namespace {

// The text being read together with its capitalised copy. The copy maps each
// UTF-16 unit on its own, so it has the text's length and positions agree.
class Scanner {
public:
    // Positions count from 0 and the content is the half-open range [begin, end). For "[Q]Hi[/Q]"
    // at the start of the text, tagStart is 0, begin 3, end 5 and next 9. Going on from next keeps
    // a loop over blocks from finding the same one again.
    struct Block {
        qsizetype tagStart; // where the start tag begins
        qsizetype begin;    // first character of the content
        qsizetype end;      // one past the content (where the end tag begins)
        qsizetype next;     // one past the end tag
        bool empty() const { return begin == end; }
    };

    // Keeps a reference to text but takes the capitalised copy once, so the string must outlive
    // the scanner and stay unchanged while it is in use; otherwise the positions found in the copy
    // no longer fit.
    explicit Scanner(const QString& text) : text_(text), upper_(capitalise(text)) {}

    static QString capitalise(const QString& text) {
        QString upper(text.size(), Qt::Uninitialized);
        const QChar* in = text.constData();
        QChar* out = upper.data();
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            const char16_t c = in[i].unicode();
            if (c < 0x80) {
                out[i] = (c >= 'a' && c <= 'z') ? QChar(char16_t(c - 32)) : QChar(c);
            } else if (QChar::isSurrogate(c)) {
                // Half of a surrogate pair has no capital of its own; copying both halves
                // unchanged keeps the pair intact.
                out[i] = QChar(c);
            } else {
                // The single-character mapping yields one character for one. A whole-string
                // conversion may lengthen the text, as when "ß" becomes "SS", and would shift
                // every position after it.
                out[i] = QChar(static_cast<char16_t>(QChar::toUpper(char32_t(c))));
            }
        }
        return upper;
    }

    qsizetype size() const { return text_.size(); }

    // Index of an upper-case needle in [from, limit), or -1.
    qsizetype indexOf(QStringView needle, qsizetype from, qsizetype limit) const {
        // A start equal to limit is allowed and searches an empty range. Callers rely on this when
        // a block ends exactly where its enclosing range ends.
        if (from < 0 || from > limit) {
            return -1;
        }
        // Every needle is short: find its first character (a vectorised
        // search), then compare the rest in place.
        const QStringView hay = QStringView(upper_).left(limit);
        const qsizetype n = needle.size();
        // Has to come before front(), which needs at least one character.
        if (n == 0) {
            return from;
        }
        const QChar first = needle.front();
        const QStringView rest = needle.mid(1);
        // The last index at which the whole needle still fits: with limit 10 and a needle of 4 it
        // is 6. It is negative when the needle is longer than the range, and then the loop body
        // does not run.
        const qsizetype lastStart = limit - n;
        for (qsizetype at = hay.indexOf(first, from); at >= 0 && at <= lastStart;
             at = hay.indexOf(first, at + 1)) {
            if (hay.mid(at + 1, n - 1) == rest) {
                return at;
            }
        }
        return -1;
    }

    // The first block `upperName` whose start tag lies in [from, limit).
    // Throws FileFormatError when its end tag is missing before limit.
    std::optional<Block> find(QStringView upperName, qsizetype from, qsizetype limit) const {
        // "[/NAME]" in one buffer on the stack: "[NAME]" is its first
        // character and the rest without the slash.
        QVarLengthArray<char16_t, 32> tags;
        tags.append(u'[');
        tags.append(u'/');
        tags.append(upperName.utf16(), upperName.size());
        tags.append(u']');
        const QStringView endTag(tags.constData(), tags.size());
        const qsizetype tagStart = startTagAt(endTag, from, limit);
        if (tagStart < 0) {
            return std::nullopt;
        }
        // The start tag is one character shorter than the end tag, which has the slash.
        const qsizetype begin = tagStart + endTag.size() - 1;
        // Takes the nearest end tag and does not count nesting: in "[A]x[A]y[/A]z[/A]" the first
        // block's content is "x[A]y".
        const qsizetype end = indexOf(endTag, begin, limit);
        if (end < 0) {
            // An end tag beyond limit counts as missing too, so an "[A]" inside a question must be
            // closed before that question's own end tag.
            throw FileFormatError(
                QStringLiteral("I can't find the ") + endTag.toString() + QStringLiteral("tag"), tagStart);
        }
        return Block{tagStart, begin, end, end + endTag.size()};
    }

    // Index of the start tag "[NAME]" that belongs to `endTag` "[/NAME]".
    qsizetype startTagAt(QStringView endTag, qsizetype from, qsizetype limit) const {
        // The closing bracket is part of the comparison, so a search for "Q" passes over "[QT]"
        // and one for "S" passes over "[SIG]".
        const QStringView name = endTag.mid(2); // "NAME]"
        const qsizetype length = name.size() + 1;
        if (from < 0 || from > limit) {
            return -1;
        }
        const QStringView hay = QStringView(upper_).left(limit);
        for (qsizetype at = hay.indexOf(u'[', from); at >= 0 && at <= limit - length;
             at = hay.indexOf(u'[', at + 1)) {
            if (hay.mid(at + 1, length - 1) == name) {
                return at;
            }
        }
        return -1;
    }

    // Both arguments are positions, not a position and a length. The result comes from the
    // original text, so it keeps its capitalisation.
    QString mid(qsizetype begin, qsizetype end) const { return text_.mid(begin, end - begin); }
    QStringView view(qsizetype begin, qsizetype end) const {
        return QStringView(text_).mid(begin, end - begin);
    }
    QStringView upperView(qsizetype begin, qsizetype end) const {
        return QStringView(upper_).mid(begin, end - begin);
    }

private:
    const QString& text_;
    const QString upper_;
};

// A missing block and an empty one both give an empty string. The whole text is searched, so the
// first tag of that name counts even when it stands inside another block.
QString content(const Scanner& scan, QStringView upperName) {
    const auto block = scan.find(upperName, 0, scan.size());
    return block ? scan.mid(block->begin, block->end) : QString();
}

void readTitle(TestDocument& doc, const Scanner& scan) {
    doc.TestTitle = content(scan, u"TITLE");
    // Covers a missing title block as well as an empty one.
    if (doc.TestTitle.isEmpty()) {
        doc.TestTitle = QStringLiteral("Untitled");
    }
}

void readIntroduction(TestDocument& doc, const Scanner& scan) {
    doc.TestIntroduction = content(scan, u"INTRODUCTION");
    doc.TestCompletionMessage = content(scan, u"COMPLETION MESSAGE");
}

void readInstructions(TestDocument& doc, const Scanner& scan) {
    doc.TestInstructions = content(scan, u"INSTRUCTIONS");
}

// Counts "[Q]" tags, going on 3 characters after each find.
int countQuestionTags(const Scanner& scan, qsizetype* firstBeyondCapacity) {
    // Looks at start tags alone, so an unclosed "[Q]" is counted here without an error and throws
    // only when its block is read.
    int count = 0;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = scan.indexOf(u"[Q]", pos, scan.size());
        if (at < 0) {
            return count;
        }
        ++count;
        // Equality rather than "greater than" makes this hold for a single tag, so the position
        // kept is that of the first question too many.
        if (count == QuestionCapacity + 1 && firstBeyondCapacity) {
            *firstBeyondCapacity = at;
        }
        pos = at + 3;
    }
}

// Thrown to end one section reader quietly; ParseTest goes on with the next.
struct SilentFailure {};

// Holds the state that the section readers share. The scanner refers to the document's own
// TestFileText, so no section reader may assign that string, and the document must outlive the
// reader. The observer may be null.
class Reader {
public:
    Reader(TestDocument& doc, ReadObserver* observer)
        : doc(doc), scan(doc.TestFileText), observer(observer) {}

    TestDocument& doc;
    Scanner scan;
    ReadObserver* observer;

    qsizetype end() const { return scan.size(); }

    // Reports and returns, whatever the observer wants. It suits problems after which reading goes
    // on in the same way with or without an observer.
    void note(ReadProblem::Kind kind, qsizetype position, QString message) {
        if (observer) {
            observer->problem(ReadProblem{kind, position, std::move(message)});
        }
    }

    // A silent failure: heard by the observer, and the end of this reader
    // unless the observer wants every problem found.
    void fail(ReadProblem::Kind kind, qsizetype position, QString message) {
        note(kind, position, std::move(message));
        // Without an observer this throws each time. A caller must still be ready for fail to
        // return, and then goes on with a fallback such as 0 for a number.
        if (!observer || !observer->continueAfterFailure()) {
            throw SilentFailure{};
        }
    }

    Number number(qsizetype begin, qsizetype endPos) {
        const QStringView field = scan.view(begin, endPos);
        if (const auto value = ParseNumberField(field)) {
            return *value;
        }
        // Point at the field's first character that is not a space.
        qsizetype at = begin;
        // Stops at endPos, so for a blank field the reported position is the end of the field.
        while (at < endPos && (scan.view(at, at + 1) == u" " || scan.view(at, at + 1) == u"\t")) {
            ++at;
        }
        fail(ReadProblem::BadNumber, at,
             QStringLiteral("\"%1\" is not a whole number from -32768 to 32767")
                 .arg(field.trimmed().toString()));
        return 0;
    }

    // The number after a value tag such as "[V=" at `tagAt`, up to the next "]".
    Number taggedNumber(qsizetype tagAt, qsizetype tagLength, qsizetype limit) {
        // The limit is the end of the enclosing block's content. In "[A]Yes[V=3[/A]" the bracket
        // of "[/A]" is therefore out of reach and the tag is reported as unclosed, instead of
        // "3[/A" being read as a number.
        const qsizetype close = scan.indexOf(u"]", tagAt + tagLength, limit);
        if (close < 0) {
            fail(ReadProblem::ValueWithoutEnd, tagAt,
                 QStringLiteral("the value tag \"%1\" has no closing \"]\"")
                     .arg(scan.mid(tagAt, tagAt + tagLength)));
            return 0;
        }
        // For "[V=3]" at position 10 the tag length is 3 and the bracket is at 14, so the field is
        // the single character at 13.
        return number(tagAt + tagLength, close);
    }

    void raiseMaxAnswerLength(const Scanner::Block& block) {
        // Measures the whole block, value tag included: "Yes[V=3]" counts as 8. The cap keeps the
        // length within what the cast to Number below can hold.
        const qsizetype length = std::min<qsizetype>(block.end - block.begin, 32767);
        if (length > doc.MaxAnswerLength) {
            doc.MaxAnswerLength = static_cast<Number>(length);
        }
    }

    // Reads the low and high scores of a range block whose "=" is at `equals`.
    void readRange(const Scanner::Block& block, qsizetype equals, Number& low, Number& high) {
        const qsizetype to = scan.indexOf(u"TO", block.begin, block.end);
        // A "to" after the equals sign belongs to the description, as in "5=Talk to someone", and
        // does not make a range.
        if (to < 0 || to > equals) {
            fail(ReadProblem::RangeWithoutTo, block.tagStart,
                 QStringLiteral("the score range \"%1\" has no \"to\" before its \"=\"")
                     .arg(scan.mid(block.begin, block.end)));
            return;
        }
        // For "0 to 12=Low", to is 2 and equals is 7: low is read from "0 " and high from " 12".
        // If high then fails, low keeps the value just read.
        low = number(block.begin, to);
        high = number(to + 2, equals);
    }

    void beyondCapacity(const Scanner::Block& block, const QString& what) {
        note(ReadProblem::BeyondCapacity, block.tagStart,
             QStringLiteral("more than %1: this entry and the ones after it are ignored").arg(what));
    }

    void readSubscales() {
        doc.SubscaleCount = 0;
        const auto outer = scan.find(u"SUBSCALES", 0, end());
        if (!outer || outer->empty()) {
            return;
        }
        qsizetype pos = outer->begin;
        while (const auto block = scan.find(u"S", pos, outer->end)) {
            pos = block->next;
            // Tested before the count grows, so the index used below stays within the list. The
            // entries already stored are kept.
            if (doc.SubscaleCount == SubscaleCapacity) {
                beyondCapacity(*block, QStringLiteral("50 sub-scales"));
                break;
            }
            // Entries are numbered from 1. The entry is counted before its fields are read, so it
            // stays in the list when one of them fails; that is why its fields get starting values
            // first.
            const int s = ++doc.SubscaleCount;
            doc.SubscaleAnalysisCount(s) = 0;
            // The name runs up to the first "[" of any kind. Without one the block holds no tags,
            // so there can be no score ranges to look for.
            const qsizetype bracket = scan.indexOf(u"[", block->begin, block->end);
            if (bracket < 0) {
                doc.SubscaleName(s) = scan.mid(block->begin, block->end);
                continue;
            }
            doc.SubscaleName(s) = scan.mid(block->begin, bracket);
            qsizetype rangePos = block->begin;
            while (const auto range = scan.find(u"SIG", rangePos, block->end)) {
                rangePos = range->next;
                if (doc.SubscaleAnalysisCount(s) == RangeCapacity) {
                    beyondCapacity(*range, QStringLiteral("50 score ranges in a sub-scale"));
                    break;
                }
                const int k = ++doc.SubscaleAnalysisCount(s);
                // An earlier test may have left scores here; zeros stand in for them if the range
                // fails to read.
                doc.SubscaleAnalysisLow(s, k) = 0;
                doc.SubscaleAnalysisHigh(s, k) = 0;
                const qsizetype equals = scan.indexOf(u"=", range->begin, range->end);
                // A range without "=" is fatal, while one without "to" or with a bad number is a
                // silent failure raised in readRange.
                if (equals < 0) {
                    throw FileFormatError(
                        QStringLiteral("I can't find a range in subscale significance values"),
                        range->tagStart);
                }
                // Stored before readRange, which may throw and end this section; the description
                // then survives without its scores.
                doc.SubscaleAnalysisText(s, k) = scan.mid(equals + 1, range->end);
                readRange(*range, equals, doc.SubscaleAnalysisLow(s, k), doc.SubscaleAnalysisHigh(s, k));
            }
        }
    }

    void readTemplate() {
        doc.TemplateCount = 0;
        const auto outer = scan.find(u"TEMPLATE", 0, end());
        if (!outer || outer->empty()) {
            return;
        }
        // Every question without options of its own shows the template, so the
        // widest answer list covers it even when a failure ends this reader.
        struct CoverTemplate {
            TestDocument& doc;
            // Runs on a normal return and also while an exception unwinds the stack. It reads
            // TemplateCount at that moment, so an option whose value failed to read is included.
            ~CoverTemplate() { doc.MaxAnswerCount = std::max(doc.MaxAnswerCount, doc.TemplateCount); }
        } cover{doc};
        qsizetype pos = outer->begin;
        while (const auto block = scan.find(u"A", pos, outer->end)) {
            pos = block->next;
            if (doc.TemplateCount == OptionCapacity) {
                beyondCapacity(*block, QStringLiteral("10 template options"));
                break;
            }
            raiseMaxAnswerLength(*block);
            const int k = ++doc.TemplateCount;
            // Clears what an earlier test may have left, because the missing-value error below is
            // thrown after the option has been counted.
            doc.TemplateAnswerText(k).clear();
            doc.TemplateAnswerValue(k) = 0;
            const qsizetype valueTag = scan.indexOf(u"[V=", block->begin, block->end);
            if (valueTag < 0) {
                throw FileFormatError(QStringLiteral("I can't find a template value"), block->tagStart);
            }
            // The text is set before the number is read, so an option with a bad value still has
            // its text and keeps the value 0.
            doc.TemplateAnswerText(k) = scan.mid(block->begin, valueTag);
            doc.TemplateAnswerValue(k) = taggedNumber(valueTag, 3, block->end);
        }
    }

    // Adds to TotalAnalysisCount without resetting it, unlike the sub-scale and template readers.
    // The caller has to zero it first, as ParseTest does, or the ranges would be appended to the
    // earlier ones.
    void readTotalAnalysis() {
        const auto outer = scan.find(u"TOTAL", 0, end());
        if (!outer || outer->empty()) {
            return;
        }
        qsizetype pos = outer->begin;
        while (const auto range = scan.find(u"SIG", pos, outer->end)) {
            pos = range->next;
            if (doc.TotalAnalysisCount == RangeCapacity) {
                beyondCapacity(*range, QStringLiteral("50 total score ranges"));
                break;
            }
            const int k = ++doc.TotalAnalysisCount;
            doc.TotalAnalysisLow(k) = 0;
            doc.TotalAnalysisHigh(k) = 0;
            const qsizetype equals = scan.indexOf(u"=", range->begin, range->end);
            if (equals < 0) {
                throw FileFormatError(QStringLiteral("I can't find a range in total significance values"),
                                      range->tagStart);
            }
            doc.TotalAnalysisText(k) = scan.mid(equals + 1, range->end);
            readRange(*range, equals, doc.TotalAnalysisLow(k), doc.TotalAnalysisHigh(k));
        }
    }

    void readQuestions() {
        qsizetype firstBeyond = -1;
        // The questions are counted before they are read, because the count fixes which entries
        // are emptied and completed even when reading stops half way.
        int count = countQuestionTags(scan, &firstBeyond);
        if (count > QuestionCapacity) {
            note(ReadProblem::BeyondCapacity, firstBeyond,
                 QStringLiteral("more than 500 questions: this question and the ones after it are ignored"));
            count = QuestionCapacity;
        }
        doc.QuestionCount = static_cast<Number>(count);
        // Every counted question starts out empty, so that a reader stopped by a
        // silent failure leaves no question of an earlier test behind.
        for (int q = 1; q <= count; ++q) {
            doc.QuestionText(q).clear();
            doc.QuestionType(q) = 0;
            doc.QuestionSubscale(q) = 0;
            doc.AnswerCount(q) = 0;
        }
        // The questions that a failure leaves unread are still shown: they get
        // the template and count toward the derived facts like the others.
        struct Complete {
            TestDocument& doc;
            int count;
            // Runs on every way out of this function, exceptions included. It is created after the
            // entries have been emptied, so it works on this test's questions alone.
            ~Complete() {
                for (int q = 1; q <= count; ++q) {
                    completeQuestion(doc, q);
                }
            }
        } complete{doc, count};
        qsizetype pos = 0;
        for (int q = 1; q <= count; ++q) {
            const auto block = scan.find(u"Q", pos, end());
            // There can be fewer blocks than start tags: "[Q]a[Q]b[/Q]" counts 2 but forms one
            // block. The second question then stays empty and is completed like the others.
            if (!block) {
                break;
            }
            pos = block->next;
            readQuestion(q, *block);
        }
    }

    static void completeQuestion(TestDocument& doc, int q) {
        // The options are copied but AnswerCount stays 0, which keeps a question that uses the
        // template distinguishable from one with options of its own. The question's type plays no
        // part in the copying.
        if (doc.AnswerCount(q) == 0 && doc.TemplateCount > 0) {
            for (int k = 1; k <= doc.TemplateCount; ++k) {
                doc.AnswerText(q, k) = doc.TemplateAnswerText(k);
                doc.AnswerValue(q, k) = doc.TemplateAnswerValue(k);
            }
        }
        // The flags are only switched on here, so one matching question is enough; ParseTest
        // switches them off beforehand. A type outside the listed ones sets none.
        switch (doc.QuestionType(q)) {
        case TemplateChoice:
        case OwnChoice:
            doc.HasMultichoice = true;
            break;
        case ShortAnswer:
            doc.HasShortAnswer = true;
            break;
        case LongAnswer:
            doc.HasLongAnswer = true;
            break;
        default:
            break;
        }
    }

    // Reads text, type, options and sub-scale in this order. A silent failure in one part leaves
    // the later parts at the empty values set by readQuestions and also ends the reading of the
    // questions that follow.
    void readQuestion(int q, const Scanner::Block& block) {
        const qsizetype bracket = scan.indexOf(u"[", block.begin, block.end);
        if (bracket < 0) {
            doc.QuestionText(q) = scan.mid(block.begin, block.end);
            return;
        }
        doc.QuestionText(q) = scan.mid(block.begin, bracket);
        if (const auto type = scan.find(u"QT", block.begin, block.end)) {
            doc.QuestionType(q) = number(type->begin, type->end);
            if (doc.QuestionType(q) == LongAnswer) {
                // Records the type as written in the file. Options found below change the type to
                // OwnChoice, and completeQuestion then no longer sets HasLongAnswer for this
                // question, but this flag stays.
                doc.LongAnswerDeclared = true;
            }
            // The unknown type is reported but stored as it is.
            if (doc.QuestionType(q) < 0 || doc.QuestionType(q) > 3) {
                note(ReadProblem::UnknownType, type->tagStart,
                     QStringLiteral("question %1 has the type %2; the types are 0 to 3")
                         .arg(q)
                         .arg(doc.QuestionType(q)));
            }
        }
        // Starts again at the beginning of the block, so options are found whether they stand
        // before or after the type.
        qsizetype pos = block.begin;
        while (const auto answer = scan.find(u"A", pos, block.end)) {
            pos = answer->next;
            if (doc.AnswerCount(q) == OptionCapacity) {
                beyondCapacity(*answer, QStringLiteral("10 answer options in question %1").arg(q));
                break;
            }
            raiseMaxAnswerLength(*answer);
            const int a = ++doc.AnswerCount(q);
            doc.AnswerText(q, a).clear();
            doc.AnswerValue(q, a) = 0;
            // A question with options of its own is type 1 and widens the
            // answer list from the moment the option is counted, also when its
            // value then fails to read.
            doc.QuestionType(q) = OwnChoice;
            // Together with the template's count this gives the largest number of options a
            // question can show.
            if (a > doc.MaxAnswerCount) {
                doc.MaxAnswerCount = static_cast<Number>(a);
            }
            const qsizetype valueTag = scan.indexOf(u"[V=", answer->begin, answer->end);
            // A missing value tag is fatal and names the whole question, while a tag with an
            // unreadable number is a silent failure.
            if (valueTag < 0) {
                throw FileFormatError(QStringLiteral("I can't find a value assigned to question ") +
                                          scan.mid(block.begin, block.end),
                                      answer->tagStart);
            }
            doc.AnswerText(q, a) = scan.mid(answer->begin, valueTag);
            doc.AnswerValue(q, a) = taggedNumber(valueTag, 3, answer->end);
        }
        // The tag is looked for in the whole block, so it may stand before, between or after the
        // options. The 4 below is the length of "[SS=".
        const qsizetype subscaleTag = scan.indexOf(u"[SS=", block.begin, block.end);
        if (subscaleTag >= 0) {
            doc.QuestionSubscale(q) = taggedNumber(subscaleTag, 4, block.end);
            const Number s = doc.QuestionSubscale(q);
            // Zero passes without a report. Other numbers outside 1 to SubscaleCount are reported
            // but kept, so code that uses QuestionSubscale as an index must check it first. The
            // count is what readSubscales stored, which is less than the file holds if that
            // section stopped early.
            if (s != 0 && (s < 0 || s > doc.SubscaleCount)) {
                note(
                    ReadProblem::UnknownSubscale, subscaleTag,
                    QStringLiteral("question %1 counts toward sub-scale %2, but the test has %3 sub-scale(s)")
                        .arg(q)
                        .arg(s)
                        .arg(doc.SubscaleCount));
            }
        }
    }

    void readOptions() {
        // Every flag tag is "[", capitals and spaces, "]": it occurs in the
        // text exactly when some "[" starts it, so one pass over the "["s
        // finds them all.
        std::array<bool, TestOptionCount + 1> test{};
        // One slot more than there are options, so that the numbering from 1 can be used directly;
        // slot 0 stays unused.
        std::array<bool, ReportOptionCount + 1> report{};
        const FlagTags& tags = flagTags();
        for (qsizetype open = scan.indexOf(u"[", 0, end()); open >= 0;
             open = scan.indexOf(u"[", open + 1, end())) {
            // The bracket must lie within the length of the longest tag, so a stray "[" in a long
            // text costs a short search instead of one to the end.
            const qsizetype close = scan.indexOf(u"]", open + 1, std::min(end(), open + tags.longest));
            if (close < 0) {
                continue;
            }
            const QStringView tag = scan.upperView(open, close + 1);
            for (int i = 1; i <= TestOptionCount; ++i) {
                // The earlier result is kept with "or", so later tags do not switch a flag off and
                // repeating a tag changes nothing.
                test[std::size_t(i)] = test[std::size_t(i)] || tag == tags.test[std::size_t(i)];
            }
            for (int i = 1; i <= ReportOptionCount; ++i) {
                report[std::size_t(i)] = report[std::size_t(i)] || tag == tags.report[std::size_t(i)];
            }
        }
        // Each flag is assigned, found or not, so options of an earlier test do not linger.
        for (int i = 1; i <= TestOptionCount; ++i) {
            doc.TestOptions(i) = test[std::size_t(i)];
        }
        for (int i = 1; i <= ReportOptionCount; ++i) {
            doc.ReportOptions(i) = report[std::size_t(i)];
        }
        // These lookups throw when an end tag is missing; by then the flags above are already
        // stored.
        doc.ReportDirectory = content(scan, u"REPORT DIR");
        doc.ExcelFileName = content(scan, u"EXCEL FILE NAME");
        doc.ExcelDirectory = content(scan, u"EXCEL DIR");
        doc.AutosaveFileName = content(scan, u"AUTOSAVE FILENAME");
    }

    struct FlagTags {
        std::array<QString, TestOptionCount + 1> test;
        std::array<QString, ReportOptionCount + 1> report;
        qsizetype longest = 0; // the length of the longest tag
    };

    // Builds the tags and their greatest length on the first call and returns the same object
    // afterwards. The language guarantees that a local static is initialised once, even with
    // several threads.
    static const FlagTags& flagTags() {
        static const FlagTags tags = [] {
            FlagTags t;
            for (int i = 1; i <= TestOptionCount; ++i) {
                t.test[std::size_t(i)] = TestOptionTag(i);
                t.longest = std::max(t.longest, t.test[std::size_t(i)].size());
            }
            for (int i = 1; i <= ReportOptionCount; ++i) {
                t.report[std::size_t(i)] = ReportOptionTag(i);
                t.longest = std::max(t.longest, t.report[std::size_t(i)].size());
            }
            return t;
        }();
        return tags;
    }

    // Runs one section reader, given as a pointer to member, and decides whether its exception
    // stops the whole parse.
    template <typename Step> void run(Step step) {
        try {
            (this->*step)();
        } catch (const SilentFailure&) {
            // What the reader stored so far stays.
        } catch (const FileFormatError& error) {
            // The observer must agree twice, and passOverFatal is asked only if
            // continueAfterFailure is true. Otherwise the same error goes on to the caller of
            // ParseTest and the remaining sections are not read.
            if (!observer || !observer->continueAfterFailure() || !observer->passOverFatal(error)) {
                throw;
            }
        }
    }
};

} // namespace

TagContent ExtractTag(QStringView name, const QString& text, qsizetype start) {
    const Scanner scan(text);
    const QString upperName = Scanner::capitalise(name.toString());
    // Turns the position counted from 1 into an index from 0; zero and negative starts count as 1.
    // A start beyond the text makes the search fail and gives a result that is not found.
    const auto block = scan.find(upperName, std::max<qsizetype>(start, 1) - 1, scan.size());
    if (!block) {
        return {};
    }
    // For "[Q]Hi[/Q]" this gives "Hi" and 4. An empty block also gets a start above 0, so found()
    // tells it from a missing one.
    return TagContent{scan.mid(block->begin, block->end), block->begin + 1};
}

QString DecodeTestFileBytes(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of being held
    // back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError can be asked only
    // afterwards.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        return text;
    }
    // Windows-1252: Latin-1 except for the block 0x80..0x9F.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // In this encoding each byte gives one character, so the size is known beforehand.
    text = QString(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the comparison; as
        // an unsigned value 0x93 gives table index 19.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

QString JoinTestFileLines(QStringView decoded, std::vector<qsizetype>* origins) {
    // Join the lines: drop every line end.
    const qsizetype n = decoded.size();
    QString joined(n, Qt::Uninitialized);
    // Maps the joined text back to decoded. It is separate from origins because replacing the
    // marks shifts positions a second time, and the final list is looked up through this one.
    std::vector<qsizetype> joinedOrigins;
    if (origins) {
        joinedOrigins.reserve(static_cast<std::size_t>(n));
    }
    const char16_t* in = decoded.utf16();
    char16_t* out = reinterpret_cast<char16_t*>(joined.data());
    qsizetype length = 0;
    bool anyMark = false;
    if (!origins) {
        // Without origins to keep: every character is written, and the
        // length only moves past the ones that are not line ends.
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = in[i];
            // A line end is written too, but length does not move, so the next character
            // overwrites it. For "a\r\nb", the last three characters all go to index 1 and length
            // ends at 2.
            out[length] = c;
            length += (c != u'\r' && c != u'\n') ? 1 : 0;
            anyMark |= c == u'<';
        }
    }
    // Starts at n when there are no origins, so it does nothing after the loop above.
    for (qsizetype i = origins ? 0 : n; i < n; ++i) {
        const char16_t c = in[i];
        if (c == u'\r' || c == u'\n') {
            continue;
        }
        anyMark = anyMark || c == u'<';
        out[length++] = c;
        if (origins) {
            joinedOrigins.push_back(i);
        }
    }
    joined.truncate(length);
    // Turn paragraph marks into line breaks. A replacement holds no "<", so
    // one pass gives what replacing "<P>" and then "<p>" gives. A mark may
    // span lines: it is looked for in the joined text.
    if (!anyMark) {
        if (origins) {
            *origins = std::move(joinedOrigins);
        }
        return joined;
    }
    if (origins) {
        origins->clear();
        origins->reserve(joinedOrigins.size());
    }
    // In place: three characters become two, so writing never overtakes reading.
    char16_t* text = reinterpret_cast<char16_t*>(joined.data());
    qsizetype size = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // The bound makes both look-aheads stay inside the joined text, so a "<" among the last
        // two characters is copied as it is.
        if (c == u'<' && i + 2 < length && (text[i + 1] == u'P' || text[i + 1] == u'p') &&
            text[i + 2] == u'>') {
            text[size++] = u'\r';
            text[size++] = u'\n';
            if (origins) {
                // Both characters of the break point to the "<" of the mark, which keeps origins
                // as long as the result.
                origins->push_back(joinedOrigins[static_cast<std::size_t>(i)]);
                origins->push_back(joinedOrigins[static_cast<std::size_t>(i)]);
            }
            // Together with the loop's own step this passes the three characters of the mark:
            // "a<P>b" goes from 5 characters to 4.
            i += 2;
            continue;
        }
        text[size++] = c;
        if (origins) {
            origins->push_back(joinedOrigins[static_cast<std::size_t>(i)]);
        }
    }
    joined.truncate(size);
    return joined;
}

bool LoadTestFile(TestDocument& doc, const QString& path) {
    // Set before the file is opened, so the name is that of the new path even when reading fails.
    doc.TestFileName = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        doc.TestFileText.clear();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so the error has to be asked for
    // separately; otherwise a partly read file would pass as complete.
    if (file.error() != QFileDevice::NoError) {
        doc.TestFileText.clear();
        return false;
    }
    // The parsed fields still describe the earlier test until ParseTest runs.
    doc.TestFileText = JoinTestFileLines(DecodeTestFileBytes(bytes));
    return true;
}

// Resets the counts but not the entries behind them, so texts and scores beyond a count may be
// left from an earlier test and must not be read.
void ParseTest(TestDocument& doc, ReadObserver* observer) {
    doc.TestBaseName = BaseNameOf(doc.TestFileName);
    doc.QuestionCount = 0;
    doc.TemplateCount = 0;
    doc.SubscaleCount = 0;
    doc.TotalAnalysisCount = 0;
    // Goes through all sub-scales, since SubscaleCount has just been zeroed and no longer tells
    // which ones were in use.
    for (int s = 1; s <= SubscaleCapacity; ++s) {
        doc.SubscaleAnalysisCount(s) = 0;
    }
    // The readers only raise these maxima and switch these flags on, so without a reset they would
    // carry over from the earlier test.
    doc.MaxAnswerLength = 0;
    doc.MaxAnswerCount = 0;
    doc.HasMultichoice = false;
    doc.HasShortAnswer = false;
    doc.HasLongAnswer = false;
    doc.LongAnswerDeclared = false;

    Reader reader(doc, observer);
    // These three are called outside run, so a missing end tag in their blocks leaves ParseTest
    // even if the observer would pass over fatal errors.
    readTitle(doc, reader.scan);
    readIntroduction(doc, reader.scan);
    readInstructions(doc, reader.scan);
    reader.run(&Reader::readSubscales);
    reader.run(&Reader::readTemplate);
    reader.run(&Reader::readTotalAnalysis);
    reader.run(&Reader::readQuestions);
    reader.run(&Reader::readOptions);
}

// Builds a scanner of its own, which capitalises the whole text for this one call; ParseTest
// shares one among its readers.
void ReadTitle(TestDocument& doc) {
    readTitle(doc, Scanner(doc.TestFileText));
}

void ReadIntroduction(TestDocument& doc) {
    readIntroduction(doc, Scanner(doc.TestFileText));
}

void ReadInstructions(TestDocument& doc) {
    readInstructions(doc, Scanner(doc.TestFileText));
}

// The result is not limited to QuestionCapacity, whereas QuestionCount is.
int CountQuestionTags(const TestDocument& doc) {
    return countQuestionTags(Scanner(doc.TestFileText), nullptr);
}

std::optional<Number> ParseNumberField(QStringView field) {
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype b = 0;
    qsizetype e = field.size();
    while (b < e && isSpace(field[b])) {
        ++b;
    }
    while (e > b && isSpace(field[e - 1])) {
        --e;
    }
    bool negative = false;
    // Takes one sign, which the number must follow directly: "- 5" is refused.
    if (b < e && (field[b] == u'-' || field[b] == u'+')) {
        negative = field[b] == u'-';
        ++b;
    }
    // Integer digits, then an optional fraction.
    long long magnitude = 0;
    bool anyDigit = false;
    qsizetype i = b;
    // isDigit also accepts digits of other scripts; the second test limits the field to ASCII, on
    // which subtracting '0' depends.
    for (; i < e && field[i].isDigit() && field[i].unicode() < 0x80; ++i) {
        anyDigit = true;
        // Once past a million the value stops growing, which rules out overflow for long digit
        // strings. It is still far outside the range, so the check at the end refuses it.
        if (magnitude <= 1000000) {
            magnitude = magnitude * 10 + (field[i].unicode() - '0');
        }
    }
    int firstFraction = -1; // first digit after the point
    bool restNonZero = false;
    if (i < e && field[i] == u'.') {
        ++i;
        for (; i < e && field[i].isDigit() && field[i].unicode() < 0x80; ++i) {
            anyDigit = true;
            const int d = field[i].unicode() - '0';
            if (firstFraction < 0) {
                firstFraction = d;
            } else if (d != 0) {
                restNonZero = true;
            }
        }
    }
    // Refuses fields without a digit, such as "-" or ".", and fields with anything left over, such
    // as "5x" or "1 2". Both "5." and ".5" are accepted.
    if (!anyDigit || i != e) {
        return std::nullopt;
    }
    // Only an exact half depends on the even neighbour: "2.5" gives 2, "3.5" gives 4 and "2.51"
    // gives 3. The sign is applied afterwards, so "-2.5" gives -2.
    if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || magnitude % 2 == 1))) {
        ++magnitude;
    }
    const long long value = negative ? -magnitude : magnitude;
    // Checked after rounding: "32767.5" rounds to 32768 and is refused, while "-32768.5" rounds to
    // -32768 and fits.
    if (value < -32768 || value > 32767) {
        return std::nullopt;
    }
    return static_cast<Number>(value);
}

QString BaseNameOf(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the name starts at 0.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Cuts at the last dot only: "tests/a.b.qvr" gives "a.b". A name that begins with its only dot
    // gives an empty string.
    return dot < 0 ? name : name.left(dot);
}

} // namespace quillet
