// Feeds arbitrary bytes to the reader as a test file, and to ExtractTag.
// Besides crashes and sanitizer reports it traps on broken promises: a parse
// depends only on the text, and the position map covers the joined text;
// the reading that reports every problem runs through as well.
#include "document/testreader.h"
#include "document/testwriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Everything : public quillet::ReadObserver {
public:
    void problem(const quillet::ReadProblem&) override { ++count; }
    bool continueAfterFailure() const override { return true; }
    int count = 0;
};

// Whether parsing succeeded, and a summary of what it read.
QString parse(quillet::TestDocument& doc, quillet::ReadObserver* observer, bool* fatal) {
    *fatal = false;
    try {
        quillet::ParseTest(doc, observer);
    } catch (const quillet::FileFormatError& error) {
        *fatal = true;
        if (error.message().isEmpty() || error.position() < 0 ||
            error.position() >= doc.TestFileText.size()) {
            std::abort();
        }
        return error.message();
    }
    return quillet::TestFileContent(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString decoded = quillet::DecodeTestFileBytes(bytes);
    std::vector<qsizetype> origins;
    quillet::TestDocument doc;
    doc.TestFileName = QStringLiteral("fuzz.qvr");
    doc.TestFileText = quillet::JoinTestFileLines(decoded, &origins);
    if (doc.TestFileText != quillet::JoinTestFileLines(decoded) ||
        origins.size() != static_cast<std::size_t>(doc.TestFileText.size())) {
        std::abort();
    }
    for (const qsizetype origin : origins) {
        if (origin < 0 || origin >= decoded.size()) {
            std::abort();
        }
    }

    bool firstFatal = false;
    bool secondFatal = false;
    const QString first = parse(doc, nullptr, &firstFatal);
    const QString second = parse(doc, nullptr, &secondFatal);
    if (first != second || firstFatal != secondFatal) {
        std::abort();
    }
    quillet::TestDocument checked;
    checked.TestFileName = doc.TestFileName;
    checked.TestFileText = doc.TestFileText;
    Everything everything;
    bool checkedFatal = false;
    parse(checked, &everything, &checkedFatal);

    try {
        const qsizetype start = size > 0 ? data[0] % 8 : 1;
        quillet::ExtractTag(u"q", doc.TestFileText, start);
    } catch (const quillet::FileFormatError&) {
    }
    return 0;
}
