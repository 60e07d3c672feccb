#include "core/sessionresults.h"

#include "core/appstate.h"

namespace quillet {

bool SessionResultsAtRisk(const AppState& app) {
    const SessionResults& results = app.sessionResults;
    return results.running && results.answered && !results.kept;
}

} // namespace quillet
