// The commands of quillet-tool. Each takes the arguments that follow its name
// on the command line and returns the process's exit status. Every command
// answers --help with its usage on stdout.
//
// The tool never writes the user's settings. A command that needs program
// settings reads them with UserSettings(), which leaves the store as it is.
#pragma once

#include "core/resultstable.h"
#include "core/settings.h"
#include "document/testdocument.h"

#include <QCommandLineParser>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quillet::tool {

// The user's program settings as the application would load them (defaults
// where nothing is stored); nothing is written back.
ProgramSettings UserSettings();

int RunJson(const QStringList& args);
int RunCheck(const QStringList& args);
int RunFormat(const QStringList& args);
int RunReport(const QStringList& args);  // cmd_report.cpp
int RunExport(const QStringList& args);  // cmd_export.cpp
int RunHtml(const QStringList& args);    // cmd_html.cpp
int RunSummary(const QStringList& args); // cmd_summary.cpp
int RunRows(const QStringList& args);    // cmd_rows.cpp
int RunImport(const QStringList& args);  // cmd_import.cpp
int RunServe(const QStringList& args);   // cmd_serve.cpp

// Exit statuses shared by the commands.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;   // e.g. a file that cannot be read
constexpr int ExitUsage = 2;     // bad arguments
constexpr int ExitMalformed = 2; // a test file the application refuses

// Text to stdout and stderr, UTF-8.
void PrintOut(const QString& text);
void PrintErr(const QString& text);
// While one lives, PrintOut adds to its text instead of writing to stdout:
// how the manual page takes each command's own --help text.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    QString text;

private:
    CapturedOutput* previous;
};

// Bytes to stdout as they are; false when they could not all be written.
bool PrintBytes(const QByteArray& bytes);

// True when the arguments ask for help ("--help" or "-h").
bool WantsHelp(const QStringList& args);

// Prints "quillet-tool COMMAND: problem" and the usage to stderr; returns ExitUsage.
int UsageError(const QString& command, const QString& problem, const QString& usage);

// A command's arguments, read by QCommandLineParser; its mistakes are told in
// the tool's own words ("unknown option \"--x\"", "--client needs a value"),
// followed by the command's usage.
class CommandLine {
public:
    CommandLine(QString command, QString usage);
    // An option that takes a value; missingValue is what a lone option at the
    // end of the line is told ("--workbook needs a PATH").
    void addValueOption(const QString& name, const QString& missingValue);
    void addFlag(const QString& name);
    // False after printing the problem and the usage: the command answers ExitUsage.
    bool parse(const QStringList& args);
    // Prints the problem and the usage; answers ExitUsage.
    int usageError(const QString& problem) const;

    QCommandLineParser parser;
    const QString command;
    const QString usage;
    // The problem last told by usageError().
    mutable QString lastProblem;

private:
    QMap<QString, QString> missingValueTexts;
};

// The overview's filter options of a command that reads a results workbook:
// --client TEXT, --from YYYY-MM-DD, --to YYYY-MM-DD. AddResultsFilterOptions
// declares them; ReadResultsFilter reads them after parse(), false (with
// *status the usage error's) for a day that is none.
void AddResultsFilterOptions(CommandLine& line);
bool ReadResultsFilter(const CommandLine& line, ResultsFilter& filter, int* status);

// The largest test file the tool reads: real tests, at the format's
// capacities, stay far below it. Larger inputs (or endless ones, such as
// /dev/zero) are refused before they fill the memory.
constexpr qint64 MaxTestFileBytes = qint64(16) * 1024 * 1024;

// Reads a file's bytes, at most limit of them, once. On failure returns
// false and sets *error to a sentence naming the file and the reason.
bool ReadFileBytes(const QString& path, QByteArray* bytes, QString* error, qint64 limit = MaxTestFileBytes);

// Why bytes cannot be a test file: a NUL byte, more control characters than
// a slip of the keyboard leaves in a text, or nothing at all; empty when they
// can be one.
QString NotTextReason(const QByteArray& bytes);

// Reads and parses a test file as the application does, reading the file
// once. A file that cannot be read, one that is not text, and a malformed one
// are reported on stderr under the command's name; answers the exit status
// (ExitOk when the document is ready).
int ReadTestForCommand(const QString& command, const QString& path, TestDocument& doc);

// The parsed document as one JSON object, keys in a fixed order (json).
QByteArray DocumentJson(const TestDocument& doc);

// The text the application's message box shows for a malformed test file.
QString FatalMessageText(const QString& message, const QString& testFileName);

} // namespace quillet::tool
