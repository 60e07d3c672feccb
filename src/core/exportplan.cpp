/*
 * Turns a session's answers into one row of a workbook and saves it. ExportColumns decides the
 * columns, and ExportRowValues walks that same list, so the nth value belongs under the nth
 * header; both must be given the same document. ExportWorkbookPath plans the target. RunExport
 * takes the workbook's lock and passes on to RunExportHoldingLock, which opens or creates the
 * workbook, finds the row, fills it and saves. Failing engine steps are collected in a
 * RememberedFailure, whose latest entry decides the outcome.
 */
#include "core/exportplan.h"

#include "core/registryandoffice.h"
#include "core/scoring.h"
#include "core/sessionanswers.h"
#include "core/settings.h"
#include "core/testpaths.h"
#include "document/testdocument.h"
#include "platform/platform.h"

#include <QFileInfo>

namespace quillet {

// The order of these blocks is the order of the cells in the workbook. Rows are added to an
// existing workbook by position and its headers are not compared, so changing this order would put
// new values under old headers.
QList<ExportColumn> ExportColumns(const TestDocument& doc, const ProgramSettings& settings) {
    QList<ExportColumn> columns;
    using Kind = ExportColumn::Kind;
    if (doc.ReportOptions(ReportOption::ExcelClientName)) {
        columns.append({Kind::Client, 0, QStringLiteral("Client")});
    }
    if (doc.ReportOptions(ReportOption::ExcelDate)) {
        columns.append({Kind::Date, 0, QStringLiteral("Date")});
    }
    if (doc.ReportOptions(ReportOption::ExcelTotalScore)) {
        columns.append({Kind::TotalScore, 0, QStringLiteral("Total Score")});
    }
    if (doc.ReportOptions(ReportOption::ExcelSubscales)) {
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            columns.append({Kind::Subscale, s, doc.SubscaleName(s)});
        }
    }
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        const Number type = doc.QuestionType(q);
        // A question of any other type gets no column. With the prefix "Q. " and an empty suffix,
        // question 7 is headed "Q. 7", and it keeps that number even if earlier questions are left
        // out.
        const bool included = ((type == TemplateChoice || type == OwnChoice) &&
                               doc.ReportOptions(ReportOption::ExcelMultichoiceAnswers)) ||
                              (type == ShortAnswer && doc.ReportOptions(ReportOption::ExcelShortAnswers)) ||
                              (type == LongAnswer && doc.ReportOptions(ReportOption::ExcelLongAnswers));
        if (included) {
            columns.append(
                {Kind::Answer, q, settings.QuestionPrefix + QString::number(q) + settings.QuestionSuffix});
        }
    }
    return columns;
}

// Each case appends exactly one value, which keeps the values in step with the columns. The
// session is scored once, before the loop, and all score columns read from that result.
QList<CellValue> ExportRowValues(const QList<ExportColumn>& columns, const TestDocument& doc,
                                 const SessionAnswers& answers, const QString& clientName,
                                 const QDate& today) {
    const SessionScores scores = ScoreSession(doc, answers);
    QList<CellValue> values;
    for (const ExportColumn& column : columns) {
        switch (column.kind) {
        case ExportColumn::Kind::Client:
            values.append(CellValue::Text(clientName));
            break;
        case ExportColumn::Kind::Date:
            values.append(CellValue::Date(today));
            break;
        case ExportColumn::Kind::TotalScore:
            values.append(CellValue::Number(static_cast<double>(scores.TotalScore)));
            break;
        case ExportColumn::Kind::Subscale:
            values.append(CellValue::Number(static_cast<double>(scores.SubscaleSum.value(column.index))));
            break;
        case ExportColumn::Kind::Answer: {
            const int q = column.index;
            const Number type = doc.QuestionType(q);
            if (type == TemplateChoice || type == OwnChoice) {
                values.append(CellValue::Number(answers.ChosenOption.value(q)));
            } else {
                values.append(CellValue::Text(answers.TypedAnswer.value(q)));
            }
            break;
        }
        }
    }
    return values;
}

namespace {

// The folder when it is there or could be made as one level, or two where
// its parent is planned as well; "" after the message otherwise.
QString UsableExportFolder(const QString& folder, int levels,
                           const std::function<void(const QString&)>& say) {
    if (StandingOf(folder, levels) == FolderStanding::CannotBeMade) {
        say(QStringLiteral("Can't make directory: ") + folder);
        return {};
    }
    return folder;
}

} // namespace

PlannedFile ExportWorkbookPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                               Platform& platform) {
    return ExportWorkbookPath(doc, clientName, workingFolder,
                              [&](const QString& text) { platform.message(text); });
}

