/*
 * Lets the user pick a results workbook as the norm group, keeps it in AppState and reads a
 * report's content against it. ChooseNormGroup sets the path and the group together and
 * ClearNormGroup empties both, so the two stay in step. The caption and the percentiles look at
 * the group alone and do nothing without one. The workbook is read once, when it is chosen, so a
 * later change on disk counts only after choosing it again.
 */
#include "ui/normgroup.h"

#include "core/appstate.h"
#include "core/reportnorms.h"
#include "platform/platform.h"
#include "workbook/sheetreader.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>

namespace quillet {

namespace {

// The wait cursor while a workbook is read, taken down however the reading ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

QString NormGroupFilter() {
    return QStringLiteral("Results workbooks (*.exl *.xlsx)|*.exl;*.xlsx|All files (*)|*");
}

// Works on local values until the two assignments at the end, so each early return leaves the
// group chosen before as it was.
bool ChooseNormGroup(AppState& app, QWidget* parent) {
    FileChooserRequest request;
    request.title = QStringLiteral("Choose Norm Group");
    request.filter = NormGroupFilter();
    request.filterIndex = 1;
    request.folder = app.reportNormGroupPath.isEmpty() ? app.settings.DefaultDirectory
                                                       : QFileInfo(app.reportNormGroupPath).absolutePath();
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, parent);
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    ResultsLoad load;
    {
        // The block ends before a message box can open, so the pointer is back to normal while the
        // user reads and answers.
        const WaitCursor wait;
        load = ReadResultsWorkbook(*chosen);
    }
    if (load.failure.failed()) {
        app.platform.message(MessageRequest{QStringLiteral("The norm group could not be read from %1: %2")
                                                .arg(*chosen, load.failure.description),
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::Exclamation},
                             parent);
        return false;
    }
    // A workbook of another test would give percentiles that mean nothing
    // for this one.
    if (const QString other = NormGroupOtherTest(load.table, *chosen, app.document.TestTitle);
        !other.isEmpty() &&
        app.platform.message(MessageRequest{other + QStringLiteral(" Use it as the norm group anyway?"),
                                            {},
                                            MessageButtons::YesNo,
                                            MessageIcon::Question,
                                            true},
                             parent) != MessageAnswer::Yes) {
        return false;
    }
    app.reportNormGroupPath = *chosen;
    app.reportNormGroup = NormGroupFromTable(load.table, QFileInfo(*chosen).fileName());
    return true;
}

void ClearNormGroup(AppState& app) {
    app.reportNormGroupPath.clear();
    app.reportNormGroup.reset();
}

QString NormGroupCaption(const AppState& app) {
    if (!app.reportNormGroup) {
        return {};
    }
    // One session reads "stress.exl, 1 session"; other numbers, 0 included, take the plural.
    const qsizetype n = app.reportNormGroup->sessions;
    return app.reportNormGroup->name + QStringLiteral(", ") +
           (n == 1 ? QStringLiteral("1 session") : QStringLiteral("%1 sessions").arg(n));
}

// Changes content in place, so a caller that must keep the plain scores passes a copy, as
// SaveReportAsPdf does.
void ApplyNormGroup(const AppState& app, PdfReportContent& content) {
    if (app.reportNormGroup) {
        AddNormPercentiles(content, *app.reportNormGroup);
    }
}

} // namespace quillet
