/*
 * Holds the sessions of a results workbook in memory and turns them into filtered rows, figures,
 * aligned text and CSV. ResultsTableBuilder takes the sheet row by row into a ResultsTable, which
 * stores its cells by column, and finish() classifies the columns; the filters and summaries
 * depend on that classification. Filters give lists of row indexes, and the figures and writers
 * take such a list, so the table itself is not changed by filtering. The text output rounds its
 * figures for reading, while the CSV keeps them in full.
 */
#include "core/resultstable.h"

#include "document/testreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>

namespace quillet {

// ---- the column store -------------------------------------------------------

namespace {

using Kind = CellValue::Kind;

// Lets a date typed as text, such as "2024-05-01", count like a real date cell. Anything else
// gives an invalid QDate, which callers must test for.
QDate DateOf(const ResultsTable& table, qsizetype row, int column) {
    switch (table.kindAt(row, column)) {
    case Kind::Date:
        return table.dateAt(row, column);
    case Kind::Text:
        return QDate::fromString(table.textAt(row, column).trimmed(), Qt::ISODate);
    default:
        return {};
    }
}

} // namespace

// The headers decide how many columns there are, and the store catches up on the next write. Rows
// that exist already get Empty cells in a new column, so every column keeps one entry per row.
void ResultsTable::fitColumns() {
    const auto wanted = std::size_t(headers.size());
    if (columns.size() == wanted) {
        return;
    }
    columns.resize(wanted);
    for (Column& column : columns) {
        column.kinds.resize(std::size_t(rows), std::uint8_t(Kind::Empty));
        column.values.resize(std::size_t(rows), 0.0);
    }
}

// A cell is a kind and one double, whose meaning depends on the kind: the number itself, a Julian
// day, or an index into texts. Kind and value must therefore be written together. Day numbers and
// indexes are whole and small enough for a double to hold exactly.
void ResultsTable::store(Column& column, qsizetype row, const CellValue& value) {
    const auto at = std::size_t(row);
    column.kinds[at] = std::uint8_t(value.kind);
    switch (value.kind) {
    case Kind::Empty:
        column.values[at] = 0;
        break;
    case Kind::Number:
    case Kind::Boolean:
        column.values[at] = value.number;
        break;
    case Kind::Date:
        column.values[at] = double(value.date.toJulianDay());
        break;
    case Kind::Text:
    case Kind::Error:
        // The index is taken before the append: with three texts stored the new one gets index 3.
        // Texts are only added, so replacing a cell leaves its former text in the list and the
        // other indexes stay right.
        column.values[at] = double(texts.size());
        texts.append(value.text);
        break;
    }
}

void ResultsTable::appendRow(const QList<CellValue>& cells) {
    appendRow(cells.constData(), cells.size());
}

void ResultsTable::appendRow(const CellValue* cells, qsizetype count) {
    // Headers must be set before the first row, since cells beyond the last header are not stored.
    // A row shorter than the headers is filled up with Empty cells.
    fitColumns();
    const qsizetype row = rows++;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        Column& column = columns[c];
        // Each column grows by an Empty cell first, whether or not a value follows; this keeps the
        // columns equally long, and store can write to an entry that exists.
        column.kinds.push_back(std::uint8_t(Kind::Empty));
        column.values.push_back(0.0);
        if (qsizetype(c) < count && cells[c].kind != Kind::Empty) {
            store(column, row, cells[c]);
        }
    }
}

void ResultsTable::setCell(qsizetype row, int column, const CellValue& value) {
    fitColumns();
    // Ignores a cell outside the table; it does not add rows.
    if (row < 0 || row >= rows || column < 0 || column >= columnCount()) {
        return;
    }
    store(columns[std::size_t(column)], row, value);
}

void ResultsTable::clearRows() {
    // The title, the headers and the classification stay. The next appendRow or setCell builds the
    // columns anew from the headers.
    columns.clear();
    texts.clear();
    rows = 0;
}

