#include "core/reportfileerror.h"

#include "core/appstate.h"
#include "document/testreader.h"
#include "platform/platform.h"

namespace quillet {

QString FileErrorText(const AppState& app, const QString& message) {
    return message + QStringLiteral(" in the file: ") + app.document.TestFileName;
}

void ReportFileError(AppState& app, const QString& message) {
    app.platform.message(FileErrorText(app, message), MessageButtons::Ok);
    app.platform.endApplication();
}

void ReportFileError(AppState& app, const FileFormatError& error) {
    ReportFileError(app, error.message());
}

} // namespace quillet
