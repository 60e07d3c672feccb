// The workbook engine: what the export needs of a spreadsheet application.
//
// One workbook is active at a time. Cells are addressed by row and column,
// both from 1, on the workbook's active worksheet (the one a spreadsheet
// application shows first). Operations answer a
// WorkbookFailure: number 0 means success, any other number comes with a
// description that says what went wrong.
#pragma once

#include <QDate>
#include <QString>

namespace quillet {

// Numbers of the failures the workbook engine reports. They follow the
// numbering spreadsheet automation has always used, so that messages read as
// users know them.
namespace WorkbookError {
constexpr int FileNotFound = 53;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathAccess = 75; // "Path/File access error": a read-only file, a name that is no workbook
constexpr int DamagedWorkbook = 321;
constexpr int FileInUse = 462;  // the workbook is open in a spreadsheet application
constexpr int NoWorkbook = 91;  // an operation that needs an active workbook had none
constexpr int BadCell = 9;      // a cell outside the worksheet
constexpr int DeviceError = 57; // any other failure of the file system
constexpr int Busy =
    10; // "temporarily locked": another export held the workbook longer than the engine waits
constexpr int OutOfMemory = 7;
} // namespace WorkbookError

struct WorkbookFailure {
    int number = 0;
    QString description;

    bool failed() const { return number != 0; }
};

// A cell's value as a spreadsheet holds it.
struct CellValue {
    enum class Kind { Empty, Text, Number, Boolean, Date, Error };
    Kind kind = Kind::Empty;
    QString text;      // Text; Error holds the error's code ("#DIV/0!")
    double number = 0; // Number; Boolean holds 0 or 1
    QDate date;        // Date

    static CellValue Empty() { return {}; }
    static CellValue Text(const QString& text) { return {Kind::Text, text, 0, {}}; }
    static CellValue Number(double value) { return {Kind::Number, {}, value, {}}; }
    static CellValue Boolean(bool value) { return {Kind::Boolean, {}, value ? 1.0 : 0.0, {}}; }
    static CellValue Date(const QDate& date) { return {Kind::Date, {}, 0, date}; }

    // Empty as a spreadsheet's formulas see it: no value, or the empty text.
    bool isEmpty() const { return kind == Kind::Empty || (kind == Kind::Text && text.isEmpty()); }
    // The value as text, as a plain reader would show it (dates as yyyy-MM-dd).
    QString toString() const;

    friend bool operator==(const CellValue&, const CellValue&) = default;
};

class WorkbookEngine {
public:
    virtual ~WorkbookEngine() = default;

    // Opens the workbook at path and makes it the active one. A workbook that
    // a spreadsheet application has open (its lock file beside it) fails with
    // FileInUse and is not read.
    virtual WorkbookFailure open(const QString& path) = 0;
    // Takes the exclusive lock of the workbook at path (which need not exist
    // yet) for a whole read-modify-write: other processes' exports wait until
    // unlock(). The wait is bounded: a lock another export keeps longer fails
    // with Busy. A save under the lock also removes what killed saves of the
    // same workbook left behind.
    virtual WorkbookFailure lock(const QString& path) = 0;
    virtual void unlock() = 0;
    // Makes a new, empty workbook the active one; it has no file yet.
    virtual WorkbookFailure add() = 0;

    // The active workbook's cell; empty when there is none.
    virtual CellValue cell(int row, int column) const = 0;
    virtual WorkbookFailure setCell(int row, int column, const CellValue& value) = 0;
    // The first row from `from` on whose cells are all empty.
    virtual int firstEmptyRow(int from) const = 0;

    // Writes the active workbook to the file it was opened from. Atomic: when
    // it fails, the file is as it was.
    virtual WorkbookFailure save() = 0;
    // Writes the active workbook under path, which becomes its file. An
    // existing file other than the workbook's own is not replaced.
    virtual WorkbookFailure saveAs(const QString& path) = 0;

    // A file holding the active workbook as it is now, for the desktop to open:
    // its own file when everything is saved, otherwise a copy in a private
    // temporary folder (so that unsaved results can still be saved by hand).
    // Empty, with *failure set, when there is no workbook or no copy could be made.
    virtual QString fileForUser(WorkbookFailure* failure) = 0;

    // Closes the active workbook without saving.
    virtual void quit() = 0;
};

} // namespace quillet
