/*
 * Checks, creates and resolves folders with Qt's path classes and POSIX calls, reporting failures
 * as errno values or words. MakeFolderPath walks down a path and makes absent levels with
 * TryMakeDirectory, whose errno ErrorText puts into words. Nothing is kept between calls, so an
 * answer holds only for the moment it was given.
 */
#include "platform/folders.h"

#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

int TryMakeDirectory(const QString& path) {
    if (path.isEmpty()) {
        return ENOENT;
    }
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), 0777) == 0 ? 0 : errno;
}

FolderState WorkingFolderState(const QString& path) {
    if (path.trimmed().isEmpty()) {
        return FolderState::Empty;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return FolderState::Missing;
    }
    return info.isDir() ? FolderState::Exists : FolderState::NotFolder;
}

QString MakeFolderPath(const QString& path) {
    if (path.trimmed().isEmpty()) {
        return ErrorText(ENOENT);
    }
    // Level by level, so that the reason of the level that fails is known.
    const QString whole = QDir::cleanPath(QDir(path).absolutePath());
    // "/a/b" gives "a" and "b", so level grows from "/a" to "/a/b"; the root gives no parts and
    // succeeds at once.
    const QStringList parts = whole.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString level;
    for (const QString& part : parts) {
        level += QLatin1Char('/') + part;
        const QFileInfo info(level);
        if (info.isDir()) {
            continue;
        }
        if (info.exists()) {
            return ErrorText(ENOTDIR); // a file stands where a folder must go
        }
        const int error = TryMakeDirectory(level);
        // Another process may make this level after the check above; EEXIST is then success,
        // provided that a folder stands there.
        if (error != 0 && !(error == EEXIST && QFileInfo(level).isDir())) {
            return ErrorText(error);
        }
    }
    return {};
}

QString ResolveAgainst(const QString& folder, const QString& path) {
    if (path.isEmpty()) {
        return path;
    }
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

bool CanEnterFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // For a folder, X_OK asks for the right to search it.
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.constData(), X_OK) == 0;
}

} // namespace quillet
