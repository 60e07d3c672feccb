/*
 * Appends one accepted submission to a results workbook and notes its id in a record file beside
 * it. The entry points form a chain: ImportResultsFromPath reads the bytes, ImportResultsFile
 * parses them, and ImportResults does the work. That last step checks the answers and builds the
 * row first, then takes the workbook's lock and holds it while it reads the record, writes the row
 * and writes the record, in that order. Refusals come back as an ImportOutcome with a problem and
 * a reason.
 */
#include "core/resultsimport.h"

#include "core/exportplan.h"
#include "core/settings.h"
#include "document/testdocument.h"
#include "platform/savefile.h"
#include "platform/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace quillet {

namespace {

// The import tells nothing while it runs; its outcome says everything.
class SilentObserver : public ExportObserver {
public:
    void progress(const QString&) override {}
};

// The record is small (an id is 37 bytes); anything far larger is no record.
constexpr qint64 MaxRecordBytes = qint64(64) * 1024 * 1024;

// Leaves row at 0 and the client and time empty, so only the problem and the reason tell about a
// refusal.
ImportOutcome refused(ResultsProblem problem, const QString& reason) {
    ImportOutcome outcome;
    outcome.problem = problem;
    outcome.reason = reason;
    return outcome;
}

// The ids recorded beside the workbook; false with *error when the record is
// there but cannot be read.
bool readRecord(const QString& path, QSet<QString>* ids, QString* error) {
    QFile file(path);
    // No record yet means that nothing was imported so far: ids stays empty, and this is no error.
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // One byte more than the limit is asked for, so that a record of exactly the limit can be told
    // from a larger one without reading all of it.
    const QByteArray bytes = file.read(MaxRecordBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    if (bytes.size() > MaxRecordBytes) {
        *error = QStringLiteral("it is larger than %1 MB").arg(MaxRecordBytes / (1024 * 1024));
        return false;
    }
    for (const QByteArray& line : bytes.split('\n')) {
        // Trimming drops the CR of a record that was edited with CRLF line ends, and the empty
        // piece behind the last '\n' is skipped.
        const QByteArray id = line.trimmed();
        if (!id.isEmpty()) {
            ids->insert(QString::fromLatin1(id));
        }
    }
    return true;
}

} // namespace

QString ImportedRecordPath(const QString& workbookPath) {
    // Beside the file the workbook's saves write, in the folder its lock covers.
    const QFileInfo target(ResolveSaveTarget(workbookPath));
    // For a save target /data/results.xlsx this gives /data/.results.xlsx.imported.
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".imported");
}

