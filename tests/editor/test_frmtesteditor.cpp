// The editor window driven through the scripted platform: the home page, the
// wiring of each page, the save question on every leaving path, saving, the
// file list and undo.
#include "core/appstate.h"
#include "core/optioncaptions.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "document/testwriter.h"
#include "editor/frmtesteditor.h"
#include "editor/questionstab.h"
#include "support/scriptedplatform.h"
#include "ui/gradientwidget.h"
#include "ui/menulabel.h"
#include "ui/twips.h"
#include "ui/windowlist.h"
#include "windownavigator.h"

#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyleOptionGroupBox>
#include <QTabBar>

using namespace quillet;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// A file that cannot be opened gives an empty array, so a comparison with expected bytes fails
// rather than crashes. The file is opened without the Text flag, so the \r\n line ends come back
// as they stand on disk.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The bytes are complete on disk once the local QFile is
// destroyed at the end of the function, so a window opened after the call reads the whole file.
// Without the Text flag the \r\n in the test data is written unchanged on each platform.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The option lines of a test begun from nothing.
const QByteArray NewTestOptions =
    "[REPORT TITLE]\r\n[REPORT SUBSCALES]\r\n[REPORT TOTAL SCORE]\r\n[REPORT ANALYSIS]\r\n"
    "[PROMPT CLIENT NAME]\r\n[INCLUDE CLIENT NAME IN EXCEL FILE]\r\n[INCLUDE DATE IN EXCEL FILE]\r\n"
    "[INCLUDE SUB-SCALES IN EXCEL FILE]\r\n[INCLUDE TOTAL SCORE IN EXCEL FILE]\r\n";

// A small test that many functions load: one sub-scale "Rest" with one range, a template of two
// answers, question 1 answered from the template and scored on sub-scale 1, question 2 with two
// answers of its own, and a single report option. The expected counts elsewhere build on these
// numbers. It lacks the blank line that saving puts after the title, so a file still equal to it
// has not been written again.
const QByteArray Sleep =
    "[TITLE]Sleep habits[/TITLE]\r\n[SUBSCALES]\r\n[S]Rest\r\n[SIG]0 to 4 =Well.[/SIG]\r\n"
    "[/S]\r\n[/SUBSCALES]\r\n[TEMPLATE]\r\n[A]Never[v=0][/A]\r\n[A]Often[v=2][/A]\r\n"
    "[/TEMPLATE]\r\n[Q]How often do you wake?\r\n[SS=1]\r\n[/Q]\r\n[Q]Do you nap?\r\n"
    "[A]Yes[v=2][/A]\r\n[A]No[v=0][/A]\r\n[/Q]\r\n[REPORT TITLE]\r\n";

// The surroundings of one test: a temporary folder, the scripted platform, the application state
// and the editor window under test. Each test function makes its own, so no document, settings or
// files pass from one to the next. A test queues the answers it wants in platform, works the
// controls by object name, and then reads app.document, the files in the folder and the requests
// that platform has recorded.
struct Editor {
    Editor() : app(platform) {
        // The working folder, also for a main menu that loads the settings again.
        app.applicationFolder = folder.path();
        // The defaults come first and DefaultDirectory is set after them, so that the folder in
        // use is the temporary one whatever the defaults put there. The file list and the name
        // untitled.qvr are both expected in this folder.
        SetDefaultSettings(app.settings, folder.path());
        app.settings.DefaultDirectory = folder.path();
        app.dataDirectory = QStringLiteral(QUILLET_DATA_DIR);
    }
    // The body of a destructor runs before the members are destroyed, so the windows, which were
    // built on app, are gone while app and platform still exist. Leaving this to the end of the
    // program would let a window outlive the state it was given.
    ~Editor() { DestroyAllWindows(); }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Opens the editor on a file, or on a new test when no name is given. The constructor receives
    // nothing but app, so the name has to stand in the document before the window is made. With
    // WA_DeleteOnClose a closed window is deleted by Qt, after which the guarded pointer in window
    // reads as null.
    frmTestEditor& open(const QString& fileName = QString()) {
        app.document.TestFileName = fileName;
        window = new frmTestEditor(app);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return *window;
    }
    // Looks a control up by object name at any depth, hidden ones included. The result is never
    // null: a wrong name or a wrong type ends the whole run through qFatal, since going on would
    // only dereference a null pointer. Callers may therefore use the result without a check.
    template <typename T = QWidget> T* find(const QString& name) {
        T* widget = window->findChild<T*>(name);
        if (!widget) {
            qFatal("no control %s", qPrintable(name));
        }
        return widget;
    }
    QAction* action(const QString& name) {
        auto* found = window->findChild<QAction*>(name);
        if (!found) {
            qFatal("no menu entry %s", qPrintable(name));
        }
        return found;
    }
    // Whether the user could work the control now. isVisibleTo(window) asks that neither the
    // control nor a parent below the window is hidden, and isEnabled() takes in disabled parents.
    // A control on a page that is not shown is therefore unusable, however it is set itself;
    // enabledOwn is the question to ask there.
    bool usable(const QString& name) {
        QWidget* w = find(name);
        return w->isVisibleTo(window) && w->isEnabled();
    }
    // Presses a button with a real mouse click, after checking that it can be pressed. Without the
    // check a click on a disabled button would have no effect and the cause would show only in
    // some later comparison. A failed check here is recorded and leaves this helper; the calling
    // test runs on to its next line.
    void click(const QString& name) {
        auto* button = find<QPushButton>(name);
        QVERIFY2(button->isVisibleTo(window) && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Calls the handler of the tab bar directly, with the index counted from 0. That the mouse on
    // the tab bar leads to the same pages is checked once, in tabsShowTheirPages.
    void tab(int index) { window->tbsOptions_Click(index); }
    // Replaces the whole text of a box in one step, as a paste over everything would. setText
    // sends textChanged but not textEdited, so a page has to listen to the former to notice it.
    // The box need not be visible: folderChooser fills a box while another page may be showing.
    // Single key strokes, which matter for undo, are sent with QTest::keyClicks instead.
    void type(const QString& name, const QString& text) {
        QWidget* w = find(name);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->setText(text);
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
            box->setPlainText(text);
        } else {
            qFatal("not a text box: %s", qPrintable(name));
        }
    }
    // Rows count from 0, while the document counts from 1: row 0 of ListSubScale is sub-scale 1.
    // Qt sends no change signal when the row is already the current one, so choosing it again does
    // not refill the boxes.
    void choose(const QString& list, int row) { find<QListWidget>(list)->setCurrentRow(row); }
    QStringList rows(const QString& list) {
        QStringList out;
        auto* widget = find<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i) {
            out << widget->item(i)->text();
        }
        return out;
    }
    // Keys reach shortcuts only in the active window.
    bool activate() {
        // Asks for activation in several ways, because not every window system honours each of
        // them, and then waits. The result is false when the wait runs out, as on a system without
        // a window manager; the callers then skip their test instead of failing it.
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window);
    }
    // Enabled in itself, whatever its page.
    bool enabledOwn(const QString& name) {
        // isEnabledTo the direct parent leaves the state of the page out of account. Boxes 18 to
        // 21 of the options lie on pages 6 and 7, and are checked this way while page 5 is shown,
        // when isEnabled() would be false for all of them.
        QWidget* w = find(name);
        return w->isEnabledTo(w->parentWidget());
    }
    // Both parts are needed: after a close the window is hidden at once, but Qt deletes it later
    // from the event loop, so for a while the pointer is still set. Once it is deleted the pointer
    // is null.
    bool editorOpen() const { return window && window->isVisible(); }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. platform must exist before app, which is built on it, and app before navigator. The
    // folder comes first, so it is removed last, when nothing that might use its files is left.
    QTemporaryDir folder;
    ScriptedPlatform platform;
    AppState app;
    WindowNavigator navigator{app};
    // A QPointer, because the window deletes itself when it is closed; a plain pointer would
    // dangle after each test that leaves the editor.
    QPointer<frmTestEditor> window;
};

// ---- The layout of a page, by geometry

// The least clear space between two controls, and between a control and the
// border of a frame around it.
int minimumGap() {
    // Given in twips, like the sizes of the window: 60 twips are 1/24 of an inch, or 4 pixels at
    // 96 dots per inch.
    return TwipsToPixels(60);
}

// Brings a rectangle into the coordinates of the window, so that controls with different parents
// can be compared. mapTo requires window to be a parent of widget at some level; the controls
// collected below meet this, as they are found by descending from the window.
QRect onWindow(const QWidget* widget, const QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Controls the user reads or works: they hold no further controls of their own.
bool isControl(const QWidget* w) {
    // Lists and multi-line boxes come in through QAbstractScrollArea. Combo boxes and scroll areas
    // do have child widgets of their own, such as a viewport; those are parts of the control, and
    // this is why the collecting stops here instead of going inside.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QTabBar*>(w);
}

// Containers that draw a border (or a painted area) around their controls.
bool isFrame(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const GradientWidget*>(w)) {
        return true;
    }
    // The class name must be exactly QFrame. QLabel and the scroll areas derive from QFrame, so
    // the cast alone would take a label with a border for a container. A QFrame without a shape
    // draws nothing and needs no clear space inside it.
    const auto* frame = qobject_cast<const QFrame*>(w);
    return frame && QLatin1String(w->metaObject()->className()) == QLatin1String("QFrame") &&
           frame->frameShape() != QFrame::NoFrame;
}

// Inside a frame's border: the area its controls must keep to, in its own coordinates.
QRect frameInside(const QWidget* frame) {
    const int gap = minimumGap();
    if (const auto* box = qobject_cast<const QGroupBox*>(frame)) {
        // The option is filled by hand because the box's own initStyleOption is protected. The
        // title belongs in it, since a style can set the top edge of the border by the height of
        // the title, and the frame rectangle would otherwise come out too high.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect border =
            box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
        QRect inside = border.adjusted(gap, gap, -gap, -gap);
        if (!box->title().isEmpty()) {
            const QRect title =
                box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            // The bottom of a QRect is its last row, not the one after it, hence the 1. A title at
            // y 0 that is 16 pixels high has bottom 15; with a gap of 4 the contents may begin at
            // 15 + 1 + 4 = 20. The larger value wins, as a title may end above or below the border
            // line.
            inside.setTop(std::max(inside.top(), title.bottom() + 1 + gap));
        }
        return inside;
    }
    // contentsRect leaves out the width of the drawn line of a QFrame. A container that is no
    // QFrame has no such line to report, so its whole area counts.
    const auto* plain = qobject_cast<const QFrame*>(frame);
    const QRect inner = plain ? plain->contentsRect() : frame->rect();
    return inner.adjusted(gap, gap, -gap, -gap);
}

// One visible control or frame with its place. The pointer is borrowed from the window, and the
// rectangle is that of the moment of collecting: a resize or a change of page makes both out of
// date, so the list is built anew for each check.
struct Placed {
    const QWidget* widget;
    QRect rect; // on the window
};

// Walks down the visible widgets and appends controls and frames, a frame before what it holds.
// Plain containers are passed through without an entry. Hidden children are skipped with all they
// contain, which leaves out the pages not shown; children that are windows themselves are no part
// of this layout.
void collectControls(const QWidget* parent, const QWidget* window, QList<Placed>& out) {
    for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(window)) {
            continue;
        }
        // Tested before isFrame, and without descending: a control is one thing here, and its
        // inner widgets would otherwise be reported as too close to each other.
        if (isControl(child)) {
            out.append({child, onWindow(child, window)});
            continue;
        }
        // A frame is recorded and still entered. Its outline has to keep clear of the controls
        // next to it, and its contents are checked one by one against its inside.
        if (isFrame(child)) {
            out.append({child, onWindow(child, window)});
        }
        collectControls(child, window, out);
    }
}

// The name of a widget in a fault message: its object name, or its class where it has none,
// followed by the visible text in quotes. Label texts are cut at 30 characters to keep the
// messages short.
QString nameOf(const QWidget* w) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
        text = label->text().left(30);
    } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
        text = box->title();
    }
    const QString name =
        w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className()) : w->objectName();
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text);
}

QString describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Clear space between two rectangles: negative when they overlap.
int separation(const QRect& a, const QRect& b) {
    return std::max({b.left() - a.right() - 1, a.left() - b.right() - 1, b.top() - a.bottom() - 1,
                     a.top() - b.bottom() - 1});
}