// The folder is settled in three stages: the test's export folder, the client's folder inside it,
// then the working folder if neither is left. A client folder that cannot be made falls back to
// the working folder directly, not to the export folder.
PlannedFile ExportWorkbookPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                               const std::function<void(const QString&)>& say) {
    const QString client = SafePathComponent(clientName);
    // Relative folders are the working folder's, whatever folder the process
    // happens to be in.
    QString folder;
    int levels = 1;
    if (!doc.ExcelDirectory.isEmpty()) {
        folder = UsableExportFolder(TestFolderPath(doc.ExcelDirectory, workingFolder), levels, say);
        // If "out" is missing but can be made, levels becomes 2 and "out/Ann" is accepted although
        // two folders have to be made. With "out" present, levels stays 1.
        if (!folder.isEmpty() && StandingOf(folder, levels) == FolderStanding::CanBeMade) {
            ++levels; // the client's folder goes into a folder still to be made
        }
    }
    if (doc.ReportOptions(ReportOption::AutosaveExcelDirectoryAsClient)) {
        if (folder.isEmpty()) {
            // The client's name alone names a folder of the working folder.
            folder = client.isEmpty() ? QString() : ResolveAgainstWorkingFolder(client, workingFolder);
            levels = 1;
        } else {
            folder += u'/' + client;
        }
        if (folder.isEmpty()) {
            // Neither an export folder nor a client name is left, so the message has no folder to
            // name.
            say(QStringLiteral("Can't make directory: "));
        } else {
            folder = UsableExportFolder(folder, levels, say);
        }
    }
    if (folder.isEmpty()) {
        folder = ResolveAgainstWorkingFolder(QStringLiteral("."), workingFolder);
    }
    QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!doc.ExcelFileName.isEmpty()) {
        const qsizetype dot = doc.ExcelFileName.indexOf(u'.');
        if (dot >= 0) {
            doc.ExcelFileName.truncate(dot);
        }
        path += WithoutControlCharacters(doc.ExcelFileName);
    } else {
        path += WithoutControlCharacters(doc.TestBaseName);
    }
    if (doc.ReportOptions(ReportOption::AutosaveExcelReportAsClient)) {
        path += u' ' + client;
    }
    // The file's own name carries the extension: ".exl" in a folder's name
    // (target.exl/notes) does not make notes a workbook.
    if (!QFileInfo(path).fileName().endsWith(QStringLiteral(".exl"))) {
        // An export file name has lost its dots by now, so an ending already in place comes from
        // the test's base name or the client's name. The comparison is case-sensitive: "a.EXL"
        // becomes "a.EXL.exl".
        path += QStringLiteral(".exl");
    }
    return PlanFile(folder, path, workingFolder);
}

// The old failure is cleared first, so the answer rests on this open alone. An empty path opens
// nothing and counts as Opened. A failure other than FileInUse becomes NotOpened; its number stays
// in failure for the caller to tell a missing file from an unreadable one.
OpenStatus OpenWorkbookForExport(WorkbookEngine& engine, const QString& path, RememberedFailure& failure) {
    failure.clear();
    if (!path.isEmpty()) {
        failure.remember(engine.open(path));
    }
    if (!failure.remembered()) {
        return OpenStatus::Opened;
    }
    return failure.last.number == WorkbookError::FileInUse ? OpenStatus::InUse : OpenStatus::NotOpened;
}

void WriteWorkbookHeader(WorkbookEngine& engine, const QString& title, const QList<ExportColumn>& columns,
                         RememberedFailure& failure) {
    // Cells count from 1 and the list from 0, so columns[0] lands in column 1 of row 3. Row 2 is
    // left blank. A failing cell does not stop the rest.
    failure.remember(engine.setCell(1, 1, CellValue::Text(title)));
    for (qsizetype c = 0; c < columns.size(); ++c) {
        failure.remember(engine.setCell(3, static_cast<int>(c) + 1, CellValue::Text(columns[c].header)));
    }
}

int FirstEmptyExportRow(const WorkbookEngine& engine) {
    return engine.firstEmptyRow(3);
}

void WriteExportRow(WorkbookEngine& engine, int row, const QList<CellValue>& values,
                    RememberedFailure& failure) {
    for (qsizetype c = 0; c < values.size(); ++c) {
        failure.remember(engine.setCell(row, static_cast<int>(c) + 1, values[c]));
    }
    // The second pass asks the engine what the cells hold now, so a cell left empty by a failed
    // write is also set to 0.
    for (int c = 1; c <= values.size(); ++c) {
        if (engine.cell(row, c).isEmpty()) {
            failure.remember(engine.setCell(row, c, CellValue::Number(0)));
        }
    }
}

