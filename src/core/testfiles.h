// Saving a test file.
#pragma once

#include "document/testdocument.h"

#include <QString>

namespace quillet {

// Writes the test in the .qvr format to path through the safe writer: on
// failure the previous file is left as it was, and *error (when given) holds
// the reason in words.
bool WriteTestFile(const TestDocument& doc, const QString& path, QString* error = nullptr);

} // namespace quillet
