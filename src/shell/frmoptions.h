// The options dialog: the program settings on two pages, applied for the run,
// saved, restored to their defaults or left as they were.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quillet {

struct AppState;

class frmOptions : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog: centred, every control filled from the settings.
    explicit frmOptions(AppState& app, QWidget* parent = nullptr);

    void ShowSettings();
    void TakeSettings();
    void ShowTemplateDescription();

    void OKButton_Click();
    void SaveButton_Click();
    void CancelButton_Click();
    void CmdDefault_Click();
    void Command2_Click(int index);
    void CmddefaultDir_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Options refuses an empty working folder: false after saying so.
    bool workingFolderGiven();

    AppState& app;
    QTabWidget* tbsOptions = nullptr;
    QWidget* picOptions[2] = {};
    QLineEdit* TxtTestAdministrator = nullptr;
    QCheckBox* Chkpersist = nullptr;
    QLineEdit* txtsuffix[2] = {};
    QCheckBox* ChkCarriageReturn = nullptr;
    QLineEdit* txteditor[3] = {};
    QLineEdit* Txtdirectory = nullptr;
    QCheckBox* ChkClientMode = nullptr;
    QLineEdit* txtNextPage = nullptr;
    QLineEdit* txtEmail = nullptr;
    QPlainTextEdit* txttempdesc = nullptr;
};

} // namespace quillet
