/*
 * Writes a test to disk by turning it into bytes in memory first, then handing them to
 * SaveFileAtomically.
 */
#include "core/testfiles.h"

#include "document/testwriter.h"
#include "platform/savefile.h"

namespace quillet {

bool WriteTestFile(const TestDocument& doc, const QString& path, QString* error) {
    const SaveResult saved = SaveFileAtomically(path, TestFileBytes(doc));
    if (!saved && error) {
        *error = saved.reason;
    }
    return saved.ok;
}

} // namespace quillet
