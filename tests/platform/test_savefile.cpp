// The one safe writer, on crafted file systems: what the folder holds after
// each save, byte for byte.
#include "platform/savefile.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillet;

namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every entry of the folder (hidden ones too) with what it is: "name=content"
// for a regular file, "name->target" for a link, "name|fifo", "name/" for a folder.
QStringList Listing(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        struct stat st {};
        ::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st);
        if (S_ISLNK(st.st_mode)) {
            out << info.fileName() + "->" + QFile::symLinkTarget(info.absoluteFilePath()).section('/', -1);
        } else if (S_ISFIFO(st.st_mode)) {
            out << info.fileName() + "|fifo";
        } else if (S_ISDIR(st.st_mode)) {
            out << info.fileName() + "/";
        } else {
            out << info.fileName() + "=" + QString::fromUtf8(Read(info.absoluteFilePath()));
        }
    }
    return out;
}

mode_t Mode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saves_data();
    void saves();
    void fifoIsWrittenInPlace();
    void streamedContentSeeksAndFailsCleanly();
    void appendKeepsTheOldContentWhole();
    void staleSaveFilesGo();
    void fileLock_data();
    void fileLock();
    void fileLockInAFolderThatCannotBeListed();
};

enum Setup { Plain, NewFile, Link, LinkToMissing, ReadOnly, ReadOnlyGroupWritable, MissingFolder, Folder };
Q_DECLARE_METATYPE(Setup)

void TestSaveFile::saves_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("name"); // the path saved, in the folder
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("a file is replaced")
        << Plain << "target.txt" << true << 0 << QStringList{"target.txt=new"};
    QTest::newRow("a new file") << NewFile << "target.txt" << true << 0 << QStringList{"target.txt=new"};
    QTest::newRow("a link is written through and stays a link")
        << Link << "link.txt" << true << 0 << QStringList{"link.txt->real.txt", "real.txt=new"};
    QTest::newRow("a link to a file not made yet makes it")
        << LinkToMissing << "link.txt" << true << 0 << QStringList{"link.txt->real.txt", "real.txt=new"};
    QTest::newRow("read-only (0444) is refused, also for root")
        << ReadOnly << "target.txt" << false << EACCES << QStringList{"target.txt=old"};
    QTest::newRow("no write for its user, even if its group may")
        << ReadOnlyGroupWritable << "target.txt" << false << EACCES << QStringList{"target.txt=old"};
    QTest::newRow("a missing folder")
        << MissingFolder << "missing/target.txt" << false << ENOENT << QStringList{};
    QTest::newRow("a folder is not replaced")
        << Folder << "target.txt" << false << EISDIR << QStringList{"target.txt/"};
}

void TestSaveFile::saves() {
    QFETCH(Setup, setup);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(int, error);
    QFETCH(QStringList, after);
    QTemporaryDir dir;
    const QString target = dir.filePath("target.txt");
    switch (setup) {
    case Plain:
    case ReadOnly:
    case ReadOnlyGroupWritable:
        Write(target, "old");
        break;
    case Link:
        Write(dir.filePath("real.txt"), "old");
        QVERIFY(QFile::link("real.txt", dir.filePath("link.txt")));
        break;
    case LinkToMissing:
        QVERIFY(QFile::link("real.txt", dir.filePath("link.txt")));
        break;
    case Folder:
        QVERIFY(QDir(dir.path()).mkdir("target.txt"));
        break;
    case NewFile:
    case MissingFolder:
        break;
    }
    if (setup == ReadOnly) {
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    }
    if (setup == ReadOnlyGroupWritable) {
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0464), 0);
    }
    const SaveResult result = SaveFileAtomically(dir.filePath(name), "new");
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.error, error);
    QCOMPARE(result.reason.isEmpty(), ok);
    QCOMPARE(result.readOnly, setup == ReadOnly || setup == ReadOnlyGroupWritable);
    // Nothing else is left in the folder: no temporary file, on success or failure.
    QCOMPARE(Listing(dir.path()), after);
    if (setup == ReadOnly) {
        QCOMPARE(Mode(target), mode_t(0444));
    }
}