// Whether the text of a control fits it, with clear space around it.
void checkText(const QWidget* w, QStringList& faults) {
    const QFontMetrics fm = w->fontMetrics();
    const int side = fm.averageCharWidth();
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        // A single & marks the access key and is not drawn, so it must not count towards the
        // width. With an average character of 6 pixels, a caption of 60 pixels needs a button at
        // least 60 + 2 * 6 = 72 pixels wide.
        const QString text = QString(button->text()).remove(u'&');
        if (!text.isEmpty() && fm.horizontalAdvance(text) + 2 * side > button->width()) {
            faults << QStringLiteral("%1: the caption (%2 px) leaves less than %3 px each side in %4 px")
                          .arg(nameOf(w))
                          .arg(fm.horizontalAdvance(text))
                          .arg(side)
                          .arg(button->width());
        }
        if (fm.height() + 4 > button->height()) {
            faults << QStringLiteral("%1: %2 px high for a %3 px line")
                          .arg(nameOf(w))
                          .arg(button->height())
                          .arg(fm.height());
        }
    } else if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        // The size hint of a check box takes in the tick box and the space beside it as well as
        // the caption, so comparing the text alone would pass boxes that are in fact cut.
        const QSize need = box->sizeHint();
        if (need.width() > box->width() || need.height() > box->height()) {
            faults << QStringLiteral("%1: needs %2 px, has %3")
                          .arg(nameOf(w), describe(QRect(QPoint(), need)), describe(box->rect()));
        }
    } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty()) {
            return;
        }
        const int m = label->margin();
        const QRect inside = label->contentsRect().adjusted(m, m, -m, -m);
        // For a wrapping label the height depends on the width it has been given, so it is asked
        // for the height at its present width. The size hint used for the plain labels below would
        // assume a width of its own choosing.
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height()) {
                faults << QStringLiteral("%1: the wrapped text needs %2 px, has %3")
                              .arg(nameOf(w))
                              .arg(label->heightForWidth(label->width()))
                              .arg(label->height());
            }
            const QStringList words =
                label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // Wrapping breaks a text between words. A single word wider than the label would be
            // cut at the side even though the height is enough, so each word is measured alone.
            for (const QString& word : words) {
                if (fm.horizontalAdvance(word) > inside.width()) {
                    faults << QStringLiteral("%1: the word %2 is wider than the label").arg(nameOf(w), word);
                }
            }
        } else if (label->frameShape() != QFrame::NoFrame) {
            // A label drawn as a box: clear space inside its border.
            const int vertical = TwipsToPixels(45);
            if (fm.horizontalAdvance(label->text()) + 2 * side > inside.width() ||
                fm.height() + 2 * vertical > inside.height()) {
                faults << QStringLiteral("%1: the text (%2x%3 px) is cramped in its box %4")
                              .arg(nameOf(w))
                              .arg(fm.horizontalAdvance(label->text()))
                              .arg(fm.height())
                              .arg(describe(inside));
            }
        } else if (label->sizeHint().width() > label->width() || fm.height() > label->height()) {
            faults << QStringLiteral("%1: needs %2 px wide, has %3")
                          .arg(nameOf(w))
                          .arg(label->sizeHint().width())
                          .arg(describe(label->rect()));
        }
    } else if (const auto* bar = qobject_cast<const QTabBar*>(w)) {
        // Every tab whole, at the width its caption asks for.
        if (bar->sizeHint().width() > bar->width()) {
            faults << QStringLiteral("the tabs need %1 px, have %2")
                          .arg(bar->sizeHint().width())
                          .arg(bar->width());
        }
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->rect().contains(bar->tabRect(i))) {
                faults << QStringLiteral("tab %1 is cut").arg(bar->tabText(i));
            }
        }
    } else if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)) {
        if (w->height() < w->minimumSizeHint().height()) {
            faults << QStringLiteral("%1: %2 px high, needs %3")
                          .arg(nameOf(w))
                          .arg(w->height())
                          .arg(w->minimumSizeHint().height());
        }
    } else if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
        // A list must show at least three lines and a multi-line box two. The viewport is
        // measured, not the widget, because border and scroll bars take their share. At a line
        // spacing of 17 pixels a list needs a viewport of 51 and a text box one of 34.
        const int lines = qobject_cast<const QListWidget*>(w) ? 3 : 2;
        if (area->viewport()->height() < lines * fm.lineSpacing()) {
            faults << QStringLiteral("%1: shows fewer than %2 lines").arg(nameOf(w)).arg(lines);
        }
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(w); box && !box->title().isEmpty()) {
        if (fm.horizontalAdvance(box->title()) + 2 * side > box->width()) {
            faults << QStringLiteral("%1: the title is wider than the frame").arg(nameOf(w));
        }
    }
}

// Every control of the shown page and of the window's button row: inside
// the window and inside every container around it, clear of every other
// control, its text fitting it.
QStringList layoutFaults(const QMainWindow* window) {
    QStringList faults;
    QList<Placed> placed;
    collectControls(window->centralWidget(), window, placed);
    // Every layout has the room its controls need at their smallest.
    QList<const QWidget*> holders{window->centralWidget()};
    for (const Placed& p : placed) {
        if (isFrame(p.widget)) {
            holders.append(p.widget);
        }
    }
    // Adds the plain containers, which collectControls passes through without recording. The
    // any_of test keeps out layouts that Qt uses inside a control, for instance within a combo
    // box; those are not arranged by the page.
    for (const QWidget* w : window->centralWidget()->findChildren<QWidget*>()) {
        if (w->isVisibleTo(window) && w->layout() && !isFrame(w) && !isControl(w) &&
            !std::any_of(placed.begin(), placed.end(),
                         [w](const Placed& p) { return isControl(p.widget) && p.widget->isAncestorOf(w); })) {
            holders.append(w);
        }
    }
    for (const QWidget* w : holders) {
        // A layout given less than its minimum squeezes or overlaps its contents. Comparing the
        // minimum with the size of the holder names the container at fault, where the later passes
        // could only name the controls that suffer from it.
        if (const QLayout* layout = w->layout(); layout && layout->minimumSize().width() > w->width()) {
            faults << QStringLiteral("%1 needs %2 px wide, has %3")
                          .arg(nameOf(w))
                          .arg(layout->minimumSize().width())
                          .arg(w->width());
        }
        if (const QLayout* layout = w->layout(); layout && layout->minimumSize().height() > w->height()) {
            faults << QStringLiteral("%1 needs %2 px high, has %3")
                          .arg(nameOf(w))
                          .arg(layout->minimumSize().height())
                          .arg(w->height());
        }
    }
    const int gap = minimumGap();
    for (const Placed& p : placed) {
        checkText(p.widget, faults);
        // Goes up through all the containers to the window, not only the direct parent, as a
        // control can fit its own panel while the panel itself is cut off by the next one.
        for (const QWidget* up = p.widget->parentWidget(); up && up != window; up = up->parentWidget()) {
            QRect room = onWindow(up, window);
            if (isFrame(up)) {
                // frameInside answers in the coordinates of the frame, so the result is moved by
                // the place of the frame on the window before it is compared with p.rect.
                room = frameInside(up).translated(up->mapTo(window, QPoint(0, 0)));
            }
            if (!room.contains(p.rect)) {
                faults << QStringLiteral("%1 %2 is not inside %3 %4")
                              .arg(nameOf(p.widget), describe(p.rect), nameOf(up), describe(room));
                // The first container that fails is enough. The outer ones would mostly repeat the
                // same fault for the same control.
                break;
            }
        }
    }
    for (qsizetype i = 0; i < placed.size(); ++i) {
        // Starting at i + 1 compares each pair once and no control with itself.
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            const Placed& a = placed[i];
            const Placed& b = placed[j];
            // A frame overlaps its own contents by nature. That the contents keep clear of its
            // border was checked in the pass above.
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)) {
                continue;
            }
            const int clear = separation(a.rect, b.rect);
            if (clear < gap) {
                faults << QStringLiteral("%1 and %2 are %3 px apart")
                              .arg(nameOf(a.widget), nameOf(b.widget))
                              .arg(clear);
            }
        }
    }
    return faults;
}

} // namespace

// The test functions run in the order in which they are declared here, and each row of a _data
// function is a run of its own. As each run builds a new Editor, they can be reordered or started
// singly by name.
class TestFrmTestEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each function and after each data row, also when a check has left
    // the function early. A window left open would otherwise still be there for the next run,
    // where the active window and the list of top-level windows are examined.
    void cleanup() { DestroyAllWindows(); }
    void homePageOfANewTest();
    void homePageOfALoadedTest();
    void tabsShowTheirPages_data();
    void tabsShowTheirPages();
    void ctrlTabCyclesTheTabs();
    void aboutPageGoesIntoTheDocument();
    void saveQuestionOnEveryLeavingPath_data();
    void saveQuestionOnEveryLeavingPath();
    void returnToEditorMenuKeepsTheQuestionForLater();
    void newTestSavesUntitledWithoutADialog();
    void untitledOfAnotherTestIsNotReplacedUnasked_data();
    void untitledOfAnotherTestIsNotReplacedUnasked();
    void saveWithoutANameAsksForOne();
    void failedSaveSaysWhyAndKeepsTheFile();
    void textTheFileCannotKeepIsAskedAbout_data();
    void textTheFileCannotKeepIsAskedAbout();
    void unchangedTestSavesAsFormatted_data();
    void unchangedTestSavesAsFormatted();
    void openCancelledLeavesAnEmptyTest();
    void damagedOrUnreadableFileIsNotEdited_data();
    void damagedOrUnreadableFileIsNotEdited();
    void fileListOfTheFolder();
    void menus();
    void questionsPage();
    void multichoiceAnswersThroughThePage();
    void subscalesPage();
    void templatePage();
    void analysisPage();
    void optionBoxesAndClientNameRule();
    void folderChooser();
    void undoAndRedoThroughTheEditMenu();
    void webPageDialogFromTheThreeEntries();
    void buildsAWholeTestFromNothing();
    void pagesAtTheDesignedSize_data();
    void pagesAtTheDesignedSize();
    void screenshots();
    void newTestStartsWithTheOptionsAFirstTestNeeds();
    void refusedEntryKeepsWhatWasTyped_data();
    void refusedEntryKeepsWhatWasTyped();
    void addSaysWhyItCannot_data();
    void addSaysWhyItCannot();
    void multiLineEntriesTakeOneRow();
    void subscaleBoxFollowsTheQuestionType();
    void undoShowsThePageOfTheChange();
    void accessKeysDoNotClashOnAPage_data();
    void accessKeysDoNotClashOnAPage();
    void returnPressesAdd_data();
    void returnPressesAdd();
    void questionListShowsEveryQuestion();
    void pagesGrowWithTheWindow_data();
    void pagesGrowWithTheWindow();
    void editorOpenedByAnotherWindowComesToTheFront();
};

void TestFrmTestEditor::homePageOfANewTest() {
    Editor e;
    e.open();
    // windowTitle returns the text as it was set, with the [*] in it. Qt shows an asterisk in that
    // place only while the window is marked as modified, so the title is the same before and after
    // an edit, and the mark is checked separately.
    QCOMPARE(e.window->windowTitle(), S("Quillet Editor - Untitled[*]"));
    QVERIFY(!e.window->isWindowModified());
    QCOMPARE(e.find<QLabel>(S("lblinstructions"))->text(),
             S("Select 'tabs' above to edit test properties.\n\nThere is currently no test loaded.\n\n"
               "Edit this test as a new test, or choose 'Open' from the file menu."));
    // Frame23 and the "Save as html" entry need a loaded test; homePageOfALoadedTest checks the
    // opposite case.
    QVERIFY(!e.find(S("Frame23"))->isVisibleTo(e.window));
    QVERIFY(!e.action(S("savehtml"))->isEnabled());
    QCOMPARE(e.find<QPushButton>(S("Command2"))->text(), S("&Return To Main Menu"));
    QCOMPARE(e.find<QPushButton>(S("Command1"))->text(), S("&Save Test"));
    QCOMPARE(e.find<QPushButton>(S("Quit"))->text(), S("&Quit"));
    QCOMPARE(e.window->size(),
             QSize(TwipsToPixels(frmTestEditor::WidthTwips), TwipsToPixels(frmTestEditor::HeightTwips)));
}

void TestFrmTestEditor::homePageOfALoadedTest() {
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    QCOMPARE(e.window->windowTitle(), S("Quillet Editor - ") + e.path(S("sleep.qvr")) + S("[*]"));
    QCOMPARE(e.find<QLabel>(S("lblinstructions"))->text(),
             S("Select 'tabs' above to edit test properties.\n\nThe current test is '") +
                 e.path(S("sleep.qvr")) + u'\'');
    QVERIFY(e.find(S("Frame23"))->isVisibleTo(e.window));
    QVERIFY(e.action(S("savehtml"))->isEnabled());
    QCOMPARE(e.find<QLineEdit>(S("txtTitle"))->text(), S("Sleep habits"));
    QCOMPARE(e.rows(S("ListSubScale")), QStringList{S("Rest")});
    QCOMPARE(e.rows(S("ListTemplate")), QStringList({S("Never (v=0)"), S("Often (v=2)")}));
    // The file holds [REPORT TITLE] as its single option, so box 1 is ticked and box 2 is not. A
    // file does not get the options that a new test starts with.
    QVERIFY(e.find<QCheckBox>(S("ChkReportOptions_1"))->isChecked());
    QVERIFY(!e.find<QCheckBox>(S("ChkReportOptions_2"))->isChecked());
    QVERIFY(!e.window->isWindowModified());
}

void TestFrmTestEditor::tabsShowTheirPages_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("caption");
    // The order is that of the tabs: the index is also the number in the name of the page, so
    // "Questions" at index 3 is picOptions_3.
    const char* captions[8] = {"About Test", "Sub-Scales", "Template",   "Questions",
                               "Analysis",   "Options",    "Automation", "Export"};
    for (int i = 0; i < 8; ++i) {
        QTest::newRow(captions[i]) << i << S(captions[i]);
    }
}

void TestFrmTestEditor::tabsShowTheirPages() {
    QFETCH(int, tab);
    QFETCH(QString, caption);
    Editor e;
    e.open();
    auto* tabs = e.find<QTabBar>(S("tbsOptions"));
    QCOMPARE(tabs->count(), 8);
    QCOMPARE(tabs->tabText(tab), caption);
    // This goes through the tab bar as the user does, unlike the tab() helper, and so covers the
    // connection between the bar and its handler.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    for (int i = 0; i < 8; ++i) {
        QWidget* pageWidget = e.find(QStringLiteral("picOptions_%1").arg(i));
        // The page shown is the only one that is both visible and enabled. Being disabled matters
        // for the hidden pages too, because usable and the access keys depend on it.
        QCOMPARE(pageWidget->isVisible(), i == tab);
        QCOMPARE(pageWidget->isEnabled(), i == tab);
    }
    QCOMPARE(e.find<QPushButton>(S("Command2"))->text(), S("&Return To Editor Menu"));
    // Help topics are numbered along the tabs, starting at 4002: the Questions tab, index 3, has
    // "editor-4005". The home page has the plain topic "editor", checked below after Command2 has
    // led back to it.
    QCOMPARE(e.window->helpTopic(), QStringLiteral("editor-%1").arg(4002 + tab));
    e.window->hlp_Click();
    QCOMPARE(e.platform.helpTopics, QStringList{QStringLiteral("editor-%1").arg(4002 + tab)});
    // A tab clicked and left alone changes nothing.
    QVERIFY(!e.window->isWindowModified());
    e.click(S("Command2"));
    QVERIFY(e.find(S("home"))->isVisible());
    QCOMPARE(e.window->helpTopic(), S("editor"));
    QVERIFY(e.editorOpen());
}

