// The fatal report of a malformed test file.
#pragma once

#include <QString>

namespace quillet {

struct AppState;
class FileFormatError;

// The text the report shows: message + " in the file: " + TestFileName.
QString FileErrorText(const AppState& app, const QString& message);

// Shows the report (OK button, the application's title) and ends the
// application once it is closed; nothing is saved.
void ReportFileError(AppState& app, const QString& message);
void ReportFileError(AppState& app, const FileFormatError& error);

} // namespace quillet
