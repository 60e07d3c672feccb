/*
 * Forwards class registry reads to the platform object; existence is judged by the text alone, so
 * an empty value counts as absent.
 */
#include "core/registryandoffice.h"

#include "platform/platform.h"

namespace quillet {

QString ReadClassesRootValue(Platform& platform, const QString& keyPath, const QString& valueName) {
    return platform.readClassesRootValue(keyPath, valueName);
}

bool ClassesRootValueExists(Platform& platform, const QString& keyPath, const QString& valueName) {
    return !ReadClassesRootValue(platform, keyPath, valueName).isEmpty();
}

} // namespace quillet
