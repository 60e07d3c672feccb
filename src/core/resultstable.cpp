#include "core/resultstable.h"

#include "document/testreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillet {

namespace {

// How many rows hold sessions, for the progress bar only: the last filled
// first cell found by doubling and halving. The rows are then read one by
// one up to the first empty one, which is what decides.
qsizetype ExpectedRows(const WorkbookEngine& engine) {
    auto filled = [&engine](qint64 row) { return !engine.cell(int(row), 1).isEmpty(); };
    if (!filled(ResultsFirstDataRow)) {
        return 0;
    }
    constexpr qint64 maxRow = 1048576;
    qint64 good = ResultsFirstDataRow;
    qint64 step = 1;
    while (good + step <= maxRow && filled(good + step)) {
        good += step;
        step *= 2;
    }
    qint64 bad = std::min(good + step, maxRow + 1);
    while (bad - good > 1) {
        const qint64 mid = good + (bad - good) / 2;
        (filled(mid) ? good : bad) = mid;
    }
    return qsizetype(good - ResultsFirstDataRow + 1);
}

QDate DateOf(const CellValue& cell) {
    if (cell.kind == CellValue::Kind::Date) {
        return cell.date;
    }
    if (cell.kind == CellValue::Kind::Text) {
        return QDate::fromString(cell.text.trimmed(), Qt::ISODate);
    }
    return {};
}

} // namespace

ResultsLoad ReadResultsWorkbook(WorkbookEngine& engine, const QString& path,
                                const ResultsProgress& progress) {
    ResultsLoad load;
    load.failure = engine.open(path);
    if (load.failure.number == WorkbookError::FileInUse) {
        // Open in a spreadsheet application: the engine will not open it for
        // writing, but the results only need reading, so a private copy is read.
        QTemporaryDir copyFolder;
        const QString copy = copyFolder.filePath(QFileInfo(path).fileName());
        if (copyFolder.isValid() && QFile::copy(path, copy)) {
            load.failure = engine.open(copy);
            if (!load.failure.failed()) {
                ResultsLoad read = ReadResultsTable(engine, progress);
                engine.quit();
                return read;
            }
        }
    }
    if (load.failure.failed()) {
        return load;
    }
    load = ReadResultsTable(engine, progress);
    return load;
}

ResultsLoad ReadResultsTable(const WorkbookEngine& engine, const ResultsProgress& progress) {
    ResultsLoad load;
    ResultsTable& table = load.table;
    table.title = engine.cell(ResultsTitleRow, 1).toString();
    constexpr int maxColumns = 16384;
    for (int c = 1; c <= maxColumns; ++c) {
        const CellValue header = engine.cell(ResultsHeaderRow, c);
        if (header.isEmpty()) {
            break;
        }
        table.headers.append(header.toString());
    }
    const int columns = table.columnCount();
    if (columns == 0) {
        return load;
    }
    const qsizetype expected = ExpectedRows(engine);
    table.rows.reserve(expected);
    if (progress && !progress(0, expected)) {
        load.cancelled = true;
        return load;
    }
    for (int r = ResultsFirstDataRow;; ++r) {
        CellValue first = engine.cell(r, 1);
        if (first.isEmpty()) {
            break;
        }
        QList<CellValue> row;
        row.reserve(columns);
        row.append(std::move(first));
        for (int c = 2; c <= columns; ++c) {
            row.append(engine.cell(r, c));
        }
        table.rows.append(std::move(row));
        const qsizetype done = table.rows.size();
        if (progress && done % 1024 == 0 && !progress(done, std::max(expected, done))) {
            load.cancelled = true;
            table.rows.clear();
            return load;
        }
    }
    if (progress) {
        progress(table.rows.size(), table.rows.size());
    }
    ClassifyColumns(table);
    return load;
}

void ClassifyColumns(ResultsTable& table) {
    const int columns = table.columnCount();
    table.kinds.fill(ColumnKind::Text, columns);
    table.clientColumn = int(table.headers.indexOf(QStringLiteral("Client")));
    table.dateColumn = int(table.headers.indexOf(QStringLiteral("Date")));
    table.totalColumn = int(table.headers.indexOf(QStringLiteral("Total Score")));
    for (int c = 0; c < columns; ++c) {
        bool anyNumber = false;
        bool anyDate = false;
        bool other = false;
        for (const QList<CellValue>& row : table.rows) {
            const CellValue& cell = row.at(c);
            if (cell.isEmpty()) {
                continue;
            }
            if (cell.kind == CellValue::Kind::Number) {
                anyNumber = true;
            } else if (cell.kind == CellValue::Kind::Date) {
                anyDate = true;
            } else {
                other = true;
            }
        }
        if (c == table.clientColumn || other || (anyNumber && anyDate)) {
            // The export writes 0 for an empty client name: the client column
            // stays text however many zeros it holds.
            continue;
        }
        if (anyNumber) {
            table.kinds[c] = ColumnKind::Number;
        } else if (anyDate) {
            table.kinds[c] = ColumnKind::Date;
        }
    }
    // A workbook whose "Date" column holds text dates still filters by date.
    if (table.dateColumn < 0) {
        table.dateColumn = int(table.kinds.indexOf(ColumnKind::Date));
    }
}

