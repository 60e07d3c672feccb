// The automatic report dialog: confirms the report file's path and the report
// options before the report is written. It hands back the path as typed when
// OK was pressed, and nothing when it was closed any other way.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet {

struct AppState;

class DialogAutoReport : public QDialog {
    Q_OBJECT
public:
    DialogAutoReport(AppState& app, const QString& proposedPath, QWidget* parent = nullptr);

    // The path of Text1 when OK closed the dialog, exactly as typed.
    const std::optional<QString>& chosenPath() const { return chosen; }

    void Command1_Click();
    void CMDOK_Click();
    void CancelButton_Click();

private:
    AppState& app;
    QMap<int, QCheckBox*> boxes;
    QLineEdit* Text1 = nullptr;
    std::optional<QString> chosen;
};

} // namespace quillet