CellValue::Kind ResultsTable::kindAt(qsizetype row, int column) const {
    // The other readers index the store only after this gave them a kind other than Empty, so this
    // is their range check too. It compares with columns.size() and not with the headers, because
    // new headers may not have their columns yet.
    if (row < 0 || row >= rows || column < 0 || std::size_t(column) >= columns.size()) {
        return Kind::Empty;
    }
    return Kind(columns[std::size_t(column)].kinds[std::size_t(row)]);
}

double ResultsTable::numberAt(qsizetype row, int column) const {
    const Kind kind = kindAt(row, column);
    // A cell of another kind gives 0.0, just like a real zero, so callers that must tell them
    // apart ask kindAt first.
    return kind == Kind::Number || kind == Kind::Boolean
               ? columns[std::size_t(column)].values[std::size_t(row)]
               : 0.0;
}

QDate ResultsTable::dateAt(qsizetype row, int column) const {
    return kindAt(row, column) == Kind::Date
               ? QDate::fromJulianDay(qint64(columns[std::size_t(column)].values[std::size_t(row)]))
               : QDate();
}

QString ResultsTable::textAt(qsizetype row, int column) const {
    const Kind kind = kindAt(row, column);
    return kind == Kind::Text || kind == Kind::Error
               ? texts.at(qsizetype(columns[std::size_t(column)].values[std::size_t(row)]))
               : QString();
}

bool ResultsTable::isEmptyAt(qsizetype row, int column) const {
    const Kind kind = kindAt(row, column);
    // A text cell without characters counts as empty; one holding only spaces does not.
    return kind == Kind::Empty || (kind == Kind::Text && textAt(row, column).isEmpty());
}

CellValue ResultsTable::cell(qsizetype row, int column) const {
    switch (kindAt(row, column)) {
    case Kind::Empty:
        return {};
    case Kind::Number:
        return CellValue::Number(numberAt(row, column));
    case Kind::Boolean:
        return CellValue::Boolean(numberAt(row, column) != 0);
    case Kind::Date:
        return CellValue::Date(dateAt(row, column));
    case Kind::Text:
        return CellValue::Text(textAt(row, column));
    case Kind::Error:
        return CellValue{Kind::Error, textAt(row, column), 0, {}};
    }
    return {};
}

// ---- reading ----------------------------------------------------------------

int ResultsTableBuilder::columnsWanted(int row) const {
    // The header row is asked for in full width because its length is not known before it is read.
    // Later rows need no more cells than there are headers, and rows between the header and the
    // data need none.
    if (ended) {
        return 0;
    }
    if (row == ResultsTitleRow) {
        return 1;
    }
    if (row == ResultsHeaderRow) {
        return 16384;
    }
    return row >= ResultsFirstDataRow ? table.columnCount() : 0;
}

bool ResultsTableBuilder::addRow(int row, const CellValue* cells, int count) {
    if (ended) {
        // false tells the caller to stop. Once ended is set it stays set, so later rows cannot
        // slip in after a gap.
        return false;
    }
    if (row < ResultsFirstDataRow) {
        if (row == ResultsTitleRow && count > 0) {
            table.title = cells[0].toString();
        } else if (row == ResultsHeaderRow) {
            // The first empty cell ends the headers: with "Client", "Date", an empty cell and
            // "Notes", the table gets two columns, and "Notes" is not read.
            for (int c = 0; c < count && !cells[c].isEmpty(); ++c) {
                table.headers.append(cells[c].toString());
            }
        }
        lastRow = row;
        return true;
    }
    // The sessions run from row 4 without a gap, each with its first cell.
    const int expected = std::max(lastRow + 1, ResultsFirstDataRow);
    // Any of these ends the table for good: no headers, a skipped row, or an empty first cell.
    // After row 5 the expected row is 6, so row 7 ends it, and what stands below a gap is not
    // taken for sessions.
    if (table.columnCount() == 0 || row != expected || count == 0 || cells[0].isEmpty()) {
        ended = true;
        return false;
    }
    table.appendRow(cells, count);
    lastRow = row;
    return true;
}