void TestFrmTestEditor::ctrlTabCyclesTheTabs() {
    Editor e;
    e.open();
    // Starts on the last tab, so that the first key press has to wrap round from 7 to 0 and the
    // second takes an ordinary step from 0 to 1.
    e.tab(7);
    if (!e.activate()) {
        QSKIP("the window system makes no window active");
    }
    QTest::keyClick(e.window, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(e.find(S("picOptions_0"))->isVisible());
    QTest::keyClick(e.window, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(e.find(S("picOptions_1"))->isVisible());
    // Also from inside a text box.
    e.tab(0);
    // One box of a single line and one of several. A QPlainTextEdit takes a plain Tab as text, so
    // the key with Ctrl has to reach the window from there as well. Each round ends on page 0,
    // from which the next one steps to page 1 again.
    for (const char* box : {"txtTitle", "txtIntroduction"}) {
        QWidget* w = e.find(S(box));
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY2(e.find(S("picOptions_1"))->isVisible(), box);
        e.tab(0);
    }
}

void TestFrmTestEditor::aboutPageGoesIntoTheDocument() {
    Editor e;
    e.open();
    e.tab(0);
    e.type(S("txtTitle"), S("Sleep"));
    e.type(S("txtIntroduction"), S("One.\nTwo."));
    e.type(S("txtInstructions"), S("Read"));
    e.type(S("txtCompletion"), S("Done\n"));
    const TestDocument& doc = e.app.document;
    QCOMPARE(doc.TestTitle, S("Sleep"));
    // The document keeps line breaks as \r\n, as the file does, while the box works with \n. A
    // break at the very end is kept too: "Done\n" becomes "Done\r\n" and is not trimmed.
    QCOMPARE(doc.TestIntroduction, S("One.\r\nTwo."));
    QCOMPARE(doc.TestInstructions, S("Read"));
    QCOMPARE(doc.TestCompletionMessage, S("Done\r\n"));
    QVERIFY(e.window->isWindowModified());
}

void TestFrmTestEditor::saveQuestionOnEveryLeavingPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer"); // MessageAnswer
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("saved");
    // Seven ways out of a test with four cases each make 28 rows. The texts are compared word for
    // word in the test below, where anything unknown falls into the last branch, the file list.
    const char* paths[] = {"Return To Main Menu", "Quit",  "File Quit", "close", "New Test",
                           "Open Test",           "listed"};
    for (const char* path : paths) {
        const QByteArray name(path);
        // The answer -1 stands for no question at all. It is not converted to a MessageAnswer, as
        // the test queues an answer only for an edited document.
        QTest::newRow((name + ", unchanged").constData()) << S(path) << false << -1 << false << false;
        QTest::newRow((name + ", Yes").constData())
            << S(path) << true << int(MessageAnswer::Yes) << false << true;
        QTest::newRow((name + ", No").constData())
            << S(path) << true << int(MessageAnswer::No) << false << false;
        QTest::newRow((name + ", Cancel").constData())
            << S(path) << true << int(MessageAnswer::Cancel) << true << false;
    }
}

void TestFrmTestEditor::saveQuestionOnEveryLeavingPath() {
    QFETCH(QString, path);
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, stays);
    QFETCH(bool, saved);
    Editor e;
    const QString file = e.path(S("sleep.qvr"));
    writeFile(file, Sleep);
    writeFile(e.path(S("other.qvr")), "[TITLE]Other[/TITLE]\r\n");
    e.open(file);
    e.tab(0);
    if (edited) {
        e.type(S("txtTitle"), S("Changed"));
        e.platform.messageAnswers << MessageAnswer(answer);
    }
    // Returning to the editor menu asks nothing and keeps the edit pending.
    e.click(S("Command2"));
    QVERIFY(e.platform.messages.isEmpty());
    if (path == u"Return To Main Menu") {
        e.click(S("Command2"));
    } else if (path == u"Quit") {
        e.click(S("Quit"));
    } else if (path == u"File Quit") {
        e.action(S("quiteditor"))->trigger();
    } else if (path == u"close") {
        e.window->close();
    } else if (path == u"New Test") {
        e.action(S("mnufile_1"))->trigger();
    } else if (path == u"Open Test") {
        // The answer of the file dialog is queued before the menu entry is triggered, because the
        // dialog is asked for and answered within the trigger.
        e.platform.openAnswers << e.path(S("other.qvr"));
        e.action(S("mnufile_2"))->trigger();
    } else {
        e.action(S("mnuop_1"))->trigger(); // other.qvr, first by name
    }
    if (edited) {
        // After a save, only the note on what the test lacks may follow.
        QCOMPARE(e.platform.messages.size(), saved ? 2 : 1);
        if (saved) {
            QVERIFY(e.platform.messages.last().text.startsWith(S("The test was saved. Please note:")));
        }
        const MessageRequest& asked = e.platform.messages.first();
        QCOMPARE(asked.text, S("Do you Want to Save Changes?"));
        QCOMPARE(asked.title, S("Confirm"));
        QCOMPARE(asked.buttons, MessageButtons::YesNoCancel);
        QCOMPARE(asked.icon, MessageIcon::Question);
    } else {
        QVERIFY2(e.platform.messages.isEmpty(), qPrintable(e.platform.messageTexts().join(u'|')));
    }
    const bool leavesWindow =
        path == u"Return To Main Menu" || path == u"Quit" || path == u"File Quit" || path == u"close";
    // The window stays open on Cancel, and also on the three paths that merely change the test
    // inside it. For "New Test" answered with No, stays is false and leavesWindow is false, so the
    // editor must still be there.
    QCOMPARE(e.editorOpen(), stays || !leavesWindow);
    // The new title may be on disk after Yes and in no other case. After No the file must still
    // hold the old title, although the edit has been dropped from the editor.
    QCOMPARE(readFile(file).contains("[TITLE]Changed[/TITLE]"), saved);
    if (stays) {
        QCOMPARE(e.app.document.TestTitle, S("Changed"));
        QCOMPARE(e.app.document.TestFileName, file);
    } else if (path == u"New Test") {
        // File > New Test names the new document at once, before anything has been written under
        // that name. This is why a later save needs no dialog.
        QCOMPARE(e.app.document.TestFileName, e.path(S("untitled.qvr")));
        QVERIFY(!e.window->isWindowModified());
    } else if (path == u"Open Test" || path == u"listed") {
        QCOMPARE(e.app.document.TestTitle, S("Other"));
        QCOMPARE(e.app.document.TestFileName, e.path(S("other.qvr")));
    }
    // The main menu follows the editor except after the window's own close.
    const bool mainMenu = !stays && leavesWindow && path != u"close";
    QCOMPARE(!e.app.mainMenu.isNull(), mainMenu);
}

void TestFrmTestEditor::returnToEditorMenuKeepsTheQuestionForLater() {
    Editor e;
    e.open();
    e.tab(0);
    e.type(S("txtTitle"), S("Edited"));
    e.click(S("Command2")); // Return To Editor Menu
    e.platform.messageAnswers << MessageAnswer::Cancel;
    e.click(S("Quit"));
    // Exactly one question, and it belongs to Quit: the step back to the editor's menu has neither
    // asked nor forgotten the edit.
    QCOMPARE(e.platform.messageTexts(), QStringList{S("Do you Want to Save Changes?")});
    QVERIFY(e.editorOpen());
}

void TestFrmTestEditor::newTestSavesUntitledWithoutADialog() {
    Editor e;
    e.open();
    // A window opened without a file has no file name, and saving it brings up a dialog. It is
    // this menu entry that gives the test the name untitled.qvr in the working folder, which is
    // what the rest of the function depends on.
    e.action(S("mnufile_1"))->trigger();
    e.tab(0);
    e.type(S("txtTitle"), S("Fresh"));
    e.click(S("Command1"));
    QVERIFY(e.platform.saveRequests.isEmpty());
    QVERIFY(e.platform.messages.isEmpty());
    // Title, a blank line and the options a new test starts with: parts left empty, such as the
    // introduction or the sub-scales, leave no tags in the file.
    QCOMPARE(readFile(e.path(S("untitled.qvr"))), "[TITLE]Fresh[/TITLE]\r\n\r\n" + NewTestOptions);
    QCOMPARE(e.window->windowTitle(), S("Quillet Editor - ") + e.path(S("untitled.qvr")) + S("[*]"));
    QVERIFY(!e.window->isWindowModified());
    QVERIFY(e.app.document.TestFileText.isEmpty());
    // Saving again over its own file asks nothing.
    e.tab(0);
    // The second save finds untitled.qvr already there, but as the file of this very test. The
    // question about replacing a file is meant for somebody else's, as the next test shows.
    e.type(S("txtTitle"), S("Fresher"));
    e.action(S("mnufilesave"))->trigger();
    QVERIFY(e.platform.messages.isEmpty());
    QVERIFY(e.find(S("picOptions_0"))->isVisible()); // the menu's save keeps the page
    QCOMPARE(readFile(e.path(S("untitled.qvr"))), "[TITLE]Fresher[/TITLE]\r\n\r\n" + NewTestOptions);
    // Leaving now asks nothing.
    e.click(S("Quit"));
    QVERIFY(e.platform.messages.isEmpty());
}

void TestFrmTestEditor::untitledOfAnotherTestIsNotReplacedUnasked_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("Yes") << int(MessageAnswer::Yes) << true;
    QTest::newRow("No") << int(MessageAnswer::No) << false;
}

void TestFrmTestEditor::untitledOfAnotherTestIsNotReplacedUnasked() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    Editor e;
    const QByteArray before = "[TITLE]Someone else's[/TITLE]\r\n";
    // The file exists before the editor is opened and was not written by it, which is the one
    // difference from the test above.
    writeFile(e.path(S("untitled.qvr")), before);
    e.open();
    e.action(S("mnufile_1"))->trigger();
    e.tab(0);
    e.type(S("txtTitle"), S("Mine"));
    e.platform.messageAnswers << MessageAnswer(answer);
    e.click(S("Command1"));
    QCOMPARE(e.platform.messages.first().text,
             S("The file '") + e.path(S("untitled.qvr")) +
                 S("' already exists and is not the test being edited.\r\nDo you want to replace it?"));
    QCOMPARE(e.platform.messages.first().buttons, MessageButtons::YesNo);
    if (replaced) {
        QCOMPARE(e.platform.messages.size(), 1);
        QCOMPARE(readFile(e.path(S("untitled.qvr"))), "[TITLE]Mine[/TITLE]\r\n\r\n" + NewTestOptions);
    } else {
        // Refusing to replace the file counts as a save that did not happen: the message says so,
        // the old bytes stay, and the window remains marked as modified, so that leaving it would
        // still ask.
        QCOMPARE(e.platform.messageTexts().last(), S("Test Cannot Be Saved"));
        QCOMPARE(readFile(e.path(S("untitled.qvr"))), before);
        QVERIFY(e.window->isWindowModified());
    }
}

void TestFrmTestEditor::saveWithoutANameAsksForOne() {
    Editor e;
    e.open();
    // No answer has been queued for the save dialog, and the scripted platform then behaves as if
    // the user had cancelled it. From the Save button, that ends in "Test Cannot Be Saved".
    e.click(S("Command1"));
    QCOMPARE(e.platform.saveRequests.size(), 1);
    const FileChooserRequest& request = e.platform.saveRequests.first();
    QCOMPARE(request.filter, S("Text Files (*.qvr)|*.qvr| All Files (*.*)|*.*"));
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.defaultExtension, S("qvr"));
    QVERIFY(request.overwritePrompt);
    QVERIFY(request.fileName.isEmpty());
    QCOMPARE(e.platform.messageTexts(), QStringList{S("Test Cannot Be Saved")});
    // Save As names it and saves.
    e.platform.saveAnswers << e.path(S("named.qvr"));
    e.action(S("mnufilesaveas"))->trigger();
    QCOMPARE(e.app.document.TestFileName, e.path(S("named.qvr")));
    QVERIFY(QFileInfo::exists(e.path(S("named.qvr"))));
    QCOMPARE(e.window->windowTitle(), S("Quillet Editor - ") + e.path(S("named.qvr")) + S("[*]"));
    // Save As cancelled from the menu writes nothing and says nothing.
    e.platform.messages.clear();
    e.action(S("mnufilesaveas"))->trigger();
    QVERIFY(e.platform.messages.isEmpty());
}

void TestFrmTestEditor::failedSaveSaysWhyAndKeepsTheFile() {
    Editor e;
    const QString file = e.path(S("locked.qvr"));
    writeFile(file, Sleep);
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    e.open(file);
    e.tab(0);
    e.type(S("txtTitle"), S("Changed"));
    // Quit asks first, and Yes leads to a save that cannot write the read-only file. Hence two
    // messages: the question, and then the failure with the path and the reason after it.
    e.platform.messageAnswers << MessageAnswer::Yes;
    e.click(S("Quit"));
    QCOMPARE(e.platform.messages.size(), 2);
    const QString failure = e.platform.messages[1].text;
    QVERIFY2(failure.startsWith(S("Test Cannot Be Saved\r\n\r\n") + file + S(": ")), qPrintable(failure));
    QCOMPARE(readFile(file), Sleep);
    // A failed save is not a reason to throw the edit away.
    QVERIFY(e.editorOpen());
    QVERIFY(e.window->isWindowModified());
    // Makes the file writable again, since some platforms refuse to delete a read-only file and
    // the temporary folder is removed when e goes.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestFrmTestEditor::textTheFileCannotKeepIsAskedAbout_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("OK") << int(MessageAnswer::Ok) << true;
    QTest::newRow("Cancel") << int(MessageAnswer::Cancel) << false;
}

