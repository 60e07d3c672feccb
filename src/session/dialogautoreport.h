// The automatic report dialog: confirms the report file's path and the report
// options before the report is written. It hands back AutoReportFilePath,
// "<exit>" unless OK was pressed.
#pragma once

#include <QDialog>
#include <QMap>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet {

struct AppState;

class DialogAutoReport : public QDialog {
    Q_OBJECT
public:
    explicit DialogAutoReport(AppState& app, QWidget* parent = nullptr);

    void Command1_Click();
    void CMDOK_Click();
    void CancelButton_Click();

private:
    AppState& app;
    QMap<int, QCheckBox*> boxes;
    QLineEdit* Text1 = nullptr;
};

} // namespace quillet
