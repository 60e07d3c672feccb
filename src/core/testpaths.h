// Where the files that a test names may go. A test file can come from someone
// else: the folders it names ("[REPORT DIR]", "[EXCEL DIR]"), its file names
// and the client's name are made into paths here, for the automatic report and
// the workbook alike. Proposing a path makes nothing on disk: a missing folder
// is made when a file is written into it, after the user has accepted the path.
// A file whose folder lies outside the working folder is never written
// without the user seeing its path.
#pragma once

#include <QString>

namespace quillet {

// text with every control character (C0, DEL and C1) replaced by "_", so that
// no BEL or ESC reaches a file's or a folder's name.
QString WithoutControlCharacters(const QString& text);

// A client's name made fit to be one folder or file name: path separators
// and control characters become "_", and leading dots become "_" so that
// ".." cannot climb out of the folder. An empty name stays empty.
QString SafePathComponent(const QString& name);

// path taken from the working folder when relative, made whole and clean.
// Joined as plain text: QDir and QFileInfo would take a name beginning with
// ":" for one of Qt's resources. Empty stays empty.
QString ResolveAgainstWorkingFolder(const QString& path, const QString& workingFolder);

// A folder as a test names it, made into a whole path: a backslash is a
// separator as a slash is, control characters become "_", and a relative
// folder is the working folder's. ".." and absolute folders are kept (and
// judged by InsideWorkingFolder). Empty stays empty.
QString TestFolderPath(const QString& folder, const QString& workingFolder);

// Whether path (whole and clean) lies inside the working folder or is it,
// judged by where it really leads: every link that exists along it is
// followed, the working folder's own included. A link that leads nowhere
// counts as outside, since writing through it would make its target. An
// empty working folder holds nothing.
bool InsideWorkingFolder(const QString& path, const QString& workingFolder);

// How a folder stands for a file to be written into it.
enum class FolderStanding {
    Exists,
    CanBeMade,    // missing; its missing levels can be made in an existing folder
    CannotBeMade, // something else stands in the way, or no folder may be made there
};
// folder's standing, where at most `levels` missing levels may be made (the
// workbook's folders are made one level at a time, the report's with every
// missing level). Nothing is made.
FolderStanding StandingOf(const QString& folder, int levels);
constexpr int EveryLevel = 1 << 20;

// Where a file that a test names goes, before anything is made.
struct PlannedFile {
    QString path;   // the file, a whole path
    QString folder; // the folder the test's options put it in, whole and clean
    // The folder is missing: it is made when the file is written into it.
    bool folderMissing = false;
    // The file would lie outside the working folder (by "..", an absolute
    // folder or a link): it is never written without a dialog showing it.
    bool outside = false;
};

// The plan for the file at path in folder (both whole paths).
PlannedFile PlanFile(const QString& folder, const QString& path, const QString& workingFolder);

// Whether the file goes where it was planned without a dialog: the test
// updates files without prompting, this session has not written such a file
// yet, and the file lies inside the working folder.
bool WritesWithoutAsking(bool updateWithoutPrompting, bool alreadyWritten, const PlannedFile& plan);

// Makes the planned folder, with every missing level, when the accepted path
// (whole) goes straight into it and it is missing. An empty text when
// nothing was to be made or it was made; otherwise the reason, naming the
// folder ("the folder '/x/y' could not be made: Permission denied").
QString MakeFolderForWriting(const PlannedFile& plan, const QString& acceptedPath);

} // namespace quillet
