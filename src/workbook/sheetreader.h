// Reading a workbook's active worksheet as a stream, for the results
// overview and the tool: the package is opened with libzip and only read
// (never locked or written, so a workbook open in a spreadsheet application
// reads as well), the shared strings and the styles' date formats are read
// first, then the sheet's rows are unpacked and read cell by cell as they
// come, without a document tree. Only elements of the spreadsheet namespace
// count, whatever prefix they carry. Rows and cells without their optional
// reference follow the one before.
//
// A workbook that cannot be read as it claims (a cell that refers to a shared
// string that is not there, a number that is none) is a failure naming the
// sheet's part and the cell, never an empty sheet.
#pragma once

#include "core/resultstable.h"
#include "platform/workbook.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillet {

class SheetReader {
public:
    // Parts held whole (shared strings, styles, the workbook) are refused
    // above this size; the sheet itself is streamed and may be larger.
    static constexpr quint64 MaxPartSize = quint64(256) << 20;
    static constexpr quint64 MaxSheetSize = quint64(4) << 30;
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    SheetReader();
    ~SheetReader();
    SheetReader(const SheetReader&) = delete;
    SheetReader& operator=(const SheetReader&) = delete;

    // Opens the package at path and reads what the sheet's cells refer to.
    WorkbookFailure open(const QString& path);

    // Called before each piece of the sheet is unpacked; answering false
    // stops the reading (nextRow answers false, cancelled() true).
    void setContinue(std::function<bool()> keepGoing);

    // Reads the sheet's next row: afterwards row() is its number and cells()
    // its first `columns` cells (cells()[c] is column c + 1); later cells are
    // read, checked and dropped. False at the end of the sheet, when stopped
    // and on failure (failure() says which).
    bool nextRow(int columns);
    int row() const;
    const CellValue* cells() const;

    const WorkbookFailure& failure() const;
    bool cancelled() const;
    // The share of the sheet's bytes unpacked so far, 0 to 1.
    double fraction() const;
    // The sheet's part name ("xl/worksheets/sheet1.xml").
    QString sheetPart() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// Reads the results workbook at path into a table (the export's layout,
// see ResultsTableBuilder). Progress is told about once per piece of the
// sheet unpacked; it stops the reading by answering false.
ResultsLoad ReadResultsWorkbook(const QString& path, const ResultsProgress& progress = {});

// The most cells a results table read from a workbook holds (sessions times
// columns): beyond it the workbook is refused as too large.
constexpr qint64 MaxResultsCells = qint64(32) << 20;

} // namespace quillet
