#include "toolcommands.h"

#include "core/applicationfolder.h"
#include "document/testreader.h"
#include "platform/settingsstore.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace quillet::tool {

namespace {
void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

int ReadTestForCommand(const QString& command, const QString& path, TestDocument& doc) {
    QByteArray bytes;
    QString error;
    if (!ReadFileBytes(path, &bytes, &error)) {
        PrintErr(QStringLiteral("quillet-tool ") + command + QStringLiteral(": ") + error + u'\n');
        return ExitFailure;
    }
    if (!LoadTestFile(doc, path)) {
        PrintErr(QStringLiteral("quillet-tool %1: cannot read %2\n").arg(command, path));
        return ExitFailure;
    }
    try {
        ParseTest(doc);
    } catch (const FileFormatError& fatal) {
        PrintErr(FatalMessageText(fatal.message(), doc.TestFileName) + u'\n');
        return ExitMalformed;
    }
    return ExitOk;
}

ProgramSettings UserSettings() {
    QtSettingsStore store;
    return PeekSettings(store, ApplicationFolderPath());
}

void PrintOut(const QString& text) {
    write(stdout, text);
}

void PrintErr(const QString& text) {
    write(stderr, text);
}

bool WantsHelp(const QStringList& args) {
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

int UsageError(const QString& command, const QString& problem, const QString& usage) {
    PrintErr(QStringLiteral("quillet-tool %1: %2\n%3").arg(command, problem, usage));
    return ExitUsage;
}

bool ReadFileBytes(const QString& path, QByteArray* bytes, QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("cannot read %1: the file does not exist").arg(path);
        return false;
    }
    if (info.isDir()) {
        *error = QStringLiteral("cannot read %1: it is a folder, not a file").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString FatalMessageText(const QString& message, const QString& testFileName) {
    return message + QStringLiteral(" in the file: ") + testFileName;
}

} // namespace quillet::tool
