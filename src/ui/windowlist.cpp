/*
 * Closes or destroys the application's windows, working from a guarded list made beforehand,
 * because each window that goes changes Qt's own list.
 */
#include "ui/windowlist.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace quillet {

void DestroyAllWindows() {
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows with a parent are left for that parent to delete.
        if (!window->parentWidget()) {
            windows.append(window);
        }
    }
    for (const QPointer<QWidget>& window : windows) {
        delete window.data();
    }
}

bool CloseModifiedWindows() {
    QList<QPointer<QWidget>> modified;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindowModified()) {
            modified.append(window);
        }
    }
    for (const QPointer<QWidget>& window : modified) {
        // Closing one window may have hidden or destroyed a later one, which is then passed over.
        if (window && window->isVisible() && !window->close()) {
            return false;
        }
    }
    return true;
}

} // namespace quillet