// Every text the file cannot hold is named with its page and field; OK saves
// them made safe (nothing gained, nothing cut), Cancel shows the first.
void TestFrmTestEditor::textTheFileCannotKeepIsAskedAbout() {
    QFETCH(int, answer);
    QFETCH(bool, written);
    Editor e;
    const QString file = e.path(S("sleep.qvr"));
    writeFile(file, Sleep);
    e.open(file);
    e.tab(0);
    // The text holds whole tags of the file format. Written as it stands it would close the
    // message early and bring in a second title and a question that nobody entered. The "unkept"
    // property marks the box while it holds such a text.
    e.type(S("txtCompletion"), S("[/COMPLETION MESSAGE] [TITLE]Other[/TITLE][Q]Injected question[/Q]"));
    QVERIFY(e.find(S("txtCompletion"))->property("unkept").toBool()); // marked as typed
    QVERIFY(!e.find(S("txtTitle"))->property("unkept").toBool());
    e.tab(1);
    // The range typed below belongs to the chosen sub-scale, so the row is chosen first.
    // CmdSubScaleAdd_4 renames that sub-scale, and CmdSubScaleAdd_2 adds a second range to the one
    // from the file.
    e.choose(S("ListSubScale"), 0);
    e.type(S("txtSubScale"), S("Mood [core]"));
    e.click(S("CmdSubScaleAdd_4"));
    e.type(S("txtSubScaleSigLow"), S("5"));
    e.type(S("txtSubScaleSigHigh"), S("9"));
    e.type(S("txtSubScaleSig"), S("High[/SIG] cut"));
    QVERIFY(e.find(S("txtSubScaleSig"))->property("unkept").toBool());
    e.click(S("CmdSubScaleAdd_2"));
    e.tab(2);
    e.choose(S("ListTemplate"), 1);
    // The answer text looks like a value mark while the true value is typed in its own box.
    // Reading the file back must give -7 as the value and the 9 as part of the text.
    e.type(S("txtTemplate"), S("Often [V=9]"));
    e.type(S("txtValueTemplate"), S("-7"));
    e.click(S("Cmdtemplate_2"));
    e.tab(3); // shows the last question, 2
    e.type(S("txtQuestion"), S("Is this [/Q] safe?"));
    e.click(S("CmdQuestion_2"));
    e.platform.messageAnswers << MessageAnswer(answer);
    e.click(S("Command1"));
    const MessageRequest asked = e.platform.messages.first();
    QCOMPARE(asked.buttons, MessageButtons::OkCancel);
    const QStringList named = {S("About Test: the completion message"),
                               S("Sub-Scales: the name of sub-scale 1"),
                               S("Sub-Scales: the text of range 2 of sub-scale 1"), S("Template: answer 2"),
                               S("Questions: the text of question 2")};
    for (const QString& place : named) {
        QVERIFY2(asked.text.contains(S("- ") + place + S("\r\n")),
                 qPrintable(place + S(" in: ") + asked.text));
    }
    // Each place named starts a line with "- ", so the count shows that the message lists these
    // five fields and no others.
    QCOMPARE(asked.text.count(S("\r\n- ")), named.size());
    if (!written) {
        QCOMPARE(e.platform.messages.size(), 1);
        QCOMPARE(readFile(file), Sleep);
        QVERIFY(e.window->isWindowModified());
        // The first of them is shown, with the focus.
        QCOMPARE(e.window->shownPage(), 0);
        QVERIFY(e.find(S("picOptions_0"))->isVisible());
        QCOMPARE(e.window->focusWidget(), e.find(S("txtCompletion")));
        return;
    }
    QVERIFY(!e.window->isWindowModified());
    // Read back: no question gained, every value and text whole.
    TestDocument back;
    QVERIFY(LoadTestFile(back, file));
    ParseTest(back);
    QCOMPARE(back.QuestionCount, Number(2));
    // Square brackets become round ones and the rest of the text is left alone: "[/Q]" is written
    // as "(/Q)". A text changed this way keeps its length and can no longer be read as a tag.
    QCOMPARE(back.QuestionText(2), S("Is this (/Q) safe?"));
    QCOMPARE(back.TestTitle, S("Sleep habits"));
    QCOMPARE(back.TestCompletionMessage,
             S("(/COMPLETION MESSAGE) (TITLE)Other(/TITLE)(Q)Injected question(/Q)"));
    QCOMPARE(back.SubscaleName(1), S("Mood (core)"));
    QCOMPARE(back.SubscaleAnalysisCount(1), Number(2));
    QCOMPARE(back.SubscaleAnalysisText(1, 2), S("High(/SIG) cut"));
    QCOMPARE(back.TemplateAnswerText(2), S("Often (V=9)"));
    QCOMPARE(back.TemplateAnswerValue(2), Number(-7));
    // The editor shows what was written.
    QCOMPARE(e.app.document.QuestionText(2), back.QuestionText(2));
    QVERIFY(UnkeptTexts(e.app.document).isEmpty());
}

void TestFrmTestEditor::unchangedTestSavesAsFormatted_data() {
    QTest::addColumn<QString>("source");
    for (const char* name :
         {"Sleep Habits.qvr", "Study Skills Inventory.qvr", "Workplace Wellbeing Check.qvr"}) {
        QTest::newRow(name) << QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/") + S(name);
    }
    QTest::newRow("messy.qvr") << QStringLiteral(QUILLET_FIXTURES "/document/messy.qvr");
}

void TestFrmTestEditor::unchangedTestSavesAsFormatted() {
    QFETCH(QString, source);
    Editor e;
    const QString file = e.path(S("copy.qvr"));
    QVERIFY(QFile::copy(source, file));
    // QFile::copy also copies the permissions, and the source may be read-only. The copy has to be
    // writable, or the save below would fail for a reason this test is not about.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // What the command-line tool writes for the same file.
    const QString formatted = e.path(S("formatted.qvr"));
    // The output of the command-line tool is the measure here, so the test holds no expected text
    // of its own. It shows that the editor and the tool write the same bytes for the same content.
    QCOMPARE(QProcess::execute(QStringLiteral(QUILLET_TOOL), {S("format"), file, S("-o"), formatted}), 0);
    e.open(file);
    // Showing a page fills its boxes from the document, and the change signals this causes must
    // not come back as edits. A visit to all eight tabs therefore has to leave the window
    // unmodified.
    for (int tab = 0; tab < 8; ++tab) {
        e.tab(tab);
    }
    QVERIFY(!e.window->isWindowModified());
    e.click(S("Command1"));
    // Nothing is asked; only the note on what the test lacks may follow the save.
    for (const QString& text : e.platform.messageTexts()) {
        QVERIFY2(text.startsWith(S("The test was saved. Please note:")), qPrintable(text));
    }
    QCOMPARE(readFile(file), readFile(formatted));
}

void TestFrmTestEditor::openCancelledLeavesAnEmptyTest() {
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    // The open dialog has no queued answer and counts as cancelled. The loaded test has been let
    // go by then, so an empty document without a name is left, and not the old test.
    e.action(S("mnufile_2"))->trigger();
    QCOMPARE(e.platform.openRequests.size(), 1);
    QCOMPARE(e.platform.openRequests.first().filter, S("Test Files (*.qvr)|*.qvr| All Files (*.*)|*.*"));
    QCOMPARE(e.app.document.TestFileName, QString());
    QCOMPARE(e.app.document.QuestionCount, Number(0));
    QCOMPARE(e.find<QLineEdit>(S("txtTitle"))->text(), QString());
    QVERIFY(e.rows(S("ListSubScale")).isEmpty());
    QCOMPARE(e.window->windowTitle(), S("Quillet Editor - Untitled[*]"));
}

void TestFrmTestEditor::damagedOrUnreadableFileIsNotEdited_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("on opening") << "open"
                                << "I can't find the [/TITLE]tag in the file: ";
    QTest::newRow("from the list") << "listed"
                                   << "I can't find the [/TITLE]tag in the file: ";
    QTest::newRow("a folder named as a test") << "folder"
                                              << "The test ";
}

void TestFrmTestEditor::damagedOrUnreadableFileIsNotEdited() {
    QFETCH(QString, how);
    QFETCH(QString, message);
    Editor e;
    const QString file = e.path(S("a.qvr"));
    const QByteArray damaged = "[TITLE]No end\r\n[Q]Kept?\r\n";
    if (how == u"folder") {
        // A folder with the ending of a test file passes a check by name or for existence, but it
        // cannot be read as a file. It must end in a message, like a damaged file.
        QVERIFY(QDir(e.folder.path()).mkdir(S("a.qvr")));
        e.open(file);
    } else {
        writeFile(file, damaged);
        if (how == u"open") {
            e.open(file);
        } else {
            e.open();
            e.action(S("mnuop_1"))->trigger();
        }
    }
    // One message and no more: the failed load must not be followed by a second complaint from the
    // empty document that takes its place.
    QCOMPARE(e.platform.messages.size(), 1);
    QVERIFY2(e.platform.messages.first().text.startsWith(message),
             qPrintable(e.platform.messages.first().text));
    QVERIFY(e.platform.messages.first().text.contains(file));
    // The name is cleared along with the content. If it stayed, the next save would put an empty
    // test over the damaged file, whose text the user may still want to rescue.
    QCOMPARE(e.app.document.TestFileName, QString());
    QCOMPARE(e.app.document.QuestionCount, Number(0));
    QCOMPARE(e.window->windowTitle(), S("Quillet Editor - Untitled[*]"));
    QVERIFY(e.editorOpen());
    // Saving asks for a name: the damaged file is not written over.
    e.click(S("Command1"));
    QCOMPARE(e.platform.saveRequests.size(), 1);
    if (how != u"folder") {
        QCOMPARE(readFile(file), damaged);
    }
}

void TestFrmTestEditor::fileListOfTheFolder() {
    Editor e;
    for (int i = 1; i <= 12; ++i) {
        // The number is padded to two digits in the file name, so that the order by name is also
        // the order by number: t02 comes before t10. The title uses the plain number, hence "Test
        // 3" for t03.qvr.
        writeFile(e.path(QStringLiteral("t%1.qvr").arg(i, 2, 10, QLatin1Char('0'))),
                  QStringLiteral("[TITLE]Test %1[/TITLE]").arg(i).toUtf8());
    }
    // A file with another ending. Its name sorts before t01.qvr, so if it were listed it would
    // take the first entry and the comparison below would fail.
    writeFile(e.path(S("notes.txt")), "x");
    e.open();
    QVERIFY(e.action(S("mnubar"))->isVisible());
    // Entries 1 to 9 have their digit as access key. The tenth has none, as "&10" would claim the
    // key 1 that the first entry already uses.
    QCOMPARE(e.action(S("mnuop_1"))->text(), S("&1 t01.qvr"));
    QCOMPARE(e.action(S("mnuop_9"))->text(), S("&9 t09.qvr"));
    QCOMPARE(e.action(S("mnuop_10"))->text(), S("10 t10.qvr"));
    QVERIFY(e.action(S("mnuop_10"))->isVisible());
    e.action(S("mnuop_3"))->trigger();
    QCOMPARE(e.app.document.TestTitle, S("Test 3"));
    QCOMPARE(e.find<QLineEdit>(S("txtTitle"))->text(), S("Test 3"));

    // A second editor with an empty folder of its own. Without files, the separator and the
    // entries are hidden instead of being shown empty.
    Editor empty;
    empty.open();
    QVERIFY(!empty.action(S("mnubar"))->isVisible());
    QVERIFY(!empty.action(S("mnuop_1"))->isVisible());
}

