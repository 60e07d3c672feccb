// "Save as PDF…" of the windows that show a report: asks where, writes the
// PDF through the safe writer, and says so when it could not be written.
#pragma once

#include <QString>

class QWidget;

namespace quillet {

struct AppState;
struct PdfReportContent;

// A report's proposed file name: the title and the client's name, made safe
// to be one file name, and "." + extension ("Report" when both are empty).
QString ProposedReportName(const PdfReportContent& content, const QString& extension);
// The PDF's proposed file name: ProposedReportName with "pdf".
QString ProposedPdfName(const PdfReportContent& content);

// Asks for the file (starting in the default test folder), then writes the
// PDF in the page size of the system's locale, its scores read against the
// norm group the administrator chose (ui/normgroup.h), if any. Answers the path written, or
// empty when cancelled or failed (the failure shown with the path and the
// reason).
QString SaveReportAsPdf(AppState& app, QWidget* parent, const PdfReportContent& content);

} // namespace quillet
