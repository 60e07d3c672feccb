#include "platform/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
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
    QByteArray pattern = Native(SaveTempPrefix(target) + QStringLiteral("XXXXXX"));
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

namespace {

// Tries the lock of the lock file at lockPath once, making the file when it
// is missing: 0 when it is held (*handle is its descriptor), -1 when the file
// was replaced while it was being locked (try again), or the errno.
int TryLockFile(const QString& lockPath, int* handle) {
    const QByteArray native = Native(lockPath);
    const int h = ::open(native.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (h < 0) {
        return errno;
    }
    int result = 0;
    for (;;) {
        if (FileLock::flockCall(h, LOCK_EX | LOCK_NB) == 0) {
            break;
        }
        if (errno != EINTR) {
            result = errno;
            ::close(h);
            return result;
        }
    }
    // The holder before us removes the file as it unlocks: the lock of a
    // file no longer at its name locks nothing.
    struct stat held {};
    struct stat named {};
    if (::fstat(h, &held) != 0 || ::lstat(native.constData(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        ::close(h);
        return -1;
    }
    *handle = h;
    return 0;
}

// A folder of this user's own that no one else may enter, or "".
QString PrivateFolder(const QString& folder) {
    const QByteArray native = Native(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        return {};
    }
    return folder;
}

// The lock file of target in this user's private lock folder, named after
// the identity of target's folder and target's name; "" when there is none.
QString PrivateLockFile(const QString& target) {
    const QFileInfo info(target);
    struct stat folder {};
    if (::stat(Native(info.absolutePath()).constData(), &folder) != 0) {
        return {};
    }
    QString base;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        base = PrivateFolder(QFile::decodeName(runtime));
    }
    const QString locks =
        base.isEmpty()
            ? PrivateFolder(QDir::tempPath() + QStringLiteral("/quillet-locks-%1").arg(::geteuid()))
            : PrivateFolder(base + QStringLiteral("/quillet-locks"));
    if (locks.isEmpty()) {
        return {};
    }
    const QByteArray name =
        QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return locks + QStringLiteral("/%1-%2-%3.lock")
                       .arg(static_cast<qulonglong>(folder.st_dev), 0, 16)
                       .arg(static_cast<qulonglong>(folder.st_ino), 0, 16)
                       .arg(QString::fromLatin1(name));
}

bool NoLocksHere(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

} // namespace

int (*FileLock::flockCall)(int, int) = &::flock;

FileLock::~FileLock() {
    unlock();
}

QString FileLock::LockFileBeside(const QString& path) {
    const QFileInfo info(ResolveSaveTarget(path));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".quillet-lock");
}

bool FileLock::lock(const QString& path, std::chrono::milliseconds wait, int* error) {
    unlock();
    const QString target = ResolveSaveTarget(path);
    QString lockFile = LockFileBeside(target);
    bool privateLock = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int handle = -1;
        const int result = TryLockFile(lockFile, &handle);
        if (result == 0) {
            fd = handle;
            lockedFile = target;
            lockPath = lockFile;
            return true;
        }
        if (result == -1) {
            continue;
        }
        if (NoLocksHere(result) && !privateLock) {
            // The lock file made for the try goes; the lock is had elsewhere.
            ::unlink(Native(lockFile).constData());
            lockFile = PrivateLockFile(target);
            privateLock = true;
            if (lockFile.isEmpty()) {
                *error = result;
                return false;
            }
            continue;
        }
        if (result != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            *error = result;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FileLock::unlock() {
    if (fd >= 0) {
        // Removed while it is held, so that no one locks it in between.
        ::unlink(Native(lockPath).constData());
        ::close(fd); // closing the last descriptor releases the lock
        fd = -1;
        lockedFile.clear();
        lockPath.clear();
    }
}

QString SaveTempPrefix(const QString& path) {
    const QFileInfo info(ResolveSaveTarget(path));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".quillet-save-");
}

void RemoveStaleSaveFiles(const QString& path) {
    const QFileInfo prefixInfo(SaveTempPrefix(path));
    const QString prefix = prefixInfo.fileName();
    QDir folder(prefixInfo.absolutePath());
    // A folder that cannot be listed (write and search rights only) keeps
    // what it holds: no name is guessed.
    const QStringList names = folder.entryList(QStringList{prefix + QStringLiteral("*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // The name exactly (the filter ignores case), then mkostemp's six
        // letters and digits, nothing else.
        const QStringView rest = QStringView(name).mid(prefix.size());
        if (!name.startsWith(prefix) || rest.size() != 6 ||
            !std::all_of(rest.begin(), rest.end(), [](QChar c) {
                return c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.toLatin1()));
            })) {
            continue;
        }
        const QByteArray native = Native(folder.filePath(name));
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::unlink(native.constData());
        }
    }
}

} // namespace quillet