void TestFrmTestEditor::menus() {
    Editor e;
    writeFile(e.path(S("a.qvr")), Sleep);
    e.open();
    QStringList bar;
    QStringList file;
    for (QAction* menu : e.window->menuBar()->actions()) {
        bar << menu->text();
    }
    QCOMPARE(bar, QStringList({S("&File"), S("&Edit"), S("&Options"), S("&Help")}));
    // Hidden entries are passed over, because the menu holds a fixed set of places for files of
    // which one is in use here. The separators are written as "-", so the grouping is compared
    // together with the texts.
    for (QAction* entry : e.window->menuBar()->actions().first()->menu()->actions()) {
        if (entry->isVisible()) {
            file << (entry->isSeparator() ? S("-") : entry->text());
        }
    }
    QCOMPARE(file, QStringList({S("&New Test"), S("&Open Test"), S("-"), S("&Save Test"), S("Save &As"),
                                S("Save as &html"), S("-"), S("&1 a.qvr"), S("-"), S("&Quit")}));
    QCOMPARE(e.action(S("mnuundo"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(e.action(S("mnuredo"))->shortcuts(),
             QList<QKeySequence>(
                 {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    QCOMPARE(e.action(S("gen"))->text(), S("&General Options"));
    QCOMPARE(e.action(S("hlp"))->text(), S("Help"));
    QCOMPARE(e.action(S("about"))->text(), S("&About Quillet"));
    // The options window is modal. The scripted platform records its name and does not run it, as
    // a real modal window would wait for a user. The about window is an ordinary one and is looked
    // for among the top-level windows.
    e.action(S("gen"))->trigger();
    QCOMPARE(e.platform.modalDialogs, QStringList{S("frmOptions")});
    e.action(S("about"))->trigger();
    bool about = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        about = about || (window->objectName() == u"frmAbout" && window->isVisible());
    }
    QVERIFY(about);
}

void TestFrmTestEditor::questionsPage() {
    Editor e;
    e.open();
    e.tab(3);
    auto* frame = e.find<QGroupBox>(S("FrmQuestion"));
    QCOMPARE(frame->title(), S("New Question (Total = 0)"));
    // CmdQuestion_0 adds a question and is disabled while the text is empty. Its bold caption
    // marks the place for a new question; further down it is no longer bold, because an existing
    // question is shown.
    QVERIFY(!e.usable(S("CmdQuestion_0")));
    QVERIFY(e.find<QPushButton>(S("CmdQuestion_0"))->font().bold());
    for (const char* name : {"CmdQuestion_1", "CmdQuestion_2", "CmdQuestNav_0", "CmdQuestNav_1"}) {
        QVERIFY2(!e.usable(S(name)), name);
    }
    QCOMPARE(e.find<QPushButton>(S("CmdQuestNav_1"))->text(), S("Fo&ward"));
    // Type labels: Template hidden without a template; Long Answer chosen.
    QVERIFY(!e.find(S("ChkQType_0"))->isVisibleTo(e.window));
    e.window->questionsTab().chooseType(LongAnswer);
    QVERIFY(!e.find(S("Frame6"))->isVisibleTo(e.window));
    // After each Add the page shows the question just added. Typing another text there and
    // pressing Add once more makes a further question and does not change the one shown, so the
    // loop ends with three.
    for (const char* text : {"Night?", "Day?", "Why?"}) {
        e.type(S("txtQuestion"), S(text));
        QVERIFY(e.usable(S("CmdQuestion_0")));
        e.click(S("CmdQuestion_0"));
    }
    QCOMPARE(e.app.document.QuestionCount, Number(3));
    QCOMPARE(e.app.document.QuestionType(2), Number(LongAnswer));
    QCOMPARE(frame->title(), S("Question 3 of 3"));
    QVERIFY(!e.find<QPushButton>(S("CmdQuestion_0"))->font().bold());
    // Forward from the last question leads to the empty place for a new one, and Back returns from
    // there to the last question. The second Back then reaches question 2, which is the one
    // changed and deleted below.
    e.click(S("CmdQuestNav_1"));
    QCOMPARE(frame->title(), S("New Question (Total = 3)"));
    e.click(S("CmdQuestNav_0"));
    QCOMPARE(frame->title(), S("Question 3 of 3"));
    QCOMPARE(e.find<QPlainTextEdit>(S("txtQuestion"))->toPlainText(), S("Why?"));
    e.click(S("CmdQuestNav_0"));
    e.type(S("txtQuestion"), S("Day time?"));
    e.window->questionsTab().chooseType(ShortAnswer);
    e.click(S("CmdQuestion_2"));
    QCOMPARE(e.app.document.QuestionText(2), S("Day time?"));
    QCOMPARE(e.app.document.QuestionType(2), Number(ShortAnswer));
    // Deleting question 2 moves question 3 down into its place. The page stays at number 2 and so
    // shows "Why?", which was the third.
    e.click(S("CmdQuestion_1"));
    QCOMPARE(e.app.document.QuestionCount, Number(2));
    QCOMPARE(e.app.document.QuestionText(2), S("Why?"));
    QCOMPARE(frame->title(), S("Question 2 of 2"));
}

void TestFrmTestEditor::multichoiceAnswersThroughThePage() {
    Editor e;
    e.open();
    e.tab(3);
    e.window->questionsTab().chooseType(OwnChoice);
    QVERIFY(e.find(S("Frame6"))->isVisibleTo(e.window));
    auto* answers = e.find<QGroupBox>(S("FrameAnswer"));
    QCOMPARE(answers->title(), S("New Answer (Total = 0)"));
    QCOMPARE(e.find<QLineEdit>(S("txtAnswerVal"))->text(), S("0"));
    e.type(S("txtAnswer"), S("Yes"));
    // 40000 is above the upper limit of 32767 for a value, so Add is disabled, while a negative
    // value such as -3 is allowed.
    e.type(S("txtAnswerVal"), S("40000"));
    QVERIFY(!e.usable(S("CmdQuestion_3")));
    e.type(S("txtAnswerVal"), S("-3"));
    QVERIFY(e.usable(S("CmdQuestion_3")));
    e.click(S("CmdQuestion_3"));
    QCOMPARE(answers->title(), S("Answer 1 of 1"));
    e.click(S("CmdQuestNav_5")); // the new-answer slot
    QCOMPARE(answers->title(), S("New Answer (Total = 1)"));
    QVERIFY(!e.usable(S("CmdQuestion_4")));
    e.type(S("txtAnswer"), S("No"));
    // An empty value box, unlike a wrong number, does not block Add. The message is given, and the
    // answer is still taken with the value 0, as the counts and values read further down confirm.
    e.click(S("CmdQuestion_3")); // the value box is empty
    QCOMPARE(e.platform.messageTexts(), QStringList{S("Not a valid value")});
    e.type(S("txtQuestion"), S("Do you nap?"));
    e.click(S("CmdQuestion_0"));
    QCOMPARE(e.app.document.AnswerCount(1), Number(2));
    QCOMPARE(e.app.document.AnswerText(1, 1), S("Yes"));
    QCOMPARE(e.app.document.AnswerValue(1, 1), Number(-3));
    QCOMPARE(e.app.document.AnswerValue(1, 2), Number(0));
    // The next new question still offers the two answers until Clear.
    e.click(S("CmdQuestNav_1"));
    e.window->questionsTab().chooseType(OwnChoice);
    QCOMPARE(answers->title(), S("Answer 2 of 2"));
    // CmdQuestNav_4 clears the page, the answers included. Without it the next question offers the
    // answers of the last one again, which saves typing when several questions share them.
    e.click(S("CmdQuestNav_4"));
    e.window->questionsTab().chooseType(OwnChoice);
    QCOMPARE(answers->title(), S("New Answer (Total = 0)"));
}

void TestFrmTestEditor::subscalesPage() {
    Editor e;
    e.open();
    e.tab(1);
    QVERIFY(!e.usable(S("CmdSubScaleAdd_1")));
    for (const char* name : {"A", "B", "C"}) {
        e.type(S("txtSubScale"), S(name));
        e.click(S("CmdSubScaleAdd_0"));
    }
    QCOMPARE(e.rows(S("ListSubScale")), QStringList({S("A"), S("B"), S("C")}));
    TestDocument& doc = e.app.document;
    // The questions are put straight into the document, since this test is about the sub-scales.
    // Question q is scored on sub-scale q, and the arrays are counted from 1.
    doc.QuestionCount = 3;
    for (int q = 1; q <= 3; ++q) {
        doc.QuestionText(q) = QStringLiteral("q%1").arg(q);
        doc.QuestionSubscale(q) = Number(q);
    }
    // The added row is chosen: its ranges are edited next.
    QCOMPARE(e.find<QListWidget>(S("ListSubScale"))->currentRow(), 2);
    // Low 10 with high 5 is a reversed range, which cannot be added. Swapping the two numbers
    // makes it valid, and the range goes to sub-scale C, the one chosen.
    e.type(S("txtSubScaleSigLow"), S("10"));
    e.type(S("txtSubScaleSigHigh"), S("5"));
    e.type(S("txtSubScaleSig"), S("Medium"));
    QVERIFY(!e.usable(S("CmdSubScaleAdd_2")));
    e.type(S("txtSubScaleSigLow"), S("5"));
    e.type(S("txtSubScaleSigHigh"), S("10"));
    e.click(S("CmdSubScaleAdd_2"));
    QCOMPARE(e.rows(S("ListSubScaleSig")), QStringList{S("5 to 10 = Medium")});
    QVERIFY(!e.usable(S("CmdSubScaleAdd_3"))); // no range chosen
    e.choose(S("ListSubScale"), 1);
    QVERIFY(e.usable(S("CmdSubScaleAdd_1")));
    e.click(S("CmdSubScaleAdd_1"));
    QCOMPARE(e.rows(S("ListSubScale")), QStringList({S("A"), S("C")}));
    // Sub-scale 2 is gone. The question on 1 is unchanged, the question on 2 now has none, written
    // as 0, and the question on 3 follows its sub-scale down to 2. The range added to C has moved
    // with it, so it is found under index 2.
    QCOMPARE(doc.QuestionSubscale(1), Number(1));
    QCOMPARE(doc.QuestionSubscale(2), Number(0));
    QCOMPARE(doc.QuestionSubscale(3), Number(2));
    QCOMPARE(doc.SubscaleAnalysisCount(2), Number(1));
    QVERIFY(!e.usable(S("CmdSubScaleAdd_1")));
    auto* entries = e.find<QComboBox>(S("QuestionSS"));
    // The drop-down holds one more entry than there are sub-scales: <None> at index 0, then A and
    // C. Its index is therefore the number of the sub-scale.
    QCOMPARE(entries->count(), 3);
    QCOMPARE(entries->itemText(0), S("<None>"));
}

void TestFrmTestEditor::templatePage() {
    Editor e;
    e.open();
    e.tab(2);
    for (int i = 1; i <= 10; ++i) {
        e.type(S("txtTemplate"), QStringLiteral("a%1").arg(i));
        e.type(S("txtValueTemplate"), QString::number(i));
        e.click(S("Cmdtemplate_0"));
    }
    // isHidden asks for the control's own state. The control is on the Questions page, which is
    // not showing, so isVisible would be false whether or not a template exists.
    QVERIFY(!e.find(S("ChkQType_0"))->isHidden());
    // The eleventh answer is refused with a message, and the last row must still be the tenth. The
    // limit is met when Add is pressed and does not disable the button beforehand.
    e.type(S("txtTemplate"), S("Never"));
    e.type(S("txtValueTemplate"), S("0"));
    e.click(S("Cmdtemplate_0"));
    QCOMPARE(e.platform.messageTexts(), QStringList{S("Only 10 answer options are allowed!")});
    const QStringList rows = e.rows(S("ListTemplate"));
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows.last(), S("a10 (v=10)"));
    QVERIFY(!e.usable(S("Cmdtemplate_1")));
    e.choose(S("ListTemplate"), 0);
    QCOMPARE(e.find<QPlainTextEdit>(S("txtTemplate"))->toPlainText(), S("a1"));
    QVERIFY(e.usable(S("Cmdtemplate_2")));
    e.type(S("txtTemplate"), QString());
    QVERIFY(!e.usable(S("Cmdtemplate_0")));
    QVERIFY(!e.usable(S("Cmdtemplate_2")));
    e.type(S("txtTemplate"), S("Often"));
    e.type(S("txtValueTemplate"), S("3"));
    e.click(S("Cmdtemplate_2"));
    QCOMPARE(e.rows(S("ListTemplate")).first(), S("Often (v=3)"));
    // Deletes the first row ten times. The remaining rows move up after each deletion, so row 0 is
    // always the next one to go. With the last answer gone, the Template type disappears from the
    // Questions page.
    for (int i = 0; i < 10; ++i) {
        e.choose(S("ListTemplate"), 0);
        e.click(S("Cmdtemplate_1"));
    }
    QCOMPARE(e.app.document.TemplateCount, Number(0));
    QVERIFY(e.find(S("ChkQType_0"))->isHidden());
}

void TestFrmTestEditor::analysisPage() {
    Editor e;
    e.open();
    e.tab(4);
    QCOMPARE(e.find<QLineEdit>(S("txtTotLow"))->text(), S("0"));
    e.type(S("txtTotLow"), S("0"));
    e.type(S("txtTotHigh"), S("10"));
    e.type(S("txtTotText"), S("Fine"));
    QVERIFY(e.usable(S("CmdTotalAdd_0")));
    QVERIFY(!e.usable(S("CmdTotalAdd_1")));
    e.click(S("CmdTotalAdd_0"));
    QCOMPARE(e.rows(S("ListTotalAnalysis")), QStringList{S("0 to 10 = Fine")});
    e.choose(S("ListTotalAnalysis"), 0);
    QCOMPARE(e.find<QLineEdit>(S("txtTotHigh"))->text(), S("10"));
    QVERIFY(e.usable(S("CmdTotalAdd_2")));
    // A low end that is no number blocks adding and changing, which read the boxes. Deleting needs
    // just the chosen row and stays possible.
    e.type(S("txtTotLow"), S("x"));
    QVERIFY(!e.usable(S("CmdTotalAdd_0")));
    QVERIFY(!e.usable(S("CmdTotalAdd_2")));
    QVERIFY(e.usable(S("CmdTotalAdd_1")));
    e.type(S("txtTotLow"), S("1"));
    e.click(S("CmdTotalAdd_2"));
    QCOMPARE(e.rows(S("ListTotalAnalysis")), QStringList{S("1 to 10 = Fine")});
    e.choose(S("ListTotalAnalysis"), 0);
    e.click(S("CmdTotalAdd_1"));
    QVERIFY(e.rows(S("ListTotalAnalysis")).isEmpty());
}

void TestFrmTestEditor::optionBoxesAndClientNameRule() {
    Editor e;
    // A test read from a file keeps exactly its options: here none.
    writeFile(e.path(S("plain.qvr")), "[TITLE]Plain[/TITLE]\r\n");
    e.open(e.path(S("plain.qvr")));
    e.tab(5);
    // A test without the client-name prompt: 18..21 greyed out.
    for (int i : {18, 19, 20, 21}) {
        QVERIFY(!e.enabledOwn(QStringLiteral("ChkReportOptions_%1").arg(i)));
    }
    // The page on which box i stands, with an unused 0 in front because the options are counted
    // from 1: box 10 is on page 5, box 18 on page 6 and box 20 on page 7.
    const int pages[ReportOptionCount + 1] = {0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6,
                                              6, 6, 6, 6, 7, 7, 7, 6, 6, 7, 7, 7, 7, 7, 7, 7};
    for (int i = 1; i <= ReportOptionCount; ++i) {
        auto* box = e.find<QCheckBox>(QStringLiteral("ChkReportOptions_%1").arg(i));
        QCOMPARE(QString(box->text()).remove(u'&'), ReportOptionBoxCaption(i));
        QVERIFY2(e.find(QStringLiteral("picOptions_%1").arg(pages[i]))->isAncestorOf(box),
                 qPrintable(box->text()));
        // The boxes tied to the client name are left unticked in this round, so that box 18 can be
        // ticked by itself below. For the others the page is shown first, because click() does
        // nothing on a disabled box, and the boxes of a hidden page are disabled.
        if (!FollowsClientName(i)) {
            e.tab(pages[i]);
            box->click();
            QVERIFY(e.app.document.ReportOptions(i));
        }
    }
    for (int i : {18, 19, 20, 21}) {
        QVERIFY(e.enabledOwn(QStringLiteral("ChkReportOptions_%1").arg(i))); // 10 is ticked now
    }
    e.tab(5);
    e.find<QCheckBox>(S("ChkTestOptions_2"))->click();
    QVERIFY(e.app.document.TestOptions(2));
    QVERIFY(!e.app.document.TestOptions(1));
    // Unticking 10 greys out 18..21; they keep their ticks and flags.
    e.tab(6);
    e.find<QCheckBox>(S("ChkReportOptions_18"))->click();
    e.tab(5);
    e.find<QCheckBox>(S("ChkReportOptions_10"))->click();
    for (int i : {18, 19, 20, 21}) {
        QVERIFY(!e.enabledOwn(QStringLiteral("ChkReportOptions_%1").arg(i)));
    }
    QVERIFY(e.find<QCheckBox>(S("ChkReportOptions_18"))->isChecked());
    QVERIFY(e.app.document.ReportOptions(18));
    // A greyed box still counts when the test is written. Unticking the prompt by mistake
    // therefore loses nothing: ticking it again brings the old choices back.
    QVERIFY(TestFileContent(e.app.document).contains(S("[AUTOSAVE REPORT AS CLIENT]")));
}

void TestFrmTestEditor::folderChooser() {
    Editor e;
    e.open();
    e.tab(6);
    // Two answers for two dialogs, in order: an empty optional for a cancelled one, then a folder.
    // The first click must leave the document as it was, and the second fills the box and the
    // document.
    e.platform.folderAnswers << std::optional<QString>() << S("/reports/here");
    e.click(S("Command3_0"));
    QCOMPARE(e.platform.folderRequests, QStringList{e.folder.path()});
    QCOMPARE(e.app.document.ReportDirectory, QString());
    e.click(S("Command3_0"));
    QCOMPARE(e.find<QLineEdit>(S("txtautosavedirectory_0"))->text(), S("/reports/here"));
    QCOMPARE(e.app.document.ReportDirectory, S("/reports/here"));
    e.type(S("Text1"), S("report.txt"));
    QCOMPARE(e.app.document.AutosaveFileName, S("report.txt"));
    e.tab(7);
    e.type(S("txtautosavedirectory_1"), S("/books"));
    e.type(S("txtautosavedirectory_2"), S("results"));
    QCOMPARE(e.app.document.ExcelDirectory, S("/books"));
    QCOMPARE(e.app.document.ExcelFileName, S("results"));
    // An emptied box must remove the tag and not leave an empty pair of [REPORT DIR] tags in the
    // file.
    e.type(S("txtautosavedirectory_0"), QString());
    QVERIFY(!TestFileContent(e.app.document).contains(S("[REPORT DIR]")));
}

void TestFrmTestEditor::undoAndRedoThroughTheEditMenu() {
    Editor e;
    e.open();
    e.tab(0);
    auto* title = e.find<QLineEdit>(S("txtTitle"));
    title->setFocus();
    if (!e.activate()) {
        QSKIP("the window system makes no window active");
    }
    // A new test reads as "Untitled" until the title is typed over.
    QCOMPARE(title->text(), S("Untitled"));
    // Clearing and four key strokes are five changes to the title. They must end up as one step of
    // the history, which the count of 2 below confirms together with the added sub-scale.
    title->clear();
    QTest::keyClicks(title, S("Rest"));
    QCOMPARE(e.app.document.TestTitle, S("Rest"));
    e.tab(1);
    e.type(S("txtSubScale"), S("A"));
    e.click(S("CmdSubScaleAdd_0"));
    QCOMPARE(e.window->editorDocument().undoStack()->count(), 2);
    QTest::keyClick(e.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e.app.document.SubscaleCount, Number(0));
    QVERIFY(e.rows(S("ListSubScale")).isEmpty());
    e.tab(0);
    title->setFocus();
    // QLineEdit has an undo of its own on this key. The document's history has to be reached even
    // while the box has the focus, or a single stretch of typing would be undone in the box
    // without the document's knowledge.
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier); // the whole typing at once
    QCOMPARE(e.app.document.TestTitle, S("Untitled"));
    QCOMPARE(title->text(), S("Untitled"));
    // Back at the state in which the test was begun, the window is no longer modified. The mark
    // follows the position in the history and not the mere fact that something was typed once.
    QVERIFY(!e.window->isWindowModified());
    QTest::keyClick(title, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(title->text(), S("Rest"));
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e.rows(S("ListSubScale")), QStringList{S("A")});
    QVERIFY(e.window->isWindowModified());
}

void TestFrmTestEditor::webPageDialogFromTheThreeEntries() {
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    // Works because a test is loaded; on a new test this entry is disabled. The dialog is modal,
    // so the platform records three calls by name and none is run.
    e.action(S("savehtml"))->trigger();
    e.find<MenuLabel>(S("Label10"))->click();
    QTest::mouseClick(e.find(S("Picture2")), Qt::LeftButton);
    QCOMPARE(e.platform.modalDialogs, QStringList({S("DialogHTML"), S("DialogHTML"), S("DialogHTML")}));
}

// A whole test built from nothing through the pages, saved with Save As and
// read back as exactly what was entered. With QUILLET_SCREENSHOTS set, the
// file is left there as built.qvr for the command-line tool.
void TestFrmTestEditor::buildsAWholeTestFromNothing() {
    Editor e;
    e.open();
    e.tab(0);
    e.type(S("txtTitle"), S("Evening habits"));
    e.type(S("txtIntroduction"), S("This test asks about your evenings.\nIt takes a minute."));
    e.type(S("txtInstructions"), S("Answer every question."));
    e.type(S("txtCompletion"), S("Thank you."));

    e.tab(1);
    const char* ranges[2][2][3] = {{{"0", "2", "Calm"}, {"3", "6", "Busy"}},
                                   {{"0", "1", "Rested"}, {"2", "4", "Tired"}}};
    const char* names[2] = {"Activity", "Sleep"};
    for (int s = 0; s < 2; ++s) {
        e.type(S("txtSubScale"), S(names[s]));
        e.click(S("CmdSubScaleAdd_0"));
        // The sub-scale just added is the chosen one, so its ranges can follow without choosing a
        // row. Activity gets both its ranges before Sleep is added.
        for (const auto& range : ranges[s]) {
            e.type(S("txtSubScaleSigLow"), S(range[0]));
            e.type(S("txtSubScaleSigHigh"), S(range[1]));
            e.type(S("txtSubScaleSig"), S(range[2]));
            e.click(S("CmdSubScaleAdd_2"));
        }
    }

    e.tab(2);
    for (const auto& [text, value] : {std::pair{"Never", "0"}, {"Sometimes", "1"}, {"Often", "2"}}) {
        e.type(S("txtTemplate"), S(text));
        e.type(S("txtValueTemplate"), S(value));
        e.click(S("Cmdtemplate_0"));
    }

    e.tab(3);
    auto* subscale = e.find<QComboBox>(S("QuestionSS"));
    // Template, sub-scale 1.
    e.window->questionsTab().chooseType(TemplateChoice);
    e.type(S("txtQuestion"), S("Do you watch a screen late?"));
    // Index 0 of the drop-down is <None>, so index 1 is Activity and index 2 is Sleep. In the file
    // they appear as [SS=1] and [SS=2].
    subscale->setCurrentIndex(1);
    e.click(S("CmdQuestion_0"));
    // Multichoice with its own answers, sub-scale 2.
    e.click(S("CmdQuestNav_1"));
    e.window->questionsTab().chooseType(OwnChoice);
    for (const auto& [text, value] : {std::pair{"Before ten", "0"}, {"After midnight", "3"}}) {
        e.type(S("txtAnswer"), S(text));
        e.type(S("txtAnswerVal"), S(value));
        e.click(S("CmdQuestion_3"));
    }
    e.type(S("txtQuestion"), S("When do you go to bed?"));
    subscale->setCurrentIndex(2);
    e.click(S("CmdQuestion_0"));
    // Short and long answers take no sub-scale.
    e.click(S("CmdQuestNav_4"));
    e.window->questionsTab().chooseType(ShortAnswer);
    e.type(S("txtQuestion"), S("What do you read?"));
    // A sub-scale is set here although the type is a short answer. The expected file has no [SS=1]
    // for this question, so the setting must not be written.
    subscale->setCurrentIndex(1);
    e.click(S("CmdQuestion_0"));
    e.click(S("CmdQuestNav_1"));
    e.window->questionsTab().chooseType(LongAnswer);
    e.type(S("txtQuestion"), S("Describe an evening."));
    e.click(S("CmdQuestion_0"));

    e.tab(5);
    // A new test reports its title, scores and analysis and asks for the client.
    for (int i : {1, 5, 6, 9, 10}) {
        QVERIFY(e.find<QCheckBox>(QStringLiteral("ChkReportOptions_%1").arg(i))->isChecked());
    }
    e.find<QCheckBox>(S("ChkTestOptions_2"))->click();
    e.tab(6);
    e.platform.folderAnswers << S("/data/reports");
    e.click(S("Command3_0"));
    e.find<QCheckBox>(S("ChkReportOptions_18"))->click();
    e.type(S("Text1"), S("evening"));
    e.tab(7);
    e.platform.folderAnswers << S("/data/books");
    e.click(S("Command3_1"));
    e.type(S("txtautosavedirectory_2"), S("results"));

    const QString out = qEnvironmentVariable("QUILLET_SCREENSHOTS");
    // The file goes into the screenshot folder if one is named, and otherwise into the temporary
    // one. A copy left by an earlier run is removed, so that what is read afterwards can only come
    // from this save.
    const QString file = out.isEmpty() ? e.path(S("built.qvr")) : QDir(out).filePath(S("built.qvr"));
    QFile::remove(file);
    e.platform.saveAnswers << file;
    e.click(S("Command1"));
    QVERIFY2(e.platform.messages.isEmpty(), qPrintable(e.platform.messageTexts().join(u'|')));
    QVERIFY(!e.window->isWindowModified());

    // The file is compared byte for byte. The line break of the introduction appears as <P>. The
    // template question has neither answers nor a [QT] tag, the one with its own answers lists
    // them, and the short and the long answer are told apart by [QT]2 and [QT]3. Options and
    // folders follow after the questions.
    const QByteArray expected =
        "[TITLE]Evening habits[/TITLE]\r\n\r\n"
        "[INTRODUCTION]This test asks about your evenings.<P>It takes a minute.[/INTRODUCTION]\r\n\r\n"
        "[INSTRUCTIONS]Answer every question.[/INSTRUCTIONS]\r\n\r\n"
        "[COMPLETION MESSAGE]Thank you.[/COMPLETION MESSAGE]\r\n\r\n"
        "[SUBSCALES]\r\n[S]Activity\r\n[SIG]0 to 2 =Calm[/SIG]\r\n[SIG]3 to 6 =Busy[/SIG]\r\n[/S]\r\n"
        "[S]Sleep\r\n[SIG]0 to 1 =Rested[/SIG]\r\n[SIG]2 to 4 =Tired[/SIG]\r\n[/S]\r\n[/SUBSCALES]\r\n\r\n"
        "[TEMPLATE]\r\n[A]Never[v=0][/A]\r\n[A]Sometimes[v=1][/A]\r\n[A]Often[v=2][/A]\r\n[/TEMPLATE]\r\n\r\n"
        "[Q]Do you watch a screen late?\r\n[SS=1]\r\n[/Q]\r\n"
        "[Q]When do you go to bed?\r\n[A]Before ten[v=0][/A]\r\n[A]After "
        "midnight[v=3][/A]\r\n[SS=2]\r\n[/Q]\r\n"
        "[Q]What do you read?\r\n[QT]2[/QT]\r\n[/Q]\r\n"
        "[Q]Describe an evening.\r\n[QT]3[/QT]\r\n[/Q]\r\n"
        "[NAVIGATION BUTTONS]\r\n[REPORT TITLE]\r\n[REPORT SUBSCALES]\r\n[REPORT TOTAL SCORE]\r\n"
        "[REPORT ANALYSIS]\r\n[PROMPT CLIENT NAME]\r\n[AUTOSAVE REPORT AS CLIENT]\r\n"
        "[INCLUDE CLIENT NAME IN EXCEL FILE]\r\n[INCLUDE DATE IN EXCEL FILE]\r\n"
        "[INCLUDE SUB-SCALES IN EXCEL FILE]\r\n[INCLUDE TOTAL SCORE IN EXCEL FILE]\r\n"
        "[REPORT DIR]/data/reports[/REPORT DIR]\r\n[EXCEL DIR]/data/books[/EXCEL DIR]\r\n"
        "[EXCEL FILE NAME]results[/EXCEL FILE NAME]\r\n[AUTOSAVE FILENAME]evening[/AUTOSAVE FILENAME]\r\n";
    QCOMPARE(readFile(file), expected);
}

void TestFrmTestEditor::pagesAtTheDesignedSize_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("tab");      // -1: the home page
    QTest::addColumn<int>("question"); // -1: as the tab shows it
    QTest::addColumn<int>("type");     // -1: the question's own
    QTest::newRow("home, no test") << false << -1 << -1 << -1;
    QTest::newRow("home, a test") << true << -1 << -1 << -1;
    const char* captions[8] = {"About Test", "Sub-Scales", "Template",   "Questions",
                               "Analysis",   "Options",    "Automation", "Export"};
    for (int i = 0; i < 8; ++i) {
        QTest::newRow(captions[i]) << true << i << -1 << -1;
    }
    QTest::newRow("Questions, template question") << true << 3 << 1 << -1;
    // Question 0 is the empty place for a new question. Together with the Multichoice type it
    // shows the answer area, which makes this the fullest state of the page.
    QTest::newRow("Questions, new Multichoice question") << true << 3 << 0 << int(OwnChoice);
    QTest::newRow("Questions, no test") << false << 3 << -1 << -1;
}

void TestFrmTestEditor::pagesAtTheDesignedSize() {
    QFETCH(bool, loaded);
    QFETCH(int, tab);
    QFETCH(int, question);
    QFETCH(int, type);
    Editor e;
    // A long name where a page shows it: a sub-scale in the drop-down list.
    const QByteArray test = QByteArray(Sleep).replace(
        "[S]Rest", "[S]Restfulness of the sleep through the whole of the night and the early morning");
    writeFile(e.path(S("sleep.qvr")), test);
    e.open(loaded ? e.path(S("sleep.qvr")) : QString());
    // Positions are settled only once the window is on the screen, and measuring earlier would
    // report faults that no user sees.
    QVERIFY(QTest::qWaitForWindowExposed(e.window));
    if (tab >= 0) {
        e.tab(tab);
    }
    // Moves through the questions until the wanted one is shown. The limit of ten steps ends the
    // loop if that question is never reached, and the test then measures whatever page it has
    // instead of hanging.
    for (int step = 0; question >= 0 && e.window->questionPage().CurrentQuestion != question && step < 10;
         ++step) {
        e.window->questionsTab().move(QuestionsTab::Move(1));
    }
    if (type >= 0) {
        e.window->questionsTab().chooseType(type);
    }
    // Let the pages lay themselves out as they do between the user's clicks.
    QTest::qWait(100);
    // A layout that needs more room can push the window beyond its size, and all the other checks
    // would then pass at that larger size. So the designed size is confirmed first.
    QCOMPARE(e.window->size(),
             QSize(TwipsToPixels(frmTestEditor::WidthTwips), TwipsToPixels(frmTestEditor::HeightTwips)));
    const QStringList faults = layoutFaults(e.window);
    // All the faults go to the log, as the failure message has room for the first alone. value(0)
    // gives an empty text for an empty list, where first() would require an entry.
    for (const QString& fault : faults) {
        qWarning("%s", qPrintable(fault));
    }
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 faults, the first: %2").arg(faults.size()).arg(faults.value(0))));
}

// With QUILLET_SCREENSHOTS set to a folder, the home page and each page of a
// loaded sample are captured from the screen (run under Xvfb).
void TestFrmTestEditor::screenshots() {
    const QString out = qEnvironmentVariable("QUILLET_SCREENSHOTS");
    if (out.isEmpty()) {
        QSKIP("QUILLET_SCREENSHOTS names no folder");
    }
    Editor e;
    const QString sample = QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Sleep Habits.qvr");
    e.open(sample);
    QVERIFY(QTest::qWaitForWindowExposed(e.window));
    // Waits for the page to be painted and then captures the whole screen with the external import
    // program. A comparison that fails in here leaves only the lambda, so the remaining pictures
    // are still attempted.
    auto shoot = [&](const QString& name) {
        QTest::qWait(300);
        QCOMPARE(
            QProcess::execute(S("import"), {S("-window"), S("root"), QDir(out).filePath(name + S(".png"))}),
            0);
    };
    shoot(S("0-home"));
    for (int tab = 0; tab < 8; ++tab) {
        e.tab(tab);
        if (tab == 3) {
            // Goes to another place in the questions and picks the Multichoice type, since the
            // question shown at first might have no answer area to picture.
            e.window->questionsTab().move(QuestionsTab::Move(0));
            e.window->questionsTab().chooseType(OwnChoice); // the answer area as well
        }
        shoot(QStringLiteral("%1-page").arg(tab + 1));
    }
    // A range that cannot be added says why; a text the file cannot hold is marked.
    e.tab(1);
    e.choose(S("ListSubScale"), 0);
    e.type(S("txtSubScaleSigLow"), S("10"));
    e.type(S("txtSubScaleSigHigh"), S("0"));
    e.type(S("txtSubScaleSig"), S("Worth a word [see notes]"));
    shoot(S("2-page-entry-problems"));
    e.click(S("CmdSubScaleAdd_6"));
    // Enlarged, the boxes and lists take the room.
    e.window->resize(e.window->size() * 1.6);
    // The last three tabs hold option boxes and no list or text box that would grow, so the
    // enlarged pictures stop at the fifth.
    for (int tab = 0; tab < 5; ++tab) {
        e.tab(tab);
        if (tab == 3) {
            e.window->questionsTab().chooseType(OwnChoice);
        }
        shoot(QStringLiteral("%1-page-enlarged").arg(tab + 1));
    }
}

// Only a test begun from nothing changes; a file keeps exactly its options.
void TestFrmTestEditor::newTestStartsWithTheOptionsAFirstTestNeeds() {
    const QList<int> expected = {
        ReportOption::Title,     ReportOption::Subscales,        ReportOption::TotalScore,
        ReportOption::Analysis,  ReportOption::PromptClientName, ReportOption::ExcelClientName,
        ReportOption::ExcelDate, ReportOption::ExcelSubscales,   ReportOption::ExcelTotalScore};
    // Collects the numbers of the set options in rising order, so expected has to be sorted the
    // same way for the two lists to be equal.
    auto ticked = [](const TestDocument& doc) {
        QList<int> on;
        for (int i = 1; i <= ReportOptionCount; ++i) {
            if (doc.ReportOptions(i)) {
                on << i;
            }
        }
        return on;
    };
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open();
    QCOMPARE(ticked(e.app.document), expected);
    QVERIFY(!e.app.document.TestOptions(1) && !e.app.document.TestOptions(2));
    QVERIFY(!e.window->isWindowModified());
    for (int i = 1; i <= ReportOptionCount; ++i) {
        QCOMPARE(e.find<QCheckBox>(QStringLiteral("ChkReportOptions_%1").arg(i))->isChecked(),
                 expected.contains(i));
    }
    // A file read keeps its options, none added.
    e.action(S("mnuop_1"))->trigger();
    QCOMPARE(ticked(e.app.document), QList<int>{ReportOption::Title});
    // File > New Test starts with them again.
    e.action(S("mnufile_1"))->trigger();
    QCOMPARE(ticked(e.app.document), expected);
}

void TestFrmTestEditor::refusedEntryKeepsWhatWasTyped_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("boxes"); // name=text
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QByteArray ranges = "[SUBSCALES]\r\n[S]Mood\r\n";
    QByteArray totals = "[TOTAL]\r\n";
    QByteArray answers = "[Q]Which?\r\n";
    QByteArray names = "[SUBSCALES]\r\n";
    QByteArray options = "[TEMPLATE]\r\n";
    // Builds five files, each filled exactly to one limit: 50 ranges in a sub-scale, 50 total
    // ranges, 50 sub-scales, 10 answers and 10 template answers. Range i runs from i to i, for
    // instance "[SIG]7 to 7 =r[/SIG]". The new ranges, 60 to 70, lie outside them all, so the
    // entry can be refused for the number of ranges alone.
    for (int i = 1; i <= 50; ++i) {
        ranges += "[SIG]" + QByteArray::number(i) + " to " + QByteArray::number(i) + " =r[/SIG]\r\n";
        totals += "[SIG]" + QByteArray::number(i) + " to " + QByteArray::number(i) + " =t[/SIG]\r\n";
        names += "[S]s" + QByteArray::number(i) + "\r\n[/S]\r\n";
        if (i <= 10) {
            answers += "[A]a" + QByteArray::number(i) + "[v=1][/A]\r\n";
            options += "[A]o" + QByteArray::number(i) + "[v=1][/A]\r\n";
        }
    }
    ranges += "[/S]\r\n[/SUBSCALES]\r\n";
    totals += "[/TOTAL]\r\n";
    answers += "[/Q]\r\n";
    names += "[/SUBSCALES]\r\n";
    options += "[/TEMPLATE]\r\n";
    QTest::newRow("the 11th answer") << answers << 3
                                     << QStringList{S("txtAnswer=Eleventh"), S("txtAnswerVal=4")}
                                     << S("CmdQuestion_3") << AnswersFullMessage();
    QTest::newRow("the 51st range of a sub-scale")
        << ranges << 1
        << QStringList{S("txtSubScaleSigLow=60"), S("txtSubScaleSigHigh=70"), S("txtSubScaleSig=Fifty-first")}
        << S("CmdSubScaleAdd_2") << SubscaleRangesFullMessage();
    QTest::newRow("the 51st total range")
        << totals << 4 << QStringList{S("txtTotLow=60"), S("txtTotHigh=70"), S("txtTotText=Fifty-first")}
        << S("CmdTotalAdd_0") << TotalRangesFullMessage();
    QTest::newRow("the 51st sub-scale") << names << 1 << QStringList{S("txtSubScale=Fifty-first")}
                                        << S("CmdSubScaleAdd_0") << SubscalesFullMessage();
    QTest::newRow("the 11th template answer")
        << options << 2 << QStringList{S("txtTemplate=Eleventh"), S("txtValueTemplate=4")}
        << S("Cmdtemplate_0") << TemplateFullMessage;
}

void TestFrmTestEditor::refusedEntryKeepsWhatWasTyped() {
    QFETCH(QByteArray, file);
    QFETCH(int, tab);
    QFETCH(QStringList, boxes);
    QFETCH(QString, button);
    QFETCH(QString, message);
    Editor e;
    writeFile(e.path(S("full.qvr")), file);
    e.open(e.path(S("full.qvr")));
    e.tab(tab);
    // True for the file with 50 ranges, which has a single sub-scale that must be chosen before a
    // range can be added. The file with 50 sub-scales is on the same tab but needs no choice.
    if (tab == 1 && e.app.document.SubscaleCount == 1) {
        e.choose(S("ListSubScale"), 0);
    }
    if (tab == 3) {
        e.window->questionsTab().chooseType(OwnChoice); // the new-answer slot of question 1
        QCOMPARE(e.find<QGroupBox>(S("FrameAnswer"))->title(), S("Answer 10 of 10"));
        e.click(S("CmdQuestNav_5"));
    }
    for (const QString& box : boxes) {
        // The entry is split at the first =: section 0 is the name of the box, and section 1 to
        // the end is the text, which may itself contain the sign.
        e.type(box.section(u'=', 0, 0), box.section(u'=', 1));
    }
    // The written form of the document serves as a picture of everything in it. If it is the same
    // after the click, the refused entry has changed no part of the test.
    const QByteArray before = TestFileContent(e.app.document).toUtf8();
    e.click(button);
    QCOMPARE(e.platform.messageTexts(), QStringList{message});
    QCOMPARE(TestFileContent(e.app.document).toUtf8(), before);
    for (const QString& box : boxes) {
        QWidget* w = e.find(box.section(u'=', 0, 0));
        const QString shown = qobject_cast<QLineEdit*>(w) ? static_cast<QLineEdit*>(w)->text()
                                                          : static_cast<QPlainTextEdit*>(w)->toPlainText();
        QCOMPARE(shown, box.section(u'=', 1));
    }
}

void TestFrmTestEditor::addSaysWhyItCannot_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("reason"); // empty: Add may be pressed, no hint shown
    const QStringList subscale = {S("txtSubScaleSigLow"), S("txtSubScaleSigHigh"), S("txtSubScaleSig")};
    const QStringList total = {S("txtTotLow"), S("txtTotHigh"), S("txtTotText")};
    // Makes the three box entries from names and two numbers. The text is the same in all the rows
    // and never empty, so that only the numbers can be the reason for a refusal.
    auto range = [](const QStringList& names, const char* low, const char* high) {
        return QStringList{names[0] + u'=' + S(low), names[1] + u'=' + S(high), names[2] + S("=Some text")};
    };
    QTest::newRow("sub-scale, reversed")
        << 1 << range(subscale, "10", "0") << S("CmdSubScaleAdd_2") << S("lblSubScaleSigProblem")
        << S("The range is reversed: its low end 10 is above its high end 0.");
    QTest::newRow("sub-scale, not a number")
        << 1 << range(subscale, "ten", "20") << S("CmdSubScaleAdd_2") << S("lblSubScaleSigProblem")
        << S("The low end \"ten\" is not a whole number.");
    // Numbers are limited to the 16-bit range. 99999 is a proper number but above 32767, and the
    // hint says so in other words than it does for "ten", which is no number at all.
    QTest::newRow("sub-scale, out of range")
        << 1 << range(subscale, "0", "99999") << S("CmdSubScaleAdd_2") << S("lblSubScaleSigProblem")
        << S("The high end 99999 is out of range: it must lie from -32768 to 32767.");
    QTest::newRow("sub-scale, fine") << 1 << range(subscale, "0", "10") << S("CmdSubScaleAdd_2")
                                     << S("lblSubScaleSigProblem") << QString();
    QTest::newRow("analysis, reversed")
        << 4 << range(total, "10", "0") << S("CmdTotalAdd_0") << S("lblTotProblem")
        << S("The range is reversed: its low end 10 is above its high end 0.");
    QTest::newRow("analysis, out of range")
        << 4 << range(total, "-40000", "0") << S("CmdTotalAdd_0") << S("lblTotProblem")
        << S("The low end -40000 is out of range: it must lie from -32768 to 32767.");
    QTest::newRow("template, not a number")
        << 2 << QStringList{S("txtTemplate=Often"), S("txtValueTemplate=2,5")} << S("Cmdtemplate_0")
        << S("lblValueTemplateProblem") << S("The value \"2,5\" is not a whole number.");
    QTest::newRow("template, out of range")
        << 2 << QStringList{S("txtTemplate=Often"), S("txtValueTemplate=99999")} << S("Cmdtemplate_0")
        << S("lblValueTemplateProblem")
        << S("The value 99999 is out of range: it must lie from -32768 to 32767.");
    QTest::newRow("answer, out of range")
        << 3 << QStringList{S("txtAnswer=Yes"), S("txtAnswerVal=99999")} << S("CmdQuestion_3")
        << S("lblAnswerValProblem")
        << S("The value 99999 is out of range: it must lie from -32768 to 32767.");
    QTest::newRow("answer, fine") << 3 << QStringList{S("txtAnswer=Yes"), S("txtAnswerVal=-3")}
                                  << S("CmdQuestion_3") << S("lblAnswerValProblem") << QString();
}