void TestSaveFile::fifoIsWrittenInPlace() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("out.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FifoReader fifoReader(QFile::encodeName(fifo));
    QVERIFY(fifoReader.isOpen());
    const SaveResult result = SaveFileAtomically(fifo, "through the pipe");
    const QByteArray received = fifoReader.finish();
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(received, QByteArray("through the pipe"));
    QCOMPARE(Listing(dir.path()), QStringList{"out.fifo|fifo"});

    // A FIFO nobody reads cannot take the content: said so, and left as it is.
    const SaveResult unread = SaveFileAtomically(fifo, "nobody");
    QVERIFY(!unread.ok);
    QCOMPARE(unread.error, ENXIO);
    QCOMPARE(Listing(dir.path()), QStringList{"out.fifo|fifo"});
}

void TestSaveFile::streamedContentSeeksAndFailsCleanly() {
    QTemporaryDir dir;
    const QString target = dir.filePath("book.exl");
    Write(target, "old");
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // A writer that goes back to fill in a header after the body, as a
    // package writer does, and reads its own bytes back.
    const SaveResult written = SaveFileAtomically(target, [](int fd) {
        if (::write(fd, "HHHH-body", 9) != 9 || ::pwrite(fd, "head", 4, 0) != 4) {
            return SaveResult::failure(errno, QStringLiteral("write"));
        }
        char back[4] = {};
        if (::pread(fd, back, 4, 0) != 4 || QByteArray(back, 4) != "head") {
            return SaveResult::failure(EIO, QStringLiteral("read back"));
        }
        return SaveResult();
    });
    QVERIFY2(written.ok, qPrintable(written.reason));
    QCOMPARE(Listing(dir.path()), QStringList{"book.exl=head-body"});
    QCOMPARE(Mode(target), mode_t(0640));

    // A writer that fails half way: its failure comes back as it was given,
    // and the file and folder are as they were.
    const SaveResult failed = SaveFileAtomically(target, [](int fd) {
        (void)!::write(fd, "partial", 7);
        return SaveResult::failure(ENOSPC, QStringLiteral("No space left on device"));
    });
    QVERIFY(!failed.ok);
    QCOMPARE(failed.error, ENOSPC);
    QCOMPARE(failed.reason, QStringLiteral("No space left on device"));
    QCOMPARE(Listing(dir.path()), QStringList{"book.exl=head-body"});
}

void TestSaveFile::appendKeepsTheOldContentWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath("diary.txt");
    Write(dir.filePath("secret.conf"), "secret\n");
    QVERIFY(QFile::link("secret.conf", path));
    // Through a link the append lands in the target, which it is.
    QVERIFY(AppendFileAtomically(path, "line\n"));
    QCOMPARE(Listing(dir.path()), QStringList({"diary.txt->secret.conf", "secret.conf=secret\nline\n"}));
    // Too large to read: refused, the file byte-identical.
    const SaveResult big = AppendFileAtomically(path, "more\n", 4);
    QVERIFY(!big.ok);
    QCOMPARE(big.error, EFBIG);
    QCOMPARE(Listing(dir.path()), QStringList({"diary.txt->secret.conf", "secret.conf=secret\nline\n"}));
}

void TestSaveFile::staleSaveFilesGo() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    Write(path, "book");
    QCOMPARE(SaveTempPrefix(path), dir.filePath(".results.exl.quillet-save-"));
    Write(dir.filePath(".results.exl.quillet-save-Ab12Cd"), "killed save");
    Write(dir.filePath(".results.exl.quillet-save-Ab12C"), "five letters");
    Write(dir.filePath(".results.exl.quillet-save-Ab12Cd.old"), "longer");
    Write(dir.filePath(".results.exl.Ab12Cd"), "the user's");
    Write(dir.filePath(".results.exl.backup"), "the user's backup");
    Write(dir.filePath(".other.exl.quillet-save-Ab12Cd"), "another file's");
    RemoveStaleSaveFiles(path);
    QCOMPARE(
        Listing(dir.path()),
        QStringList({".other.exl.quillet-save-Ab12Cd=another file's", ".results.exl.Ab12Cd=the user's",
                     ".results.exl.backup=the user's backup", ".results.exl.quillet-save-Ab12C=five letters",
                     ".results.exl.quillet-save-Ab12Cd.old=longer", "results.exl=book"}));
}

