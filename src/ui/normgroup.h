// The norm group of the session reports' PDFs, as the session window and the
// report window choose and clear it: a results workbook whose sessions the
// client's scores are read against (percentiles beside each score).
#pragma once

#include <QString>

class QWidget;

namespace quillet {

struct AppState;
struct PdfReportContent;

// The chooser's filter: results workbooks first.
QString NormGroupFilter();

// Asks for a results workbook (starting in the folder of the group chosen
// before, else in the default test folder) and reads it, under a wait
// cursor, as the norm group kept in app. A workbook that cannot be read is
// said, with its path and the reason, and the group chosen before stays.
// Answers whether a group was chosen.
bool ChooseNormGroup(AppState& app, QWidget* parent);
// The PDFs have no percentiles again.
void ClearNormGroup(AppState& app);

// The chosen group as the File menu names it: "stress.exl, 4 sessions";
// empty when none is chosen.
QString NormGroupCaption(const AppState& app);

// The content read against the chosen norm group, if any.
void ApplyNormGroup(const AppState& app, PdfReportContent& content);

} // namespace quillet