void TestFrmTestEditor::addSaysWhyItCannot() {
    QFETCH(int, tab);
    QFETCH(QStringList, boxes);
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QFETCH(QString, reason);
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    e.tab(tab);
    if (tab == 1) {
        e.choose(S("ListSubScale"), 0);
    }
    if (tab == 3) {
        e.window->questionsTab().chooseType(OwnChoice);
        e.click(S("CmdQuestNav_5"));
    }
    for (const QString& box : boxes) {
        e.type(box.section(u'=', 0, 0), box.section(u'=', 1));
    }
    auto* label = e.find<QLabel>(hint);
    // The three checks belong together: with an empty reason the button works and the hint is
    // hidden and empty, and with a reason the button is disabled and the hint shows exactly that
    // sentence.
    QCOMPARE(e.usable(button), reason.isEmpty());
    QCOMPARE(label->isVisibleTo(e.window), !reason.isEmpty());
    QCOMPARE(label->text(), reason);
    // The reason fits the page at its designed size.
    QVERIFY(QTest::qWaitForWindowExposed(e.window));
    // The hint takes room on the page when it appears. The short wait lets the layout settle, so
    // that the geometry is measured with the hint in place.
    QTest::qWait(50);
    const QStringList faults = layoutFaults(e.window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(S("; "))));
}

