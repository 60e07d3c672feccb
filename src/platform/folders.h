// Folder helpers: guarded creation of folders, and how the working folder
// stands. The process's current folder is never changed: every path is
// resolved against the working folder. None of them shows anything.
#pragma once

#include <QString>

namespace quillet {

// Creates the folder (one level). 0 on success, otherwise the system's error
// number; never a message.
int TryMakeDirectory(const QString& path);

// True when path is a folder this process may enter (and so list).
bool CanEnterFolder(const QString& path);

// How a working folder stands before the main menu lists it.
enum class FolderState {
    Exists,
    Empty,     // no folder named at all
    Missing,   // nothing of that name
    NotFolder, // something that is not a folder
};
FolderState WorkingFolderState(const QString& path);

// Creates path with every missing level. An empty text when it exists
// afterwards, otherwise the reason in words ("Permission denied").
QString MakeFolderPath(const QString& path);

// path resolved against folder (an absolute path stays as it is), made whole
// and clean.
QString ResolveAgainst(const QString& folder, const QString& path);

} // namespace quillet
