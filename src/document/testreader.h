// Reading test files (.qvr) into the test document.
//
// A file is read line by line and its lines are joined with no separator into
// TestFileText; every "<P>" and "<p>" of the joined text becomes a line break.
// The section readers then search that text for tagged blocks, matching tag
// names without regard to case.
//
// Malformed files: the reader throws FileFormatError with one of the five
// messages of the format (the text before " in the file: "); the caller shows
// it through ReportFileError and stops the command that read the file.
// Nothing in this file shows anything or ends a process, so tests and fuzzers
// observe the error.
//
// Silent failures (a number field that is not a number, a range without TO, a
// value tag without its "]") end the section reader in which they happen and
// keep what it stored; ParseTest goes on with the next reader. A ReadObserver,
// when given, hears about them and about the other problems the reader passes
// over, with their positions in the joined text.
#pragma once

#include "document/testdocument.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <exception>
#include <optional>
#include <vector>

namespace quillet {

class FileFormatError : public std::exception {
public:
    FileFormatError(QString message, qsizetype position)
        : message_(std::move(message)), position_(position) {}
    // The message before " in the file: ".
    const QString& message() const { return message_; }
    // 0-based position in the text being read where the faulty block starts.
    qsizetype position() const { return position_; }
    const char* what() const noexcept override { return "malformed test file"; }

private:
    QString message_;
    qsizetype position_;
};

// What the reader passes over without a word. Positions are 0-based indexes
// into the joined text (TestFileText).
struct ReadProblem {
    enum Kind {
        BadNumber,       // not a decimal number, or outside -32768..32767 after rounding
        RangeWithoutTo,  // a range block without TO before its "="
        ValueWithoutEnd, // "[V=" or "[SS=" without the "]" that ends the number
        BeyondCapacity,  // more entries than a list can hold: the rest are ignored
        UnknownSubscale, // a question's sub-scale number names no sub-scale
        UnknownType,     // a question type other than 0..3
    };
    Kind kind;
    qsizetype position;
    QString message;
};

class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    virtual void problem(const ReadProblem& problem) = 0;
    // When true, a silent failure is reported and the reader carries on with
    // the next field (the value reads as 0), so that one run finds every
    // problem. The document read this way is not what the application reads.
    virtual bool continueAfterFailure() const { return false; }
    // In that reading, a fatal block inside one of the lists: true to go on
    // with the next list (a block the application never reaches, because it
    // stopped reading that list at a silent failure), false to stop there.
    virtual bool passOverFatal(const FileFormatError& error) {
        (void)error;
        return false;
    }
};

// The result of ExtractTag: the block's content and the 1-based position in
// the searched text at which that content begins (0 when there is no block).
struct TagContent {
    QString content;
    qsizetype start = 0;
    bool found() const { return start > 0; }
};

// The content of the first block `name` that starts at or after the 1-based
// position `start` of `text`. Throws FileFormatError when the start tag has no
// end tag after it.
TagContent ExtractTag(QStringView name, const QString& text, qsizetype start = 1);

// Turns the bytes of a test file into text: UTF-8 when the bytes are valid
// UTF-8 (a leading byte order mark dropped), Windows-1252 otherwise.
QString DecodeTestFileBytes(const QByteArray& bytes);

// Joins the lines of a decoded file (ending at CR LF, LF or a lone CR) with no
// separator and turns every "<P>" and "<p>" into a line break. When `origins`
// is given, it receives for each character of the result the index in
// `decoded` that it comes from.
QString JoinTestFileLines(QStringView decoded, std::vector<qsizetype>* origins = nullptr);

// Sets TestFileName to path and reads the file into TestFileText. A file that
// cannot be read empties TestFileText; returns whether the file was read.
bool LoadTestFile(TestDocument& doc, const QString& path);

// Fills the whole document from TestFileText. Throws FileFormatError.
void ParseTest(TestDocument& doc, ReadObserver* observer = nullptr);

// The three text readers, which the main menu uses to preview a test without
// a full parse. Each throws FileFormatError.
void ReadTitle(TestDocument& doc);
void ReadIntroduction(TestDocument& doc); // introduction and completion message
void ReadInstructions(TestDocument& doc);

// The number of question start tags in TestFileText.
int CountQuestionTags(const TestDocument& doc);

// Converts a number field: a decimal number with surrounding spaces ignored and
// a fractional part rounded to the nearest integer (a half to the even
// neighbour). Empty when the field is not a number or does not fit.
std::optional<Number> ParseNumberField(QStringView field);

// The file name of path without its folder and without its extension.
QString BaseNameOf(const QString& path);

} // namespace quillet
