/*
 * Proposes a file name for a report and saves the report as a PDF where the user chooses.
 * SaveReportAsPdf asks for the path, reads a copy of the content against the norm group, writes it
 * and shows any failure itself, so its callers only need to test for an empty answer.
 */
#include "ui/savepdf.h"

#include "core/appstate.h"
#include "core/pdfreport.h"
#include "core/testpaths.h"
#include "platform/platform.h"
#include "ui/normgroup.h"

namespace quillet {

QString ProposedPdfName(const PdfReportContent& content) {
    return ProposedReportName(content, QStringLiteral("pdf"));
}

QString ProposedReportName(const PdfReportContent& content, const QString& extension) {
    QString name = content.title.trimmed();
    // The title "Stress" and the client "Client 7" give "Stress Client 7" before it is made a file
    // name; a part that is blank adds no stray space.
    if (!content.client.trimmed().isEmpty()) {
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + content.client.trimmed();
    }
    name = SafePathComponent(name);
    // Tested after the clean-up, which may itself leave nothing of the name.
    return (name.isEmpty() ? QStringLiteral("Report") : name) + u'.' + extension;
}

QString SaveReportAsPdf(AppState& app, QWidget* parent, const PdfReportContent& content) {
    FileChooserRequest request;
    request.title = QStringLiteral("Save as PDF");
    request.fileName = ProposedPdfName(content);
    request.filter = QStringLiteral("PDF documents (*.pdf)|*.pdf");
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("pdf");
    request.folder = app.settings.DefaultDirectory;
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, parent);
    if (!chosen) {
        return {};
    }
    // ApplyNormGroup changes what it is given, and the caller's content must stay without
    // percentiles.
    PdfReportContent normed = content;
    ApplyNormGroup(app, normed);
    const SaveResult saved = SavePdfReport(*chosen, normed, PageSizeForLocale(QLocale::system()));
    if (!saved) {
        app.platform.message(
            MessageRequest{QStringLiteral("The PDF could not be saved as %1: %2").arg(*chosen, saved.reason),
                           {},
                           MessageButtons::Ok,
                           MessageIcon::Exclamation},
            parent);
        return {};
    }
    return *chosen;
}

} // namespace quillet
