// quillet-tool import RESULTS... --test TEST.qvr --workbook PATH: appends the
// results that came home from a web page (results files, or mails holding a
// results block) to a workbook, one row per file, the row a session writes.
#include "toolcommands.h"

#include "core/resultsimport.h"
#include "workbook/workbookooxml.h"

#include <csignal>

namespace quillet::tool {

namespace {

// Runs the import command: the arguments are checked first, then the test is read once, and the
// results files are taken in the order given. Each file goes through ImportResultsFromPath with
// the same engine, test, settings and workbook path, while SignalsHeld keeps termination signals
// pending. The outcome becomes one printed line, and everyFile gathers the outcomes into the exit
// status. A refused file does not stop the ones after it.
const QString importUsage =
    QStringLiteral("usage: quillet-tool import RESULTS... --test TEST.qvr --workbook PATH\n\n"
                   "Appends one row per results file to the workbook at PATH, the row the session\n"
                   "window's export writes for the same answers, scored again with the test (scores\n"
                   "in the file are never used). RESULTS is a results file (.json) that a test's web\n"
                   "page saved or sent, or a text file (a saved or pasted mail) holding one results\n"
                   "block. A file is refused, and nothing written for it, when it is of another test\n"
                   "(or another version of it), holds answers the test cannot hold, is malformed or\n"
                   "larger than 1 MiB, or its submission is already in the workbook. The submissions\n"
                   "imported are recorded beside the workbook in \".NAME.imported\".\n\n"
                   "Prints one line per file: \"imported FILE: CLIENT FINISHED\" or\n"
                   "\"refused FILE: REASON\".\n\n"
                   "  --test TEST.qvr    the test the results are of\n"
                   "  --workbook PATH    the workbook (an .exl or .xlsx file; made when missing)\n\n"
                   "exit status: 0 every file imported, 1 a file refused or not written, 2 a\n"
                   "malformed test or bad arguments\n");

// Ctrl+C or a termination while a file is imported takes effect after it:
// its row and its record are written whole or not at all.
class SignalsHeld {
public:
    // Blocks the three signals for the life of the object and keeps the previous mask in before; a
    // signal that arrives meanwhile stays pending rather than being lost.
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    // Puts back the saved mask instead of unblocking the three signals, so one that was blocked
    // beforehand stays blocked. A pending signal is delivered here.
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before{};
};

} // namespace

int RunImport(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(importUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("import"), importUsage);
    line.addValueOption(QStringLiteral("test"), QStringLiteral("--test needs a TEST.qvr"));
    line.addValueOption(QStringLiteral("workbook"), QStringLiteral("--workbook needs a PATH"));
    if (!line.parse(args)) {
        return ExitUsage;
    }
    const QStringList files = line.parser.positionalArguments();
    if (files.isEmpty()) {
        return line.usageError(QStringLiteral("expects at least one RESULTS file"));
    }
    const QStringList tests = line.parser.values(QStringLiteral("test"));
    // A repeated option counts with its last value, and an empty value is treated like a missing
    // one.
    if (tests.isEmpty() || tests.last().isEmpty()) {
        return line.usageError(QStringLiteral("--test TEST.qvr is required"));
    }
    const QStringList workbooks = line.parser.values(QStringLiteral("workbook"));
    if (workbooks.isEmpty() || workbooks.last().isEmpty()) {
        return line.usageError(QStringLiteral("--workbook PATH is required"));
    }
    const QString workbook = workbooks.last();
    TestDocument doc;
    // A test that cannot be read ends the command here, before the workbook is touched.
    if (const int status = ReadTestForCommand(line.command, tests.last(), doc); status != ExitOk) {
        return status;
    }
    // The question label comes from the user's settings, as in the session.
    const ProgramSettings settings = UserSettings();
    OoxmlWorkbookEngine engine;
    bool everyFile = true;
    for (const QString& file : files) {
        ImportOutcome outcome;
        {
            // The inner block ends the hold before the result line is printed, so a waiting Ctrl+C
            // takes effect between two files, not after the whole list.
            const SignalsHeld held;
            outcome = ImportResultsFromPath(engine, doc, settings, workbook, file);
        }
        PrintOut(ImportLine(file, outcome) + u'\n');
        // Once false it stays false: with three files and the second refused, the third is still
        // tried and the exit status is 1.
        everyFile = everyFile && outcome.imported();
        if (!outcome.recordWarning.isEmpty()) {
            PrintErr(QStringLiteral("quillet-tool import: ") + outcome.recordWarning + u'\n');
            // A warning about the record fails the run even where the file counts as imported.
            everyFile = false;
        }
    }
    return everyFile ? ExitOk : ExitFailure;
}

} // namespace quillet::tool