void ResultsTableBuilder::finish() {
    ended = true;
    // Needs all rows, so it runs here and not in addRow. Before finish() the column kinds and the
    // client, date and total columns are not set.
    ClassifyColumns(table);
}

void ClassifyColumns(ResultsTable& table) {
    const int columns = table.columnCount();
    table.kinds.fill(ColumnKind::Text, columns);
    // The names must match exactly, case included. The first of several equal headers is taken,
    // and -1 means that there is none.
    table.clientColumn = int(table.headers.indexOf(QStringLiteral("Client")));
    table.dateColumn = int(table.headers.indexOf(QStringLiteral("Date")));
    table.totalColumn = int(table.headers.indexOf(QStringLiteral("Total Score")));
    for (int c = 0; c < columns; ++c) {
        qsizetype numbers = 0;
        qsizetype dates = 0;
        qsizetype other = 0;
        for (qsizetype r = 0; r < table.rowCount(); ++r) {
            // Empty cells count for nothing, so a column with gaps is judged by its filled cells.
            // Booleans and errors go to other.
            switch (table.kindAt(r, c)) {
            case Kind::Empty:
                break;
            case Kind::Number:
                ++numbers;
                break;
            case Kind::Date:
                ++dates;
                break;
            case Kind::Text:
                other += table.isEmptyAt(r, c) ? 0 : 1;
                break;
            default:
                ++other;
                break;
            }
        }
        if (c == table.clientColumn) {
            // The export writes 0 for an empty client name: the client column
            // stays text however many zeros it holds.
            continue;
        }
        // A score column keeps its figures when a few of its cells hold
        // something else ("n/a", TRUE); those are left out of them.
        if (numbers > 0 && numbers > dates + other) {
            // Numbers need a strict majority: three numbers with "n/a" and TRUE make 3 > 2, a
            // number column, but two numbers with two texts stay Text. A date column, in contrast,
            // may hold nothing besides dates and empty cells.
            table.kinds[c] = ColumnKind::Number;
        } else if (dates > 0 && numbers == 0 && other == 0) {
            table.kinds[c] = ColumnKind::Date;
        }
    }
    // A workbook whose "Date" column holds text dates still filters by date.
    if (table.dateColumn < 0) {
        // With no header named "Date", the first column of real dates takes its place. It stays -1
        // when there is none, and a filter with a date bound then matches no row.
        table.dateColumn = int(table.kinds.indexOf(ColumnKind::Date));
    }
}

// ---- filters ----------------------------------------------------------------

bool ResultsFilter::matches(const ResultsTable& table, qsizetype row) const {
    // Both bounds are inclusive, and either may be missing. A row without a readable date never
    // passes once a bound is set.
    if (from.isValid() || to.isValid()) {
        if (table.dateColumn < 0) {
            return false;
        }
        const QDate date = DateOf(table, row, table.dateColumn);
        if (!date.isValid() || (from.isValid() && date < from) || (to.isValid() && date > to)) {
            return false;
        }
    }
    const QString name = client.trimmed();
    if (!name.isEmpty()) {
        // Finds the name anywhere in the cell, ignoring case. Only text cells are searched, so the
        // 0 written for an empty client name does not match a search for "0".
        if (table.clientColumn < 0 || table.kindAt(row, table.clientColumn) != Kind::Text ||
            !table.textAt(row, table.clientColumn).contains(name, Qt::CaseInsensitive)) {
            return false;
        }
    }
    return true;
}

