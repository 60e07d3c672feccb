// The export dialog: confirms the workbook's path and, for this session, the
// columns the export writes and whether the workbook is opened afterwards. It
// proposes ExportFilePath; chosenPath() is the path accepted with OK (also
// into ExportFilePath), nothing when the dialog was left any other way.
#pragma once

#include <QDialog>
#include <QMap>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quillet {

struct AppState;

class DialogExport : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog (Form_Load) from ExportFilePath and the test's flags.
    explicit DialogExport(AppState& app, QWidget* parent = nullptr);

    void Command1_Click();
    void OKButton_Click();
    void CancelButton_Click();

    const std::optional<QString>& chosenPath() const { return chosen; }

    // The flags the dialog shows, in its order.
    static const QList<int>& OptionFlags();

private:
    AppState& app;
    std::optional<QString> chosen;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    QMap<int, QCheckBox*> ChkReportOptions;
};

} // namespace quillet
