// The help: F1 in a window opens the help window on that window's topic.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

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
inline const QString Export = QStringLiteral("export");
inline const QString Results = QStringLiteral("results");
inline const QString WebPages = QStringLiteral("webpages");
// The editor's pages by their help context numbers 4002..4009.
inline QString EditorContext(int contextNumber) {
    return QStringLiteral("editor-%1").arg(contextNumber);
}
} // namespace HelpTopic

// Makes F1 anywhere in window open the help on topic.
void InstallHelpKey(QWidget& window, Platform& platform, const QString& topic);

// The one help window of the application, over the pages of a folder.
class HelpViewer {
public:
    explicit HelpViewer(QString helpFolder);
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Shows the page of topic (a page that says there is none for an unknown
    // topic), raised and ready for the keyboard. While a modal dialog runs,
    // the help window belongs to that dialog, so the dialog does not block
    // it; when the dialog goes, the window stays open on its own.
    void show(const QString& topic, QWidget* parent);

    // The help window while it is open.
    QMainWindow* window() const { return helpWindow.data(); }

private:
    QMainWindow* build();

    QString folder;
    QPointer<QMainWindow> helpWindow;
};

} // namespace quillet
