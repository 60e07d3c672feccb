// Whether leaving the running session would lose results nobody has kept.
#pragma once

#include <QString>

namespace quillet {

struct AppState;

// What the running session has done with its results; the session window
// keeps it up to date while it is open.
struct SessionResults {
    bool running = false;
    // At least one question has been answered.
    bool answered = false;
    // The answers as they stand now were reported (shown in a report window
    // or saved by an automatic report) or exported. A new answer clears it.
    bool kept = false;
};

// The question asked before a session with results at risk is left.
inline const QString LeaveSessionQuestion =
    QStringLiteral("The results of this session have not been reported or exported. Leave anyway?");

// True while a session runs whose answers were neither reported nor exported
// since they were last changed: leaving it now loses them. Quit on the main
// menu and the session's own ways out ask LeaveSessionQuestion first.
bool SessionResultsAtRisk(const AppState& app);

} // namespace quillet
