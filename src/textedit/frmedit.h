// The text editor window: previews and reports are shown, edited, saved and
// printed in it. Every use opens a new, independent window.
#pragma once

#include <QMainWindow>

class QPlainTextEdit;

namespace quillet {

struct AppState;

class frmEdit : public QMainWindow {
    Q_OBJECT
public:
    explicit frmEdit(AppState& app, QWidget* parent = nullptr);

    // Opens a new window showing text under caption, modeless; it is deleted
    // when it closes.
    static frmEdit* OpenTextWindow(AppState& app, const QString& caption, const QString& text);

private:
    AppState& app;
    QPlainTextEdit* txtEdit = nullptr;
};

} // namespace quillet
