/*
 * Builds the parts of a path row and joins them: the button and box are made separately with
 * object names and twip widths, then placed in one row widget that takes over as their parent.
 */
#include "ui/chooserrow.h"

#include "ui/twips.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quillet {

QPushButton* ChooserButton(const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(objectName);
    button->setFixedWidth(TwipsToPixels(480));
    // In a dialog, an auto-default button could be pressed by Return typed in another field.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* PathBox(const QString& objectName, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setMinimumWidth(TwipsToPixels(3600));
    return box;
}

QWidget* WithChooserButton(QLineEdit* box, QPushButton* button, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // No margins, so the row adds no space around itself in the form.
    layout->setContentsMargins(0, 0, 0, 0);
    box->setParent(row);
    button->setParent(row);
    layout->addWidget(box);
    layout->addWidget(button);
    return row;
}

} // namespace quillet
