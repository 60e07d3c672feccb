// quillet-tool rows WORKBOOK: the sessions of a results workbook as the
// results overview shows them, filtered as it filters them; with --csv what
// its "Export Table as CSV" writes.
#include "toolcommands.h"

#include "core/resultstable.h"
#include "workbook/sheetreader.h"

namespace quillet::tool {

namespace {

// Prints the sessions of a results workbook, as text or as CSV. The filter options are checked
// before the workbook is opened; FilteredRows then picks the row numbers to show, and both output
// forms use that same list together with the loaded table. The text form puts a title line and a
// count above the table, which the CSV form leaves out.
const QString rowsUsage =
    QStringLiteral("usage: quillet-tool rows WORKBOOK.exl [--client TEXT] [--from YYYY-MM-DD]\n"
                   "                        [--to YYYY-MM-DD] [--csv]\n\n"
                   "Reads a results workbook (the title in row 1, the headers in row 3, one\n"
                   "session per row below) and prints its sessions as the results overview\n"
                   "shows them, in the workbook's order, each cell on one line.\n\n"
                   "  --client TEXT       only sessions whose client's name holds TEXT (any case)\n"
                   "  --from YYYY-MM-DD   only sessions on or after the day\n"
                   "  --to YYYY-MM-DD     only sessions on or before the day\n"
                   "  --csv               the sessions as CSV, as the overview's \"Export Table as\n"
                   "                      CSV\" writes them (RFC 4180; a text a spreadsheet would\n"
                   "                      take for a formula begins with an apostrophe)\n\n"
                   "exit status: 0 printed, 1 the workbook cannot be read, 2 bad arguments\n");

} // namespace

int RunRows(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(rowsUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("rows"), rowsUsage);
    AddResultsFilterOptions(line);
    line.addFlag(QStringLiteral("csv"));
    if (!line.parse(args)) {
        return ExitUsage;
    }
    const QStringList rest = line.parser.positionalArguments();
    if (rest.size() != 1) {
        return line.usageError(QStringLiteral("expects exactly one WORKBOOK"));
    }
    ResultsFilter filter;
    // The status exists only for this check: ReadResultsFilter sets it when it returns false, and
    // it becomes the exit status.
    if (int status = ExitOk; !ReadResultsFilter(line, filter, &status)) {
        return status;
    }
    const QString& path = rest.first();
    const ResultsLoad load = ReadResultsWorkbook(path);
    if (load.failure.failed()) {
        PrintErr(
            QStringLiteral("quillet-tool rows: cannot read %1: %2\n").arg(path, load.failure.description));
        return ExitFailure;
    }
    const ResultsTable& table = load.table;
    const QList<qsizetype> rows = FilteredRows(table, filter);
    if (line.parser.isSet(QStringLiteral("csv"))) {
        // A failed write is reported through the exit status, so a script can notice that the CSV
        // did not get out.
        return PrintBytes(ResultsCsv(table, rows)) ? ExitOk : ExitFailure;
    }
    QString text;
    if (!table.title.isEmpty()) {
        text += OneLine(table.title) + u'\n';
    }
    // With 3 of 12 rows left by an active filter this is "3 of " and the count text for 12;
    // without a filter the count text stands alone.
    const QString shown =
        filter.active() ? QStringLiteral("%1 of %2").arg(rows.size()).arg(SessionCount(table.rowCount()))
                        : SessionCount(table.rowCount());
    const QString described = FilterDescription(filter);
    // The parentheses appear only when the filter has something to describe; the blank line parts
    // the count from the table.
    text += shown + (described.isEmpty() ? QString() : QStringLiteral(" (") + described + u')') +
            QStringLiteral("\n\n");
    // Without columns there is no table to lay out, and the output ends after the count.
    if (table.columnCount() > 0) {
        text += ResultsText(table, rows);
    }
    PrintOut(text);
    return ExitOk;
}

} // namespace quillet::tool
