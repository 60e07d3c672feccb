// The lock file a spreadsheet application keeps beside a workbook it has
// open, read as what it says about its owner: LibreOffice's ".~lock.NAME#"
// records the owner's name, system user, computer and the time it opened
// the workbook; Microsoft Office's owner file "~$NAME" records the user's
// name only.
//
// A lock file is stale when its owner was on this computer and no longer
// runs there: the computer it names is this one, the user it names is a
// user of this computer, and no process of that user is a spreadsheet
// application (LibreOffice's soffice, soffice.bin, oosplash, libreoffice).
// A lock file that names no computer (Microsoft Office's) or another
// computer, or one that cannot be read, is never taken for stale: its owner
// may still have the workbook open.
#pragma once

#include <QString>

namespace quillet {

struct SpreadsheetLock {
    QString path;        // the lock file; empty when the workbook has none
    QString application; // "LibreOffice", "Microsoft Office"
    QString user;        // the system user (Microsoft Office: the user's name) it records
    QString host;        // the computer it records; empty when it records none
    bool stale = false;  // its owner was on this computer and no longer runs

    bool exists() const { return !path.isEmpty(); }
};

// The lock file beside the workbook at path, inspected.
SpreadsheetLock InspectSpreadsheetLock(const QString& workbookPath);

// The lock file at lockPath (as found beside a workbook), inspected.
SpreadsheetLock InspectSpreadsheetLockFile(const QString& lockPath);

// Removes a stale lock file after inspecting it once more: false, with *why
// set, when it is no longer stale or cannot be removed.
bool RemoveStaleSpreadsheetLock(const QString& lockPath, QString* why);

// Where /proc is read from; tests put a crafted process table in its place.
extern QString ProcessTableFolder;

} // namespace quillet
