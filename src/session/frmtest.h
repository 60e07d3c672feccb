// The session window: gives the current test to a client, one question at a time.
#pragma once

#include <QMainWindow>

namespace quillet {

struct AppState;

class FrmTest : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmTest(AppState& app, QWidget* parent = nullptr);

private:
    AppState& app;
};

} // namespace quillet
