/*
 * Gives the editor's pages one route for changing the document and the helpers that build, fill
 * and read their controls. An edit passes through run(), which hands it to EditorDocument::change
 * and afterwards shows the message it left, if any. The helpers that set a text compare it with
 * the shown one first, so a refresh that brings nothing new leaves the cursor and selection alone.
 * Rows are counted from 1 with 0 for none, and become Qt's 0-based rows only where a list widget
 * is touched.
 */
#include "editor/editortab.h"

#include "core/appstate.h"
#include "platform/platform.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace quillet {

EditorTab::EditorTab(AppState& app, EditorDocument& editor, int place)
    : app(app), editor(editor), pagePlace(place) {}

// The lambda writes the edit's result into a local captured by reference, so it is only valid
// during the call to change(). Message and result are independent: an edit can succeed and still
// have something to say. The message waits until change() has returned, so no dialog opens in the
// middle of a step.
bool EditorTab::run(const QString& label, unsigned parts, const std::function<Outcome(TestDocument&)>& edit) {
    Outcome outcome;
    editor.change(label, parts, [&](TestDocument& d) { outcome = edit(d); });
    if (!outcome.message.isEmpty()) {
        tell(outcome.message);
    }
    return outcome.done;
}

// The parent is the top-level window rather than the page, so the message belongs to the whole
// editor.
void EditorTab::tell(const QString& text) {
    app.platform.message(MessageRequest{text, {}, MessageButtons::Ok, MessageIcon::Exclamation}, window());
}

const TestDocument& EditorTab::doc() const {
    return editor.document();
}

namespace editorui {

int rowSpacing() {
    return TwipsToPixels(60);
}
int groupSpacing() {
    return TwipsToPixels(90);
}
int frameMargin() {
    return TwipsToPixels(90);
}

// For example, named("Command3", 1) gives "Command3_1".
QString named(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// The larger of two widths wins. If the twips come to 50 pixels and the room to 16, a widest
// caption of 60 gives 76, while one of 20 gives 36 and the minimum stays at 50. Measuring in bold
// keeps the button from being too narrow once setBold() turns its caption bold.
void fitCaptions(QPushButton* button, const QStringList& captions, double twips) {
    QFont bold = button->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const QString& caption : captions) {
        // The ampersand only marks the access key and takes no width on the button.
        widest = std::max(widest, metrics.horizontalAdvance(QString(caption).remove(u'&')));
    }
    const int room =
        2 * metrics.averageCharWidth() + 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    button->setMinimumWidth(std::max(TwipsToPixels(twips), widest + room));
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // As narrow as its caption allows, so that a row of buttons fits its frame.
    fitCaptions(button, {caption}, 750);
    return button;
}

QPlainTextEdit* makeTextBox(const QString& name, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control, so a tab character cannot be typed here.
    box->setTabChangesFocus(true);
    // The editor's own history undoes typing, box by box.
    box->setUndoRedoEnabled(false);
    return box;
}

QLineEdit* makeLine(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QListWidget* makeList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // One row per entry, however long: the whole text is in its tooltip.
    list->setTextElideMode(Qt::ElideRight);
    list->setWordWrap(false);
    // The list may measure one row and use its height for the rest, which holds because rows are
    // neither wrapped nor broken into lines.
    list->setUniformItemSizes(true);
    return list;
}

QGroupBox* makeFrame(const QString& name, const QString& caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

QLabel* makeLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// QLineEdit::setText moves the cursor to the end, so writing back a text the user is typing would
// disturb the typing.
void setLine(QLineEdit* box, const QString& text) {
    if (box->text() != text) {
        box->setText(text);
    }
}

// The comparison is made in the widget's form of the text, since the document's form can differ
// from what toPlainText() returns.
void setBox(QPlainTextEdit* box, const QString& memoryText) {
    const QString text = ToWidgetText(memoryText);
    if (box->toPlainText() != text) {
        box->setPlainText(text);
    }
}

QString textOf(const QPlainTextEdit* box) {
    return FromWidgetText(box->toPlainText());
}

void setBold(QPushButton* button, bool bold) {
    QFont font = button->font();
    if (font.bold() != bold) {
        font.setBold(bold);
        button->setFont(font);
    }
}

// The choice is kept by position, not by text: with row 3 chosen, a refill of four rows chooses
// row 3 again whatever it now says, and a refill of two rows leaves none chosen. The list's
// signals are blocked throughout, so a caller that depends on the chosen row must look at it again
// afterwards.
void fillList(QListWidget* list, const QStringList& rows, const QStringList& tips) {
    const int chosen = rowOf(list);
    const QSignalBlocker quiet(list);
    list->clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* item = new QListWidgetItem(OneLine(rows[i]), list);
        // There may be fewer tips than rows; a row without one shows its own full text.
        item->setToolTip(ToWidgetText(i < tips.size() ? tips[i] : rows[i]));
    }
    list->setCurrentRow(-1);
    if (chosen >= 1 && chosen <= rows.size()) {
        list->setCurrentRow(chosen - 1);
    }
}

// Reads the selection and not the current row, because a Qt list can have a current row that is
// not selected.
int rowOf(const QListWidget* list) {
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? 0 : list->row(chosen.first()) + 1;
}

void chooseRow(QListWidget* list, int row) {
    const QSignalBlocker quiet(list);
    list->setCurrentRow(row >= 1 && row <= list->count() ? row - 1 : -1);
    // Clearing the current row is not relied on to clear the selection, which is what rowOf()
    // reads.
    if (row < 1 || row > list->count()) {
        list->clearSelection();
    }
}

// The mark's state is kept in the box's "unkept" property, so an unchanged mark costs no new style
// sheet at each keystroke. The tooltip belongs to the mark too: an empty reason clears whatever
// tooltip the box had.
void markUnkept(QWidget* box, const QString& reason) {
    const bool marked = !reason.isEmpty();
    if (box->property("unkept").toBool() == marked && box->toolTip() == reason) {
        return;
    }
    box->setProperty("unkept", marked);
    box->setToolTip(reason);
    // A warning colour around the text, as the user types it.
    box->setStyleSheet(marked ? QStringLiteral("border: 2px solid #c0392b; background: #fdecea;")
                              : QString());
}

namespace {

// The filter is a child of its box and is deleted with it. It does not own the button, which must
// exist as long as the box receives keys.
class ReturnPresses : public QObject {
public:
    ReturnPresses(QWidget* box, QPushButton* button) : QObject(box), button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, which is masked out so that it counts as
        // a plain Return. Shift+Return keeps its modifier and goes on to the box.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return QObject::eventFilter(watched, event);
        }
        if (button->isEnabled() && button->isVisible()) {
            button->click();
        }
        // The key is swallowed even when the button cannot be pressed, so a plain Return does not
        // break the line in a larger box.
        return true;
    }

private:
    QPushButton* button;
};

} // namespace