// A text of several lines is one row of its list, a mark for each line
// break; the whole text is the row's tooltip.
void TestFrmTestEditor::multiLineEntriesTakeOneRow() {
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    e.tab(2);
    e.type(S("txtTemplate"), S("Most\nnights"));
    e.type(S("txtValueTemplate"), S("3"));
    e.click(S("Cmdtemplate_0"));
    auto* list = e.find<QListWidget>(S("ListTemplate"));
    QCOMPARE(list->count(), 3);
    // A line break becomes the mark with a space on either side. Two breaks in a row therefore
    // show two marks with two spaces between them, as in the range with the blank line below.
    QCOMPARE(list->item(2)->text(), S("Most \u23ce nights (v=3)"));
    QCOMPARE(list->item(2)->toolTip(), S("Most\nnights (v=3)"));
    e.tab(1);
    e.choose(S("ListSubScale"), 0);
    e.type(S("txtSubScaleSigLow"), S("5"));
    e.type(S("txtSubScaleSigHigh"), S("9"));
    e.type(S("txtSubScaleSig"), S("Poor.\n\nSee someone."));
    e.click(S("CmdSubScaleAdd_2"));
    QCOMPARE(e.rows(S("ListSubScaleSig")),
             QStringList({S("0 to 4 = Well."), S("5 to 9 = Poor. \u23ce  \u23ce See someone.")}));
    // The tooltip of a range is its text alone, while that of a template answer also repeats the
    // value. Both keep the real line breaks.
    QCOMPARE(e.find<QListWidget>(S("ListSubScaleSig"))->item(1)->toolTip(), S("Poor.\n\nSee someone."));
    e.tab(4);
    e.type(S("txtTotLow"), S("0"));
    e.type(S("txtTotHigh"), S("9"));
    e.type(S("txtTotText"), S("One\nTwo"));
    e.click(S("CmdTotalAdd_0"));
    QCOMPARE(e.rows(S("ListTotalAnalysis")), QStringList{S("0 to 9 = One \u23ce Two")});
    // The text stays whole in the document.
    QCOMPARE(e.app.document.TotalAnalysisText(1), S("One\r\nTwo"));
}

void TestFrmTestEditor::subscaleBoxFollowsTheQuestionType() {
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    e.tab(3);
    auto* subscale = e.find<QComboBox>(S("QuestionSS"));
    // Short and long answers are not scored, so no sub-scale can be chosen for them.
    const struct {
        int type;
        bool enabled;
    } types[] = {{TemplateChoice, true}, {OwnChoice, true}, {ShortAnswer, false}, {LongAnswer, false}};
    for (const auto& t : types) {
        e.window->questionsTab().chooseType(t.type);
        QCOMPARE(subscale->isEnabled(), t.enabled);
    }
    // A deleted sub-scale's name leaves the name box and the drop-down.
    e.tab(1);
    e.choose(S("ListSubScale"), 0);
    QCOMPARE(e.find<QLineEdit>(S("txtSubScale"))->text(), S("Rest"));
    e.click(S("CmdSubScaleAdd_1"));
    QCOMPARE(e.find<QLineEdit>(S("txtSubScale"))->text(), QString());
    QVERIFY(!e.usable(S("CmdSubScaleAdd_0")));
    // <None> alone is left, as the deleted sub-scale was the only one in the file.
    QCOMPARE(subscale->count(), 1);
}

