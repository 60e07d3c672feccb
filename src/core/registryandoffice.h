// Office detection and guarded folder changes.
#pragma once

#include <QString>

namespace quillet {

class Platform;

// The text value below the platform's class registry ("" when absent).
QString ReadClassesRootValue(Platform& platform, const QString& keyPath, const QString& valueName);
// True when ReadClassesRootValue answers a non-empty text.
bool ClassesRootValueExists(Platform& platform, const QString& keyPath, const QString& valueName);

// Makes path the current folder. 0 on success, otherwise the system's error
// number; never a message.
int TryChangeDirectory(const QString& path);
// Creates the folder. 0 on success, otherwise the system's error number.
int TryMakeDirectory(const QString& path);

} // namespace quillet