QString FilterDescription(const ResultsFilter& filter) {
    QStringList parts;
    if (const QString name = filter.client.trimmed(); !name.isEmpty()) {
        parts << QStringLiteral("client contains \"%1\"").arg(OneLine(name));
    }
    // An unset date gives an empty text here; it is not used, because the branches below test
    // isValid first.
    const QString from = filter.from.toString(Qt::ISODate);
    const QString to = filter.to.toString(Qt::ISODate);
    if (filter.from.isValid() && filter.to.isValid()) {
        parts << QStringLiteral("%1 to %2").arg(from, to);
    } else if (filter.from.isValid()) {
        parts << QStringLiteral("from %1").arg(from);
    } else if (filter.to.isValid()) {
        parts << QStringLiteral("to %1").arg(to);
    }
    return parts.join(QStringLiteral(", "));
}

QString FilterFileNamePart(const ResultsFilter& filter) {
    QStringList parts;
    if (const QString name = filter.client.trimmed(); !name.isEmpty()) {
        QString safe;
        // The name is cut to 40 QString units before the replacement, and each bad character
        // becomes one '_', so the result is no longer than that.
        for (const QChar ch : name.left(40)) {
            // Besides the characters that Windows forbids in file names, this catches control
            // characters and invisible ones such as direction marks, which would make a name
            // misleading to read.
            const bool bad = ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format ||
                             QStringLiteral("/\\:*?\"<>|").contains(ch);
            safe += bad ? QLatin1Char('_') : ch;
        }
        parts << QStringLiteral("client ") + safe.trimmed();
    }
    const QString from = filter.from.toString(Qt::ISODate);
    const QString to = filter.to.toString(Qt::ISODate);
    if (filter.from.isValid() && filter.to.isValid()) {
        parts << QStringLiteral("%1 to %2").arg(from, to);
    } else if (filter.from.isValid()) {
        parts << QStringLiteral("from %1").arg(from);
    } else if (filter.to.isValid()) {
        parts << QStringLiteral("to %1").arg(to);
    }
    // The leading space and the brackets let the part be added straight to a base name. Client
    // "A/B" from 2024-01-01 gives " (client A_B, from 2024-01-01)", and no filter gives nothing.
    return parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
}

QList<qsizetype> FilteredRows(const ResultsTable& table, const ResultsFilter& filter) {
    if (!filter.active()) {
        return AllRows(table);
    }
    // The indexes come out in ascending order, so filtered output keeps the order of the workbook.
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < table.rowCount(); ++i) {
        if (filter.matches(table, i)) {
            rows.append(i);
        }
    }
    return rows;
}

QList<qsizetype> AllRows(const ResultsTable& table) {
    QList<qsizetype> rows(table.rowCount());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    return rows;
}

// ---- figures ----------------------------------------------------------------

QList<double> ColumnValues(const ResultsTable& table, int column, const QList<qsizetype>& rows) {
    // Takes number cells only, so the result may be shorter than rows, and its positions do not
    // match them. Booleans are left out, although numberAt would give a value for them.
    QList<double> values;
    if (column < 0 || column >= table.columnCount()) {
        return values;
    }
    values.reserve(rows.size());
    for (qsizetype i : rows) {
        if (table.kindAt(i, column) == Kind::Number) {
            values.append(table.numberAt(i, column));
        }
    }
    return values;
}

QList<ColumnSummary> SummarizeColumns(const ResultsTable& table, const QList<qsizetype>& rows) {
    QList<ColumnSummary> summaries;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.kinds.value(c) != ColumnKind::Number) {
            continue;
        }
        StatisticsAccumulator accumulator;
        // Counts the filled cells that are not numbers, so a reader can see what the figures do
        // not cover. Cells of 4, 6, "n/a" and an empty one give a count of 2 with 1 left out; the
        // empty cell appears in neither.
        qsizetype leftOut = 0;
        for (qsizetype i : rows) {
            const Kind kind = table.kindAt(i, c);
            if (kind == Kind::Number) {
                accumulator.add(table.numberAt(i, c));
            } else if (!table.isEmptyAt(i, c)) {
                ++leftOut;
            }
        }
        summaries.append({c, table.headers.at(c), accumulator.result(), leftOut});
    }
    return summaries;
}

