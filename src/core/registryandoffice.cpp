#include "core/registryandoffice.h"

#include "platform/platform.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

QString ReadClassesRootValue(Platform& platform, const QString& keyPath, const QString& valueName) {
    return platform.readClassesRootValue(keyPath, valueName);
}

bool ClassesRootValueExists(Platform& platform, const QString& keyPath, const QString& valueName) {
    return !ReadClassesRootValue(platform, keyPath, valueName).isEmpty();
}

int TryChangeDirectory(const QString& path) {
    if (path.isEmpty()) {
        return ENOENT;
    }
    const QByteArray native = QFile::encodeName(path);
    return ::chdir(native.constData()) == 0 ? 0 : errno;
}

int TryMakeDirectory(const QString& path) {
    if (path.isEmpty()) {
        return ENOENT;
    }
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), 0777) == 0 ? 0 : errno;
}

} // namespace quillet
