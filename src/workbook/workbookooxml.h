// The built-in workbook engine: Office Open XML workbooks (the content of an
// .xlsx file) read and written in-process.
//
// Opening a workbook reads its package's directory and the parts it needs;
// it edits the active worksheet only. Every part it does not change (charts,
// images, other sheets without formulas, shared strings) is copied into the
// saved package as it was stored, without unpacking it. Texts are written as
// inline strings, numbers as numbers, dates as date numbers with a date style
// added to the workbook's styles. Formula cells lose their cached results and
// the workbook asks for a full recalculation when it is opened, so that
// spreadsheet applications show figures that count the new row.
#pragma once

#include "platform/savefile.h"
#include "platform/workbook.h"

#include <chrono>
#include <memory>

namespace pugi {
class xml_node;
}

namespace quillet {

class OoxmlWorkbookEngine : public WorkbookEngine {
public:
    OoxmlWorkbookEngine();
    ~OoxmlWorkbookEngine() override;
    OoxmlWorkbookEngine(const OoxmlWorkbookEngine&) = delete;
    OoxmlWorkbookEngine& operator=(const OoxmlWorkbookEngine&) = delete;

    WorkbookFailure open(const QString& path) override;
    WorkbookFailure add() override;
    WorkbookFailure lock(const QString& path) override;
    void unlock() override;
    CellValue cell(int row, int column) const override;
    WorkbookFailure setCell(int row, int column, const CellValue& value) override;
    int firstEmptyRow(int from) const override;
    WorkbookFailure save() override;
    WorkbookFailure saveAs(const QString& path) override;
    QString fileForUser(WorkbookFailure* failure) override;
    void quit() override;

    // Where copies of unsaved workbooks go for the user; by default a folder
    // of the system's temporary location. Every copy gets a name of its own.
    QString userCopyFolder;
    // How long lock() waits for another export to finish.
    std::chrono::milliseconds lockWait{10000};
    // Tests: the sheet made of reused deflate blocks gets a wrong checksum,
    // as a fault of its plan would give it, so that the check of the
    // written sheet before the rename is seen to catch it.
    bool misstatePlannedSheet = false;
    // What a part read whole as a document may take (MaxDocumentMemory);
    // tests lower it rather than make workbooks of gigabytes.
    quint64 documentMemoryBudget = MaxDocumentMemory;

    // Excel's limits of a worksheet.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767;
    // A package whose parts unpack to more than these is a damaged workbook,
    // not one to unpack into memory.
    static constexpr quint64 MaxPartSize = quint64(256) << 20;
    static constexpr quint64 MaxTotalSize = quint64(512) << 20;
    // A part read whole as a document (a sheet with formulas, or one that
    // cannot be read row by row) is refused when its document would take
    // more memory than this.
    static constexpr quint64 MaxDocumentMemory = quint64(1) << 30;

private:
    struct Workbook;
    WorkbookFailure openFile(const QString& path);
    void removeStaleSaves(const QString& path);
    CellValue valueOf(pugi::xml_node cell) const;
    std::unique_ptr<Workbook> active;
    FileLock fileLock;
};

// The lock file a spreadsheet application keeps beside a workbook it has open
// (LibreOffice's ".~lock.NAME#", Excel's "~$NAME"); empty when there is none.
QString WorkbookLockFile(const QString& path);

// "A", "B", ... "Z", "AA" for columns 1, 2, ... 26, 27.
QString ColumnLetters(int column);

} // namespace quillet
