// The window the application starts on until the main menu is built.
#pragma once

#include <QWidget>

namespace quillet {

struct AppState;

class PlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderWindow(AppState& app, QWidget* parent = nullptr);
};

} // namespace quillet
