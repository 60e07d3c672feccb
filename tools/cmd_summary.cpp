// quillet-tool summary WORKBOOK: the figures of a results workbook's number
// columns, as the results overview shows them; with --items the reliability
// of the test's sub-scales from the workbook's answer columns.
#include "toolcommands.h"

#include "core/itemanalysis.h"
#include "core/resultstable.h"
#include "workbook/sheetreader.h"

#include <QFileInfo>

namespace quillet::tool {

namespace {

// Goes to stdout for --help and, through CommandLine, to stderr after a mistake in the arguments,
// so one text serves both. Status 2 in its last paragraph covers ExitUsage and ExitMalformed,
// which share that number. A new option or exit status below has to be told here too.
const QString summaryUsage =
    QStringLiteral("usage: quillet-tool summary WORKBOOK.exl [--items [--test TEST.qvr]] [--csv]\n"
                   "                           [--client TEXT] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n\n"
                   "Reads a results workbook (the title in row 1, the headers in row 3, one\n"
                   "session per row below) and prints, for each column that holds numbers, the\n"
                   "count, mean, sample standard deviation (n/a for a single value), minimum\n"
                   "and maximum. Cells of such a column that hold something else (\"n/a\", TRUE)\n"
                   "are left out of its figures and counted under \"Left out\".\n\n"
                   "  --csv   the figures as CSV (RFC 4180), full precision; the SD field is\n"
                   "          empty where it is undefined\n\n"
                   "  --items        the reliability of each sub-scale with two or more multiple-\n"
                   "                 choice questions, from the answer columns that the export's\n"
                   "                 \"Multichoice Answers\" option writes, the options' values\n"
                   "                 taken from the test: per scale the sessions used (those that\n"
                   "                 answered all its questions) and Cronbach's alpha; per question\n"
                   "                 the mean and SD of its values, its correlation with the rest\n"
                   "                 of the scale (r.drop) and the alpha without it. n/a marks a\n"
                   "                 figure that is undefined (a question everyone answered alike).\n"
                   "                 With --csv: scale,item,n,alpha,r_drop,alpha_if_deleted, undefined\n"
                   "                 figures as empty fields\n"
                   "  --test TEST    the test of the workbook (default: the test beside the\n"
                   "                 workbook whose title is the workbook's)\n"
                   "  --client TEXT, --from YYYY-MM-DD, --to YYYY-MM-DD\n"
                   "                 only the sessions that the overview's filters would show\n\n"
                   "exit status: 0 printed, 1 the workbook or its test cannot be read or found, or\n"
                   "the workbook has no answer columns (--items), 2 bad arguments or a malformed test\n");

// "4 sessions", or "2 of 4 sessions (client contains "o")" under a filter.
QString Shown(const ResultsTable& table, const QList<qsizetype>& rows, const ResultsFilter& filter) {
    // rows holds the sessions that passed the filter, table.rowCount() counts them all. With two
    // of four left the text starts "2 of 4 sessions"; with no active filter the total stands
    // alone.
    const QString shown =
        filter.active() ? QStringLiteral("%1 of %2").arg(rows.size()).arg(SessionCount(table.rowCount()))
                        : SessionCount(table.rowCount());
    // Without a description the parentheses go as well, so an unfiltered summary does not end in
    // an empty pair.
    const QString described = FilterDescription(filter);
    return shown + (described.isEmpty() ? QString() : QStringLiteral(" (") + described + u')');
}

// The --items half of the command: settles on a test, reads it, matches the workbook's columns to
// its questions and analyses the given rows. The rows must come from this same table; RunSummary
// has already filtered them. testPath is taken by value because an empty one is replaced here by
// the path found, which the later messages then name.
int PrintItems(const ResultsTable& table, const QList<qsizetype>& rows, const ResultsFilter& filter,
               const QString& workbook, QString testPath, bool csv) {
    const QString command = QStringLiteral("summary");
    if (testPath.isEmpty()) {
        testPath = FindTestBesideWorkbook(workbook, table.title);
        if (testPath.isEmpty()) {
            // Passing the three texts to one arg() call fills the markers in a single pass, so a
            // "%2" that happens to stand in a path or title stays as it is.
            PrintErr(QStringLiteral("quillet-tool summary: no test found beside %1: looked in %2 for a test "
                                    "file (*.qvr) titled \"%3\"; name one with --test TEST.qvr\n")
                         .arg(workbook, QFileInfo(workbook).absolutePath(), OneLine(table.title)));
            return ExitFailure;
        }
    }
    TestDocument doc;
    // The reason is already on stderr by now. Handing the status on keeps an unreadable test (1)
    // apart from a malformed one (2).
    if (const int status = ReadTestForCommand(command, testPath, doc); status != ExitOk) {
        return status;
    }
    // The search for answer columns takes the question prefix and suffix from the user's settings,
    // so its result depends on those as well as on the two files.
    const ProgramSettings settings = UserSettings();
    const QList<ItemColumn> columns =
        FindItemColumns(table, doc, settings.QuestionPrefix, settings.QuestionSuffix);
    // No answer column at all is a failure, since there is nothing to analyse. Columns that merely
    // form no scale of two questions get a plain sentence further down and status 0.
    if (columns.isEmpty()) {
        PrintErr(
            QStringLiteral("quillet-tool summary: %1 has no answer columns of the multiple-choice questions "
                           "of %2; the export writes them when the test's \"Multichoice Answers\" "
                           "option (Include In Export) is on\n")
                .arg(workbook, testPath));
        return ExitFailure;
    }
    const ItemAnalysis analysis = AnalyzeItems(table, doc, columns, rows);
    if (csv) {
        // The CSV leaves as finished bytes, and a write that falls short turns into the exit
        // status. Nothing else may be printed to stdout on this path, or it would end up in the
        // CSV.
        return PrintBytes(ReliabilityCsv(analysis)) ? ExitOk : ExitFailure;
    }
    QString text;
    if (!table.title.isEmpty()) {
        text += OneLine(table.title) + u'\n';
    }
    // The test is named because the user may not have chosen it: without --test it is the one
    // found beside the workbook.
    text += Shown(table, rows, filter) + QStringLiteral("; values from %1\n\n").arg(testPath);
    if (analysis.scales.isEmpty()) {
        text += QStringLiteral("No sub-scale has two or more multiple-choice questions in the workbook.\n");
    } else {
        text += ReliabilityText(analysis);
    }
    if (!analysis.singleItemScales.isEmpty()) {
        text += QStringLiteral("\nA scale of one question has no reliability: %1\n")
                    .arg(analysis.singleItemScales.join(QStringLiteral(", ")));
    }
    PrintOut(text);
    return ExitOk;
}

} // namespace

// Checks run from cheap to costly: help, the form of the arguments, the filter's days, then the
// workbook. A mistyped option or day is therefore reported without opening a file. The filtered
// rows then go either to PrintItems or to the column figures.
int RunSummary(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(summaryUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("summary"), summaryUsage);
    line.addFlag(QStringLiteral("csv"));
    line.addFlag(QStringLiteral("items"));
    line.addValueOption(QStringLiteral("test"), QStringLiteral("--test needs a TEST.qvr"));
    AddResultsFilterOptions(line);
    if (!line.parse(args)) {
        return ExitUsage;
    }
    const bool csv = line.parser.isSet(QStringLiteral("csv"));
    const bool items = line.parser.isSet(QStringLiteral("items"));
    const QStringList rest = line.parser.positionalArguments();
    if (rest.size() != 1) {
        return line.usageError(QStringLiteral("expects exactly one WORKBOOK"));
    }
    // Refused rather than ignored, because the plain column figures make no use of a test.
    if (line.parser.isSet(QStringLiteral("test")) && !items) {
        return line.usageError(QStringLiteral("--test goes with --items"));
    }
    ResultsFilter filter;
    // ReadResultsFilter has printed the problem when it answers false, and sets status only then.
    if (int status = ExitOk; !ReadResultsFilter(line, filter, &status)) {
        return status;
    }
    const QString& path = rest.first();
    const ResultsLoad load = ReadResultsWorkbook(path);
    if (load.failure.failed()) {
        PrintErr(
            QStringLiteral("quillet-tool summary: cannot read %1: %2\n").arg(path, load.failure.description));
        return ExitFailure;
    }
    // A reference into load, which therefore has to live until the last use of the table.
    const ResultsTable& table = load.table;
    const QList<qsizetype> rows = FilteredRows(table, filter);
    if (items) {
        // value() is empty when --test was not given, which is PrintItems' sign to look beside the
        // workbook.
        return PrintItems(table, rows, filter, path, line.parser.value(QStringLiteral("test")), csv);
    }
    const QList<ColumnSummary> summaries = SummarizeColumns(table, rows);
    if (csv) {
        // SummaryCsv gives UTF-8 bytes while PrintOut takes a QString, so the text is decoded here
        // and encoded again on output.
        PrintOut(QString::fromUtf8(SummaryCsv(summaries)));
        return ExitOk;
    }
    QString text;
    if (!table.title.isEmpty()) {
        text += table.title + u'\n';
    }
    text += Shown(table, rows, filter) + QStringLiteral("\n\n");
    // A workbook without number columns is a valid answer, told in a sentence with status 0.
    if (summaries.isEmpty()) {
        text += QStringLiteral("No column holds numbers.\n");
    } else {
        text += SummaryText(summaries);
    }
    PrintOut(text);
    return ExitOk;
}

} // namespace quillet::tool
