/*
 * Shows a fixed heading above a changing step text while an export runs. The export calls
 * progress(), which leads to setMessage(), and a visible window is painted before that call
 * returns.
 */
#include "export/dialogexcel.h"

#include "ui/centre.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillet {

DialogExcel::DialogExcel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DialogExcel"));
    setWindowTitle(QStringLiteral("Dialog Caption"));
    setModal(false);

    background = new GradientWidget(this);
    background->setObjectName(QStringLiteral("background"));
    auto* label2 = new QLabel(QStringLiteral("Please Wait"), background);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setAlignment(Qt::AlignCenter);
    QFont bigger = label2->font();
    bigger.setBold(true);
    bigger.setPointSizeF(bigger.pointSizeF() * 1.3);
    label2->setFont(bigger);
    message = new QLabel(background);
    message->setObjectName(QStringLiteral("message"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    auto* inner = new QVBoxLayout(background);
    inner->addStretch(1);
    inner->addWidget(label2);
    inner->addWidget(message);
    inner->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(background);
    // Set before the gradient and the centring, which both go by the window's size.
    resize(420, 140);

    // The main menu's gradient, from the top to the window's inner height.
    PaintGradient(*background, MainMenuGradient());
    CentreOnScreen(*this);
}

void DialogExcel::setMessage(const QString& text) {
    message->setText(text);
    // repaint() draws immediately, where update() would wait for the event loop; a hidden window
    // needs neither, as it is painted with the latest text once shown.
    if (isVisible()) {
        repaint();
    }
}

QString DialogExcel::messageText() const {
    return message->text();
}

} // namespace quillet
