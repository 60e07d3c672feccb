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
    "exit status: 0 appended, 1 the test cannot be read or the workbook cannot be\n"
    "written (open in a spreadsheet application, for one), 2 a malformed test or\n"
    "bad arguments\n");

} // namespace

int RunExport(const QStringList& args) {
    const QString command = QStringLiteral("export");
    if (WantsHelp(args)) {
        PrintOut(exportUsage);
        return ExitOk;
    }
    QStringList rest = args;
    QString error;
    const std::optional<AnswerArguments> options = TakeAnswerOptions(rest, &error);
    if (!options) {
        return UsageError(command, error, exportUsage);
    }
    QString workbook;
    QStringList files;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& arg = rest[i];
        if (arg == QStringLiteral("--workbook")) {
            if (i + 1 >= rest.size() || rest[i + 1].isEmpty()) {
                return UsageError(command, QStringLiteral("--workbook needs a PATH"), exportUsage);
            }
            workbook = rest[++i];
        } else if (arg.startsWith(u'-')) {
            return UsageError(command, QStringLiteral("unknown option \"%1\"").arg(arg), exportUsage);
        } else {
            files.append(arg);
        }
    }
    if (files.size() != 1) {
        return UsageError(command, QStringLiteral("expects exactly one TEST.qvr"), exportUsage);
    }
    if (workbook.isEmpty()) {
        return UsageError(command, QStringLiteral("--workbook PATH is required"), exportUsage);
    }
    const QString& path = files.first();
    TestDocument doc;
    if (const int status = ReadTestForCommand(QStringLiteral("export"), path, doc); status != ExitOk) {
        return status;
    }
    // The question label comes from the user's settings, as in the session.
    ProgramSettings settings = UserSettings();
    const std::optional<AnswerOptions> session =
        ResolveAnswerOptions(*options, doc, settings, SystemClock().now(), &error);
    if (!session) {
        return UsageError(command, error, exportUsage);
    }
    settings.QuestionPrefix = session->format.QuestionPrefix;
    settings.QuestionSuffix = session->format.QuestionSuffix;

    OoxmlWorkbookEngine engine;
    int row = 0;
    const WorkbookFailure failure = AppendExportRow(engine, workbook, doc, settings, session->answers,
                                                    session->names.ClientName, session->at.date(), &row);
    if (failure.number == WorkbookError::FileInUse) {
        PrintErr(QStringLiteral("quillet-tool export: Please close Excel. The file '") + workbook +
                 QStringLiteral("' cannot be appended whilst it is open\n"));
        return ExitFailure;
    }
    if (failure.failed()) {
        PrintErr(QStringLiteral("quillet-tool export: Error %1 : Failed to save Excel File - %2\n")
                     .arg(failure.number)
                     .arg(failure.description));
        return ExitFailure;
    }
    PrintOut(QStringLiteral("%1: row %2 appended\n").arg(workbook).arg(row));
    return ExitOk;
}

} // namespace quillet::tool
