// Quillet Creator: builds the real platform and the application state, then
// shows the first window.
#include "platform/qtplatform.h"
#include "shell/applicationfolder.h"
#include "shell/appstate.h"
#include "shell/placeholderwindow.h"
#include "shell/settings.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet Creator"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2").arg(QUILLET_VERSION_MAJOR).arg(QUILLET_VERSION_MINOR));

    const QString dataDirectory = quillet::ShippedDataDirectory(QApplication::applicationDirPath());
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

    quillet::LoadSettings(app.settings, platform.settings(), app.applicationFolder);
    QDir::setCurrent(app.settings.DefaultDirectory);

    quillet::PlaceholderWindow window(app);
    window.show();
    return QApplication::exec();
}
