// Quillet Creator: builds the real platform and the application state, then
// shows the main menu.
#include "core/applicationfolder.h"
#include "core/appstate.h"
#include "core/settings.h"
#include "core/version.h"
#include "programoptions.h"
#include "ui/qtplatform.h"
#include "ui/windowlist.h"
#include "windownavigator.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QListWidget>
#include <QTimer>

#include <cstdio>

namespace {

void printErr(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

// How --check-start ends: the main menu must be showing and list at least one
// test. Prints what it found; answers the exit status.
int checkedStart() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QStringLiteral("Loading_Test") || !window->isVisible()) {
            continue;
        }
        const auto* list = window->findChild<QListWidget*>(QStringLiteral("Listselect"));
        const int tests = list != nullptr && list->isVisible() ? list->count() : 0;
        std::printf("quillet-creator: the main menu lists %d test%s\n", tests, tests == 1 ? "" : "s");
        if (tests == 0) {
            printErr(QStringLiteral("quillet-creator: the main menu lists no test\n"));
            return 1;
        }
        return 0;
    }
    printErr(QStringLiteral("quillet-creator: the main menu was not shown\n"));
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList given;
    for (int i = 1; i < argc; ++i) {
        given.append(QString::fromLocal8Bit(argv[i]));
    }
    // Only a lone option is an option: anything else names a test.
    const std::optional<quillet::ProgramAction> action = quillet::ProgramActionFor(given);
    if (action == quillet::ProgramAction::Help) {
        std::fputs(quillet::ProgramUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (action == quillet::ProgramAction::Version) {
        std::fputs(quillet::ProgramVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const bool checkStart = action == quillet::ProgramAction::CheckStart;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet Creator"));
    QApplication::setApplicationVersion(QString::fromLatin1(quillet::VersionText));
    QApplication::setDesktopFileName(QStringLiteral("quillet-creator"));

    // The data is found beside the program, wherever it was installed or unpacked.
    const quillet::ShippedData data = quillet::FindShippedData(QApplication::applicationDirPath());
    const QString& dataDirectory = data.directory;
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
    // Without its data the program would make an empty application folder and
    // show an empty menu from then on: it says where it looked and ends.
    const auto tell = [&](const QString& text) {
        printErr(QStringLiteral("quillet-creator: ") + text + u'\n');
        if (!checkStart) {
            platform.message({text, {}, quillet::MessageButtons::Ok, quillet::MessageIcon::Critical});
        }
    };
    if (!data.found()) {
        tell(data.problem);
        return 1;
    }
    if (const QString problem = quillet::PrepareApplicationFolder(app.applicationFolder, dataDirectory);
        !problem.isEmpty()) {
        tell(problem);
    }

    // The command line's whole text names a test: an unquoted path with spaces
    // arrives as several arguments.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!checkStart) {
        app.commandLineText = arguments.join(QLatin1Char(' '));
    }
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
    if (checkStart) {
        // Once the events of the start are handled, the menu is on screen.
        QTimer::singleShot(0, &application, [] { QApplication::exit(checkedStart()); });
    }
    // Start-up may already have ended the application (a test whose options
    // end it after its report).
    const int result = platform.ending() ? 0 : QApplication::exec();

    // Quit ends at once: windows still open are destroyed without questions.
    quillet::DestroyAllWindows();
    return result;
}
