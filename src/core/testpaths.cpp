#include "core/testpaths.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The folder above path (whole and clean): "/" above "/a" and above "/".
QString Parent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString WholeWorkingFolder(const QString& workingFolder) {
    // Every caller hands an absolute working folder; an empty one can only
    // mean the folder the program was started in.
    return QDir::cleanPath(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
}

// Where path (whole and clean) really leads: the longest part of it that
// exists with its links followed, and the rest as it stands. Empty when a
// link along the rest leads nowhere (or into a loop).
QString RealPath(const QString& path) {
    QString head = path;
    QString tail;
    for (;;) {
        const QByteArray native = QFile::encodeName(head);
        if (char* real = ::realpath(native.constData(), nullptr)) {
            const QString resolved = QFile::decodeName(real);
            std::free(real);
            return tail.isEmpty() ? resolved : QDir::cleanPath(resolved + u'/' + tail);
        }
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            return {};
        }
        if (head == u'/' || head.isEmpty()) {
            return path;
        }
        const qsizetype slash = head.lastIndexOf(u'/');
        const QString name = head.mid(slash + 1);
        tail = tail.isEmpty() ? name : name + u'/' + tail;
        head = Parent(head);
    }
}

} // namespace

QString WithoutControlCharacters(const QString& text) {
    QString clean = text;
    for (QChar& c : clean) {
        if (IsControl(c)) {
            c = u'_';
        }
    }
    return clean;
}

QString SafePathComponent(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    bool leading = true;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || IsControl(c) || (leading && c == u'.')) {
            safe += u'_';
            continue;
        }
        leading = false;
        safe += c;
    }
    return safe;
}

QString ResolveAgainstWorkingFolder(const QString& path, const QString& workingFolder) {
    if (path.isEmpty()) {
        return path;
    }
    return path.startsWith(u'/') ? QDir::cleanPath(path)
                                 : QDir::cleanPath(WholeWorkingFolder(workingFolder) + u'/' + path);
}

QString TestFolderPath(const QString& folder, const QString& workingFolder) {
    QString named = WithoutControlCharacters(folder);
    named.replace(u'\\', u'/');
    return ResolveAgainstWorkingFolder(named, workingFolder);
}

bool InsideWorkingFolder(const QString& path, const QString& workingFolder) {
    if (workingFolder.isEmpty() || path.isEmpty()) {
        return false;
    }
    const QString working = RealPath(WholeWorkingFolder(workingFolder));
    const QString real = RealPath(QDir::cleanPath(path));
    if (working.isEmpty() || real.isEmpty()) {
        return false;
    }
    return working == u'/' || real == working || real.startsWith(working + u'/');
}

FolderStanding StandingOf(const QString& folder, int levels) {
    QString head = QDir::cleanPath(folder);
    int missing = 0;
    struct stat st {};
    for (;;) {
        const QByteArray native = QFile::encodeName(head);
        if (::stat(native.constData(), &st) == 0) {
            break;
        }
        // A file along the way (ENOTDIR), a folder that may not be looked
        // into, or a link that leads nowhere: no folder can be made there.
        struct stat link {};
        if (errno != ENOENT || ::lstat(native.constData(), &link) == 0 || head == u'/') {
            return FolderStanding::CannotBeMade;
        }
        ++missing;
        head = Parent(head);
    }
    if (!S_ISDIR(st.st_mode)) {
        return FolderStanding::CannotBeMade;
    }
    if (missing == 0) {
        return FolderStanding::Exists;
    }
    if (missing > levels || ::access(QFile::encodeName(head).constData(), W_OK | X_OK) != 0) {
        return FolderStanding::CannotBeMade;
    }
    return FolderStanding::CanBeMade;
}

PlannedFile PlanFile(const QString& folder, const QString& path, const QString& workingFolder) {
    PlannedFile plan;
    plan.path = QDir::cleanPath(path);
    plan.folder = QDir::cleanPath(folder);
    plan.folderMissing = StandingOf(plan.folder, EveryLevel) != FolderStanding::Exists;
    plan.outside = !InsideWorkingFolder(plan.path, workingFolder);
    return plan;
}

bool WritesWithoutAsking(bool updateWithoutPrompting, bool alreadyWritten, const PlannedFile& plan) {
    return updateWithoutPrompting && !alreadyWritten && !plan.outside;
}

QString MakeFolderForWriting(const PlannedFile& plan, const QString& acceptedPath) {
    if (!plan.folderMissing || plan.folder.isEmpty() ||
        Parent(QDir::cleanPath(acceptedPath)) != plan.folder) {
        return {};
    }
    if (const QString failure = MakeFolderPath(plan.folder); !failure.isEmpty()) {
        return QStringLiteral("the folder '") + plan.folder + QStringLiteral("' could not be made: ") +
               failure;
    }
    return {};
}

} // namespace quillet
