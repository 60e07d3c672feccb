// A results workbook as a table: the sessions the export appended below the
// title and header row, with the filters, figures and CSV text of the results
// overview and `quillet-tool summary` / `rows`. The table stores its cells by
// column, compactly (a kind byte and one eight-byte value per cell, the texts
// in one pool), so that a workbook of a million rows fits in memory.
#pragma once

#include "core/oneline.h"
#include "core/statistics.h"
#include "platform/workbook.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace quillet {

// The export's layout: the title in row 1, the headers in row 3, one session
// per row from row 4 on, up to the first row whose first cell is empty.
constexpr int ResultsTitleRow = 1;
constexpr int ResultsHeaderRow = 3;
constexpr int ResultsFirstDataRow = 4;

enum class ColumnKind { Text, Number, Date };

class ResultsTable {
public:
    QString title;
    QStringList headers;
    // Per column: Number when most of its filled cells are numbers (and the
    // column is not the client's), Date when every filled cell is a date,
    // else Text. Set by ClassifyColumns.
    QList<ColumnKind> kinds;
    // The export's named columns, -1 when the workbook has none.
    int clientColumn = -1;
    int dateColumn = -1;
    int totalColumn = -1;

    qsizetype rowCount() const { return rows; }
    int columnCount() const { return int(headers.size()); }

    // The cell of a session (row from 0) in a column (from 0); empty outside.
    CellValue cell(qsizetype row, int column) const;
    CellValue::Kind kindAt(qsizetype row, int column) const;
    // A Number's or Boolean's value; 0 for other kinds.
    double numberAt(qsizetype row, int column) const;
    // A Date's day; null for other kinds.
    QDate dateAt(qsizetype row, int column) const;
    // A Text's or Error's text; empty for other kinds.
    QString textAt(qsizetype row, int column) const;
    bool isEmptyAt(qsizetype row, int column) const;

    // Appends a session: cells[c] goes to column c; cells past the headers
    // are dropped, missing ones are empty.
    void appendRow(const QList<CellValue>& cells);
    void appendRow(const CellValue* cells, qsizetype count);
    void setCell(qsizetype row, int column, const CellValue& value);
    void clearRows();

private:
    struct Column {
        std::vector<std::uint8_t> kinds;
        // Number, Boolean: the value; Date: the Julian day; Text, Error: the
        // index into texts.
        std::vector<double> values;
    };
    void fitColumns();
    void store(Column& column, qsizetype row, const CellValue& value);

    std::vector<Column> columns;
    QStringList texts;
    qsizetype rows = 0;
};

// Called now and then while a workbook is read: sessions read so far and the
// share of the sheet read (0 to 1). Answers false to stop reading.
using ResultsProgress = std::function<bool(qsizetype sessions, double fraction)>;

struct ResultsLoad {
    ResultsTable table;
    WorkbookFailure failure;
    bool cancelled = false;
};

// Builds a table from a sheet's rows as a reader meets them, in ascending
// row order: the title from row 1, the headers from row 3 (up to the first
// empty one), then the sessions from row 4 on up to the first row whose first
// cell is empty (a row that is missing is empty).
class ResultsTableBuilder {
public:
    explicit ResultsTableBuilder(ResultsTable& table) : table(table) {}
    // How many leading cells of the given row matter (0: none).
    int columnsWanted(int row) const;
    // A row of the sheet with its first cells (cells[c] is column c + 1).
    // Answers false once no later row can matter.
    bool addRow(int row, const CellValue* cells, int count);
    // The sheet ended. Classifies the columns.
    void finish();

private:
    ResultsTable& table;
    bool ended = false;
    int lastRow = 0;
};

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
    bool matches(const ResultsTable& table, qsizetype row) const;
};

// The filter in words ("client contains "ann", 2026-03-01 to 2026-03-31"),
// empty when it lets every session through.
QString FilterDescription(const ResultsFilter& filter);
// The words for a proposed file name: " (client ann, from 2026-03-01)", with
// nothing a file name cannot hold; empty when the filter is not active.
QString FilterFileNamePart(const ResultsFilter& filter);

// The indexes of the rows the filter lets through, in table order.
QList<qsizetype> FilteredRows(const ResultsTable& table, const ResultsFilter& filter);
QList<qsizetype> AllRows(const ResultsTable& table);

// The numbers of a column in the given rows (empty and non-number cells left out).
QList<double> ColumnValues(const ResultsTable& table, int column, const QList<qsizetype>& rows);

struct ColumnSummary {
    int column = 0;
    QString header;
    ColumnStatistics statistics;
    // Filled cells of the rows that are not numbers (a "n/a", TRUE) and so
    // are not part of the figures.
    qsizetype leftOut = 0;
};

// The figures of every number column over the given rows, in column order.
QList<ColumnSummary> SummarizeColumns(const ResultsTable& table, const QList<qsizetype>& rows);

// "1 session", "2 sessions".
QString SessionCount(qsizetype count);

// A number rounded to `places` decimals from its shortest exact text, halves
// away from zero (2.815 gives "2.82"), never "-0.00".
QString FixedFigure(double value, int places = 2);
// A figure as the overview and the tool print it: whole numbers as they are,
// others with two decimals.
QString FormatFigure(double value);
// The shortest text that reads back as the same double ("2.815", "-3", "1e+21").
QString ShortestNumber(double value);
// The deviation as the text and the overview show it: "n/a" where it is
// undefined (fewer than two values).
QString DeviationText(const ColumnStatistics& statistics);

// The summary's cells as the text and the overview show them: Column,
// Count, Mean, SD, Min, Max, Left out.
QStringList SummaryCells(const ColumnSummary& summary);

// The figures as an aligned plain-text table (a "Left out" column when any
// cell was), and as CSV (full precision; the SD field empty where undefined;
// always with the "Left out" column).
QString SummaryText(const QList<ColumnSummary>& summaries);
QByteArray SummaryCsv(const QList<ColumnSummary>& summaries);

// The given rows as an aligned plain-text table under the headers, each cell
// on one line (dates as yyyy-MM-dd).
QString ResultsText(const ResultsTable& table, const QList<qsizetype>& rows);

// CSV after RFC 4180: the header row, then the given rows; fields separated
// by commas, records ended by CR LF, a field holding a comma, a double quote,
// CR or LF enclosed in double quotes with its double quotes doubled. UTF-8.
// A text that a spreadsheet would take for a formula (one beginning with =,
// +, -, @, a tab or a CR) is written with a leading apostrophe; numbers are
// written as numbers.
QByteArray ResultsCsv(const ResultsTable& table, const QList<qsizetype>& rows);
QString CsvField(const QString& field);
// A text cell's field: CsvField of the text, disarmed as above.
QString CsvTextField(const QString& text);

// The test whose results the workbook holds, looked for beside it: a test
// file whose title is the workbook's title, the one whose name begins the
// workbook's name first. Empty when there is none.
QString FindTestBesideWorkbook(const QString& workbookPath, const QString& title);

} // namespace quillet
