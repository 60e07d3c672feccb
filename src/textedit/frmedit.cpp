#include "textedit/frmedit.h"

#include "shell/appstate.h"

#include <QPlainTextEdit>

namespace quillet {

frmEdit::frmEdit(AppState& app, QWidget* parent) : QMainWindow(parent), app(app) {
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(QStringLiteral("New - Document"));
    txtEdit = new QPlainTextEdit(this);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    setCentralWidget(txtEdit);
    resize(640, 480);
}

frmEdit* frmEdit::OpenTextWindow(AppState& app, const QString& caption, const QString& text) {
    auto* window = new frmEdit(app);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->txtEdit->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    window->setWindowTitle(caption);
    window->show();
    return window;
}

} // namespace quillet
