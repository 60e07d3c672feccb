// "Save As HTML File": the test in memory (unsaved edits included) written as
// a web page through an HTML template, as a new page or inserted into an
// existing one, then opened in the web browser.
#pragma once

#include "web/webpage.h"

#include <QDialog>

#include <optional>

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

    // Shows the description of the template the template box names.
    void gettempdesc();

    void OKButton_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A path from one of the boxes, taken in the working folder when relative.
    QString resolved(const QString& path) const;
    void chooseTemplate();
    // The chooser for the page to write (target) or the page to insert into.
    void chooseTarget();
    void chooseSource();
    // How OK is to make the page, after asking about an existing target;
    // nothing when the user stops.
    std::optional<PageRequest> askPageRequest();
    // Tells where the page went when no browser shows it.
    void openInBrowser(const QString& page);
    // Every control's state from the boxes: the insertion controls count only
    // when the test goes into a page (a page to insert into is named, or the
    // target exists and may receive it).
    void updateControls();

    AppState& app;
    QLineEdit* templateBox = nullptr;       // txteditor(2)
    QPushButton* templateChooser = nullptr; // Command2(2)
    QPlainTextEdit* descriptionBox = nullptr;
    QLineEdit* emailBox = nullptr;
    QLineEdit* nextPageBox = nullptr;
    QLineEdit* resultsUrlBox = nullptr;
    QWidget* insertionGroup = nullptr;     // Frame1
    QRadioButton* beforeButton = nullptr;  // Option1(0)
    QRadioButton* afterButton = nullptr;   // Option1(1)
    QLineEdit* insertionTextBox = nullptr; // Text3
    QLineEdit* targetBox = nullptr;        // Text1
    QPushButton* targetChooser = nullptr;  // Command1(0)
    QLineEdit* sourceBox = nullptr;        // Text2
    QPushButton* sourceChooser = nullptr;  // Command1(1)
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// The editor's "Save as html": shows DialogHTML modally over parent, on the
// test document as it stands in memory.
void openhtmleditor(AppState& app, QWidget* parent);

} // namespace quillet
