// The one way the application writes a file: tests, reports, text windows,
// workbooks and web pages all go through here.
//
// A save replaces the file whole or not at all. The new content goes into a
// temporary file beside the target (".NAME.quillet-save-XXXXXX", only its
// owner may read it while it is written), is flushed to the disk, takes the permissions of
// the file it replaces and is renamed over it. On any failure the target is
// left byte for byte as it was, the temporary file is removed, and the reason
// comes back in words.
//
// The target is resolved first:
// - a symbolic link is written through: its final target is replaced and the
//   link stays a link;
// - an existing regular file that its owner may not write (mode without
//   u+w), or that this process may not write, is refused, also for root;
// - an existing file that is not a regular file (a FIFO, a device) is not
//   replaced: the content is written to it directly, and its errors reported.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

namespace quillet {

struct SaveResult {
    bool ok = true;
    int error = 0;         // errno of the failing step, 0 when ok (EACCES for a read-only file)
    QString reason;        // the failure in words ("Permission denied", "the file is read-only")
    bool readOnly = false; // refused because the file's mode forbids writing

    explicit operator bool() const { return ok; }
    static SaveResult failure(int error, const QString& reason) { return {false, error, reason, false}; }
};

// Replaces path's content with data.
SaveResult SaveFileAtomically(const QString& path, const QByteArray& data);

// Writes the new content of a file: into the descriptor given, which is the
// temporary file (empty, open for reading and writing, free to seek in), or
// the target itself when that is not a regular file. A failure comes back as
// a SaveResult with its errno and words.
using FileWriter = std::function<SaveResult(int fd)>;

// Replaces path's content with what `write` writes, as the form above does
// with bytes in memory: for content too large to be held whole.
SaveResult SaveFileAtomically(const QString& path, const FileWriter& write);

// Appends data to path (a new file when there is none) by writing the whole
// new content through SaveFileAtomically: a failure never leaves a partial
// line in the file. limitBytes bounds how large an existing file may be read.
SaveResult AppendFileAtomically(const QString& path, const QByteArray& data,
                                qint64 limitBytes = qint64(256) * 1024 * 1024);

// The file a save of path writes: path with every symbolic link followed (as
// far as the links lead to existing names). The same path when it is no link.
QString ResolveSaveTarget(const QString& path);

// The temporary file a save of path writes into: SaveTempPrefix(path)
// followed by six letters or digits.
QString SaveTempPrefix(const QString& path);

// Removes the temporary files that earlier, killed saves of path left beside
// it: regular files owned by this user whose names are the prefix above and
// six letters or digits, nothing else. Call it only while no other save of
// the same file can be under way (for instance under the file's lock).
void RemoveStaleSaveFiles(const QString& path);

// An exclusive lock that serialises the read-modify-write of one file
// between processes. It is taken on the file's final target (links
// followed), whether or not the file exists yet, and holds across the rename
// that replaces the file; locks of other files in the same folder are
// independent of it.
//
// The lock is an flock on a lock file beside the target (".NAME.quillet-lock",
// made when needed and removed by its holder when it unlocks); a waiter that
// gets the lock of a lock file its holder has just removed tries again. The
// system releases the flock when the process ends, however it ends, so a
// crash never leaves the file blocked: the lock file that it leaves is taken
// over by the next export. Where the folder's file system has no flock
// (ENOLCK, EOPNOTSUPP), the lock is taken on a lock file in a private folder
// of this user (the runtime folder, else the temporary folder) named after
// the identity of the target's folder (its device and inode) and the
// target's name: exports of the same user on this computer still wait for
// each other; other users and other computers cannot see that lock.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits at most `wait` for the lock of path. False, with *error set
    // (EWOULDBLOCK when another holder kept it for the whole wait), when it
    // was not taken. A lock already held is released first.
    bool lock(const QString& path, std::chrono::milliseconds wait, int* error);
    void unlock();
    bool locked() const { return fd >= 0; }
    // The file locked: path's final target, absolute (empty when none).
    const QString& file() const { return lockedFile; }
    // The lock file held (beside the file, or in the private folder).
    const QString& lockFile() const { return lockPath; }

    // The lock file beside path's target.
    static QString LockFileBeside(const QString& path);

    // The flock call; tests put a file system without locks in its place.
    static int (*flockCall)(int fd, int operation);

private:
    int fd = -1;
    QString lockedFile;
    QString lockPath;
};

// The words of an errno value ("No space left on device").
QString ErrorText(int error);

} // namespace quillet
