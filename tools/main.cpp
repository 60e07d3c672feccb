// quillet-tool: the command line over the core, for test authors and scripts.
#include "toolcommands.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

using namespace quillet::tool;

namespace {

// One entry of the dispatch table. run receives the arguments after the command's name, and its
// result becomes the exit status of the process.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(const QStringList& args);
};

// One line per command.
const Command commands[] = {
    {"json", "print a test file's parsed document as one JSON object", RunJson},
    {"check", "report every problem in test files that the application passes over", RunCheck},
    {"format", "read a test file and write it again as the editor saves it", RunFormat},
    {"report", "print the report of a test given on paper, answers on the command line", RunReport},
    {"export", "append the results of a test given on paper to a workbook", RunExport},
    {"html", "write a test as a web page through an HTML template", RunHtml},
    {"summary", "print the count, mean, deviation and range of a results workbook's scores", RunSummary},
    {"import", "append results files that a test's web page saved or sent to a workbook", RunImport},
    {"serve", "serve a test's web page on the network and import the results it sends", RunServe},
};

// Returns the text instead of printing it, because main sends it to stdout when asked for help and
// to stderr after a mistake.
QString usage() {
    QString text = QStringLiteral("usage: quillet-tool COMMAND [ARGS]\n"
                                  "       quillet-tool COMMAND --help\n\n"
                                  "commands:\n");
    for (const Command& command : commands) {
        // Names are padded on the right to eight columns so that the summaries line up: "html"
        // gets four spaces, "summary" one.
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(command.name), -8)
                    .arg(QString::fromLatin1(command.summary));
    }
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    // Drawing a PDF needs the fonts of a GUI application; it runs on the
    // offscreen platform, so no display is needed.
    bool drawsPdf = false;
    // The raw argv is searched because QCoreApplication::arguments() needs an application object,
    // and which kind to create depends on this very answer.
    for (int i = 1; i < argc; ++i) {
        drawsPdf = drawsPdf || std::strcmp(argv[i], "--pdf") == 0;
    }
    // Must happen before the QGuiApplication is constructed, which picks its platform then. A
    // platform the user has set in the environment is kept.
    if (drawsPdf && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Held through the base class, so the rest of main is the same for both kinds. It has to
    // outlive the command's run.
    std::unique_ptr<QCoreApplication> application = drawsPdf ? std::make_unique<QGuiApplication>(argc, argv)
                                                             : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // A missing command is a mistake: usage on stderr and status 2, whereas --help prints the same
    // text to stdout with status 0.
    if (args.isEmpty()) {
        PrintErr(usage());
        return ExitUsage;
    }
    // Takes the name out of the list, so the command sees only what follows it.
    const QString name = args.takeFirst();
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        PrintOut(usage());
        return ExitOk;
    }
    for (const Command& command : commands) {
        if (name == QLatin1String(command.name)) {
            return command.run(args);
        }
    }
    PrintErr(QStringLiteral("quillet-tool: unknown command \"%1\"\n").arg(name) + usage());
    return ExitUsage;
}
