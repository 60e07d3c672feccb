// quillet-tool: the command line over the core, for test authors and scripts.
#include "commandtable.h"
#include "toolcommands.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

using namespace quillet::tool;

int main(int argc, char* argv[]) {
    // Drawing a PDF needs the fonts of a GUI application; it runs on the
    // offscreen platform, so no display is needed.
    bool drawsPdf = false;
    for (int i = 1; i < argc; ++i) {
        drawsPdf = drawsPdf || std::strcmp(argv[i], "--pdf") == 0;
    }
    if (drawsPdf && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::unique_ptr<QCoreApplication> application = drawsPdf ? std::make_unique<QGuiApplication>(argc, argv)
                                                             : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        PrintErr(ToolUsage());
        return ExitUsage;
    }
    const QString name = args.takeFirst();
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        PrintOut(ToolUsage());
        return ExitOk;
    }
    if (name == QStringLiteral("--version")) {
        PrintOut(ToolVersionText());
        return ExitOk;
    }
    if (const ToolCommand* command = FindToolCommand(name)) {
        return command->run(args);
    }
    PrintErr(QStringLiteral("quillet-tool: unknown command \"%1\"\n").arg(name) + ToolUsage());
    return ExitUsage;
}
