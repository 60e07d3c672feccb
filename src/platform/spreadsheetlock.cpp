/*
 * Finds the lock file that an office application keeps beside an open workbook, reads who holds
 * it, and removes it once it is stale. InspectSpreadsheetLock picks the file and
 * InspectSpreadsheetLockFile parses it. A lock is judged stale only if it is in LibreOffice's
 * format, names this computer and a known account, and no spreadsheet process of that account is
 * found. RemoveStaleSpreadsheetLock repeats that judgement before it deletes.
 */
#include "platform/spreadsheetlock.h"

#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

// Not const, so that another folder laid out like /proc can be read in its place.
QString ProcessTableFolder = QStringLiteral("/proc");

namespace {

// LibreOffice's fields: separated by ',', ended by ';', with '\' escaping
// either of them and itself.
QStringList LockFields(const QString& text) {
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that ends the text escapes nothing and is kept as a character. For example,
        // "a\,b,c;d" gives the fields "a,b" and "c".
        if (c == u'\\' && i + 1 < text.size()) {
            field += text[++i];
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u';') {
            break;
        } else {
            field += c;
        }
    }
    // The last field has no comma after it; even empty text therefore yields one field.
    fields << field;
    return fields;
}

// The user name of a Microsoft Office owner file: a byte with its length,
// then the name; or, from byte 54, a 16-bit length and the name in UTF-16.
QString OwnerFileUser(const QByteArray& bytes) {
    const int length = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]);
    // A name of at most 53 bytes after the length byte ends before byte 54, where the second form
    // starts.
    if (length > 0 && length <= 53 && bytes.size() > length) {
        return QString::fromLatin1(bytes.mid(1, length)).trimmed();
    }
    if (bytes.size() >= 56) {
        const int chars =
            static_cast<unsigned char>(bytes[54]) | (static_cast<unsigned char>(bytes[55]) << 8);
        // The length counts UTF-16 units of two bytes: 5 of them need 56 + 10 = 66 bytes. A
        // shorter file is not read past its end.
        if (chars > 0 && bytes.size() >= 56 + 2 * chars) {
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 56), chars)
                .trimmed();
        }
    }
    return {};
}

bool SameHost(const QString& recorded) {
    const QString here = QSysInfo::machineHostName();
    // Only the part before the first dot counts here, so "desk.lan" matches "desk".
    const auto shortName = [](const QString& host) { return host.section(u'.', 0, 0); };
    return !recorded.isEmpty() && !here.isEmpty() &&
           (recorded.compare(here, Qt::CaseInsensitive) == 0 ||
            shortName(recorded).compare(shortName(here), Qt::CaseInsensitive) == 0);
}

bool IsSpreadsheetApplication(const QString& command) {
    return command.startsWith(QStringLiteral("soffice")) || command == QStringLiteral("oosplash") ||
           command.startsWith(QStringLiteral("libreoffice"));
}

// Does a spreadsheet application of the user run? Unknown (as if it did)
// when the process table cannot be read.
bool ApplicationRuns(uid_t user) {
    const QDir table(ProcessTableFolder);
    if (!table.exists()) {
        return true;
    }
    const QStringList entries = table.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Set once a numbered folder, and so a process, is seen. If none is, the table tells nothing
    // and the last line answers true, which keeps the lock.
    bool any = false;
    for (const QString& entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number) {
            continue;
        }
        any = true;
        struct stat st {};
        const QString folder = table.filePath(entry);
        // A process may end after the listing was made; its folder is then gone and it is passed
        // over.
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || st.st_uid != user) {
            continue;
        }
        QFile comm(folder + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) &&
            IsSpreadsheetApplication(QString::fromUtf8(comm.readAll()).trimmed())) {
            return true;
        }
    }
    return !any;
}

} // namespace

SpreadsheetLock InspectSpreadsheetLockFile(const QString& lockPath) {
    SpreadsheetLock lock;
    lock.path = lockPath;
    QFile file(lockPath);
    const bool libreOffice = QFileInfo(lockPath).fileName().startsWith(QStringLiteral(".~lock."));
    lock.application = libreOffice ? QStringLiteral("LibreOffice") : QStringLiteral("Microsoft Office");
    if (!file.open(QIODevice::ReadOnly)) {
        return lock;
    }
    // A bounded read, as the file may hold anything; the fields wanted stand at its start.
    const QByteArray bytes = file.read(4096);
    if (!libreOffice) {
        lock.user = OwnerFileUser(bytes);
        return lock; // no computer recorded: never taken for stale
    }
    const QStringList fields = LockFields(QString::fromUtf8(bytes).trimmed());
    // The user is the second field and the host the third, so fewer than three cannot be judged.
    if (fields.size() < 3) {
        return lock;
    }
    lock.user = fields[1];
    lock.host = fields[2];
    if (lock.user.isEmpty() || !SameHost(lock.host)) {
        return lock;
    }
    const QByteArray name = lock.user.toLocal8Bit();
    const struct passwd* entry = ::getpwnam(name.constData());
    // An unknown account gives a null entry, and the lock is then not stale.
    lock.stale = entry && !ApplicationRuns(entry->pw_uid);
    return lock;
}

SpreadsheetLock InspectSpreadsheetLock(const QString& workbookPath) {
    const QFileInfo info(workbookPath);
    const QDir folder = info.absoluteDir();
    // For "sum.ods" these are ".~lock.sum.ods#" and "~$sum.ods"; if both exist, LibreOffice's is
    // the one reported.
    for (const QString& name : {QStringLiteral(".~lock.") + info.fileName() + QLatin1Char('#'),
                                QStringLiteral("~$") + info.fileName()}) {
        const QString lock = folder.filePath(name);
        // exists() follows links and is false for a dangling one, which still occupies the lock's
        // name.
        if (QFileInfo::exists(lock) || QFileInfo(lock).isSymLink()) {
            return InspectSpreadsheetLockFile(lock);
        }
    }
    return {};
}

bool RemoveStaleSpreadsheetLock(const QString& lockPath, QString* why) {
    // Inspected anew, since the application may have started again after the caller last looked.
    const SpreadsheetLock now = InspectSpreadsheetLockFile(lockPath);
    if (!now.stale) {
        *why = QStringLiteral("the lock file '%1' is no longer one left by an application that has ended")
                   .arg(lockPath);
        return false;
    }
    if (::unlink(QFile::encodeName(lockPath).constData()) != 0) {
        *why = QStringLiteral("the lock file '%1' cannot be removed (%2)").arg(lockPath, ErrorText(errno));
        return false;
    }
    return true;
}

} // namespace quillet
