/*
 * Works out where an automatic report goes and writes its text. The shorter form of the proposal
 * hands the platform's message to the longer one as a callback, so both follow the same steps:
 * pick a folder, build the name, find a free number, plan the file. Planning creates nothing on
 * disk but may shorten the document's AutosaveFileName. WriteReportText does the writing and takes
 * whatever path it is given.
 */
#include "core/autoreport.h"

#include "document/testdocument.h"
#include "platform/platform.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

namespace quillet {

namespace {

// The folder when it is there or could be made with all its missing levels;
// otherwise the message and "".
QString usableFolder(const QString& folder, const std::function<void(const QString&)>& say) {
    if (StandingOf(folder, EveryLevel) != FolderStanding::CannotBeMade) {
        return folder;
    }
    say(QStringLiteral("Can't make directory: ") + folder);
    return QString();
}

} // namespace

QString ResolveReportPath(const QString& path, const QString& workingFolder) {
    return ResolveAgainstWorkingFolder(path, workingFolder);
}

PlannedFile ProposeAutoReportPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                                  Platform& platform) {
    return ProposeAutoReportPath(doc, clientName, workingFolder,
                                 [&](const QString& text) { platform.message(text); });
}

PlannedFile ProposeAutoReportPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                                  const std::function<void(const QString&)>& say) {
    const QString client = SafePathComponent(clientName);
    QString dir;
    if (!doc.ReportDirectory.isEmpty()) {
        dir = usableFolder(TestFolderPath(doc.ReportDirectory, workingFolder), say);
    }
    if (doc.ReportOptions(ReportOption::AutosaveReportDirectoryAsClient) && !client.isEmpty()) {
        // The client's folder nests in the report folder: "reports" and "Ann" give "reports/Ann".
        // If it cannot be made, dir is emptied and the working folder is used, not the report
        // folder.
        dir = usableFolder(
            dir.isEmpty() ? ResolveAgainstWorkingFolder(client, workingFolder) : dir + u'/' + client, say);
    }
    if (dir.isEmpty()) {
        dir = ResolveAgainstWorkingFolder(QStringLiteral("."), workingFolder);
    }
    const QString folder = dir;
    if (!dir.endsWith(u'/')) {
        dir += u'/';
    }
    // The cut is stored in the document: "week.1" becomes "week". A name starting with a dot
    // becomes empty, so the test's base name takes over below.
    if (!doc.AutosaveFileName.isEmpty() && doc.AutosaveFileName.contains(u'.')) {
        doc.AutosaveFileName = doc.AutosaveFileName.left(doc.AutosaveFileName.indexOf(u'.'));
    }
    QString name = dir + WithoutControlCharacters(doc.AutosaveFileName.isEmpty() ? doc.TestBaseName
                                                                                 : doc.AutosaveFileName);
    if (doc.ReportOptions(ReportOption::AutosaveReportAsClient)) {
        name += u' ' + client;
    }
    QString candidate = name + QStringLiteral(".txt");
    if (!doc.ReportOptions(ReportOption::AppendToReportFile)) {
        // With "a.txt" and "a(1).txt" present, k stops at 2 and gives "a(2).txt".
        for (qint64 k = 1; QFileInfo::exists(candidate); ++k) {
            candidate = name + u'(' + QString::number(k) + QStringLiteral(").txt");
        }
    }
    return PlanFile(folder, candidate, workingFolder);
}

bool WriteReportText(const QString& path, ReportFileMode mode, const QString& text, QString* error) {
    const QByteArray bytes = (text + LineBreak).toUtf8();
    const SaveResult saved =
        mode == ReportFileMode::Append ? AppendFileAtomically(path, bytes) : SaveFileAtomically(path, bytes);
    // The caller's error text stays untouched on success.
    if (!saved && error) {
        *error = saved.reason;
    }
    return saved.ok;
}

} // namespace quillet
