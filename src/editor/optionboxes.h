// What the Options, Automation and Export pages share: report option boxes,
// each standing for its flag, and the folder and file name boxes.
#pragma once

#include "editor/editortab.h"

#include <QList>

#include <initializer_list>

class QCheckBox;

namespace quillet {

class OptionBoxesTab : public EditorTab {
    Q_OBJECT
public:
    using EditorTab::EditorTab;
    // Ticks the page's boxes as the document's flags stand; boxes of options
    // that name files after the client are usable only with "Client's Name".
    void refresh(unsigned parts) override;

protected:
    QCheckBox* reportBox(int i, QWidget* parent);
    QGroupBox* reportGroup(const QString& title, std::initializer_list<int> options, QWidget* parent);
    // A folder or file name box that types into `field`; `box` numbers its
    // typing for the history.
    void bindText(QLineEdit* line, QString TestDocument::*field, int box, TextField kind);
    virtual void refreshTexts() {}

    struct TextBox {
        QLineEdit* line;
        QString TestDocument::*field;
        TextField kind;
    };
    QList<TextBox> texts;
    QList<std::pair<int, QCheckBox*>> boxes;
};

} // namespace quillet
