#include "spreadsheetapps.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <zip.h>

namespace quillet::testing {

QString LibreOfficeProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString PythonWithOpenpyxl() {
    // Debian's python3 first: python3-openpyxl is installed for it, while a
    // python3 earlier on the PATH may be another one.
    QStringList candidates{QStringLiteral("/usr/bin/python3"),
                           QStandardPaths::findExecutable(QStringLiteral("python3"))};
    for (const QString& python : candidates) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
            continue;
        }
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            return python;
        }
    }
    return {};
}

QString ConvertWithLibreOffice(const QString& source, const QString& format, const QString& outFolder,
                               QString* error) {
    // A profile of its own, so that a desktop session's LibreOffice or a
    // parallel test does not get in the way.
    const QString profile =
        QUrl::fromLocalFile(QDir(outFolder).filePath(QStringLiteral("lo-profile"))).toString();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(LibreOfficeProgram(),
            {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outFolder, source});
    if (!p.waitForFinished(180000)) {
        p.kill();
        *error = QStringLiteral("LibreOffice did not finish");
        return {};
    }
    const QString converted = QDir(outFolder).filePath(
        QFileInfo(source).completeBaseName() + QLatin1Char('.') + format.section(QLatin1Char(':'), 0, 0));
    if (!QFileInfo::exists(converted)) {
        *error = QStringLiteral("LibreOffice did not convert: ") + QString::fromLocal8Bit(p.readAll());
        return {};
    }
    return converted;
}

QString RunPython(const QString& script, const QString& path, QString* error) {
    QProcess p;
    p.start(PythonWithOpenpyxl(), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QMap<QString, QByteArray> ZipEntries(const QString& path) {
    QMap<QString, QByteArray> entries;
    int err = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!archive) {
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            continue;
        }
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        entries.insert(QString::fromUtf8(st.name), data);
    }
    zip_discard(archive);
    return entries;
}

bool WriteZip(const QString& path, const QMap<QString, QByteArray>& entries) {
    int err = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!archive) {
        return false;
    }
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        zip_source_t* source = zip_source_buffer(archive, it.value().constData(),
                                                 static_cast<zip_uint64_t>(it.value().size()), 0);
        if (!source || zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

} // namespace quillet::testing
