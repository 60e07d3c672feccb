// Whether leaving the running session would lose results nobody has kept.
#pragma once

#include <QString>
#include <QtGlobal>

namespace quillet {

struct AppState;

// What the running session has done with its results; the session window
// keeps it up to date while it is open.
struct SessionResults {
    bool running = false;
    // At least one question has been answered.
    bool answered = false;
    // The answers as they stand now were kept: saved by an automatic report,
    // exported, or shown in a report window that was then saved, printed or
    // exported. A new answer clears it.
    bool kept = false;
    // Names the answers as they stand: it changes with every session and
    // every answer, and is never used twice in a run, so that a report window
    // kept later keeps only the answers it shows.
    quint64 stamp = 0;
};

// The question asked before a session with results at risk is left.
inline const QString LeaveSessionQuestion =
    QStringLiteral("The results of this session have not been reported or exported. Leave anyway?");

// True while a session runs whose answers were neither reported nor exported
// since they were last changed: leaving it now loses them. Quit on the main
// menu and the session's own ways out ask LeaveSessionQuestion first.
bool SessionResultsAtRisk(const AppState& app);

// A session begins: nothing answered, nothing kept, a new stamp.
void BeginSessionResults(SessionResults& results);
// An answer was given or changed: the answers are new and not kept.
void ResultsChanged(SessionResults& results);
// The answers as they stand now were kept.
void ResultsKept(SessionResults& results);
// A report of the answers named by stamp was kept (a report window saved,
// printed or exported): it keeps them only while they still stand.
void ReportKept(SessionResults& results, quint64 stamp);
// The session ended: nothing is at risk any more; the stamps go on.
void EndSessionResults(SessionResults& results);

} // namespace quillet
