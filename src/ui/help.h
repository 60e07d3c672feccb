// F1 in a window opens the help window on that window's topic.
#pragma once

#include <QString>

class QWidget;

namespace quillet {

class Platform;

// The topics: page names below data/help.
namespace HelpTopic {
inline const QString MainMenu = QStringLiteral("mainmenu");
inline const QString Options = QStringLiteral("options");
inline const QString Client = QStringLiteral("client");
inline const QString About = QStringLiteral("about");
inline const QString Session = QStringLiteral("session");
inline const QString Editor = QStringLiteral("editor");
inline const QString Reports = QStringLiteral("reports");
inline const QString Export = QStringLiteral("export");
inline const QString WebPages = QStringLiteral("webpages");
inline const QString FileFormat = QStringLiteral("fileformat");
// The editor's pages by their help context numbers 4002..4009.
inline QString EditorContext(int contextNumber) {
    return QStringLiteral("editor-%1").arg(contextNumber);
}
} // namespace HelpTopic

// Makes F1 anywhere in window open the help on topic.
void InstallHelpKey(QWidget& window, Platform& platform, const QString& topic);

} // namespace quillet
