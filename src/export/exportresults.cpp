#include "export/exportresults.h"

#include "core/appstate.h"
#include "core/exportplan.h"
#include "core/registryandoffice.h"
#include "export/dialogexcel.h"
#include "export/dialogexport.h"
#include "platform/platform.h"
#include "platform/workbook.h"
#include "ui/navigator.h"

namespace quillet {

namespace {

const QString ExitPath = QStringLiteral("exit");

// Opens the workbook in the desktop's spreadsheet application; says so when
// there is none.
void HandToUser(Platform& platform, WorkbookEngine& engine, QWidget* parent) {
    WorkbookFailure failure;
    const QString file = engine.fileForUser(&failure);
    if (file.isEmpty()) {
        platform.message(MessageRequest{failure.description, {}, MessageButtons::Ok, MessageIcon::None},
                         parent);
        return;
    }
    if (!platform.openDocument(file)) {
        platform.message(
            MessageRequest{QStringLiteral("No spreadsheet application was found to open the workbook '") +
                               file + QStringLiteral("'."),
                           {},
                           MessageButtons::Ok,
                           MessageIcon::None},
            parent);
    }
}

void FailurePath(AppState& app, const RememberedFailure& failure, DialogExcel& progress, QWidget* parent) {
    progress.close();
    // 1004 is the spreadsheet's own refusal, which it has already shown.
    if (failure.last.number != 1004) {
        app.platform.message(MessageRequest{QStringLiteral("Error ") + QString::number(failure.last.number) +
                                                QStringLiteral(" : Failed to save Excel File - ") +
                                                failure.last.description,
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::None},
                             parent);
        app.AlreadyExported = false;
    }
    // The results are not lost: the user gets the workbook to save by hand.
    HandToUser(app.platform, app.platform.workbooks(), parent);
}

} // namespace

void ExportSessionResults(AppState& app, const SessionAnswers& answers, QWidget* parent) {
    Platform& platform = app.platform;
    TestDocument& doc = app.document;
    const auto say = [&](const QString& text) {
        platform.message(MessageRequest{text, {}, MessageButtons::Ok, MessageIcon::None}, parent);
    };

    if (!ClassesRootValueExists(platform, QStringLiteral("Excel.Sheet\\CurVer"), QString())) {
        say(QStringLiteral("Excel does not appear to be installed"));
        return;
    }
    if ((doc.ReportOptions(ReportOption::AutosaveExcelDirectoryAsClient) ||
         doc.ReportOptions(ReportOption::AutosaveExcelReportAsClient)) &&
        app.ClientName.isEmpty()) {
        app.navigator->runClientDialog(parent);
    }
    QString path = ExportWorkbookPath(doc, app.ClientName, app.settings.DefaultDirectory, platform);
    if (!(doc.ReportOptions(ReportOption::UpdateWithoutPrompting) && !app.AlreadyExported)) {
        app.ExportFilePath = path;
        {
            DialogExport dialog(app, parent);
            platform.runModal(dialog);
        }
        if (app.ExportFilePath == ExitPath || app.ExportFilePath.isEmpty()) {
            return;
        }
        path = app.ExportFilePath;
    }

    DialogExcel progress(parent);
    progress.show();
    progress.setMessage(QStringLiteral("Opening Excel for Export"));
    WorkbookEngine& engine = platform.workbooks();
    RememberedFailure failure;
    const OpenStatus status = OpenWorkbookForExport(engine, path, failure);
    if (status == OpenStatus::InUse) {
        say(QStringLiteral("Please close Excel. The file '") + path +
            QStringLiteral("' cannot be appended whilst it is open"));
        progress.close();
        return;
    }
    // The export dialog may have changed the columns.
    const QList<ExportColumn> columns = ExportColumns(doc, app.settings);
    if (status == OpenStatus::NotOpened) {
        progress.setMessage(QStringLiteral("Creating New Excel Export File"));
        failure.clear();
        failure.remember(engine.add());
        if (failure.remembered()) {
            say(failure.last.description);
            failure.clear();
        }
        WriteWorkbookHeader(engine, doc.TestTitle, columns, failure);
    }
    progress.setMessage(QStringLiteral("Exporting Test Data to Excel File"));
    const int row = FirstEmptyExportRow(engine);
    WriteExportRow(engine, row,
                   ExportRowValues(columns, doc, answers, app.ClientName, platform.clock().now().date()),
                   failure);
    app.AlreadyExported = true;
    progress.setMessage(QStringLiteral("Saving ") + path);
    failure.remember(status == OpenStatus::Opened ? engine.save() : engine.saveAs(path));
    if (failure.remembered()) {
        FailurePath(app, failure, progress, parent);
        return;
    }
    progress.close();
    if (!doc.ReportOptions(ReportOption::OpenExcelWhenCompleted)) {
        engine.quit();
    } else {
        HandToUser(platform, engine, parent);
    }
}

} // namespace quillet
