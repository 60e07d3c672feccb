/*
 * Finds the read-only data installed beside the program and seeds the user's own folder from it.
 * The data directory is worked out from the program's folder and checked for its subfolders; the
 * same directory is then what the seeding step takes its samples from. Problems come back as
 * sentences for the user, with an empty text meaning success, and nothing is kept between calls.
 */
#include "core/applicationfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace quillet {

QString ShippedDataDirectory(const QString& programFolder) {
    // The path is tidied as text only, without touching the disk: "/opt/q/bin" gives
    // "/opt/q/share/quillet-creator".
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/quillet-creator"));
}

ShippedData FindShippedData(const QString& programFolder) {
    // The directory is filled in before the checks, so it is there for the caller even when a
    // problem is reported.
    ShippedData data{ShippedDataDirectory(programFolder), {}};
    const QString lead =
        QStringLiteral("Quillet Creator cannot find its data (the sample tests, the web-page "
                       "template and the help pages). It looked in %1")
            .arg(QDir::toNativeSeparators(data.directory));
    const QString reinstall = QStringLiteral(". The program is not installed completely: install it again.");
    if (!QFileInfo(data.directory).isDir()) {
        data.problem = lead + QStringLiteral(", which does not exist") + reinstall;
        return data;
    }
    for (const QString& part : {QStringLiteral("samples"), QStringLiteral("help")}) {
        if (!QFileInfo(QDir(data.directory).filePath(part)).isDir()) {
            data.problem = lead + QStringLiteral(", which has no folder \"%1\"").arg(part) + reinstall;
            return data;
        }
    }
    return data;
}

QString ApplicationFolderPath() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty text when it cannot determine the location; the home folder then takes
    // its place.
    if (documents.isEmpty()) {
        documents = QDir::homePath();
    }
    return QDir(documents).filePath(QStringLiteral("Quillet Creator"));
}

QString PrepareApplicationFolder(const QString& folder, const QString& dataDirectory) {
    QDir dir(folder);
    // Samples are copied only in the call that creates the folder, so one the user deleted later
    // does not come back. A plain file of this name does not count as existing and fails below.
    if (dir.exists()) {
        return {};
    }
    std::error_code error;
    // The error_code form reports a failure through error instead of throwing; missing parent
    // folders are created too.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                        error);
    if (error || !QFileInfo(folder).isDir()) {
        return QStringLiteral("The folder %1 could not be created: %2.")
            .arg(QDir::toNativeSeparators(folder),
                 error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("it is not a folder"));
    }
    const QDir samples(QDir(dataDirectory).filePath(QStringLiteral("samples")));
    QStringList failed;
    for (const QString& name :
         samples.entryList({QStringLiteral("*.qvr"), QStringLiteral("*.qvm")}, QDir::Files, QDir::Name)) {
        const QString target = dir.filePath(name);
        // QFile::copy refuses to overwrite, so without this test a file already there would be
        // listed as a failure.
        if (QFile::exists(target)) {
            continue;
        }
        QFile source(samples.filePath(name));
        if (!source.copy(target)) {
            // One failed copy does not stop the others; all failures are reported together at the
            // end.
            failed.append(QStringLiteral("%1 (%2)").arg(name, source.errorString()));
            continue;
        }
        // A copy takes over the permissions of its source, which may be read-only when installed;
        // the user must be able to edit it.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    if (!failed.isEmpty()) {
        return QStringLiteral("These files could not be copied into %1: %2.")
            .arg(QDir::toNativeSeparators(folder), failed.join(QStringLiteral(", ")));
    }
    return {};
}

} // namespace quillet
