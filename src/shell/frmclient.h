// The client dialog: the names of the client and of the test administrator,
// which the report and the export use.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quillet {

struct AppState;
class GradientWidget;
class MenuLabel;

class frmClient : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog (Form_Load): the heading, the persistence, the
    // background. The caller fills the two name boxes afterwards.
    explicit frmClient(AppState& app, QWidget* parent = nullptr);

    // 0: the client box, 1: the administrator box.
    QLineEdit* txtclient(int index) const { return boxes[index]; }
    // Fills a name box; a disabled box shows "<Disabled>" and is not read on OK.
    void setName(int index, const QString& name, bool enabled = true);

    void Chkpersist_Click();
    void Lblok_Click(int index);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppState& app;
    GradientWidget* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* boxes[2] = {};
    QCheckBox* Chkpersist = nullptr;
    bool unloaded = false;
};

} // namespace quillet
