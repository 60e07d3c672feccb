// quillet-tool summary WORKBOOK: the figures of a results workbook's number
// columns, as the results overview shows them.
#include "toolcommands.h"

#include "core/resultstable.h"
#include "workbook/sheetreader.h"

namespace quillet::tool {

namespace {

const QString summaryUsage =
    QStringLiteral("usage: quillet-tool summary WORKBOOK.exl [--csv]\n\n"
                   "Reads a results workbook (the title in row 1, the headers in row 3, one\n"
                   "session per row below) and prints, for each column that holds numbers, the\n"
                   "count, mean, sample standard deviation (n/a for a single value), minimum\n"
                   "and maximum. Cells of such a column that hold something else (\"n/a\", TRUE)\n"
                   "are left out of its figures and counted under \"Left out\".\n\n"
                   "  --csv   the figures as CSV (RFC 4180), full precision; the SD field is\n"
                   "          empty where it is undefined\n\n"
                   "exit status: 0 printed, 1 the workbook cannot be read, 2 bad arguments\n");

} // namespace

int RunSummary(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(summaryUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("summary"), summaryUsage);
    line.addFlag(QStringLiteral("csv"));
    if (!line.parse(args)) {
        return ExitUsage;
    }
    const bool csv = line.parser.isSet(QStringLiteral("csv"));
    const QStringList rest = line.parser.positionalArguments();
    if (rest.size() != 1) {
        return line.usageError(QStringLiteral("expects exactly one WORKBOOK"));
    }
    const QString& path = rest.first();
    const ResultsLoad load = ReadResultsWorkbook(path);
    if (load.failure.failed()) {
        PrintErr(
            QStringLiteral("quillet-tool summary: cannot read %1: %2\n").arg(path, load.failure.description));
        return ExitFailure;
    }
    const ResultsTable& table = load.table;
    const QList<ColumnSummary> summaries = SummarizeColumns(table, AllRows(table));
    if (csv) {
        PrintOut(QString::fromUtf8(SummaryCsv(summaries)));
        return ExitOk;
    }
    QString text;
    if (!table.title.isEmpty()) {
        text += table.title + u'\n';
    }
    text += SessionCount(table.rowCount()) + QStringLiteral("\n\n");
    if (summaries.isEmpty()) {
        text += QStringLiteral("No column holds numbers.\n");
    } else {
        text += SummaryText(summaries);
    }
    PrintOut(text);
    return ExitOk;
}

} // namespace quillet::tool
