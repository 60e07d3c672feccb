// The workbook engine tests use: the real engine underneath, every operation
// recorded, and failures that the test scripts injected in place of chosen
// operations.
#pragma once

#include "workbook/workbookooxml.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace quillet {

class WorkbookRecorder : public WorkbookEngine {
public:
    WorkbookRecorder();

    // The operations in order: "open PATH", "add", "save", "saveAs PATH",
    // "fileForUser", "quit". Cell reads and writes are not listed.
    QStringList operations;
    // Failures answered in place of doing the operation, by its name ("open",
    // "add", "save", "saveAs", "fileForUser", "lock"); each is used once.
    QMap<QString, WorkbookFailure> failNext;
    // Called with each operation's entry before it runs, so that a test can
    // look at the windows while the workbook is being worked on.
    std::function<void(const QString& operation)> onOperation;

    OoxmlWorkbookEngine engine;
    // Copies for the user go to a folder of the recorder's own.
    QTemporaryDir userCopies;

    WorkbookFailure open(const QString& path) override;
    WorkbookFailure add() override;
    WorkbookFailure lock(const QString& path) override;
    void unlock() override;
    CellValue cell(int row, int column) const override;
    int firstEmptyRow(int from) const override;
    WorkbookFailure setCell(int row, int column, const CellValue& value) override;
    WorkbookFailure save() override;
    WorkbookFailure saveAs(const QString& path) override;
    QString fileForUser(WorkbookFailure* failure) override;
    void quit() override;

private:
    void record(const QString& operation);
    bool injected(const QString& operation, WorkbookFailure& failure);
};

} // namespace quillet
