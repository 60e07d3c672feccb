// The test options dialog: the two test options and the first fourteen
// report options of the loaded test, changed for the rest of the session
// (never written to the test file).
#pragma once

#include <QDialog>
#include <QMap>

class QCheckBox;

namespace quillet {

struct AppState;

class frmOptionsTest : public QDialog {
    Q_OBJECT
public:
    explicit frmOptionsTest(AppState& app, QWidget* parent = nullptr);

    void OKButton_Click();
    void CancelButton_Click();

private:
    AppState& app;
    QCheckBox* testBoxes[3] = {};
    QMap<int, QCheckBox*> boxes;
};

} // namespace quillet
