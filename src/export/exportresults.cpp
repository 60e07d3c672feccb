#include "export/exportresults.h"

#include "core/appstate.h"
#include "core/exportplan.h"
#include "core/registryandoffice.h"
#include "core/testpaths.h"
#include "export/dialogexcel.h"
#include "export/dialogexport.h"
#include "platform/platform.h"
#include "platform/spreadsheetlock.h"
#include "platform/workbook.h"
#include "ui/navigator.h"

namespace quillet {

namespace {

void Say(Platform& platform, const QString& text, QWidget* parent) {
    platform.message(MessageRequest{text, {}, MessageButtons::Ok, MessageIcon::None}, parent);
}

// Opens the workbook in the desktop's spreadsheet application; says so, with
// the file's path, when there is none.
void HandToUser(Platform& platform, const QString& file, QWidget* parent) {
    if (!platform.openDocument(file)) {
        Say(platform,
            QStringLiteral("No spreadsheet application was found to open the workbook '") + file +
                QStringLiteral("'."),
            parent);
    }
}

// The progress window shows the steps; what the export passes over is told
// in a message box.
class SessionExportObserver : public ExportObserver {
public:
    SessionExportObserver(Platform& platform, DialogExcel& progress, QWidget* parent)
        : platform(platform), window(progress), parent(parent) {}
    void progress(const QString& step) override { window.progress(step); }
    void passedOver(const WorkbookFailure& failure) override { Say(platform, failure.description, parent); }

private:
    Platform& platform;
    DialogExcel& window;
    QWidget* parent;
};

void FailurePath(AppState& app, const WorkbookFailure& failure, QWidget* parent) {
    WorkbookEngine& engine = app.platform.workbooks();
    // The results are not lost: the user gets the workbook to save by hand,
    // from a copy of its own that the message names.
    WorkbookFailure copyFailure;
    const QString copy = engine.fileForUser(&copyFailure);
    // 1004 is the spreadsheet's own refusal, which it has already shown.
    if (failure.number != 1004) {
        QString text = QStringLiteral("Error ") + QString::number(failure.number) +
                       QStringLiteral(" : Failed to save Excel File - ") + failure.description;
        text += copy.isEmpty()
                    ? QStringLiteral("\n\nNo copy of the results could be kept: ") + copyFailure.description
                    : QStringLiteral("\n\nThe results are kept in the copy '") + copy + QStringLiteral("'.");
        Say(app.platform, text, parent);
        app.AlreadyExported = false;
    } else if (copy.isEmpty()) {
        Say(app.platform, copyFailure.description, parent);
    }
    if (!copy.isEmpty()) {
        HandToUser(app.platform, copy, parent);
    }
}

} // namespace

void ExportSessionResults(AppState& app, const SessionAnswers& answers, QWidget* parent) {
    Platform& platform = app.platform;
    TestDocument& doc = app.document;

    if (!ClassesRootValueExists(platform, QStringLiteral("Excel.Sheet\\CurVer"), QString())) {
        Say(platform, QStringLiteral("Excel does not appear to be installed"), parent);
        return;
    }
    if ((doc.ReportOptions(ReportOption::AutosaveExcelDirectoryAsClient) ||
         doc.ReportOptions(ReportOption::AutosaveExcelReportAsClient)) &&
        app.ClientName.isEmpty()) {
        app.navigator->runClientDialog(parent);
    }
    const PlannedFile planned =
        ExportWorkbookPath(doc, app.ClientName, app.settings.DefaultDirectory, platform);
    QString path = planned.path;
    // A folder outside the working folder is shown even when the test says
    // not to prompt.
    if (!WritesWithoutAsking(doc.ReportOptions(ReportOption::UpdateWithoutPrompting), app.AlreadyExported,
                             planned)) {
        app.ExportFilePath = path;
        std::optional<QString> chosen;
        {
            DialogExport dialog(app, parent);
            platform.runModal(dialog);
            chosen = dialog.chosenPath();
        }
        if (!chosen || chosen->isEmpty()) {
            return;
        }
        path = ResolveAgainstWorkingFolder(*chosen, app.settings.DefaultDirectory);
    }
    // The export dialog may have changed the columns: without any, nothing
    // is written, and no folder is made for it.
    ExportRequest request;
    request.path = path;
    request.title = doc.TestTitle;
    request.columns = ExportColumns(doc, app.settings);
    request.values =
        ExportRowValues(request.columns, doc, answers, app.ClientName, platform.clock().now().date());
    if (request.values.isEmpty()) {
        Say(platform, NoExportColumnsText(path), parent);
        return;
    }
    // The proposed folder is made only now, after the user has accepted it.
    if (const QString failure = MakeFolderForWriting(planned, path); !failure.isEmpty()) {
        Say(platform,
            QStringLiteral("The results were not exported to '") + path + QStringLiteral("': ") + failure,
            parent);
        return;
    }

    DialogExcel progress(parent);
    progress.show();
    SessionExportObserver observer(platform, progress, parent);
    WorkbookEngine& engine = platform.workbooks();
    ExportOutcome outcome = RunExport(engine, request, observer);
    const QString inUse = QStringLiteral("Please close Excel. The file '") + path +
                          QStringLiteral("' cannot be appended whilst it is open");
    if (outcome.opened == OpenStatus::InUse && outcome.lockFile.stale) {
        // A lock file whose owner has ended blocks every export until it goes.
        progress.close();
        const MessageAnswer answer = platform.message(
            MessageRequest{inUse + QStringLiteral("\n\n") + SpreadsheetLockText(outcome.lockFile) +
                               QStringLiteral("\n\nRemove the lock file and export again?"),
                           {},
                           MessageButtons::YesNo,
                           MessageIcon::Question,
                           true},
            parent);
        if (answer != MessageAnswer::Yes) {
            return;
        }
        QString why;
        if (!RemoveStaleSpreadsheetLock(outcome.lockFile.path, &why)) {
            Say(platform, QStringLiteral("Nothing was exported: ") + why + u'.', parent);
            return;
        }
        progress.show();
        outcome = RunExport(engine, request, observer);
    }
    if (outcome.opened == OpenStatus::InUse) {
        QString text = inUse;
        if (outcome.lockFile.exists()) {
            text += QStringLiteral("\n\n") + SpreadsheetLockText(outcome.lockFile);
        }
        progress.close();
        Say(platform, text, parent);
        return;
    }
    if (outcome.opened == OpenStatus::Busy) {
        progress.close();
        Say(platform, outcome.failure.description, parent);
        return;
    }
    app.AlreadyExported = true;
    progress.close();
    if (!outcome.saved()) {
        FailurePath(app, outcome.failure, parent);
        return;
    }
    if (!doc.ReportOptions(ReportOption::OpenExcelWhenCompleted)) {
        engine.quit();
    } else {
        WorkbookFailure failure;
        const QString file = engine.fileForUser(&failure);
        if (file.isEmpty()) {
            Say(platform, failure.description, parent);
        } else {
            HandToUser(platform, file, parent);
        }
    }
}

} // namespace quillet