// Call it once for a box, since each call installs another filter. The hint takes the button's
// caption as it is now and does not follow later changes.
void addOnReturn(QWidget* box, QPushButton* button) {
    box->installEventFilter(new ReturnPresses(box, button));
    const QString hint = qobject_cast<QPlainTextEdit*>(box)
                             ? QStringLiteral("Return presses %1; Shift+Return breaks the line.")
                             : QStringLiteral("Return presses %1.");
    box->setWhatsThis(hint.arg(QString(button->text()).remove(u'&')));
}

// Call it when the page is complete: the first loop collects the letters in use and the second
// gives out free ones. A caption "Show report" finds S and R taken at its word starts, then S, h
// and o taken in the second pass, and becomes "Sho&w report".
void AssignAccessKeys(QWidget* page) {
    // The menus (File, Edit, Options, Help) and the window's own buttons
    // (Return To ..., Save Test, Quit).
    QString used = QStringLiteral("FEOHRSQ");
    auto take = [&used](const QString& caption) {
        // The mnemonic of "&Directory" reads "Alt+D", whose last character is the letter.
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty()) {
            used += key.toString().right(1).toUpper();
        }
    };
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            take(button->text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            take(label->text());
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            take(frame->title());
        }
    }
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        const QString caption = box->text();
        if (!QKeySequence::mnemonic(caption).isEmpty()) {
            continue;
        }
        qsizetype chosen = -1;
        // Word starts first, then any letter.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < caption.size(); ++i) {
                const QChar c = caption[i];
                const bool wordStart = i == 0 || !caption[i - 1].isLetterOrNumber();
                if (c.isLetter() && c.unicode() < 0x80 && (pass == 1 || wordStart) &&
                    !used.contains(c.toUpper())) {
                    chosen = i;
                    break;
                }
            }
        }
        // A caption with no free letter stays as it is, without an access key.
        if (chosen >= 0) {
            used += caption[chosen].toUpper();
            box->setText(QString(caption).insert(chosen, u'&'));
        }
    }
}

QLabel* makeHint(const QString& name, QWidget* parent) {
    auto* hint = new QLabel(parent);
    hint->setObjectName(name);
    hint->setWordWrap(true);
    QPalette colours = hint->palette();
    colours.setColor(QPalette::WindowText, QColor(0xa0, 0x20, 0x10));
    hint->setPalette(colours);
    hint->setVisible(false);
    return hint;
}

void setHint(QLabel* hint, const QString& reason) {
    if (hint->text() != reason) {
        hint->setText(reason);
    }
    hint->setVisible(!reason.isEmpty());
}

} // namespace editorui

} // namespace quillet
