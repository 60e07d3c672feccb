// What the editor's eight pages share: the page base class, which holds the
// editor's document and the application, and the small builders and fillers
// of their controls.
//
// A page shows the document and changes it only through EditorDocument, one
// step per button press or typed text. After every change of the document
// (by any page, or by undo and redo) the window calls refresh() on each page
// with the parts that changed; a page refills only the controls that show
// those parts, and then derives the state of every control from the document
// and its own state (the chosen rows, what its entry boxes hold).
#pragma once

#include "editor/editordocument.h"
#include "editor/editorrules.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quillet {

struct AppState;

class EditorTab : public QWidget {
    Q_OBJECT
public:
    EditorTab(AppState& app, EditorDocument& editor, int place);

    // Shows the document's `parts` again and derives every control's state.
    virtual void refresh(unsigned parts) = 0;
    // The page was brought to the front by its tab.
    virtual void shown() {}
    // The page's position among the tabs (0..7).
    int place() const { return pagePlace; }

    // The control that shows `field`'s text `index` (see UnkeptText), made
    // visible and given the focus; false when the page has no such control.
    virtual bool showField(int field, int index, int sub) {
        (void)field;
        (void)index;
        (void)sub;
        return false;
    }

protected:
    // Runs edit as one step of the document; its message, if any, is shown.
    // Answers whether it was done.
    bool run(const QString& label, unsigned parts, const std::function<Outcome(TestDocument&)>& edit);
    void tell(const QString& text);
    const TestDocument& doc() const;

    AppState& app;
    EditorDocument& editor;
    // Above 0 while controls are filled from the document: their change
    // signals are no typing.
    int filling = 0;

private:
    int pagePlace;
};

// Controls filled from the document do not count as typing.
class Filling {
public:
    explicit Filling(int& depth) : depth(depth) { ++depth; }
    ~Filling() { --depth; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    int& depth;
};

namespace editorui {

// Clear space between neighbouring controls, between groups of controls, and
// inside a frame's border.
int rowSpacing();
int groupSpacing();
int frameMargin();

// "name_index", the object name of an element of a control array.
QString named(const char* name, int index);

// A button at least `twips` wide and wide enough for the longest of the
// captions it shows, also in bold, with room either side.
void fitCaptions(QPushButton* button, const QStringList& captions, double twips);
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent);
QPlainTextEdit* makeTextBox(const QString& name, QWidget* parent);
QLineEdit* makeLine(const QString& name, QWidget* parent);
QListWidget* makeList(const QString& name, QWidget* parent);
QGroupBox* makeFrame(const QString& name, const QString& caption, QWidget* parent);
// A label whose access key moves to `buddy`.
QLabel* makeLabel(const QString& caption, QWidget* buddy, QWidget* parent);

void setLine(QLineEdit* box, const QString& text);
void setBox(QPlainTextEdit* box, const QString& memoryText);
QString textOf(const QPlainTextEdit* box);
void setBold(QPushButton* button, bool bold);

// Refills a list with one row per entry, keeping the chosen row when it still
// exists. A row's line breaks show as a mark; its tooltip holds the whole text.
void fillList(QListWidget* list, const QStringList& rows, const QStringList& tips = {});
// The chosen row, 1-based; 0 when none is chosen.
int rowOf(const QListWidget* list);
// Chooses row (1-based; 0 none) without running the list's selection handler.
void chooseRow(QListWidget* list, int row);

// Marks a text box whose text the test file cannot hold as it stands, with
// the reason as its tooltip (an empty reason takes the mark away).
void markUnkept(QWidget* box, const QString& reason);

// Return in `box` presses `button` when it may be pressed; in a box of
// several lines Shift+Return breaks the line.
void addOnReturn(QWidget* box, QPushButton* button);

// Gives every check box of `page` that has none an access key of its own: the
// first letter of its caption (the start of a word first) that no menu, no
// window button and no other control of the page uses.
void AssignAccessKeys(QWidget* page);

// The hint beside an entry box: the reason an entry cannot be added.
QLabel* makeHint(const QString& name, QWidget* parent);
void setHint(QLabel* hint, const QString& reason);

} // namespace editorui

} // namespace quillet
