// Importing results files into a results workbook: one row per accepted
// submission, the row the session's export writes for the same answers, and
// never the same submission twice.
//
// Which submissions a workbook holds is kept beside it, in ".NAME.imported"
// (NAME being the workbook's file name): one submission id per line. A
// spreadsheet application that opens and saves the workbook leaves that file
// alone, so the knowledge outlives any re-save. It is read and written under
// the workbook's lock, the same lock as the row, with the safe writer.
#pragma once

#include "core/resultsfile.h"

#include <QByteArray>
#include <QString>

namespace quillet {

class TestDocument;
class WorkbookEngine;
struct ProgramSettings;

// The file that records the submissions imported into the workbook at path.
QString ImportedRecordPath(const QString& workbookPath);

struct ImportOutcome {
    ResultsProblem problem = ResultsProblem::None;
    QString reason; // why it was refused or not written; empty when imported
    QString client; // of the imported results
    QString finished;
    int row = 0; // the row written (0 when none)
    // The row was written but its submission could not be recorded: a later
    // import of the same submission would not be recognised.
    QString recordWarning;

    bool imported() const { return problem == ResultsProblem::None; }
};

// Checks results against the test and, under the workbook's lock, appends the
// row (the test's export columns with `settings`' question label, the client's
// name, the finishing day) unless the workbook already holds the submission,
// then records the submission. Nothing is written for refused results.
ImportOutcome ImportResults(WorkbookEngine& engine, const TestDocument& doc, const ProgramSettings& settings,
                            const QString& workbookPath, const ResultsSubmission& results);

// The same for the bytes of a results file or a mail holding one.
ImportOutcome ImportResultsFile(WorkbookEngine& engine, const TestDocument& doc,
                                const ProgramSettings& settings, const QString& workbookPath,
                                const QByteArray& bytes);

// The same for the file at path (refused when it cannot be read).
ImportOutcome ImportResultsFromPath(WorkbookEngine& engine, const TestDocument& doc,
                                    const ProgramSettings& settings, const QString& workbookPath,
                                    const QString& path);

// What the import of one file did, in one line: "imported FILE: CLIENT
// FINISHED" or "refused FILE: REASON".
QString ImportLine(const QString& file, const ImportOutcome& outcome);

} // namespace quillet
