/*
 * Tracks whether the running session has answers that nobody has kept. Beginning, answering and
 * ending each raise the stamp, so a report can be matched to the exact answers it shows.
 */
#include "core/sessionresults.h"

#include "core/appstate.h"

namespace quillet {

bool SessionResultsAtRisk(const AppState& app) {
    const SessionResults& results = app.sessionResults;
    return results.running && results.answered && !results.kept;
}

void BeginSessionResults(SessionResults& results) {
    results.running = true;
    results.answered = false;
    results.kept = false;
    ++results.stamp;
}

void ResultsChanged(SessionResults& results) {
    results.answered = true;
    results.kept = false;
    ++results.stamp;
}

void ResultsKept(SessionResults& results) {
    if (results.running) {
        results.kept = true;
    }
}

void ReportKept(SessionResults& results, quint64 stamp) {
    // A report made at stamp 5 keeps nothing once another answer has moved the stamp to 6.
    if (results.running && results.stamp == stamp) {
        results.kept = true;
    }
}

void EndSessionResults(SessionResults& results) {
    results.running = false;
    results.answered = false;
    results.kept = false;
    ++results.stamp;
}

} // namespace quillet