bool ResultsFilter::matches(const ResultsTable& table, const QList<CellValue>& row) const {
    if (from.isValid() || to.isValid()) {
        if (table.dateColumn < 0) {
            return false;
        }
        const QDate date = DateOf(row.at(table.dateColumn));
        if (!date.isValid() || (from.isValid() && date < from) || (to.isValid() && date > to)) {
            return false;
        }
    }
    const QString name = client.trimmed();
    if (!name.isEmpty()) {
        if (table.clientColumn < 0) {
            return false;
        }
        const CellValue& cell = row.at(table.clientColumn);
        if (cell.kind != CellValue::Kind::Text || !cell.text.contains(name, Qt::CaseInsensitive)) {
            return false;
        }
    }
    return true;
}

QList<qsizetype> FilteredRows(const ResultsTable& table, const ResultsFilter& filter) {
    if (!filter.active()) {
        return AllRows(table);
    }
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        if (filter.matches(table, table.rows.at(i))) {
            rows.append(i);
        }
    }
    return rows;
}

QList<qsizetype> AllRows(const ResultsTable& table) {
    QList<qsizetype> rows(table.rows.size());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    return rows;
}

QList<double> ColumnValues(const ResultsTable& table, int column, const QList<qsizetype>& rows) {
    QList<double> values;
    if (column < 0 || column >= table.columnCount()) {
        return values;
    }
    values.reserve(rows.size());
    for (qsizetype i : rows) {
        const CellValue& cell = table.rows.at(i).at(column);
        if (cell.kind == CellValue::Kind::Number) {
            values.append(cell.number);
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
        for (qsizetype i : rows) {
            const CellValue& cell = table.rows.at(i).at(c);
            if (cell.kind == CellValue::Kind::Number) {
                accumulator.add(cell.number);
            }
        }
        summaries.append({c, table.headers.at(c), accumulator.result()});
    }
    return summaries;
}

QString FormatFigure(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'f', 2);
}

QString SummaryText(const QList<ColumnSummary>& summaries) {
    const QStringList names = {QStringLiteral("Column"), QStringLiteral("Count"), QStringLiteral("Mean"),
                               QStringLiteral("SD"),     QStringLiteral("Min"),   QStringLiteral("Max")};
    QList<QStringList> lines{names};
    for (const ColumnSummary& s : summaries) {
        const ColumnStatistics& f = s.statistics;
        const bool any = f.count > 0;
        lines.append({s.header, QString::number(f.count), any ? QString::number(f.mean, 'f', 2) : QString(),
                      any ? QString::number(f.standardDeviation, 'f', 2) : QString(),
                      any ? FormatFigure(f.minimum) : QString(), any ? FormatFigure(f.maximum) : QString()});
    }
    QList<qsizetype> widths(names.size(), 0);
    for (const QStringList& line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            widths[i] = std::max(widths[i], line.at(i).size());
        }
    }
    QString text;
    for (const QStringList& line : lines) {
        QString out = line.at(0).leftJustified(widths[0]);
        for (qsizetype i = 1; i < line.size(); ++i) {
            out += QStringLiteral("  ") + line.at(i).rightJustified(widths[i]);
        }
        while (out.endsWith(QLatin1Char(' '))) {
            out.chop(1);
        }
        text += out + QLatin1Char('\n');
    }
    return text;
}

QString CsvField(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n'))) {
        return field;
    }
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

QByteArray CsvRecord(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += QLatin1Char(',');
        }
        line += CsvField(fields.at(i));
    }
    return line.toUtf8() + "\r\n";
}

QString CsvNumber(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QByteArray SummaryCsv(const QList<ColumnSummary>& summaries) {
    QByteArray csv = CsvRecord({QStringLiteral("Column"), QStringLiteral("Count"), QStringLiteral("Mean"),
                                QStringLiteral("SD"), QStringLiteral("Min"), QStringLiteral("Max")});
    for (const ColumnSummary& s : summaries) {
        const ColumnStatistics& f = s.statistics;
        if (f.count == 0) {
            csv += CsvRecord({s.header, QStringLiteral("0"), {}, {}, {}, {}});
            continue;
        }
        csv += CsvRecord({s.header, QString::number(f.count), CsvNumber(f.mean),
                          CsvNumber(f.standardDeviation), CsvNumber(f.minimum), CsvNumber(f.maximum)});
    }
    return csv;
}

QByteArray ResultsCsv(const ResultsTable& table, const QList<qsizetype>& rows) {
    QByteArray csv = CsvRecord(table.headers);
    for (qsizetype i : rows) {
        QStringList fields;
        fields.reserve(table.columnCount());
        for (const CellValue& cell : table.rows.at(i)) {
            fields.append(cell.toString());
        }
        csv += CsvRecord(fields);
    }
    return csv;
}

QString FindTestBesideWorkbook(const QString& workbookPath, const QString& title) {
    if (title.isEmpty()) {
        return {};
    }
    const QFileInfo workbook(workbookPath);
    const QDir folder = workbook.absoluteDir();
    const QString workbookName = workbook.completeBaseName();
    QString found;
    const QStringList names =
        folder.entryList({QStringLiteral("*.qvr")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names.mid(0, 500)) {
        TestDocument doc;
        const QString path = folder.filePath(name);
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