QString SpreadsheetLockText(const SpreadsheetLock& lock) {
    if (!lock.exists()) {
        return {};
    }
    if (lock.stale) {
        return QStringLiteral(
                   "Its lock file '%1' was left by %2 of the user '%3' on this computer (%4), and no "
                   "%2 of that user runs any more.")
            .arg(lock.path, lock.application, lock.user, lock.host);
    }
    QString owner;
    // Without a user the whole owner part is dropped, application included; without a host just
    // the host is.
    if (!lock.user.isEmpty()) {
        owner = lock.host.isEmpty()
                    ? QStringLiteral(" (%1, user '%2')").arg(lock.application, lock.user)
                    : QStringLiteral(" (%1, user '%2' on '%3')").arg(lock.application, lock.user, lock.host);
    }
    // Both texts go into one arg call, which fills the places in a single pass: a "%2" inside the
    // path is not taken for a place, as it would be with chained calls.
    return QStringLiteral("Its lock file is '%1'%2.").arg(lock.path, owner);
}

QString NoExportColumnsText(const QString& path) {
    return QStringLiteral("Nothing was written to the workbook '%1': the test chooses no columns to export. "
                          "Choose them under \"Include In Export\" on the Export page of the test editor.")
        .arg(path);
}

ExportOutcome RunExport(WorkbookEngine& engine, const ExportRequest& request, ExportObserver& observer) {
    ExportOutcome outcome;
    if (request.values.isEmpty()) {
        // A row of nothing would only claim a row number: no workbook is
        // opened, made or locked for it.
        outcome.opened = OpenStatus::NoColumns;
        return outcome;
    }
    observer.progress(QStringLiteral("Opening Excel for Export"));
    // Another export's row must not be lost between this one's reading and
    // its saving: the whole read-modify-write runs under the workbook's lock.
    if (const WorkbookFailure locked = engine.lock(request.path); locked.failed()) {
        outcome.opened = OpenStatus::Busy;
        outcome.failure = locked;
        return outcome;
    }
    outcome = RunExportHoldingLock(engine, request, observer);
    engine.unlock();
    return outcome;
}

ExportOutcome RunExportHoldingLock(WorkbookEngine& engine, const ExportRequest& request,
                                   ExportObserver& observer) {
    ExportOutcome outcome;
    // Checked again because callers that hold the lock come here without passing through
    // RunExport.
    if (request.values.isEmpty()) {
        outcome.opened = OpenStatus::NoColumns;
        return outcome;
    }
    RememberedFailure failure;
    outcome.opened = OpenWorkbookForExport(engine, request.path, failure);
    if (outcome.opened == OpenStatus::InUse) {
        outcome.failure = failure.last;
        outcome.lockFile = InspectSpreadsheetLock(request.path);
        return outcome;
    }
    // Only a workbook that is not there, or that is no workbook we can read
    // (said when it would be replaced), makes way for a new one: a file that
    // could not be read is kept, whatever it holds.
    WorkbookFailure unreadable;
    if (outcome.opened == OpenStatus::NotOpened) {
        const int number = failure.last.number;
        if (number != WorkbookError::FileNotFound && number != WorkbookError::DamagedWorkbook &&
            number != WorkbookError::PathAccess) {
            // Kept apart from failure, which is cleared below for the steps on the new workbook
            // and would lose the reason.
            unreadable = failure.last;
        }
    }
    if (outcome.opened == OpenStatus::NotOpened) {
        observer.progress(QStringLiteral("Creating New Excel Export File"));
        failure.clear();
        failure.remember(engine.add());
        if (failure.remembered()) {
            // The run goes on even if no new workbook could be made; the observer is told, and the
            // failure is cleared so that it does not decide the outcome.
            observer.passedOver(failure.last);
            failure.clear();
        }
        WriteWorkbookHeader(engine, request.title, request.columns, failure);
    }
    observer.progress(QStringLiteral("Exporting Test Data to Excel File"));
    // This has to follow the header: on a new workbook without it, row 3 itself would be free and
    // the session would take the header's place. With the headers written, the first session goes
    // to row 4.
    outcome.row = FirstEmptyExportRow(engine);
    WriteExportRow(engine, outcome.row, request.values, failure);
    if (unreadable.failed()) {
        engine.unlock();
        // The row was filled in but not saved to the requested path, so the outcome reports row 0
        // together with the original read failure; opened stays NotOpened.
        outcome.row = 0;
        outcome.failure = {unreadable.number,
                           unreadable.description + QStringLiteral("; the workbook was left as it was")};
        return outcome;
    }
    observer.progress(QStringLiteral("Saving ") + request.path);
    // An opened workbook is saved to where it came from, while a new one still needs its path. A
    // cell that failed earlier stays remembered through a successful save, so saved() is false
    // then too.
    failure.remember(outcome.opened == OpenStatus::Opened ? engine.save() : engine.saveAs(request.path));
    outcome.failure = failure.last;
    return outcome;
}

} // namespace quillet
