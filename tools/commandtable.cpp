/*
 * Keeps the commands in one constant table and derives from it the lookup by name, the usage text
 * and the manual page. The manual page does not repeat the commands' help: it runs each command
 * with --help while a CapturedOutput collects what is printed. That works as long as a command
 * answers --help through PrintOut and does nothing else. The order of the table is the order of
 * the commands in both texts.
 */
#include "commandtable.h"

#include "core/version.h"
#include "toolcommands.h"

namespace quillet::tool {

namespace {

// One line per command, in the order --help lists them.
const ToolCommand commands[] = {
    {"json", "print a test file's parsed document as one JSON object", RunJson},
    {"check", "report every problem in test files that the application passes over", RunCheck},
    {"format", "read a test file and write it again as the editor saves it", RunFormat},
    {"report", "print the report of a test given on paper, answers on the command line", RunReport},
    {"export", "append the results of a test given on paper to a workbook", RunExport},
    {"html", "write a test as a web page through an HTML template", RunHtml},
    {"summary", "print a results workbook's score figures; --items: its scales' reliability", RunSummary},
    {"rows", "print a results workbook's sessions, filtered as the results overview filters", RunRows},
    {"import", "append results files that a test's web page saved or sent to a workbook", RunImport},
    {"serve", "serve a test's web page on the network and import the results it sends", RunServe},
};

// The body of the manual page's DESCRIPTION. Its "shown below" holds because ToolManPage puts the
// COMMANDS section after it.
const QString description =
    QStringLiteral("quillet-tool works on Quillet Creator's test files (.qvr), HTML templates (.qvm) and\n"
                   "results workbooks (.exl) without opening a window: it checks and tidies tests,\n"
                   "prints them as JSON, makes the report or the workbook row of a test given on\n"
                   "paper, writes a test as a web page and sums up a workbook's scores. It never\n"
                   "writes the user's settings.\n\n"
                   "Each command answers --help with its own usage, shown below.");

} // namespace

// The span views the static table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const ToolCommand> ToolCommands() {
    return commands;
}

// Compares the whole name, with case: "JSON" does not find "json". The pointer leads into the
// static table and must not be deleted.
const ToolCommand* FindToolCommand(const QString& name) {
    for (const ToolCommand& command : commands) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

// Built anew from the table on each call, so a new entry shows up without a change here.
QString ToolUsage() {
    QString text = QStringLiteral("usage: quillet-tool COMMAND [ARGS]\n"
                                  "       quillet-tool COMMAND --help\n"
                                  "       quillet-tool --version\n\n"
                                  "commands:\n");
    for (const ToolCommand& command : commands) {
        // The width -8 pads the name on the right to eight columns: "json" gets four spaces and
        // "summary" one, before the two fixed ones. A name of more than eight letters would push
        // its summary out of line.
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(command.name), -8)
                    .arg(QString::fromLatin1(command.summary));
    }
    return text;
}

QString ToolVersionText() {
    return QStringLiteral("quillet-tool (Quillet Creator) %1\n").arg(QLatin1String(VersionText));
}

// Really runs the command, with --help as its sole argument. The exit status is dropped, and what
// a command writes to stderr or with PrintBytes would not be in the result.
QString CommandHelp(const ToolCommand& command) {
    // Has to exist before the command runs; its destructor gives stdout back on return.
    CapturedOutput output;
    command.run({QStringLiteral("--help")});
    return output.text;
}

// Fills the page from fixed texts and the table. Sections appear in the order they are appended,
// and some texts rely on it.
ManPage ToolManPage() {
    ManPage page;
    page.name = QStringLiteral("quillet-tool");
    page.section = QStringLiteral("1");
    page.summary = QStringLiteral("check, print, report on and export Quillet Creator tests");
    page.source = QStringLiteral("Quillet Creator %1").arg(QLatin1String(VersionText));
    page.manual = QStringLiteral("User Commands");
    page.synopsis = {QStringLiteral("quillet-tool COMMAND [ARGS]"),
                     QStringLiteral("quillet-tool COMMAND --help"), QStringLiteral("quillet-tool --help"),
                     QStringLiteral("quillet-tool --version")};
    page.description = description;
    ManPage::Section options{QStringLiteral("OPTIONS"), {}, false, {}};
    options.entries = {
        {QStringLiteral("--help, -h"), QStringLiteral("print the list of commands and exit"), {}},
        {QStringLiteral("--version"), QStringLiteral("print the version and exit"), {}},
    };
    page.sections.append(options);
    ManPage::Section list{QStringLiteral("COMMANDS"), {}, true, {}};
    for (const ToolCommand& command : commands) {
        // The summaries in the table carry no full stop, as --help lists them without one; the
        // manual page adds it.
        list.entries.append({QString::fromLatin1(command.name), QString::fromLatin1(command.summary) + u'.',
                             CommandHelp(command)});
    }
    page.sections.append(list);
    // "Above" is true only while this section follows COMMANDS.
    page.sections.append({QStringLiteral("EXIT STATUS"),
                          QStringLiteral("Each command's usage above gives its exit statuses. 2 always "
                                         "includes bad arguments; an unknown command also exits with 2."),
                          false,
                          {}});
    page.sections.append({QStringLiteral("SEE ALSO"), QStringLiteral("quillet-creator(1)"), false, {}});
    return page;
}

} // namespace quillet::tool
