// The rows of a settings form: a path box with its "..." chooser button.
#pragma once

#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace quillet {

// A "..." button of a chooser, 480 twips wide; it never takes Return.
QPushButton* ChooserButton(const QString& objectName, QWidget* parent);
// A text box at least 3600 twips wide.
QLineEdit* PathBox(const QString& objectName, QWidget* parent);
// The box and its chooser button side by side, as one row of a form.
QWidget* WithChooserButton(QLineEdit* box, QPushButton* button, QWidget* parent);

} // namespace quillet