ImportOutcome ImportResults(WorkbookEngine& engine, const TestDocument& doc, const ProgramSettings& settings,
                            const QString& workbookPath, const ResultsSubmission& results) {
    // The check and the row's values need no workbook, so they come before the lock: refused
    // results never touch it, and it is held for less time.
    const ResultsCheck check = CheckAgainstTest(results, doc);
    if (!check.answers) {
        return refused(check.problem, check.reason);
    }
    const QString client = results.client.value_or(QString());
    ExportRequest request;
    request.path = workbookPath;
    request.title = doc.TestTitle;
    request.columns = ExportColumns(doc, settings);
    request.values = ExportRowValues(request.columns, doc, *check.answers, client, results.finished.date());

    if (const WorkbookFailure locked = engine.lock(workbookPath); locked.failed()) {
        return refused(ResultsProblem::NotWritten,
                       QStringLiteral("the workbook %1 is busy: %2").arg(workbookPath, locked.description));
    }
    // Releases the lock on every return below. It is declared only after lock() succeeded, so a
    // failed lock is not unlocked.
    struct Unlock {
        WorkbookEngine& engine;
        ~Unlock() { engine.unlock(); }
    } unlock{engine};

    const QString recordPath = ImportedRecordPath(workbookPath);
    QSet<QString> ids;
    // A record without its workbook is left from a workbook since removed: a
    // new workbook holds none of those submissions.
    const bool workbookExists = QFileInfo::exists(workbookPath);
    if (workbookExists) {
        QString error;
        if (!readRecord(recordPath, &ids, &error)) {
            return refused(ResultsProblem::NotWritten,
                           QStringLiteral("the record of imported submissions %1 cannot be read: %2")
                               .arg(recordPath, error));
        }
    }
    // Looked up under the lock that also covers the write. Checked before locking, two imports of
    // one submission could both find the id absent and both append a row.
    if (ids.contains(results.submission)) {
        return refused(ResultsProblem::AlreadyImported,
                       QStringLiteral("submission %1 is already imported into %2")
                           .arg(results.submission, workbookPath));
    }
    SilentObserver observer;
    const ExportOutcome written = RunExportHoldingLock(engine, request, observer);
    // Called before the outcome is looked at, so that it happens after a failed export as well as
    // after a good one, and while the lock is still held.
    engine.quit();
    if (written.opened == OpenStatus::InUse) {
        return refused(
            ResultsProblem::NotWritten,
            QStringLiteral("Please close Excel. The file '%1' cannot be appended whilst it is open")
                .arg(workbookPath));
    }
    if (!written.saved()) {
        return refused(ResultsProblem::NotWritten, QStringLiteral("Error %1 : Failed to save Excel File - %2")
                                                       .arg(written.failure.number)
                                                       .arg(written.failure.description));
    }
    ImportOutcome outcome;
    outcome.client = client;
    outcome.finished = results.finishedText;
    outcome.row = written.row;
    // The record follows the row. The other way round, a failed export would leave the id
    // recorded, and a new attempt would be refused although the workbook has no such row.
    const QByteArray line = results.submission.toLatin1() + '\n';
    // For a new workbook the record is written afresh, which replaces the ids left from a removed
    // one; otherwise the id is added to those already there.
    const SaveResult recorded = workbookExists ? AppendFileAtomically(recordPath, line, MaxRecordBytes)
                                               : SaveFileAtomically(recordPath, line);
    // The row is already in the workbook, so this is a warning and not a refusal: problem stays
    // None and imported() is true.
    if (!recorded) {
        outcome.recordWarning =
            QStringLiteral("the record of imported submissions %1 could not be written (%2): "
                           "importing the same submission again would not be refused")
                .arg(recordPath, recorded.reason);
    }
    return outcome;
}

ImportOutcome ImportResultsFile(WorkbookEngine& engine, const TestDocument& doc,
                                const ProgramSettings& settings, const QString& workbookPath,
                                const QByteArray& bytes) {
    const ResultsReading reading = ReadResultsText(bytes);
    // The kind of problem is passed on unchanged, so a caller can still tell TooLarge from
    // Malformed.
    if (!reading.results) {
        return refused(reading.problem, reading.reason);
    }
    return ImportResults(engine, doc, settings, workbookPath, *reading.results);
}

ImportOutcome ImportResultsFromPath(WorkbookEngine& engine, const TestDocument& doc,
                                    const ProgramSettings& settings, const QString& workbookPath,
                                    const QString& path) {
    QFile file(path);
    // A file that cannot be opened or read gets the kind NotWritten too; the reason text tells the
    // cases apart.
    if (!file.open(QIODevice::ReadOnly)) {
        return refused(ResultsProblem::NotWritten,
                       QStringLiteral("it cannot be read: ") + file.errorString());
    }
    // One byte beyond the limit tells a file too large.
    const QByteArray bytes = file.read(MaxResultsFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        return refused(ResultsProblem::NotWritten,
                       QStringLiteral("it cannot be read: ") + file.errorString());
    }
    return ImportResultsFile(engine, doc, settings, workbookPath, bytes);
}

QString ImportLine(const QString& file, const ImportOutcome& outcome) {
    // A recordWarning is not part of this line, so a caller that wants it seen must show it
    // separately.
    if (!outcome.imported()) {
        return QStringLiteral("refused %1: %2").arg(file, outcome.reason);
    }
    return QStringLiteral("imported %1: %2 %3").arg(file, outcome.client, outcome.finished);
}

} // namespace quillet
