// The options that describe a session given on paper, shared by the commands
// that build its report or export its results:
//
//   --answer N=VALUE        repeatable; VALUE is the chosen option's number
//                           for a multiple-choice question, the typed text
//                           (possibly empty) for a short or long answer
//   --client NAME           the client's name
//   --administrator NAME    the administrator's name
//   --at "YYYY-MM-DD HH:MM:SS"  the time of the session (default: now)
//   --carriage-return       the answer starts on the line after its label
//   --prefix TEXT           the question label's prefix (default: the settings)
//   --suffix TEXT           the question label's suffix (default: the settings)
//
// Reading happens in two steps, because the answers can only be checked
// against the test once the command has read it: ReadAnswerOptions takes
// them from the parsed command line, ResolveAnswerOptions checks them
// against the test.
#pragma once

#include "core/report.h"
#include "core/sessionanswers.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace quillet {

namespace tool {
class CommandLine;
}
struct ProgramSettings;

// The options as given, not yet checked against a test.
struct AnswerArguments {
    struct Answer {
        int question = 0;
        QString value;
    };
    QList<Answer> answers;
    std::optional<QString> client;
    std::optional<QString> administrator;
    std::optional<QString> at;
    bool carriageReturn = false;
    std::optional<QString> prefix;
    std::optional<QString> suffix;
};

// Everything a report or an export of the session needs besides the test.
struct AnswerOptions {
    SessionAnswers answers;
    ReportNames names;
    ReportFormat format;
    QDateTime at;
};

// Declares the options above on a command's line.
void AddAnswerOptions(tool::CommandLine& commandLine);

// The options as parsed. Empty, with *error set, when an --answer is not
// N=VALUE with N a whole number.
std::optional<AnswerArguments> ReadAnswerOptions(const QCommandLineParser& parser, QString* error);

// Checks the options against the test and fills the session: N must name a
// question of the test, a multiple-choice VALUE one of the options the
// question shows, --at a valid time. A later --answer for the same question
// replaces an earlier one; FurthestAnswered is the highest question given an
// answer. Options not given take `settings` (prefix, suffix, carriage return
// only when --carriage-return is absent) and `now`.
std::optional<AnswerOptions> ResolveAnswerOptions(const AnswerArguments& arguments, const TestDocument& doc,
                                                  const ProgramSettings& settings, const QDateTime& now,
                                                  QString* error);

} // namespace quillet
