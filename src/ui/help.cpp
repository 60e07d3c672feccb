#include "ui/help.h"

#include "platform/platform.h"

#include <QShortcut>
#include <QWidget>

namespace quillet {

void InstallHelpKey(QWidget& window, Platform& platform, const QString& topic) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    key->setContext(Qt::WindowShortcut);
    QWidget* target = &window;
    QObject::connect(key, &QShortcut::activated, &window,
                     [&platform, topic, target] { platform.showHelp(topic, target); });
}

} // namespace quillet
