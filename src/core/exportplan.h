// The export of a session's results to a workbook, without windows: the
// columns and their headers, the row of values, the workbook's path, and the
// steps that open, fill and save the workbook. The session window runs these
// steps with its dialogs between them; the command line runs them alone.
#pragma once

#include "platform/workbook.h"

#include <QDate>
#include <QList>
#include <QString>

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
// Enters the export folder, making it when missing; a folder that can be
// neither entered nor made is reported with "Can't make directory: " and
// left out. Cuts ExcelFileName at its first "." in the document itself.
// Relative folders are taken from the current folder when the export starts.
QString ExportWorkbookPath(TestDocument& doc, const QString& clientName, const QString& defaultDirectory,
                           Platform& platform);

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

enum class OpenStatus { Opened = 0, NotOpened = 1, InUse = 2 };

// Opens path as the active workbook. InUse when a spreadsheet application
// has it open (nothing must be written then); NotOpened for any other failure,
// when a new workbook is to be made.
OpenStatus OpenWorkbookForExport(WorkbookEngine& engine, const QString& path, RememberedFailure& failure);

// A new workbook's title (row 1) and header row (row 3).
void WriteWorkbookHeader(WorkbookEngine& engine, const QString& title, const QList<ExportColumn>& columns,
                         RememberedFailure& failure);

// The first row from row 3 on whose first cell is empty.
int FirstEmptyExportRow(const WorkbookEngine& engine);

// Writes the values into row, then sets every empty cell of the row up to the
// last column to the number 0.
void WriteExportRow(WorkbookEngine& engine, int row, const QList<CellValue>& values,
                    RememberedFailure& failure);

// The whole append without windows, for results entered from paper: opens
// the workbook at path or makes it, writes the row, saves. Answers the failure
// (number 0 when saved) and the row written.
WorkbookFailure AppendExportRow(WorkbookEngine& engine, const QString& path, const TestDocument& doc,
                                const ProgramSettings& settings, const SessionAnswers& answers,
                                const QString& clientName, const QDate& today, int* rowWritten = nullptr);

} // namespace quillet
