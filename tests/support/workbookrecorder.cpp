/*
 * Stands between the windows and the real OOXML engine. The main operations first note themselves,
 * then look for a scripted failure, and reach the engine only when there is none. Cell access and
 * unlocking pass straight through, so they can be neither recorded nor made to fail here.
 */
#include "support/workbookrecorder.h"

namespace quillet {

WorkbookRecorder::WorkbookRecorder() {
    // Both members are already constructed when this body runs, so the temporary folder has its
    // path by now.
    engine.userCopyFolder = userCopies.path();
}

void WorkbookRecorder::record(const QString& operation) {
    operations.append(operation);
    if (onOperation) {
        onOperation(operation);
    }
}

bool WorkbookRecorder::injected(const QString& operation, WorkbookFailure& failure) {
    const auto it = failNext.find(operation);
    if (it == failNext.end()) {
        return false;
    }
    failure = it.value();
    // Removing the entry makes the failure strike once: a second attempt at the same operation
    // reaches the engine.
    failNext.erase(it);
    return true;
}

WorkbookFailure WorkbookRecorder::open(const QString& path) {
    // Recording comes before the failure check, so a failed attempt is listed too, and onOperation
    // can still script a failure for this very call.
    record(QStringLiteral("open ") + path);
    WorkbookFailure failure;
    return injected(QStringLiteral("open"), failure) ? failure : engine.open(path);
}

WorkbookFailure WorkbookRecorder::add() {
    record(QStringLiteral("add"));
    WorkbookFailure failure;
    return injected(QStringLiteral("add"), failure) ? failure : engine.add();
}

// The lock is not listed among the operations: it frames them.
WorkbookFailure WorkbookRecorder::lock(const QString& path) {
    WorkbookFailure failure;
    return injected(QStringLiteral("lock"), failure) ? failure : engine.lock(path);
}

void WorkbookRecorder::unlock() {
    engine.unlock();
}

CellValue WorkbookRecorder::cell(int row, int column) const {
    return engine.cell(row, column);
}

int WorkbookRecorder::firstEmptyRow(int from) const {
    return engine.firstEmptyRow(from);
}

WorkbookFailure WorkbookRecorder::setCell(int row, int column, const CellValue& value) {
    return engine.setCell(row, column, value);
}

WorkbookFailure WorkbookRecorder::save() {
    record(QStringLiteral("save"));
    WorkbookFailure failure;
    return injected(QStringLiteral("save"), failure) ? failure : engine.save();
}

WorkbookFailure WorkbookRecorder::saveAs(const QString& path) {
    record(QStringLiteral("saveAs ") + path);
    WorkbookFailure failure;
    return injected(QStringLiteral("saveAs"), failure) ? failure : engine.saveAs(path);
}

QString WorkbookRecorder::fileForUser(WorkbookFailure* failure) {
    record(QStringLiteral("fileForUser"));
    WorkbookFailure f;
    if (injected(QStringLiteral("fileForUser"), f)) {
        // The caller may pass null when it does not want the reason; the empty path alone then
        // tells of the failure.
        if (failure) {
            *failure = f;
        }
        return {};
    }
    return engine.fileForUser(failure);
}

void WorkbookRecorder::quit() {
    record(QStringLiteral("quit"));
    engine.quit();
}

} // namespace quillet