QString SessionCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 session") : QStringLiteral("%1 sessions").arg(count);
}

QString ShortestNumber(double value) {
    // Negative zero also compares equal to 0 and ends here.
    if (value == 0) {
        return QStringLiteral("0"); // and never "-0"
    }
    char buffer[64];
    // to_chars without a precision gives the fewest digits that read back as the same double, and
    // it ignores the locale, so a decimal comma cannot break the CSV.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    return QString::fromLatin1(buffer, end - buffer);
}

QString FixedFigure(double value, int places) {
    // Infinity and NaN have no digits to round, so Qt's own text is returned before the digit work
    // begins.
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // The shortest text that reads back as the value, in plain notation: the
    // number as the CSV writes it, so that the text and the CSV agree.
    char buffer[400];
    // Rounding works on these decimal digits and not on the binary value. 2.675 is stored slightly
    // below that, and rounding the stored value would give 2.67; here the digits "2.675" give
    // 2.68.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) {
        return QString::number(value, 'f', places);
    }
    std::string digits(buffer, end);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) {
        // The sign is set aside, so the rounding works on the magnitude and a half goes away from
        // zero: -2.675 becomes -2.68.
        digits.erase(0, 1);
    }
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // The first digit to be dropped decides, and it must be looked at before the resize below cuts
    // it off. That resize also pads short fractions, so "7.5" gets the fraction "50".
    const bool roundUp = fraction.size() > std::size_t(places) && fraction[std::size_t(places)] >= '5';
    fraction.resize(std::size_t(places), '0');
    std::string all = whole + fraction;
    if (roundUp) {
        // Adds one to the last kept digit and carries through nines from the right. 9.996 with two
        // places has the digits "999", which turn to "000".
        std::size_t i = all.size();
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
                continue;
            }
            ++all[i];
            break;
        }
        // i is also 0 when the first digit was merely raised, but then it is at least '1'. A '0'
        // there means that the carry ran out on the left: "000" gets a leading '1', and "1000" is
        // then split into 10.00.
        if (i == 0 && all[0] == '0') {
            all.insert(all.begin(), '1');
        }
    }
    // Split from the right, because the carry may have made the whole part one digit longer.
    whole = all.substr(0, all.size() - std::size_t(places));
    fraction = all.substr(all.size() - std::size_t(places));
    // A negative value that rounds to nothing loses its sign: -0.001 gives "0.00" and not "-0.00".
    const bool zero = all.find_first_not_of('0') == std::string::npos;
    std::string text = (negative && !zero ? "-" : "") + whole;
    if (places > 0) {
        text += '.' + fraction;
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString FormatFigure(double value) {
    // Whole numbers are shown without decimals, so 7 stays "7" while 7.5 becomes "7.50". The size
    // limit keeps the conversion to qint64 within range; larger values go through FixedFigure.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    return FixedFigure(value, 2);
}

QString DeviationText(const ColumnStatistics& statistics) {
    // The deviation is optional in the statistics; "n/a" keeps a missing one apart from a
    // deviation of zero.
    return statistics.standardDeviation ? FixedFigure(*statistics.standardDeviation, 2)
                                        : QStringLiteral("n/a");
}

QStringList SummaryCells(const ColumnSummary& s) {
    const ColumnStatistics& f = s.statistics;
    const bool any = f.count > 0;
    // The order must match the headings in SummaryText, with the left-out count last so that it
    // can be cut off there. Without any number the figures are blank, since a 0 would look like a
    // result.
    return {OneLine(s.header),
            QString::number(f.count),
            any ? FixedFigure(f.mean, 2) : QString(),
            any ? DeviationText(f) : QString(),
            any ? FormatFigure(f.minimum) : QString(),
            any ? FormatFigure(f.maximum) : QString(),
            QString::number(s.leftOut)};
}

namespace {

// Lines of cells as columns two spaces apart, the first column to the left
// and the others to the right (right[i] says so for column i).
QString AlignedText(const QList<QStringList>& lines, const QList<bool>& right) {
    // The first pass finds the widest cell of each column, the second pads to it. Lines may differ
    // in length, so the list of widths grows as needed. Widths count QString units.
    QList<qsizetype> widths;
    for (const QStringList& line : lines) {
        widths.resize(std::max(widths.size(), line.size()), 0);
        for (qsizetype i = 0; i < line.size(); ++i) {
            widths[i] = std::max(widths[i], line.at(i).size());
        }
    }
    QString text;
    for (const QStringList& line : lines) {
        QString out;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i > 0) {
                out += QStringLiteral("  ");
            }
            out +=
                right.value(i) ? line.at(i).rightJustified(widths[i]) : line.at(i).leftJustified(widths[i]);
        }
        // A left-aligned last cell is padded too; this removes the spaces it leaves at the line's
        // end.
        while (out.endsWith(QLatin1Char(' '))) {
            out.chop(1);
        }
        text += out + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QString SummaryText(const QList<ColumnSummary>& summaries) {
    // The "Left out" column appears only when some column left a cell out, so the usual table
    // stays narrower.
    const bool anyLeftOut =
        std::any_of(summaries.begin(), summaries.end(), [](const ColumnSummary& s) { return s.leftOut > 0; });
    QStringList names = {QStringLiteral("Column"), QStringLiteral("Count"), QStringLiteral("Mean"),
                         QStringLiteral("SD"),     QStringLiteral("Min"),   QStringLiteral("Max")};
    if (anyLeftOut) {
        names << QStringLiteral("Left out");
    }
    QList<QStringList> lines{names};
    for (const ColumnSummary& s : summaries) {
        // Cuts each line to the number of headings, which drops the left-out count when its
        // heading is absent. The alignment list below may then be one longer than the line, which
        // does no harm.
        lines.append(SummaryCells(s).mid(0, names.size()));
    }
    return AlignedText(lines, {false, true, true, true, true, true, true});
}

QString CsvField(const QString& field) {
    // Quotes only when a comma, a quote or a line break would otherwise split or garble the field.
    // Inner quotes are doubled: a"b becomes "a""b".
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n'))) {
        return field;
    }
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvTextField(const QString& text) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // A spreadsheet would take a text that begins like this for a formula or lose its first
    // character; the apostrophe marks it as text, so =1+2 is written as '=1+2. The emptiness test
    // must come first because front() needs a character.
    if (!text.isEmpty() && formulaStarts.contains(text.front())) {
        return CsvField(QLatin1Char('\'') + text);
    }
    return CsvField(text);
}

namespace {

QByteArray CsvRecord(const QStringList& fields) {
    // Expects fields that are already quoted where needed, since join adds nothing but the commas.
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// A cell as the CSV and the tool's table write it: numbers shortest, dates
// yyyy-MM-dd, texts as they are.
QString PlainCell(const ResultsTable& table, qsizetype row, int column) {
    switch (table.kindAt(row, column)) {
    case Kind::Empty:
        return {};
    case Kind::Number:
        return ShortestNumber(table.numberAt(row, column));
    case Kind::Boolean:
        return table.numberAt(row, column) != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Date:
        return table.dateAt(row, column).toString(Qt::ISODate);
    case Kind::Text:
    case Kind::Error:
        return table.textAt(row, column);
    }
    return {};
}

} // namespace

QByteArray SummaryCsv(const QList<ColumnSummary>& summaries) {
    // Unlike SummaryText, the "Left out" column is written in every case, so programs that read
    // the CSV find the same columns each time.
    QByteArray csv = CsvRecord({QStringLiteral("Column"), QStringLiteral("Count"), QStringLiteral("Mean"),
                                QStringLiteral("SD"), QStringLiteral("Min"), QStringLiteral("Max"),
                                QStringLiteral("Left out")});
    for (const ColumnSummary& s : summaries) {
        const ColumnStatistics& f = s.statistics;
        const QString leftOut = QString::number(s.leftOut);
        if (f.count == 0) {
            // Without numbers the figures are left blank, but the commas remain and the record
            // keeps its seven fields.
            csv += CsvRecord({CsvTextField(s.header), QStringLiteral("0"), {}, {}, {}, {}, leftOut});
            continue;
        }
        csv += CsvRecord({CsvTextField(s.header), QString::number(f.count), ShortestNumber(f.mean),
                          f.standardDeviation ? ShortestNumber(*f.standardDeviation) : QString(),
                          ShortestNumber(f.minimum), ShortestNumber(f.maximum), leftOut});
    }
    return csv;
}

QString ResultsText(const ResultsTable& table, const QList<qsizetype>& rows) {
    QList<QStringList> lines;
    QStringList names;
    for (const QString& header : table.headers) {
        // Headers and cells are brought onto one line, because a line break inside a cell would
        // tear the aligned columns apart.
        names << OneLine(header);
    }
    lines.append(names);
    for (qsizetype i : rows) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c) {
            cells << OneLine(PlainCell(table, i, c));
        }
        lines.append(cells);
    }
    QList<bool> right;
    for (int c = 0; c < table.columnCount(); ++c) {
        // kinds.value gives a default instead of failing if the table was not classified.
        right << (table.kinds.value(c) == ColumnKind::Number);
    }
    // The first column is the client's: to the left whatever it holds.
    if (!right.isEmpty()) {
        right[0] = false;
    }
    return AlignedText(lines, right);
}

