// The built-in workbook engine: Office Open XML workbooks (the content of an
// .xlsx file) read and written in-process.
//
// Opening a workbook reads the whole package and edits its first worksheet
// only; every other part (other sheets, styles, shared strings, column
// widths, formulas) is written back as it was read. Texts are written as
// inline strings, numbers as numbers, dates as date numbers with a date style
// added to the workbook's styles.
#pragma once

#include "platform/workbook.h"

#include <memory>

namespace quillet {

class OoxmlWorkbookEngine : public WorkbookEngine {
public:
    OoxmlWorkbookEngine();
    ~OoxmlWorkbookEngine() override;
    OoxmlWorkbookEngine(const OoxmlWorkbookEngine&) = delete;
    OoxmlWorkbookEngine& operator=(const OoxmlWorkbookEngine&) = delete;

    WorkbookFailure open(const QString& path) override;
    WorkbookFailure add() override;
    CellValue cell(int row, int column) const override;
    WorkbookFailure setCell(int row, int column, const CellValue& value) override;
    WorkbookFailure save() override;
    WorkbookFailure saveAs(const QString& path) override;
    QString fileForUser(WorkbookFailure* failure) override;
    void quit() override;

    // Where copies of unsaved workbooks go for the user; by default a folder
    // of the system's temporary location.
    QString userCopyFolder;

    // Excel's limits of a worksheet.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767;

private:
    struct Workbook;
    std::unique_ptr<Workbook> active;
};

// The lock file a spreadsheet application keeps beside a workbook it has open
// (LibreOffice's ".~lock.NAME#", Excel's "~$NAME"); empty when there is none.
QString WorkbookLockFile(const QString& path);

// "A", "B", ... "Z", "AA" for columns 1, 2, ... 26, 27.
QString ColumnLetters(int column);

} // namespace quillet
