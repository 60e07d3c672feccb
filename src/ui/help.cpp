/*
 * Shows help pages in a single window that is built on first use and reused until it is closed. F1
 * goes through the platform object with the topic and the window it was pressed in. While a modal
 * dialog runs, the help window is made its child so that it stays usable, and an event filter on
 * the dialog hands it back when the dialog hides. Closing the help window deletes it, which clears
 * the guarded pointers, so the next request builds a new one.
 */
#include "ui/help.h"

#include "platform/platform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QWidget>

namespace quillet {

// The shortcut belongs to the window and goes with it. The platform is held by reference and must
// outlive the window.
void InstallHelpKey(QWidget& window, Platform& platform, const QString& topic) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    key->setContext(Qt::WindowShortcut);
    QWidget* target = &window;
    QObject::connect(key, &QShortcut::activated, &window,
                     [&platform, topic, target] { platform.showHelp(topic, target); });
}

namespace {

void joinModal(QMainWindow* help, QWidget* modal);

// Gives the help window back when the modal dialog that held it hides,
// before the dialog could take it along when it is destroyed: to the modal
// dialog beneath, if there is one, otherwise to the desktop.
class ReleaseOnHide : public QObject {
public:
    ReleaseOnHide(QWidget* dialog, QMainWindow* help) : QObject(dialog), help(help) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == parent()) {
            // The help window may have been closed, or moved to another dialog, since this filter
            // was installed; then there is nothing to give back.
            if (help && help->parentWidget() == watched) {
                QWidget* beneath = nullptr;
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window != watched && window != help && window->isVisible() && window->isModal()) {
                        beneath = window;
                    }
                }
                // Visibility and geometry are read before setParent, which hides the window.
                const bool visible = help->isVisible();
                const QRect geometry = help->geometry();
                help->setParent(nullptr, Qt::Window);
                help->setGeometry(geometry);
                if (beneath) {
                    joinModal(help, beneath);
                }
                if (visible) {
                    help->show();
                }
            }
            // The filter serves one hide only, as joinModal installs a new one each time. It is
            // still running here, so it cannot be deleted at once.
            deleteLater();
        }
        // The event is only watched; the dialog still handles its own hide.
        return false;
    }

private:
    QPointer<QMainWindow> help;
};

// Makes the help window a child of the modal dialog and arranges its release. The window is left
// hidden by the change of parent, so the caller has to show it again.
void joinModal(QMainWindow* help, QWidget* modal) {
    const QRect geometry = help->geometry();
    const bool visible = help->isVisible();
    help->setParent(modal, Qt::Window);
    if (visible) {
        help->setGeometry(geometry);
    }
    modal->installEventFilter(new ReleaseOnHide(modal, help));
}

} // namespace

HelpViewer::HelpViewer(QString helpFolder) : folder(std::move(helpFolder)) {}

HelpViewer::~HelpViewer() {
    // The pointer is null when the window was already closed, and deleting null does nothing.
    delete helpWindow.data();
}

QMainWindow* HelpViewer::build() {
    auto* window = new QMainWindow;
    // Closing must delete the window, not hide it: the null pointer that follows is what makes
    // show build a new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("helpWindow"));
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setSearchPaths({folder});
    browser->setOpenExternalLinks(true);
    window->setCentralWidget(browser);
    QToolBar* bar = window->addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    QAction* back = bar->addAction(QStringLiteral("Back"), browser, &QTextBrowser::backward);
    QAction* forward = bar->addAction(QStringLiteral("Forward"), browser, &QTextBrowser::forward);
    bar->addAction(QStringLiteral("Contents"), browser,
                   [browser] { browser->setSource(QUrl(QStringLiteral("index.html"))); });
    QAction* close = bar->addAction(QStringLiteral("Close"), window, &QWidget::close);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence::Close});
    // A new browser has no history; the signals below enable the two actions as pages are visited.
    back->setEnabled(false);
    forward->setEnabled(false);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    QObject::connect(browser, &QTextBrowser::sourceChanged, window, [window, browser] {
        const QString title = browser->documentTitle();
        window->setWindowTitle(title.isEmpty() ? ApplicationTitle + QStringLiteral(" Help") : title);
    });
    window->setWindowTitle(ApplicationTitle + QStringLiteral(" Help"));
    window->resize(760, 600);
    return window;
}

void HelpViewer::show(const QString& topic, QWidget* parent) {
    if (!helpWindow) {
        helpWindow = build();
    }
    QMainWindow* window = helpWindow.data();
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    const QString page = topic + QStringLiteral(".html");
    if (QFileInfo::exists(QDir(folder).filePath(page))) {
        // The relative address is found through the search path set in build, the same folder the
        // check above looked in.
        browser->setSource(QUrl(page));
    } else {
        browser->setHtml(QStringLiteral("<h2>No help page</h2><p>There is no help page on &ldquo;%1&rdquo;. "
                                        "The <a href=\"index.html\">contents</a> list every topic.</p>")
                             .arg(topic.toHtmlEscaped()));
    }
    // A modal dialog blocks every window but its own: the help window joins
    // the dialog while it runs.
    QWidget* modal = QApplication::activeModalWidget();
    // A window that already belongs to this dialog is left alone, so repeated F1 presses do not
    // pile up filters.
    if (modal && modal != window && window->parentWidget() != modal) {
        joinModal(window, modal);
    }
    if (parent && !window->isVisible()) {
        const QRect area = parent->window()->frameGeometry();
        // Centres over the caller's window: at the starting size of 760 by 600, the corner lies
        // 380 left of and 300 above the centre.
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace quillet
