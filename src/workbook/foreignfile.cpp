/*
 * Turns the reasons for refusing a workbook into failures with text for the user. For a file that
 * is no zip, the head is first tested for the OLE signature and then searched for stream names
 * that tell an encrypted package from an old binary workbook. The overload without a head reads
 * one from the file and passes it on. The size failures format figures that the caller has already
 * compared with a limit.
 */
#include "workbook/foreignfile.h"

#include <QFile>

namespace quillet {

namespace {

// A stream name in an OLE directory entry: UTF-16LE.
bool HoldsStreamName(const QByteArray& head, const char* name) {
    // A zero byte goes after each character, so "Book" is searched for as B 0 o 0 o 0 k 0. That is
    // right for ASCII names only. The whole head is searched instead of walking the directory, so
    // a name that lies past the end of the head is not found.
    QByteArray wide;
    for (const char* p = name; *p; ++p) {
        wide += *p;
        wide += '\0';
    }
    return head.contains(wide);
}

// One decimal is shown below 10 MB and none from there on: 1572864 bytes give "1.5" and 20971520
// give "20".
QString Megabytes(quint64 bytes) {
    return QString::number(double(bytes) / double(1 << 20), 'f', bytes < (quint64(10) << 20) ? 1 : 0);
}

} // namespace

bool IsOleContainer(const QByteArray& head) {
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

WorkbookFailure NotAZipFailure(const QString& path, const QByteArray& head, const QString& zipReason) {
    const QString saveAs = QStringLiteral("Open it in the spreadsheet application and save it as an Excel "
                                          "workbook (.xlsx) without a password.");
    if (!IsOleContainer(head)) {
        return {WorkbookError::DamagedWorkbook,
                QStringLiteral("The file '%1' is not a workbook that can be read (%2)").arg(path, zipReason)};
    }
    QString what;
    // Encryption is tested before the workbook names, so a head that holds both kinds is reported
    // as password-protected.
    if (HoldsStreamName(head, "EncryptedPackage") || HoldsStreamName(head, "EncryptionInfo")) {
        what =
            QStringLiteral("The file '%1' is a password-protected (encrypted) workbook, which cannot be read "
                           "without its password.");
    } else if (HoldsStreamName(head, "Workbook") || HoldsStreamName(head, "Book")) {
        what =
            QStringLiteral("The file '%1' is a workbook in the old Excel format (.xls), which is not read.");
    } else {
        what = QStringLiteral("The file '%1' is an older Office file (an OLE compound file, such as an .xls "
                              "workbook or a password-protected workbook), not a workbook that can be read.");
    }
    return {WorkbookError::DamagedWorkbook, what.arg(path) + u' ' + saveAs};
}

WorkbookFailure NotAZipFailure(const QString& path, const QString& zipReason) {
    QFile file(path);
    // When the file cannot be opened the head stays empty. It then fails the OLE test, and the
    // user gets the general text with zipReason.
    QByteArray head;
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        head = file.read(qint64(1) << 20);
    }
    return NotAZipFailure(path, head, zipReason);
}

WorkbookFailure TooLargeFailure(const QString& path, const QString& part, quint64 size, quint64 limit) {
    // The values go in through one arg call, so a "%1" that happens to be in the path or part name
    // is not filled in by a later value.
    return {
        WorkbookError::OutOfMemory,
        QStringLiteral("The workbook '%1' is too large to read: its part %2 unpacks to %3 MB, more than the "
                       "limit of %4 MB for one part")
            .arg(path, part, Megabytes(size), Megabytes(limit))};
}

WorkbookFailure TooLargeToReadWholeFailure(const QString& path, const QString& part, quint64 memory,
                                           quint64 limit) {
    return {WorkbookError::OutOfMemory,
            QStringLiteral("The workbook '%1' is too large to read: its part %2 has to be read whole, not "
                           "row by row (formulas or an unusual layout need that), and that would take about "
                           "%3 MB of memory, more than the limit of %4 MB")
                .arg(path, part, Megabytes(memory), Megabytes(limit))};
}

WorkbookFailure TooLargeSharedStringsFailure(const QString& path, const QString& part, quint64 memory,
                                             quint64 limit) {
    return {WorkbookError::OutOfMemory,
            QStringLiteral("The workbook '%1' is too large to read: its part %2 (the shared strings) has to "
                           "be read whole, and that would take about %3 MB of memory, more than the limit "
                           "of %4 MB")
                .arg(path, part, Megabytes(memory), Megabytes(limit))};
}

} // namespace quillet