QByteArray ResultsCsv(const ResultsTable& table, const QList<qsizetype>& rows) {
    QStringList headers;
    for (const QString& header : table.headers) {
        headers << CsvTextField(header);
    }
    QByteArray csv = CsvRecord(headers);
    for (qsizetype i : rows) {
        QStringList fields;
        fields.reserve(table.columnCount());
        for (int c = 0; c < table.columnCount(); ++c) {
            const Kind kind = table.kindAt(i, c);
            const QString text = PlainCell(table, i, c);
            // Only texts and errors may get the apostrophe. Numbers go through CsvField, so that
            // -5 stays a number and does not become '-5.
            fields.append(kind == Kind::Text || kind == Kind::Error ? CsvTextField(text) : CsvField(text));
        }
        csv += CsvRecord(fields);
    }
    return csv;
}

QString FindTestBesideWorkbook(const QString& workbookPath, const QString& title) {
    // Without a title there is nothing to compare, and a test whose own title is empty would match
    // by chance.
    if (title.isEmpty()) {
        return {};
    }
    const QFileInfo workbook(workbookPath);
    const QDir folder = workbook.absoluteDir();
    const QString workbookName = workbook.completeBaseName();
    QString found;
    // Sorted by name, so the same folder gives the same answer on each call.
    const QStringList names =
        folder.entryList({QStringLiteral("*.qvr")}, QDir::Files | QDir::Readable, QDir::Name);
    // Each candidate is loaded and parsed in full to learn its title, so the number of files tried
    // is capped at 500; tests further down the order are not found.
    for (const QString& name : names.mid(0, 500)) {
        TestDocument doc;
        const QString path = folder.filePath(name);
        // A file that cannot be loaded or parsed is passed over, so one damaged test does not keep
        // the others from being found.
        if (!LoadTestFile(doc, path)) {
            continue;
        }
        try {
            ParseTest(doc);
        } catch (const FileFormatError&) {
            continue;
        }
        if (doc.TestTitle != title) {
            continue;
        }
        // Several tests may share a title. One whose file name begins the workbook's name wins at
        // once: for "Memory results.xlsx" that is "Memory.qvr". Otherwise the first match in name
        // order is kept and returned after the loop.
        if (workbookName.startsWith(QFileInfo(name).completeBaseName())) {
            return path;
        }
        if (found.isEmpty()) {
            found = path;
        }
    }
    return found;
}

} // namespace quillet
