// quillet-tool export TEST.qvr --workbook PATH: appends the results of a test
// given on paper to a workbook, the row a session would write. No window opens.
#include "answeroptions.h"
#include "toolcommands.h"

#include "core/exportplan.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "platform/clock.h"
#include "workbook/workbookooxml.h"

namespace quillet::tool {

namespace {

// Shown for --help and also handed to CommandLine. The exit statuses it lists are what a calling
// script relies on, so a new return path in RunExport has to fit one of them.
const QString exportUsage = QStringLiteral(
    "usage: quillet-tool export TEST.qvr --workbook PATH [--answer N=VALUE]... [--client NAME]\n"
    "                           [--administrator NAME] [--at \"YYYY-MM-DD HH:MM:SS\"]\n"
    "                           [--prefix TEXT] [--suffix TEXT]\n\n"
    "Appends one row with the results of a session whose answers are given on the\n"
    "command line to the workbook at PATH, with the test's export columns, as the\n"
    "session window does. A workbook that does not exist yet is made with the\n"
    "test's title and the header row.\n\n"
    "  --workbook PATH    the workbook (an .exl or .xlsx file)\n"
    "  --answer N=VALUE   the answer to question N; repeatable. VALUE is the number\n"
    "                     of the chosen option of a multiple-choice question, the\n"
    "                     typed text (possibly empty) of a short or long answer\n"
    "  --client NAME      the client's name (the Client column)\n"
    "  --administrator NAME   accepted for symmetry with report; not exported\n"
    "  --at TIME          the day of the session (the Date column; default: today)\n"
    "  --prefix TEXT, --suffix TEXT   the question label of the header row\n"
    "                     (default: the user's settings, as the application uses them)\n\n"
    "A workbook open in a spreadsheet application is not written: the message\n"
    "names its lock file, the owner it records and the command that removes it.\n\n"
    "A test that chooses no columns to export writes nothing and says so.\n\n"
    "exit status: 0 appended, 1 the test cannot be read, chooses no columns to\n"
    "export, or the workbook cannot be written (open in a spreadsheet application,\n"
    "for one), 2 a malformed test or bad arguments\n");

// The command line says what the export passes over; its steps are silent.
class ToolExportObserver : public ExportObserver {
public:
    // Left empty so that a successful run prints nothing but the final line naming the row.
    void progress(const QString&) override {}
    // The failure is told but not recorded, so it does not change the exit status by itself;
    // RunExport judges the run by the outcome alone.
    void passedOver(const WorkbookFailure& failure) override {
        PrintErr(QStringLiteral("quillet-tool export: ") + failure.description + u'\n');
    }
};

} // namespace

// Shares its name with the three-argument RunExport called further down, which does the writing.
// All arguments and the test are checked before the engine is created, so a mistake in either ends
// the command before the workbook is touched.
int RunExport(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(exportUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("export"), exportUsage);
    AddAnswerOptions(line);
    line.addValueOption(QStringLiteral("workbook"), QStringLiteral("--workbook needs a PATH"));
    if (!line.parse(args)) {
        return ExitUsage;
    }
    QString error;
    // Only the form of the options can fail here: "--answer x=3" is refused before the test is
    // read, while "--answer 99=1" passes and is refused by ResolveAnswerOptions if the test has no
    // question 99.
    const std::optional<AnswerArguments> options = ReadAnswerOptions(line.parser, &error);
    if (!options) {
        return line.usageError(error);
    }
    const QStringList files = line.parser.positionalArguments();
    if (files.size() != 1) {
        return line.usageError(QStringLiteral("expects exactly one TEST.qvr"));
    }
    const QStringList workbooks = line.parser.values(QStringLiteral("workbook"));
    // The last --workbook wins, so "--workbook a.xlsx --workbook b.xlsx" writes b.xlsx, and an
    // empty last one is refused even after a good one. The list is tested first because last()
    // needs an element.
    if (!workbooks.isEmpty() && workbooks.last().isEmpty()) {
        return line.usageError(QStringLiteral("--workbook needs a PATH"));
    }
    if (workbooks.isEmpty()) {
        return line.usageError(QStringLiteral("--workbook PATH is required"));
    }
    const QString workbook = workbooks.last();
    TestDocument doc;
    // The status is passed on unchanged, which keeps an unreadable test (1) apart from a malformed
    // one (2), as the usage text promises.
    if (const int status = ReadTestForCommand(line.command, files.first(), doc); status != ExitOk) {
        return status;
    }
    // The question label comes from the user's settings, as in the session.
    ProgramSettings settings = UserSettings();
    // Has to come after the test is read, since question and option numbers are checked against
    // it. The clock's time serves only when --at is absent.
    const std::optional<AnswerOptions> session =
        ResolveAnswerOptions(*options, doc, settings, SystemClock().now(), &error);
    if (!session) {
        return line.usageError(error);
    }
    // ExportColumns takes the question label from the settings, so the resolved prefix and suffix
    // are put into this local copy first. Without these two lines --prefix and --suffix would be
    // accepted but never reach the header row.
    settings.QuestionPrefix = session->format.QuestionPrefix;
    settings.QuestionSuffix = session->format.QuestionSuffix;

    ExportRequest request;
    request.path = workbook;
    request.title = doc.TestTitle;
    request.columns = ExportColumns(doc, settings);
    // The values are built from the columns just stored in the request, so that each row value
    // belongs to its header; keep this order. Only the day of the session is passed: a time of
    // 14:30 on 5 March is exported as 5 March.
    request.values = ExportRowValues(request.columns, doc, session->answers, session->names.ClientName,
                                     session->at.date());
    OoxmlWorkbookEngine engine;
    ToolExportObserver observer;
    const ExportOutcome outcome = RunExport(engine, request, observer);
    // Done before the outcome is looked at, so that each of the returns below leaves the engine
    // already shut down.
    engine.quit();
    // Counts as a failure although nothing went wrong with the workbook, so that a script does not
    // take status 0 to mean that a row was added.
    if (outcome.opened == OpenStatus::NoColumns) {
        PrintErr(QStringLiteral("quillet-tool export: ") + NoExportColumnsText(workbook) + u'\n');
        return ExitFailure;
    }
    if (outcome.opened == OpenStatus::InUse) {
        QString text = QStringLiteral("quillet-tool export: Please close Excel. The file '") + workbook +
                       QStringLiteral("' cannot be appended whilst it is open\n");
        // The lock details are added only when a lock file was found; otherwise the request to
        // close the workbook stands alone.
        if (const SpreadsheetLock& lock = outcome.lockFile; lock.exists()) {
            QString quoted = lock.path;
            // The path goes between single quotes in a shell command, where a quote can't be
            // escaped directly. Each one becomes close, escaped quote, reopen: it's.xlsx is shown
            // as 'it'\''s.xlsx', which the shell reads back as one word.
            quoted.replace(u'\'', QStringLiteral("'\\''"));
            text += SpreadsheetLockText(lock) + u'\n';
            // A stale lock may be removed at once, but any other may belong to a running
            // application, so its removal is made conditional. The "--" keeps rm from reading a
            // path that starts with a dash as an option.
            text += lock.stale
                        ? QStringLiteral("Remove it, and export again, with: rm -- '%1'\n").arg(quoted)
                        : QStringLiteral("Once no spreadsheet application has the workbook open, a lock "
                                         "file left behind can be removed with: rm -- '%1'\n")
                              .arg(quoted);
        }
        PrintErr(text);
        return ExitFailure;
    }
    // Catches every remaining outcome without a saved row, so the two cases with messages of their
    // own have to be tested before it.
    if (!outcome.saved()) {
        PrintErr(QStringLiteral("quillet-tool export: Error %1 : Failed to save Excel File - %2\n")
                     .arg(outcome.failure.number)
                     .arg(outcome.failure.description));
        return ExitFailure;
    }
    PrintOut(QStringLiteral("%1: row %2 appended\n").arg(workbook).arg(outcome.row));
    return ExitOk;
}

} // namespace quillet::tool
