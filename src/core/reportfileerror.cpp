/*
 * Loads and parses a test file and turns a failure at either stage into a message box.
 * LoadAndParseTest calls LoadTestOrReport first and parses only if that succeeds. A failed load is
 * diagnosed afterwards by TestReadFailure, which tries the file again to find a reason.
 */
#include "core/reportfileerror.h"

#include "core/appstate.h"
#include "document/testreader.h"
#include "platform/platform.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace quillet {

namespace {

QString wholePath(const QString& path) {
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

QString FileErrorText(const QString& message, const QString& path) {
    return message + QStringLiteral(" in the file: ") + wholePath(path);
}

QString FileErrorText(const AppState& app, const QString& message) {
    return FileErrorText(message, app.document.TestFileName);
}

void ReportFileError(AppState& app, const QString& message, QWidget* parent) {
    app.platform.message(
        MessageRequest{FileErrorText(app, message), {}, MessageButtons::Ok, MessageIcon::None}, parent);
}

void ReportFileError(AppState& app, const FileFormatError& error, QWidget* parent) {
    ReportFileError(app, error.message(), parent);
}

QString UnreadableTestText(const QString& path, const QString& reason) {
    return QStringLiteral("The test ") + wholePath(path) + QStringLiteral(" cannot be read: ") + reason;
}

QString TestReadFailure(const QString& path) {
    if (path.isEmpty()) {
        return ErrorText(ENOENT);
    }
    const QFileInfo info(path);
    // Tested before opening, so that a directory gets its own reason whatever an attempt to open
    // it would say.
    if (info.isDir()) {
        return ErrorText(EISDIR);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    // A file can open and still fail while being read, so the contents are read through and
    // dropped just to bring out such an error.
    file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return file.errorString();
    }
    return {};
}

bool LoadTestOrReport(AppState& app, const QString& path, QWidget* parent) {
    if (LoadTestFile(app.document, path)) {
        return true;
    }
    QString reason = TestReadFailure(path);
    // The second attempt may succeed where the load failed, which leaves no reason, so a general
    // one stands in.
    if (reason.isEmpty()) {
        reason = QStringLiteral("the file could not be read");
    }
    app.platform.message(
        MessageRequest{UnreadableTestText(path, reason), {}, MessageButtons::Ok, MessageIcon::Exclamation},
        parent);
    return false;
}

bool LoadAndParseTest(AppState& app, const QString& path, QWidget* parent) {
    if (!LoadTestOrReport(app, path, parent)) {
        return false;
    }
    // Only FileFormatError becomes a message here; another exception would pass on to the caller.
    try {
        ParseTest(app.document);
    } catch (const FileFormatError& error) {
        ReportFileError(app, error, parent);
        return false;
    }
    return true;
}

} // namespace quillet
