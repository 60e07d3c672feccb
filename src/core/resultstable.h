// A results workbook as a table: the sessions the export appended below the
// title and header row, read back through the workbook engine, with the
// filters, figures and CSV text of the results overview and `quillet-tool
// summary`.
#pragma once

#include "core/statistics.h"
#include "platform/workbook.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillet {

// The export's layout: the title in row 1, the headers in row 3, one session
// per row from row 4 on, up to the first row whose first cell is empty.
constexpr int ResultsTitleRow = 1;
constexpr int ResultsHeaderRow = 3;
constexpr int ResultsFirstDataRow = 4;

enum class ColumnKind { Text, Number, Date };

struct ResultsTable {
    QString title;
    QStringList headers;
    // One list of headers.size() cells per session.
    QList<QList<CellValue>> rows;
    // Per column: Number when every filled cell is a number (and the column
    // is not the client's), Date when every filled cell is a date, else Text.
    QList<ColumnKind> kinds;
    // The export's named columns, -1 when the workbook has none.
    int clientColumn = -1;
    int dateColumn = -1;
    int totalColumn = -1;

    qsizetype rowCount() const { return rows.size(); }
    int columnCount() const { return int(headers.size()); }
};

// Called now and then while the rows are read: rows read so far and the
// number expected. Answers false to stop reading.
using ResultsProgress = std::function<bool(qsizetype done, qsizetype expected)>;

struct ResultsLoad {
    ResultsTable table;
    WorkbookFailure failure;
    bool cancelled = false;
};

// Opens the workbook at path in engine and reads it. A workbook that a
// spreadsheet application has open is read from a private copy.
ResultsLoad ReadResultsWorkbook(WorkbookEngine& engine, const QString& path,
                                const ResultsProgress& progress = {});
// Reads the engine's active workbook.
ResultsLoad ReadResultsTable(const WorkbookEngine& engine, const ResultsProgress& progress = {});

// Works out the column kinds and the named columns of a table whose headers
// and rows are filled in.
void ClassifyColumns(ResultsTable& table);

// Which sessions the overview shows.
struct ResultsFilter {
    QDate from;     // null: no lower bound
    QDate to;       // null: no upper bound
    QString client; // part of the client's name, any letter case; empty: all

    bool active() const { return from.isValid() || to.isValid() || !client.trimmed().isEmpty(); }
    // A row without a date is left out as soon as a date bound is set, and a
    // row without a client name as soon as a name is asked for.
    bool matches(const ResultsTable& table, const QList<CellValue>& row) const;
};

// The indexes of the rows the filter lets through, in table order.
QList<qsizetype> FilteredRows(const ResultsTable& table, const ResultsFilter& filter);
QList<qsizetype> AllRows(const ResultsTable& table);

// The numbers of a column in the given rows (empty and non-number cells left out).
QList<double> ColumnValues(const ResultsTable& table, int column, const QList<qsizetype>& rows);

struct ColumnSummary {
    int column = 0;
    QString header;
    ColumnStatistics statistics;
};

// The figures of every number column over the given rows, in column order.
QList<ColumnSummary> SummarizeColumns(const ResultsTable& table, const QList<qsizetype>& rows);

// A figure as the overview and the tool print it: whole numbers as they are,
// others with two decimals.
QString FormatFigure(double value);

// The figures as an aligned plain-text table, and as CSV.
QString SummaryText(const QList<ColumnSummary>& summaries);
QByteArray SummaryCsv(const QList<ColumnSummary>& summaries);

// CSV after RFC 4180: the header row, then the given rows; fields separated
// by commas, records ended by CR LF, a field holding a comma, a double quote,
// CR or LF enclosed in double quotes with its double quotes doubled. UTF-8.
QByteArray ResultsCsv(const ResultsTable& table, const QList<qsizetype>& rows);
QString CsvField(const QString& field);

// The test whose results the workbook holds, looked for beside it: a test
// file whose title is the workbook's title, the one whose name begins the
// workbook's name first. Empty when there is none.
QString FindTestBesideWorkbook(const QString& workbookPath, const QString& title);

} // namespace quillet
