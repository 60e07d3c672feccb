// Results workbooks for the tests and the benchmark, written with the
// workbook engine in the export's layout.
#pragma once

#include "core/resultstable.h"
#include "workbook/workbookooxml.h"

#include <QDate>
#include <QList>
#include <QStringList>

namespace quillet {

// Writes title, headers and rows (rows from 4 on) to path; false on failure.
inline bool WriteResultsWorkbook(const QString& path, const QString& title, const QStringList& headers,
                                 const QList<QList<CellValue>>& rows) {
    // A new engine must get a sheet from add() before cells can be set, so a failed add() ends the
    // helper before anything is written.
    OoxmlWorkbookEngine engine;
    if (engine.add().failed()) {
        return false;
    }
    engine.setCell(ResultsTitleRow, 1, CellValue::Text(title));
    for (int c = 0; c < headers.size(); ++c) {
        engine.setCell(ResultsHeaderRow, c + 1, CellValue::Text(headers.at(c)));
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            // Sheet columns count from 1 and the lists from 0, hence c + 1. Each row is written to
            // its own length, so a row may be longer or shorter than the headers.
            engine.setCell(ResultsFirstDataRow + r, c + 1, rows.at(r).at(c));
        }
    }
    return !engine.saveAs(path).failed();
}

// The small workbook whose figures the tests work out by hand.
inline const QStringList StressHeaders = {QStringLiteral("Client"),      QStringLiteral("Date"),
                                          QStringLiteral("Total Score"), QStringLiteral("Sleep"),
                                          QStringLiteral("Tension"),     QStringLiteral("Q.1 ")};

// Each total is sleep plus tension, e.g. Cleo 6 + 4 = 10. Bob and Dan share tension 2, which gives
// the sorting test its tie, and names and dates rise together. Changing a figure here changes
// expected values in many tests.
inline QList<QList<CellValue>> StressRows() {
    // The arguments follow the order of StressHeaders; the cells carry no names, so the two must
    // be changed together.
    auto row = [](const char* client, QDate date, double total, double sleep, double tension, double q1) {
        return QList<CellValue>{CellValue::Text(QString::fromUtf8(client)),
                                CellValue::Date(date),
                                CellValue::Number(total),
                                CellValue::Number(sleep),
                                CellValue::Number(tension),
                                CellValue::Number(q1)};
    };
    return {row("Ann", QDate(2026, 3, 1), 4, 3, 1, 2), row("Bob", QDate(2026, 3, 5), 7, 5, 2, 2),
            row("Cleo", QDate(2026, 3, 9), 10, 6, 4, 1), row("Dan", QDate(2026, 4, 2), 3, 1, 2, 1)};
}

// A large workbook: rows sessions of a test with the usual columns.
inline bool WriteLargeResultsWorkbook(const QString& path, int rows) {
    OoxmlWorkbookEngine engine;
    if (engine.add().failed()) {
        return false;
    }
    engine.setCell(ResultsTitleRow, 1, CellValue::Text(QStringLiteral("Stress Check")));
    const QStringList headers = {QStringLiteral("Client"), QStringLiteral("Date"),
                                 QStringLiteral("Total Score"), QStringLiteral("Sleep"),
                                 QStringLiteral("Tension")};
    for (int c = 0; c < headers.size(); ++c) {
        engine.setCell(ResultsHeaderRow, c + 1, CellValue::Text(headers.at(c)));
    }
    const QDate start(2025, 1, 1);
    for (int r = 0; r < rows; ++r) {
        const int row = ResultsFirstDataRow + r;
        // Sleep runs through 0..5 and tension through 0..6, so the figures are the same on each
        // run and repeat after 42 rows. Row r = 10 gets 70 % 6 = 4 and 50 % 7 = 1, a total of 5.
        const int sleep = (r * 7) % 6;
        const int tension = (r * 5) % 7;
        engine.setCell(row, 1, CellValue::Text(QStringLiteral("Client %1").arg(r + 1)));
        // The dates start again after 365 rows, so they stay within 2025 however many rows are
        // asked for.
        engine.setCell(row, 2, CellValue::Date(start.addDays(r % 365)));
        engine.setCell(row, 3, CellValue::Number(sleep + tension));
        engine.setCell(row, 4, CellValue::Number(sleep));
        engine.setCell(row, 5, CellValue::Number(tension));
    }
    return !engine.saveAs(path).failed();
}

} // namespace quillet
