// The commands of quillet-tool. Each takes the arguments that follow its name
// on the command line and returns the process's exit status. Every command
// answers --help with its usage on stdout.
//
// The tool never writes the user's settings. A command that needs program
// settings reads them with UserSettings(), which leaves the store as it is.
#pragma once

#include "core/settings.h"
#include "document/testdocument.h"

#include <QString>
#include <QStringList>

namespace quillet::tool {

// The user's program settings as the application would load them (defaults
// where nothing is stored); nothing is written back.
ProgramSettings UserSettings();

int RunJson(const QStringList& args);
int RunCheck(const QStringList& args);
int RunFormat(const QStringList& args);
int RunReport(const QStringList& args); // cmd_report.cpp
int RunExport(const QStringList& args); // cmd_export.cpp
int RunHtml(const QStringList& args);   // cmd_html.cpp

// Exit statuses shared by the commands.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;   // e.g. a file that cannot be read
constexpr int ExitUsage = 2;     // bad arguments
constexpr int ExitMalformed = 2; // a test file the application refuses

// Text to stdout and stderr, UTF-8.
void PrintOut(const QString& text);
void PrintErr(const QString& text);

// True when the arguments ask for help ("--help" or "-h").
bool WantsHelp(const QStringList& args);

// Prints "quillet-tool COMMAND: problem" and the usage to stderr; returns ExitUsage.
int UsageError(const QString& command, const QString& problem, const QString& usage);

// Reads a file's bytes. On failure returns false and sets *error to a
// sentence naming the file and the reason.
bool ReadFileBytes(const QString& path, QByteArray* bytes, QString* error);

// Reads and parses a test file as the application does. A file that cannot be
// read or a malformed one is reported on stderr under the command's name;
// answers the exit status (ExitOk when the document is ready).
int ReadTestForCommand(const QString& command, const QString& path, TestDocument& doc);

// The text the application's message box shows for a malformed test file.
QString FatalMessageText(const QString& message, const QString& testFileName);

} // namespace quillet::tool
