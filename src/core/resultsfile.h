// The results file: the answers of a test taken elsewhere (a web page, another
// device), as one JSON object that every way results come home shares: the
// page's download, the block at the end of its e-mail, and its POST to
// `quillet-tool serve`. docs/results-format.md describes the format.
//
// Reading never trusts what the file says it scored: the answers are checked
// against the test file and scored again by the session's own functions.
#pragma once

#include "core/sessionanswers.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace quillet {

class TestDocument;

// "sha256:" and the lowercase hex SHA-256 of the test's canonical written
// form (TestFileBytes): re-saving an unchanged test keeps it.
QString TestFingerprint(const TestDocument& doc);

inline constexpr int ResultsFormatVersion = 1;
// A results file or a mail holding one is at most this large.
inline constexpr qint64 MaxResultsFileBytes = qint64(1024) * 1024;
// One typed answer is at most this large (UTF-8).
inline constexpr qint64 MaxResultsTextBytes = qint64(64) * 1024;

inline const QString ResultsBlockBegin = QStringLiteral("-----BEGIN QUILLET RESULTS-----");
inline const QString ResultsBlockEnd = QStringLiteral("-----END QUILLET RESULTS-----");

// A results file as read, not yet checked against a test.
struct ResultsSubmission {
    QString submission; // a lowercase UUID v4
    QString title;
    QString fingerprint;
    QString finishedText; // as written
    QDateTime finished;   // with the writer's offset
    std::optional<QString> client;
    std::optional<QString> tester;
    QString choices;          // one base-36 digit per question
    QMap<int, QString> texts; // question number -> typed text (line breaks as "\n")
    std::optional<QString> access;
};

// Why results are refused. Each kind is one answer of the server.
enum class ResultsProblem {
    None,
    Malformed,       // not JSON, a missing or mistyped field, a bad id or date, another format or version
    TooLarge,        // over MaxResultsFileBytes, or a typed answer over MaxResultsTextBytes
    AnotherTest,     // the fingerprint is not this test's
    CannotHold,      // an answer this test cannot hold
    AlreadyImported, // the submission is in the workbook already
    NotWritten,      // the workbook or its record could not be written
};

struct ResultsReading {
    std::optional<ResultsSubmission> results;
    ResultsProblem problem = ResultsProblem::None;
    QString reason; // a sentence, empty when read
};

// Reads the JSON object of a results file.
ResultsReading ParseResults(const QByteArray& json);

// Reads a file that holds results: the JSON object itself, or a text (a saved
// or pasted mail, quoted-printable or not) holding exactly one results block.
ResultsReading ReadResultsText(const QByteArray& bytes);

// The block's body after quoted-printable decoding (when the text says or
// shows it is encoded) with every CR and LF dropped; nullopt with *reason set
// when the text holds no block or more than one.
std::optional<QByteArray> ExtractResultsBlock(const QByteArray& text, QString* reason);

// The results written as the page writes them: one line, keys in the
// documented order (for tests and tools that make results).
QByteArray WriteResults(const ResultsSubmission& results);

struct ResultsCheck {
    std::optional<SessionAnswers> answers;
    ResultsProblem problem = ResultsProblem::None;
    QString reason;
};

// Checks results against the test and turns them into the session's answers:
// the same fingerprint, one choice per question, a choice only for a
// multiple-choice question and only one of the options the session shows
// (those with a text), a typed text only for a short or long answer.
ResultsCheck CheckAgainstTest(const ResultsSubmission& results, const TestDocument& doc);

} // namespace quillet
