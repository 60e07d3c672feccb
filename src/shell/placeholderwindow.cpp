/*
 * Builds a small window that tells the user which folder holds the tests and offers a button that
 * closes it.
 */
#include "shell/placeholderwindow.h"

#include "shell/appstate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

PlaceholderWindow::PlaceholderWindow(AppState& app, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PlaceholderWindow"));
    setWindowTitle(QStringLiteral("Quillet Creator"));
    auto* layout = new QVBoxLayout(this);
    // The folder is read once, here, so a later change of DefaultDirectory does not reach the
    // label of a window already built.
    auto* label = new QLabel(
        QStringLiteral("The main menu of Quillet Creator is not built yet.\n\n"
                       "Your tests are in:\n%1\n\n"
                       "Use quillet-tool to check, format and inspect them.")
            .arg(app.settings.DefaultDirectory),
        this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(quit);
    resize(480, 240);
}

} // namespace quillet
