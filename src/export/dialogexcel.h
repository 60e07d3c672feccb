// The export's progress window: no buttons, the current step in `message`,
// on the gradient background. The export shows it, writes each step into it
// and closes it.
#pragma once

#include "core/exportplan.h"
#include "ui/gradientwidget.h"

#include <QDialog>

class QLabel;

namespace quillet {

class DialogExcel : public QDialog, public ExportObserver {
    Q_OBJECT
public:
    explicit DialogExcel(QWidget* parent = nullptr);

    // Shows the step and paints it at once: the export keeps the event loop
    // busy until it ends.
    void setMessage(const QString& text);
    QString messageText() const;

    // The export's steps go to `message`.
    void progress(const QString& step) override { setMessage(step); }

private:
    GradientWidget* background = nullptr;
    QLabel* message = nullptr;
};

} // namespace quillet
