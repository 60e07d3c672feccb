// quillet-tool report TEST.qvr: the report of a test given on paper, exactly
// as the session window builds it.
#include "answeroptions.h"
#include "toolcommands.h"

#include "core/pdfreport.h"
#include "core/report.h"
#include "core/reportnorms.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "platform/clock.h"
#include "workbook/sheetreader.h"

#include <QFileInfo>

namespace quillet::tool {

namespace {

// Builds the report of one session from command-line answers and either prints it as text or saves
// it as a PDF. The arguments are checked as far as they can be without the test; then the test is
// read and the answers are resolved against it. Both outputs take the same answers, names, format
// and moment. For a PDF, the content may be completed with percentiles from a results workbook
// before it is saved.
const QString reportUsage =
    QStringLiteral("usage: quillet-tool report TEST.qvr [--answer N=VALUE]... [--client NAME]\n"
                   "                           [--administrator NAME] [--at \"YYYY-MM-DD HH:MM:SS\"]\n"
                   "                           [--carriage-return] [--prefix TEXT] [--suffix TEXT]\n"
                   "                           [--pdf OUT.pdf [--norms RESULTS.exl]]\n\n"
                   "Prints the report of a session whose answers are given on the command line,\n"
                   "with the test's report options, as the session window builds it (CR LF line\n"
                   "breaks, the system locale's time and short date).\n\n"
                   "  --answer N=VALUE   the answer to question N; repeatable. VALUE is the number\n"
                   "                     of the chosen option of a multiple-choice question, the\n"
                   "                     typed text (possibly empty) of a short or long answer\n"
                   "  --client NAME, --administrator NAME   the names of the title block\n"
                   "  --at TIME          when the test was completed (default: now)\n"
                   "  --carriage-return  each answer on the line after its question label\n"
                   "                     (default: the user's settings)\n"
                   "  --prefix TEXT, --suffix TEXT   the question label (default: the user's\n"
                   "                     settings, at first \"Q.\" and \" \")\n"
                   "  --pdf OUT.pdf      write the report as a PDF (A4, or Letter in a US locale)\n"
                   "                     with its scores as a table and a chart, instead of\n"
                   "                     printing it\n"
                   "  --norms RESULTS.exl  with --pdf: the client's percentile beside each score,\n"
                   "                     among the sessions of the results workbook (matched by\n"
                   "                     its column headers: a sub-scale's name, \"Total Score\"),\n"
                   "                     \"n/a\" with the reason under the table where it has none;\n"
                   "                     a workbook of another test is used with a warning\n\n"
                   "exit status: 0 printed or written, 1 a file cannot be read or the PDF cannot\n"
                   "be written, 2 a malformed file or bad arguments (an option number the question\n"
                   "does not have, for one)\n");

} // namespace

int RunReport(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(reportUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("report"), reportUsage);
    AddAnswerOptions(line);
    line.addValueOption(QStringLiteral("pdf"), QStringLiteral("--pdf needs the file to write"));
    line.addValueOption(QStringLiteral("norms"), QStringLiteral("--norms needs the results workbook"));
    if (!line.parse(args)) {
        return ExitUsage;
    }
    QString error;
    // First of two steps: the options are read by themselves here, and ResolveAnswerOptions below
    // settles them against the test, once it is loaded. An empty optional means error holds the
    // message.
    const std::optional<AnswerArguments> options = ReadAnswerOptions(line.parser, &error);
    if (!options) {
        return line.usageError(error);
    }
    const QStringList pdfs = line.parser.values(QStringLiteral("pdf"));
    // An empty file name is refused here so that, further down, an empty pdfPath can only mean
    // that --pdf was not given.
    if (!pdfs.isEmpty() && pdfs.last().isEmpty()) {
        return line.usageError(QStringLiteral("--pdf needs the file to write"));
    }
    const QString pdfPath = pdfs.isEmpty() ? QString() : pdfs.last();
    const QStringList norms = line.parser.values(QStringLiteral("norms"));
    if (!norms.isEmpty() && norms.last().isEmpty()) {
        return line.usageError(QStringLiteral("--norms needs the results workbook"));
    }
    const QString normsPath = norms.isEmpty() ? QString() : norms.last();
    // Percentiles are added to the PDF content alone, so with plain text output the option would
    // have no effect.
    if (!normsPath.isEmpty() && pdfPath.isEmpty()) {
        return line.usageError(QStringLiteral("--norms goes with --pdf"));
    }
    const QStringList files = line.parser.positionalArguments();
    if (files.size() != 1) {
        return line.usageError(QStringLiteral("expects exactly one TEST.qvr"));
    }
    TestDocument doc;
    if (const int status = ReadTestForCommand(line.command, files.first(), doc); status != ExitOk) {
        return status;
    }
    const ProgramSettings settings = UserSettings();
    // The current time and the user's settings are passed in as the fallbacks for a missing --at,
    // label or line-break option. An answer the test does not allow ends as a usage error.
    const std::optional<AnswerOptions> session =
        ResolveAnswerOptions(*options, doc, settings, SystemClock().now(), &error);
    if (!session) {
        return line.usageError(error);
    }
    const ReportMoment moment = ReportMomentAt(session->at);
    if (pdfPath.isEmpty()) {
        PrintOut(BuildReport(doc, session->answers, session->names, session->format, moment));
        return ExitOk;
    }
    PdfReportContent content =
        PdfReportForSession(doc, session->answers, session->names, session->format, moment);
    // The workbook is read before the PDF is written, so a workbook that cannot be read leaves the
    // output file untouched.
    if (!normsPath.isEmpty()) {
        const ResultsLoad load = ReadResultsWorkbook(normsPath);
        if (load.failure.failed()) {
            // Both values go through one arg call: chained calls would look for place markers
            // again inside the path, and a path holding %2 would be garbled.
            PrintErr(QStringLiteral("quillet-tool report: cannot read %1: %2\n")
                         .arg(normsPath, load.failure.description));
            return ExitFailure;
        }
        // A non-empty text says the workbook looks to be of another test; it is printed and the
        // percentiles are still added.
        if (const QString other = NormGroupOtherTest(load.table, normsPath, doc.TestTitle);
            !other.isEmpty()) {
            PrintErr(QStringLiteral("quillet-tool report: warning: %1\n").arg(other));
        }
        // Changes content in place, so it has to come before SavePdfReport. It gets the bare file
        // name: /data/results.exl is passed as results.exl.
        AddNormPercentiles(content, load.table, QFileInfo(normsPath).fileName());
    }
    // The paper size follows the system locale; a failed save is tested through SaveResult's
    // conversion to bool, with the cause in reason.
    if (const SaveResult saved = SavePdfReport(pdfPath, content, PageSizeForLocale(QLocale::system()));
        !saved) {
        PrintErr(QStringLiteral("quillet-tool report: cannot write %1: %2\n").arg(pdfPath, saved.reason));
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace quillet::tool
