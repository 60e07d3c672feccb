// The export of a session's results to a workbook, without windows: the
// columns and their headers, the row of values, the workbook's path, and the
// steps that open, fill and save the workbook. The session window runs these
// steps with its dialogs between them; the command line runs them alone.
#pragma once

#include "core/testpaths.h"
#include "platform/spreadsheetlock.h"
#include "platform/workbook.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace quillet {

class Platform;
class TestDocument;
struct ProgramSettings;
struct SessionAnswers;

struct ExportColumn {
    enum class Kind { Client, Date, TotalScore, Subscale, Answer };
    Kind kind = Kind::Client;
    int index = 0; // the sub-scale or the question
    QString header;

    friend bool operator==(const ExportColumn&, const ExportColumn&) = default;
};

// The included columns in their order: client (flag 28), date (29), total
// score (31), one per sub-scale (30), then one per question whose kind is
// included (25 multichoice, 26 short, 27 long answers), headed with the
// question label around its number.
QList<ExportColumn> ExportColumns(const TestDocument& doc, const ProgramSettings& settings);

// The value of each column for this session: the client's name, today's date,
// the scores from the session's one scoring function, the chosen option's
// number (0 when none) or the typed answer.
QList<CellValue> ExportRowValues(const QList<ExportColumn>& columns, const TestDocument& doc,
                                 const SessionAnswers& answers, const QString& clientName,
                                 const QDate& today);

// The workbook's path, from the test's folder and file name, the client's
// name (flags 20 and 21, made safe as a name first) and the default folder.
// A relative export folder is taken from workingFolder (the program's
// DefaultDirectory). Nothing is made: a missing folder is made when the
// workbook is written (MakeFolderForWriting), and one that is neither there
// nor could be made is reported with "Can't make directory: " and left out.
// Cuts ExcelFileName at its first "." in the document itself; control
// characters of the names become "_". The workbook's own name always ends in
// ".exl"; the plan says whether it lies outside the working folder.
PlannedFile ExportWorkbookPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                               Platform& platform);
// The same, telling the folder that cannot be made to `say` instead of a
// message box (for callers without windows).
PlannedFile ExportWorkbookPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                               const std::function<void(const QString&)>& say);

// The most recent failure of the export's steps: a failing step is passed
// over, and the failure is tested at fixed points.
struct RememberedFailure {
    WorkbookFailure last;
    void remember(const WorkbookFailure& failure) {
        if (failure.failed()) {
            last = failure;
        }
    }
    bool remembered() const { return last.number > 0; }
    void clear() { last = {}; }
};

enum class OpenStatus {
    Opened = 0,
    NotOpened = 1, // a new workbook is to be made
    InUse = 2,     // a spreadsheet application has it open: nothing is written
    Busy = 3,      // its lock was not had (another export kept it): nothing is written
    NoColumns = 4, // the test chooses no columns to export: nothing is opened or written
};

// Opens path as the active workbook.
OpenStatus OpenWorkbookForExport(WorkbookEngine& engine, const QString& path, RememberedFailure& failure);

// A new workbook's title (row 1) and header row (row 3).
void WriteWorkbookHeader(WorkbookEngine& engine, const QString& title, const QList<ExportColumn>& columns,
                         RememberedFailure& failure);

// The first row from row 3 on whose cells are all empty: a note in column B
// keeps its row as much as a name in column A.
int FirstEmptyExportRow(const WorkbookEngine& engine);

// Writes the values into row, then sets every empty cell of the row up to the
// last column to the number 0.
void WriteExportRow(WorkbookEngine& engine, int row, const QList<CellValue>& values,
                    RememberedFailure& failure);

// What an export tells while it runs. The progress window shows the steps;
// the command line prints what it passes over.
class ExportObserver {
public:
    virtual ~ExportObserver() = default;
    // The step the export is at: "Opening Excel for Export", "Creating New
    // Excel Export File", "Exporting Test Data to Excel File", "Saving " + path.
    virtual void progress(const QString& step) = 0;
    // A failure the export passes over and goes on from (a new workbook that
    // could not be made); the failures that end it are in the outcome.
    virtual void passedOver(const WorkbookFailure& failure) { (void)failure; }
};

// One row of results and where it goes.
struct ExportRequest {
    QString path;
    QString title; // written into a new workbook's first cell
    QList<ExportColumn> columns;
    QList<CellValue> values;
};

struct ExportOutcome {
    OpenStatus opened = OpenStatus::Opened;
    // The last failure remembered; number 0 when the row was saved.
    WorkbookFailure failure;
    int row = 0; // the row written (0 when nothing was written)
    // InUse: the spreadsheet application's lock file beside the workbook.
    SpreadsheetLock lockFile;

    bool saved() const { return opened != OpenStatus::NoColumns && !failure.failed(); }
};

// What the user is told when the test chooses no columns to export: nothing
// was written to path, why, and where the columns are chosen.
QString NoExportColumnsText(const QString& path);

// What the message about a workbook in use says of its lock file: its path,
// the owner it records and, when stale, that its owner no longer runs here.
QString SpreadsheetLockText(const SpreadsheetLock& lock);

// The export's steps, the same for the session and the command line: opens
// the workbook or makes a new one with its title and header row, writes the
// row into the first empty row and saves, all under the workbook's lock. A
// request without values (the test chooses no columns) ends it at once with
// NoColumns: no file is touched. A
// workbook in use or locked ends it at once with nothing written. A workbook
// that exists but cannot be read (a read error, no permission) is not
// replaced: the row goes into a new workbook that is not saved (the caller
// may hand a copy of it to the user), and the failure is the read's. The engine's workbook stays active
// afterwards (for the user to see it or to quit it).
ExportOutcome RunExport(WorkbookEngine& engine, const ExportRequest& request, ExportObserver& observer);

// RunExport's steps for a caller that holds the workbook's lock already (to
// do more under the same lock, as the import of results does).
ExportOutcome RunExportHoldingLock(WorkbookEngine& engine, const ExportRequest& request,
                                   ExportObserver& observer);

} // namespace quillet
