// Quillet Creator: builds the real platform and the application state, then
// shows the main menu.
#include "core/applicationfolder.h"
#include "core/appstate.h"
#include "core/settings.h"
#include "ui/qtplatform.h"
#include "ui/windowlist.h"
#include "windownavigator.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <cstring>

namespace {

const char* const usage = "usage: quillet-creator [TEST.qvr | RESULTS.exl]\n"
                          "\n"
                          "Starts Quillet Creator on its main menu, which lists the tests of the default\n"
                          "test folder. With a test file, that test is begun at once; a path with spaces\n"
                          "may be given without quotes. With a results workbook (.exl), its results\n"
                          "overview opens instead of the main menu.\n"
                          "\n"
                          "  --help      show this text\n"
                          "  --version   show the version\n"
                          "\n"
                          "Tests are also checked, printed and reported on from the command line with\n"
                          "quillet-tool (see quillet-tool --help).\n";

} // namespace

int main(int argc, char* argv[]) {
    // Only a lone --help or --version is an option: anything else names a test.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Quillet Creator %d.%d\n", QUILLET_VERSION_MAJOR, QUILLET_VERSION_MINOR);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet Creator"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2").arg(QUILLET_VERSION_MAJOR).arg(QUILLET_VERSION_MINOR));
    QApplication::setDesktopFileName(QStringLiteral("quillet-creator"));

    const QString dataDirectory = quillet::ShippedDataDirectory(QApplication::applicationDirPath());
    QIcon icon;
    for (const char* size : {"48", "128"}) {
        icon.addFile(dataDirectory +
                     QStringLiteral("/icons/quillet-creator-%1.png").arg(QLatin1String(size)));
    }
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillet-creator"), icon));
    quillet::QtPlatform platform(dataDirectory);
    quillet::AppState app(platform);
    app.dataDirectory = dataDirectory;
    app.applicationFolder = quillet::ApplicationFolderPath();
    quillet::PrepareApplicationFolder(app.applicationFolder, dataDirectory);

    // The command line's whole text names a test: an unquoted path with spaces
    // arrives as several arguments.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    app.commandLineText = arguments.join(QLatin1Char(' '));
    // A relative path names a file from where the program was started; the
    // main menu resolves its own entries against the working folder, so the
    // path is made whole here.
    if (!app.commandLineText.isEmpty() && QFileInfo(app.commandLineText).isRelative()) {
        app.commandLineText = QFileInfo(app.commandLineText).absoluteFilePath();
    }

    quillet::WindowNavigator navigator(app);
    // A results workbook opened from the file manager or named on the command
    // line opens its overview; anything else names a test.
    const QFileInfo named(app.commandLineText);
    if (named.suffix().compare(QStringLiteral("exl"), Qt::CaseInsensitive) == 0 && named.isFile()) {
        app.CommandLineHandled = true;
        // The overview's choosers start in the user's test folder.
        app.settings = quillet::PeekSettings(platform.settings(), app.applicationFolder);
        navigator.showResults(named.absoluteFilePath());
    } else {
        navigator.showMainMenu();
    }
    // Start-up may already have ended the application (a test whose options
    // end it after its report).
    const int result = platform.ending() ? 0 : QApplication::exec();

    // Quit ends at once: windows still open are destroyed without questions.
    quillet::DestroyAllWindows();
    return result;
}
