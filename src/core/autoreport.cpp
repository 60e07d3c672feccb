#include "core/autoreport.h"

#include "document/testdocument.h"
#include "platform/platform.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillet {

QString SafePathComponent(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    bool leading = true;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || (leading && c == u'.')) {
            safe += u'_';
            continue;
        }
        leading = false;
        safe += c;
    }
    return safe;
}

namespace {

// The folder when it exists or could be made with all its missing levels;
// otherwise the message and "".
QString ensureFolder(const QString& folder, Platform& platform) {
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder)) {
        return folder;
    }
    platform.message(QStringLiteral("Can't make directory: ") + folder);
    return QString();
}

} // namespace

QString ResolveReportPath(const QString& path, const QString& workingFolder) {
    if (path.isEmpty()) {
        return path;
    }
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

QString ProposeAutoReportPath(TestDocument& doc, const QString& clientName, const QString& workingFolder,
                              Platform& platform) {
    const QString client = SafePathComponent(clientName);
    QString dir;
    if (!doc.ReportDirectory.isEmpty()) {
        dir = ensureFolder(ResolveReportPath(doc.ReportDirectory, workingFolder), platform);
    }
    if (doc.ReportOptions(ReportOption::AutosaveReportDirectoryAsClient) && !client.isEmpty()) {
        dir = ensureFolder(ResolveReportPath(dir.isEmpty() ? client : dir + u'/' + client, workingFolder),
                           platform);
    }
    if (dir.isEmpty()) {
        dir = QDir::cleanPath(QDir(workingFolder).absolutePath());
    }
    if (!dir.endsWith(u'/')) {
        dir += u'/';
    }
    if (!doc.AutosaveFileName.isEmpty() && doc.AutosaveFileName.contains(u'.')) {
        doc.AutosaveFileName = doc.AutosaveFileName.left(doc.AutosaveFileName.indexOf(u'.'));
    }
    QString name = dir + (doc.AutosaveFileName.isEmpty() ? doc.TestBaseName : doc.AutosaveFileName);
    if (doc.ReportOptions(ReportOption::AutosaveReportAsClient)) {
        name += u' ' + client;
    }
    if (doc.ReportOptions(ReportOption::AppendToReportFile)) {
        return name + QStringLiteral(".txt");
    }
    QString candidate = name + QStringLiteral(".txt");
    for (qint64 k = 1; QFileInfo::exists(candidate); ++k) {
        candidate = name + u'(' + QString::number(k) + QStringLiteral(").txt");
    }
    return candidate;
}

bool WriteReportText(const QString& path, ReportFileMode mode, const QString& text, QString* error) {
    const QByteArray bytes = (text + LineBreak).toUtf8();
    const SaveResult saved =
        mode == ReportFileMode::Append ? AppendFileAtomically(path, bytes) : SaveFileAtomically(path, bytes);
    if (!saved && error) {
        *error = saved.reason;
    }
    return saved.ok;
}

} // namespace quillet
