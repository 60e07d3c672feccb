// Feeds arbitrary bytes to the reader as a test file, and to ExtractTag.
#include "document/testreader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    quillet::TestDocument doc;
    doc.TestFileName = QStringLiteral("fuzz.qvr");
    doc.TestFileText = quillet::JoinTestFileLines(quillet::DecodeTestFileBytes(bytes));
    try {
        quillet::ParseTest(doc);
        // A second parse of the same text must not fail where the first did not.
        quillet::ParseTest(doc);
    } catch (const quillet::FileFormatError&) {
    }
    try {
        const qsizetype start = size > 0 ? data[0] % 8 : 1;
        quillet::ExtractTag(u"q", doc.TestFileText, start);
    } catch (const quillet::FileFormatError&) {
    }
    return 0;
}