namespace {

// A file system without locks for the files of one folder: flock fails
// there with ENOLCK, as on a network share without a lock service.
QString NoLockFolder;

int FlockWithoutLocksIn(int fd, int operation) {
    const QString file = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    if (!NoLockFolder.isEmpty() && file.startsWith(NoLockFolder + u'/')) {
        errno = ENOLCK;
        return -1;
    }
    return ::flock(fd, operation);
}

} // namespace

void TestSaveFile::fileLock_data() {
    QTest::addColumn<bool>("withoutLocks");
    QTest::newRow("flock beside the file") << false;
    QTest::newRow("no flock in the folder: a private lock") << true;
}

// Per file: a second lock of the same file waits for the whole wait and
// fails; a lock of another file of the same folder is had at once; released,
// the lock is had at once; a missing folder is said so. The folder holds no
// lock file once every lock is released.
void TestSaveFile::fileLock() {
    QFETCH(bool, withoutLocks);
    QTemporaryDir dir;
    const QString a = dir.filePath("a.exl"); // need not exist
    const QString b = dir.filePath("b.exl");
    Write(b, "book");
    if (withoutLocks) {
        NoLockFolder = QDir(dir.path()).absolutePath();
        FileLock::flockCall = &FlockWithoutLocksIn;
    }
    struct Restore {
        ~Restore() {
            FileLock::flockCall = &::flock;
            NoLockFolder.clear();
        }
    } restore;
    FileLock first;
    int error = 0;
    QVERIFY(first.lock(a, std::chrono::milliseconds(0), &error));
    QCOMPARE(first.file(), QDir(dir.path()).absoluteFilePath("a.exl"));
    if (withoutLocks) {
        QVERIFY2(!first.lockFile().startsWith(dir.path()), qPrintable(first.lockFile()));
        QCOMPARE(Listing(dir.path()), QStringList({"b.exl=book"}));
    } else {
        QCOMPARE(first.lockFile(), dir.filePath(".a.exl.quillet-lock"));
        QCOMPARE(Listing(dir.path()), QStringList({".a.exl.quillet-lock=", "b.exl=book"}));
    }
    FileLock second;
    const auto start = std::chrono::steady_clock::now();
    QVERIFY(!second.lock(a, std::chrono::milliseconds(150), &error));
    QCOMPARE(error, EWOULDBLOCK);
    QVERIFY(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(150));
    FileLock other;
    QVERIFY(other.lock(b, std::chrono::milliseconds(0), &error));
    QVERIFY(other.lockFile() != first.lockFile());
    first.unlock();
    QVERIFY(second.lock(a, std::chrono::milliseconds(0), &error));
    second.unlock();
    other.unlock();
    QCOMPARE(Listing(dir.path()), QStringList({"b.exl=book"}));
    FileLock missing;
    QVERIFY(!missing.lock(dir.filePath("gone/results.exl"), std::chrono::milliseconds(0), &error));
    QCOMPARE(error, ENOENT);
}

// A folder the user may write into and enter but not list still has its
// files locked one by one.
void TestSaveFile::fileLockInAFolderThatCannotBeListed() {
    if (::geteuid() == 0) {
        QSKIP("root lists every folder");
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("drop");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0300) == 0);
    FileLock lock;
    int error = 0;
    QVERIFY2(lock.lock(folder + "/results.exl", std::chrono::milliseconds(0), &error), strerror(error));
    lock.unlock();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QCOMPARE(Listing(folder), QStringList());
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_savefile.moc"
