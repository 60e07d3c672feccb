// Reporting a test file that cannot be read or is malformed. The command that
// read the file stops; the application goes on.
#pragma once

#include <QString>

class QWidget;

namespace quillet {

struct AppState;
class FileFormatError;

// The report of a malformed file: message + " in the file: " + the whole
// path of the file that was read.
QString FileErrorText(const QString& message, const QString& path);
// The same for the document's TestFileName.
QString FileErrorText(const AppState& app, const QString& message);

// Shows the report (OK button, the application's title).
void ReportFileError(AppState& app, const QString& message, QWidget* parent = nullptr);
void ReportFileError(AppState& app, const FileFormatError& error, QWidget* parent = nullptr);

// "The test " + path + " cannot be read: " + reason.
QString UnreadableTestText(const QString& path, const QString& reason);
// Why path cannot be read, in words; empty when it can be.
QString TestReadFailure(const QString& path);

// Reads path into the document. A file that cannot be read is reported and
// false comes back; the document's text is then empty.
bool LoadTestOrReport(AppState& app, const QString& path, QWidget* parent = nullptr);
// LoadTestOrReport, then the whole parse; a malformed file is reported too.
// False when the command must stop.
bool LoadAndParseTest(AppState& app, const QString& path, QWidget* parent = nullptr);

} // namespace quillet
