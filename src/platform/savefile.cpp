#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillet {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

bool WriteAll(int fd, const QByteArray& data, int* error) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *error = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

SaveResult Failure(int error) {
    return SaveResult::failure(error, ErrorText(error));
}

SaveResult ReadOnlyFailure() {
    SaveResult result = SaveResult::failure(EACCES, QStringLiteral("the file is read-only"));
    result.readOnly = true;
    return result;
}

// Writes into an existing file that is not a regular file (a FIFO, a device):
// it cannot be replaced, so the content goes to it as to any stream.
SaveResult WriteInPlace(const QString& path, const FileWriter& write) {
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Failure(errno);
    }
    // Writing blocks as usual once the other end is open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (SaveResult written = write(fd); !written) {
        ::close(fd);
        return written;
    }
    if (::close(fd) != 0) {
        return Failure(errno);
    }
    return {};
}

} // namespace

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ResolveSaveTarget(const QString& path) {
    QString target = QFileInfo(path).absoluteFilePath();
    // Follow links one step at a time, so that a link to a file not yet made
    // still names where the file is to go. A loop ends at the limit.
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink()) {
            return target;
        }
        const QString next = info.symLinkTarget();
        if (next.isEmpty()) {
            return target;
        }
        target = QFileInfo(next).absoluteFilePath();
    }
    return target;
}

SaveResult SaveFileAtomically(const QString& path, const QByteArray& data) {
    return SaveFileAtomically(path, [&data](int fd) {
        int error = 0;
        return WriteAll(fd, data, &error) ? SaveResult() : Failure(error);
    });
}

SaveResult SaveFileAtomically(const QString& path, const FileWriter& write) {
    const QString target = ResolveSaveTarget(path);
    const QByteArray nativeTarget = Native(target);
    struct stat existing {};
    const bool exists = ::stat(nativeTarget.constData(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        return Failure(errno);
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        return Failure(EISDIR);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return WriteInPlace(target, write);
    }
    if (exists && ((existing.st_mode & S_IWUSR) == 0 || ::access(nativeTarget.constData(), W_OK) != 0)) {
        return ReadOnlyFailure();
    }

    const QFileInfo info(target);
    QByteArray pattern =
        Native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC); // open for reading and writing
    if (fd < 0) {
        return Failure(errno);
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(pattern.constData());
        return Failure(error);
    };
    // The replacement keeps the permissions (and, where allowed, the owner)
    // of the file it replaces; a new file gets those of any new file.
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (SaveResult written = write(fd); !written) {
        ::close(fd);
        ::unlink(pattern.constData());
        return written;
    }
    if (::fsync(fd) != 0) {
        return fail(errno);
    }
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Only root may give a file away; others keep their own group.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            (void)!::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        }
    }
    if (::fchmod(fd, mode) != 0) {
        return fail(errno);
    }
    if (::close(fd) != 0) {
        const int closeError = errno;
        ::unlink(pattern.constData());
        return Failure(closeError);
    }
    if (::rename(pattern.constData(), nativeTarget.constData()) != 0) {
        const int renameError = errno;
        ::unlink(pattern.constData());
        return Failure(renameError);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(Native(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

SaveResult AppendFileAtomically(const QString& path, const QByteArray& data, qint64 limitBytes) {
    const QString target = ResolveSaveTarget(path);
    QFile file(target);
    QByteArray content;
    if (file.exists()) {
        const QFileInfo info(target);
        if (info.isFile()) {
            if (info.size() > limitBytes) {
                return SaveResult::failure(EFBIG, QStringLiteral("the file is too large to append to"));
            }
            if (!file.open(QIODevice::ReadOnly)) {
                return SaveResult::failure(EACCES, file.errorString());
            }
            content = file.readAll();
            file.close();
        }
    }
    content += data;
    return SaveFileAtomically(target, content);
}

FolderLock::~FolderLock() {
    unlock();
}

bool FolderLock::lock(const QString& path, std::chrono::milliseconds wait, int* error) {
    unlock();
    const QString folder = QFileInfo(ResolveSaveTarget(path)).absolutePath();
    const int handle = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        *error = errno;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            fd = handle;
            lockedFolder = folder;
            return true;
        }
        const int failure = errno;
        if (failure == EINTR) {
            continue;
        }
        if (failure != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(handle);
            *error = failure;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FolderLock::unlock() {
    if (fd >= 0) {
        ::close(fd); // closing the last descriptor releases the lock
        fd = -1;
        lockedFolder.clear();
    }
}

void RemoveStaleSaveFiles(const QString& path) {
    const QFileInfo info(ResolveSaveTarget(path));
    const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".");
    QDir folder(info.absolutePath());
    const QStringList names = folder.entryList(QStringList{prefix + QStringLiteral("??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray native = Native(folder.filePath(name));
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::unlink(native.constData());
        }
    }
}

} // namespace quillet
