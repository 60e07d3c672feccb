// Naming and writing the files of automatic reports.
#pragma once

#include "core/testpaths.h"

#include <QString>

#include <functional>

namespace quillet {

class Platform;
class TestDocument;

// The path an automatic report is proposed to go to: the report folder (the
// client's sub-folder with option 19; none for an empty client name); the
// autosave file name or the test's base name, followed by the client's name
// with option 18; then ".txt", or with option 23 off the first free
// "(k).txt". Nothing is made: a missing folder is made, with every missing
// level, when the report is written (MakeFolderForWriting). A folder that is
// neither there nor could be made is reported with "Can't make directory: "
// and the folder through the platform and left out. Cuts AutosaveFileName at
// its first "."; control characters of the names become "_". Relative folders
// are taken from workingFolder; the path is whole, and the plan says whether
// it lies outside the working folder.
PlannedFile ProposeAutoReportPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                                  Platform& platform);
// The same, telling the folder that cannot be made to `say` instead of a
// message box (for callers without windows).
PlannedFile ProposeAutoReportPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                                  const std::function<void(const QString&)>& say);

// A report path as the user typed it, taken from workingFolder when relative.
// Empty stays empty.
QString ResolveReportPath(const QString& path, const QString& workingFolder);

enum class ReportFileMode { Append = 1, Replace = 2 };

// Writes text and one CR LF to path: appended (the file made when missing),
// or replacing the file atomically. False when the file cannot be written;
// a failed replace leaves the old file as it was.
bool WriteReportText(const QString& path, ReportFileMode mode, const QString& text, QString* error = nullptr);

} // namespace quillet
