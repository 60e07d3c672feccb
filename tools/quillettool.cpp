// quillet-tool: the command line over the core, for test authors and scripts.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTextStream(stdout) << "usage: quillet-tool COMMAND [ARGS]\n";
    return 0;
}
