// quillet-tool format FILE [-o OUT]: the file as the editor would save it.
#include "toolcommands.h"

#include "core/testfiles.h"
#include "document/testreader.h"
#include "document/testwriter.h"

namespace quillet::tool {

namespace {

const QString formatUsage =
    QStringLiteral("usage: quillet-tool format FILE [-o OUT]\n\n"
                   "Reads FILE as the application does and writes it again as the editor saves\n"
                   "it: to OUT (replaced atomically; OUT may be FILE itself), or to stdout.\n\n"
                   "exit status: 0 written, 1 a file that cannot be read or written, 2 a\n"
                   "malformed file (the application's message on stderr) or bad arguments\n");

} // namespace

int RunFormat(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(formatUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("format"), formatUsage);
    line.addValueOption(QStringLiteral("o"), QStringLiteral("-o expects one OUT"));
    if (!line.parse(args)) {
        return ExitUsage;
    }
    const QStringList outputs = line.parser.values(QStringLiteral("o"));
    if (outputs.size() > 1) {
        return line.usageError(QStringLiteral("-o expects one OUT"));
    }
    const QStringList files = line.parser.positionalArguments();
    if (files.size() != 1) {
        return line.usageError(QStringLiteral("expects exactly one FILE"));
    }
    TestDocument doc;
    if (const int status = ReadTestForCommand(QStringLiteral("format"), files.first(), doc);
        status != ExitOk) {
        return status;
    }
    if (outputs.isEmpty()) {
        if (!PrintBytes(TestFileBytes(doc))) {
            PrintErr(QStringLiteral("quillet-tool format: cannot write to stdout\n"));
            return ExitFailure;
        }
        return ExitOk;
    }
    // A FIFO or a device named as OUT is written to as it is (not replaced),
    // and its write errors are told as any other.
    const QString& output = outputs.first();
    QString error;
    if (!WriteTestFile(doc, output, &error)) {
        PrintErr(QStringLiteral("quillet-tool format: cannot write %1: %2\n").arg(output, error));
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace quillet::tool