void TestFrmTestEditor::undoShowsThePageOfTheChange() {
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    e.tab(1);
    e.type(S("txtSubScale"), S("Energy"));
    e.click(S("CmdSubScaleAdd_0"));
    e.tab(4);
    e.type(S("txtTotLow"), S("0"));
    e.type(S("txtTotHigh"), S("9"));
    e.type(S("txtTotText"), S("Fine"));
    e.click(S("CmdTotalAdd_0"));
    e.tab(0);
    // The last change was made on page 4 while page 0 is now shown. Undo has to bring up the page
    // of the change it takes back, or the user would not see what has happened. The second undo
    // then goes on to page 1.
    e.action(S("mnuundo"))->trigger();
    QCOMPARE(e.window->shownPage(), 4);
    QVERIFY(e.find(S("picOptions_4"))->isVisible());
    QCOMPARE(e.app.document.TotalAnalysisCount, Number(0));
    e.action(S("mnuundo"))->trigger();
    QCOMPARE(e.window->shownPage(), 1);
    QCOMPARE(e.rows(S("ListSubScale")), QStringList{S("Rest")});
    // From the home page too.
    e.click(S("Command2"));
    e.action(S("mnuredo"))->trigger();
    QCOMPARE(e.window->shownPage(), 1);
    QCOMPARE(e.rows(S("ListSubScale")), QStringList({S("Rest"), S("Energy")}));
    QCOMPARE(e.find<QTabBar>(S("tbsOptions"))->currentIndex(), 1);
}

void TestFrmTestEditor::accessKeysDoNotClashOnAPage_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("type");
    QTest::newRow("home") << -1 << -1;
    const char* captions[8] = {"About Test", "Sub-Scales", "Template",   "Questions",
                               "Analysis",   "Options",    "Automation", "Export"};
    for (int i = 0; i < 8; ++i) {
        QTest::newRow(captions[i]) << i << -1;
    }
    QTest::newRow("Questions, Multichoice") << 3 << int(OwnChoice);
}

// Every access key of a page (its buttons, labels and frames, the window's
// buttons and the menu bar) is its own, and a label's key moves to a field.
void TestFrmTestEditor::accessKeysDoNotClashOnAPage() {
    QFETCH(int, tab);
    QFETCH(int, type);
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    if (tab >= 0) {
        e.tab(tab);
    }
    if (type >= 0) {
        e.window->questionsTab().chooseType(type);
    }
    QMap<QKeySequence, QString> keys;
    QStringList clashes;
    // Notes the access key of a caption with its owner and reports it if the key is already taken.
    // mnemonic turns "&File" into Alt+F and gives an empty sequence for a caption without an &,
    // which is passed over.
    auto add = [&](const QString& caption, const QString& owner) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (key.isEmpty()) {
            return;
        }
        if (keys.contains(key)) {
            clashes << QStringLiteral("%1: %2 and %3").arg(key.toString(), keys[key], owner);
        }
        keys.insert(key, owner);
    };
    for (QAction* menu : e.window->menuBar()->actions()) {
        add(menu->text(), S("menu ") + menu->text());
    }
    int buttons = 0;
    int labels = 0;
    for (QWidget* w : e.window->centralWidget()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(e.window)) {
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(button->text(), w->objectName());
            buttons += QKeySequence::mnemonic(button->text()).isEmpty() ? 0 : 1;
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!QKeySequence::mnemonic(label->text()).isEmpty()) {
                // The access key of a label moves to its buddy. Without one, or with a hidden one,
                // the underlined letter would promise a key that does nothing.
                QVERIFY2(label->buddy() && label->buddy()->isVisibleTo(e.window), qPrintable(label->text()));
                add(label->text(), label->text());
                ++labels;
            }
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            add(frame->title(), frame->objectName());
        }
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(S("; "))));
    QVERIFY(buttons >= 3); // the window's own three at least
    // Pages 0 to 4 have boxes to type in, and these are reached through their labels. The home
    // page and the option pages may do without.
    if (tab >= 0 && tab <= 4) {
        QVERIFY(labels >= 1);
    }
}

void TestFrmTestEditor::returnPressesAdd_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("boxes"); // the last one gets the Return
    QTest::addColumn<int>("rows");          // entries of the list afterwards
    // The rows differ in which box comes last, as that one receives the Return. The counts are
    // those of the Sleep test plus one: 2 + 1 answers, 2 + 1 template answers, 1 + 1 ranges and 0
    // + 1 total ranges.
    QTest::newRow("answer value") << 3 << QStringList{S("txtAnswer=Maybe"), S("txtAnswerVal=1")} << 3;
    QTest::newRow("answer text") << 3 << QStringList{S("txtAnswerVal=1"), S("txtAnswer=Maybe")} << 3;
    QTest::newRow("template value") << 2 << QStringList{S("txtTemplate=Always"), S("txtValueTemplate=3")}
                                    << 3;
    QTest::newRow("template answer") << 2 << QStringList{S("txtValueTemplate=3"), S("txtTemplate=Always")}
                                     << 3;
    QTest::newRow("sub-scale range high")
        << 1 << QStringList{S("txtSubScaleSigLow=5"), S("txtSubScaleSig=Poor"), S("txtSubScaleSigHigh=9")}
        << 2;
    QTest::newRow("sub-scale range text")
        << 1 << QStringList{S("txtSubScaleSigLow=5"), S("txtSubScaleSigHigh=9"), S("txtSubScaleSig=Poor")}
        << 2;
    QTest::newRow("total range low") << 4
                                     << QStringList{S("txtTotHigh=9"), S("txtTotText=Fine"), S("txtTotLow=0")}
                                     << 1;
}

void TestFrmTestEditor::returnPressesAdd() {
    QFETCH(int, tab);
    QFETCH(QStringList, boxes);
    QFETCH(int, rows);
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    e.tab(tab);
    if (tab == 1) {
        e.choose(S("ListSubScale"), 0);
    }
    if (tab == 3) {
        e.click(S("CmdQuestNav_5")); // question 2, Multichoice with two answers: a new one
    }
    for (const QString& box : boxes) {
        e.type(box.section(u'=', 0, 0), box.section(u'=', 1));
    }
    QWidget* last = e.find(boxes.last().section(u'=', 0, 0));
    // The key goes straight to the box and not through a shortcut of the window, so this works
    // without the window being active.
    QTest::keyClick(last, Qt::Key_Return);
    const TestDocument& doc = e.app.document;
    const int count = tab == 3   ? doc.AnswerCount(2)
                      : tab == 2 ? doc.TemplateCount
                      : tab == 1 ? doc.SubscaleAnalysisCount(1)
                                 : doc.TotalAnalysisCount;
    QCOMPARE(count, rows);
    // A multi-line box keeps Shift+Return for its own line breaks.
    if (auto* box = qobject_cast<QPlainTextEdit*>(last)) {
        box->setPlainText(S("One"));
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(count, rows);
        QVERIFY(box->toPlainText().startsWith(S("One")));
        QVERIFY(box->toPlainText().size() > 3);
    }
}

void TestFrmTestEditor::questionListShowsEveryQuestion() {
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    e.tab(3);
    auto* list = e.find<QComboBox>(S("cboQuestionList"));
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        rows << list->itemText(i);
    }
    QCOMPARE(rows, QStringList(
                       {S("1. Template (Rest): How often do you wake?"), S("2. Multichoice: Do you nap?")}));
    QCOMPARE(list->currentIndex(), 1); // the question shown
    auto* frame = e.find<QGroupBox>(S("FrmQuestion"));
    list->setCurrentIndex(0);
    // Setting the index from code does not send activated, which QComboBox keeps for a choice made
    // by the user. The signal is therefore sent by hand after the index has been set.
    Q_EMIT list->activated(0);
    QCOMPARE(frame->title(), S("Question 1 of 2"));
    QCOMPARE(e.find<QPlainTextEdit>(S("txtQuestion"))->toPlainText(), S("How often do you wake?"));
    // Back and Forward stay, and the list follows them.
    e.click(S("CmdQuestNav_1"));
    QCOMPARE(frame->title(), S("Question 2 of 2"));
    QCOMPARE(list->currentIndex(), 1);
    // A new question joins the list.
    e.click(S("CmdQuestNav_1"));
    e.window->questionsTab().chooseType(ShortAnswer);
    e.type(S("txtQuestion"), S("What keeps you awake, on the nights when sleep will not come, and why?"));
    e.click(S("CmdQuestion_0"));
    QCOMPARE(list->count(), 3);
    // The text is cut after 60 characters, which here ends at "come", and an ellipsis is added. No
    // sub-scale stands in brackets after the type, as it does in the entry of question 1.
    QCOMPARE(list->itemText(2),
             S("3. Short Answer: What keeps you awake, on the nights when sleep will not come\u2026"));
    QCOMPARE(list->currentIndex(), 2);
}

void TestFrmTestEditor::pagesGrowWithTheWindow_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("grows"); // a box or list that takes the room
    QTest::addColumn<double>("scale");
    // An empty name marks the pages without a box or list that should grow. They are still resized
    // and held to the geometry rules, in three sizes like the others.
    const struct {
        int tab;
        const char* grows;
    } pages[] = {{0, "txtIntroduction"},
                 {1, "ListSubScaleSig"},
                 {2, "ListTemplate"},
                 {3, "txtQuestion"},
                 {4, "ListTotalAnalysis"},
                 {5, ""},
                 {6, ""},
                 {7, ""}};
    for (const auto& p : pages) {
        for (double scale : {1.0, 1.4, 2.0}) {
            QTest::newRow(QStringLiteral("page %1 at %2").arg(p.tab + 1).arg(scale).toUtf8().constData())
                << p.tab << S(p.grows) << scale;
        }
    }
}

// The designed size is the smallest; beyond it the boxes and lists take the
// room, and the geometry rules hold at every size.
void TestFrmTestEditor::pagesGrowWithTheWindow() {
    QFETCH(int, tab);
    QFETCH(QString, grows);
    QFETCH(double, scale);
    Editor e;
    writeFile(e.path(S("sleep.qvr")), Sleep);
    e.open(e.path(S("sleep.qvr")));
    QVERIFY(QTest::qWaitForWindowExposed(e.window));
    e.tab(tab);
    if (tab == 3) {
        e.window->questionsTab().chooseType(OwnChoice);
    }
    const QSize designed(TwipsToPixels(frmTestEditor::WidthTwips), TwipsToPixels(frmTestEditor::HeightTwips));
    QCOMPARE(e.window->minimumSize(), designed);
    QTest::qWait(50);
    // The option pages hold no box that needs the room: they only keep their rules.
    const QSize small = grows.isEmpty() ? QSize() : e.find(grows)->size();
    // The fraction is cut off by int. The comparison below repeats the same expression, so both
    // sides round alike.
    e.window->resize(QSize(int(designed.width() * scale), int(designed.height() * scale)));
    QTest::qWait(100);
    QCOMPARE(e.window->size(), QSize(int(designed.width() * scale), int(designed.height() * scale)));
    const QSize now = grows.isEmpty() ? QSize() : e.find(grows)->size();
    if (scale > 1 && !grows.isEmpty()) {
        // The box must gain more than a sixth of the height added to the window. With a designed
        // height of 600 pixels and a scale of 1.4, the window gains 240, so the box has to gain
        // more than 40. The rest may go to other boxes on the same page.
        QVERIFY2(
            now.height() > small.height() + designed.height() * (scale - 1) / 6,
            qPrintable(
                QStringLiteral("%1 px high, %2 at the designed size").arg(now.height()).arg(small.height())));
        QVERIFY(now.width() > small.width());
    }
    const QStringList faults = layoutFaults(e.window);
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 faults, the first: %2").arg(faults.size()).arg(faults.value(0))));
}

// As the session's Edit Current Test does: a window in front of the main menu
// opens the editor and closes. The editor is then the active window; under a
// window system with a window manager (QT_QPA_PLATFORM=xcb) it is also the one
// the window manager reports as active.
void TestFrmTestEditor::editorOpenedByAnotherWindowComesToTheFront() {
    Editor e;
    const QString file = e.path(S("sleep.qvr"));
    writeFile(file, Sleep);
    // The main menu, and the session begun from it in front of it.
    e.navigator.showMainMenu();
    QWidget* menu = e.app.mainMenu.data();
    QVERIFY(menu);
    if (!QTest::qWaitForWindowActive(menu)) {
        QSKIP("the window system makes no window active");
    }
    // The session works on a loaded and parsed test, so the document is prepared here as it would
    // be after the user's choice of a file. LoadTestFile has to come before ParseTest, which works
    // on what was loaded.
    TestDocument& doc = e.app.document;
    doc.TestFileName = file;
    QVERIFY(LoadTestFile(doc, file));
    ParseTest(doc);
    QWidget* session = e.navigator.showSession();
    // The session is made the active window first. The point of the test is what happens to the
    // focus when the active window opens another and then closes.
    session->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(session));
    QTest::qWait(200);
    auto* edit = session->findChild<QAction*>(S("edittest"));
    QVERIFY(edit);
    edit->trigger();
    QTest::qWait(500); // the window manager hands the focus on after the session is gone
    QWidget* editor = nullptr;
    // The editor was opened by the application itself and not through open(), so e.window is not
    // set. It is found among the top-level windows by its object name.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"frmTestEditor" && w->isVisible()) {
            editor = w;
        }
    }
    QVERIFY(editor);
    QCOMPARE(QApplication::activeWindow(), editor);
    // Qt's own idea of the active window can differ from that of the window manager. Under X11 the
    // tool asks the window manager; where the tool is not installed, the check above has to do.
    if (QGuiApplication::platformName() == u"xcb" &&
        !QStandardPaths::findExecutable(S("xdotool")).isEmpty()) {
        QProcess xdotool;
        xdotool.start(S("xdotool"), {S("getactivewindow")});
        QVERIFY(xdotool.waitForFinished(5000));
        // The tool prints the number of the window in decimal with a line end, which trimmed
        // removes. Output that is no number turns into 0 and fails the comparison.
        QCOMPARE(QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed().toULongLong(),
                 qulonglong(editor->winId()));
    }
}

// Provides main with a QApplication, which widgets need. As the class is declared in a source file
// and not in a header, the output of moc has to be included after it, or its signals and slots
// would not link.
QTEST_MAIN(TestFrmTestEditor)
#include "test_frmtesteditor.moc"
