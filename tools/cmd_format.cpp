// quillet-tool format FILE [-o OUT]: the file as the editor would save it.
#include "toolcommands.h"

#include "core/testfiles.h"
#include "document/testreader.h"
#include "document/testwriter.h"

#include <cstdio>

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
    QString input;
    QString output;
    bool haveOutput = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QStringLiteral("-o")) {
            if (haveOutput || i + 1 >= args.size()) {
                return UsageError(QStringLiteral("format"), QStringLiteral("-o expects one OUT"),
                                  formatUsage);
            }
            output = args[++i];
            haveOutput = true;
        } else if (arg.startsWith(u'-')) {
            return UsageError(QStringLiteral("format"), QStringLiteral("unknown option \"%1\"").arg(arg),
                              formatUsage);
        } else if (input.isEmpty()) {
            input = arg;
        } else {
            return UsageError(QStringLiteral("format"), QStringLiteral("expects exactly one FILE"),
                              formatUsage);
        }
    }
    if (input.isEmpty()) {
        return UsageError(QStringLiteral("format"), QStringLiteral("expects exactly one FILE"), formatUsage);
    }
    TestDocument doc;
    if (const int status = ReadTestForCommand(QStringLiteral("format"), input, doc); status != ExitOk) {
        return status;
    }
    if (!haveOutput) {
        const QByteArray out = TestFileBytes(doc);
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
        std::fflush(stdout);
        return ExitOk;
    }
    QString error;
    if (!WriteTestFile(doc, output, &error)) {
        PrintErr(QStringLiteral("quillet-tool format: cannot write %1: %2\n").arg(output, error));
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace quillet::tool
