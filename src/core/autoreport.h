// Naming and writing the files of automatic reports.
#pragma once

#include <QString>

namespace quillet {

class Platform;
class TestDocument;

// A client's name made fit to be one folder or file name: path separators
// become "_", and leading dots become "_" so that ".." cannot climb out of
// the report folder. An empty name stays empty.
QString SafePathComponent(const QString& name);

// The path an automatic report is proposed to go to: the report folder (the
// client's sub-folder with option 19; none for an empty client name), made
// with every missing level; the autosave file name or the test's base name,
// followed by the client's name with option 18; then ".txt", or with option
// 23 off the first free "(k).txt". A folder that can be neither found nor
// made is reported with "Can't make directory: " and the folder through the
// platform and left out. Cuts AutosaveFileName at its first ".". Relative
// folders are taken from workingFolder; the answer is an absolute path.
QString ProposeAutoReportPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                              Platform& platform);

// A report path as the user typed it, taken from workingFolder when relative.
// Empty stays empty.
QString ResolveReportPath(const QString& path, const QString& workingFolder);

enum class ReportFileMode { Append = 1, Replace = 2 };

// Writes text and one CR LF to path: appended (the file made when missing),
// or replacing the file atomically. False when the file cannot be written;
// a failed replace leaves the old file as it was.
bool WriteReportText(const QString& path, ReportFileMode mode, const QString& text, QString* error = nullptr);

} // namespace quillet
