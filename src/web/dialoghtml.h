// "Save As HTML File": the test in memory (unsaved edits included) written as
// a web page through an HTML template, as a new page or inserted into an
// existing one, then opened in the web browser.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillet {

struct AppState;

class DialogHTML : public QDialog {
    Q_OBJECT
public:
    // Form_Load: centred, the boxes filled from the settings, the template's
    // description shown.
    explicit DialogHTML(AppState& app, QWidget* parent = nullptr);

    void gettempdesc();

    void txteditor_Change();
    void txteditor_LostFocus();
    void txtEmail_Change();
    void txtNextPage_Change();
    void Command2_Click(int index);
    void Command1_Click(int index);
    void OKButton_Click();
    void CancelButton_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A path from one of the boxes, taken in the working folder when relative.
    QString resolved(const QString& path) const;
    // The chooser for Text1 (index 0) or Text2 (index 1).
    void chooseHtmlFile(int index);

    AppState& app;
    QLineEdit* txteditor[3] = {}; // only member 2 exists here
    QPushButton* Command2[3] = {};
    QPlainTextEdit* txttempdesc = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtNextPage = nullptr;
    QRadioButton* Option1[2] = {};
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command1[2] = {};
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

// The editor's "Save as html": shows DialogHTML modally over parent, on the
// test document as it stands in memory.
void openhtmleditor(AppState& app, QWidget* parent);

} // namespace quillet
