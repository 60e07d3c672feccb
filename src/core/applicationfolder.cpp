#include "core/applicationfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quillet {

QString ShippedDataDirectory(const QString& programFolder) {
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/quillet-creator"));
}

QString ApplicationFolderPath() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) {
        documents = QDir::homePath();
    }
    return QDir(documents).filePath(QStringLiteral("Quillet Creator"));
}

bool PrepareApplicationFolder(const QString& folder, const QString& dataDirectory) {
    QDir dir(folder);
    if (dir.exists()) {
        return true;
    }
    if (!QDir().mkpath(folder)) {
        return false;
    }
    const QDir samples(QDir(dataDirectory).filePath(QStringLiteral("samples")));
    for (const QString& name :
         samples.entryList({QStringLiteral("*.qvr"), QStringLiteral("*.qvm")}, QDir::Files)) {
        const QString target = dir.filePath(name);
        if (!QFile::exists(target)) {
            QFile::copy(samples.filePath(name), target);
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
    }
    return true;
}

} // namespace quillet
