#include "session/frmtest.h"

#include "shell/appstate.h"

#include <QLabel>

namespace quillet {

FrmTest::FrmTest(AppState& app, QWidget* parent) : QMainWindow(parent), app(app) {
    setObjectName(QStringLiteral("FrmTest"));
    setWindowTitle(app.document.TestTitle);
    setCentralWidget(new QLabel(QStringLiteral("The session window is not built yet."), this));
}

} // namespace quillet
