// Office detection: whether the spreadsheet application or the word
// processor is there.
#pragma once

// The folder helpers that used to live here (platform/folders.h), for the
// callers that still reach them through this header.
#include "platform/folders.h"

#include <QString>

namespace quillet {

class Platform;

// The text value below the platform's class registry ("" when absent).
QString ReadClassesRootValue(Platform& platform, const QString& keyPath, const QString& valueName);
// True when ReadClassesRootValue answers a non-empty text.
bool ClassesRootValueExists(Platform& platform, const QString& keyPath, const QString& valueName);

} // namespace quillet
