// The session's export: appends this session's results as one row to the
// test's workbook, with the client dialog, the export dialog and the progress
// window where the test asks for them. The session window's Export button and
// its completion run it.
#pragma once

class QWidget;

namespace quillet {

struct AppState;
struct SessionAnswers;

void ExportSessionResults(AppState& app, const SessionAnswers& answers, QWidget* parent);

} // namespace quillet
