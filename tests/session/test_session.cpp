// The session window driven through the scripted platform: states, buttons,
// navigation, completion, automatic reports, the report window, resizing,
// the keyboard and the test options dialog.
#include "core/appstate.h"
#include "core/report.h"
#include "core/sessionnavigation.h"
#include "core/sessionresults.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "session/frmtest.h"
#include "support/scriptedplatform.h"
#include "ui/twips.h"
#include "ui/widgettext.h"
#include "windownavigator.h"

#include <QPointer>
#include <QtTest>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QTextEdit>

using namespace quillet;

namespace {

// Three questions shared by most tests: a multiple choice, a short answer and a second multiple
// choice. Option 3 of the first has a value but no text, to check that it stays hidden without
// moving option 4. Option 4 contains "&" to check that it is not taken as an access key.
const QString Base = QStringLiteral("[TITLE]Mood[/TITLE][INTRODUCTION]Hello[/INTRODUCTION]"
                                    "[Q]Pick[A]A[v=1][/A][A]B[v=2][/A][A][v=9][/A][A]D & E[v=4][/A][/Q]"
                                    "[Q]Name[QT]2[/QT][/Q][Q]Last[A]X[v=1][/A][A]Y[v=2][/A][/Q]");
// Kept apart from Base because it decides where a session opens: with it on the instructions,
// without it on question 1.
const QString Instructions = QStringLiteral("[INSTRUCTIONS]Read[/INSTRUCTIONS]");

QList<QWidget*> reportWindows();

// Holds what one session needs: a scripted platform, the application state, a navigator, a main
// menu and the test window. A test builds it from markup, changes settings or queues platform
// answers, calls open(), and drives the window with run(). Changes meant to shape the window have
// to be made before open().
struct Session {
    // The file name is not read from disk but gives automatic reports their base name "t", as in
    // "t Ann.txt". The given folder becomes the working folder for reports; without one it is the
    // process's current folder. The text must be in the document before ParseTest reads it.
    explicit Session(const QString& text, const QString& folder = QString()) {
        SetDefaultSettings(app.settings, folder.isEmpty() ? QDir::currentPath() : folder);
        app.document.TestFileName = QStringLiteral("/tests/t.qvr");
        app.document.TestFileText = text;
        ParseTest(app.document);
        app.mainMenu = &mainMenu;
    }
    ~Session() {
        // Runs before the members are destroyed, so the window goes while the state it was built
        // on still exists. If the window has already deleted itself the QPointer is null and the
        // delete does nothing.
        delete window;
        // Deleting a window deletes its own top-level children (its menus),
        // so the windows to delete are collected first and guarded.
        QList<QPointer<QWidget>> reports;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmEdit")) {
                reports.append(w);
            }
        }
        for (const QPointer<QWidget>& w : reports) {
            if (w) {
                // Cleared first so that a close on the way cannot ask for a second deletion of the
                // widget that is deleted on the next line.
                w->setAttribute(Qt::WA_DeleteOnClose, false);
                delete w.data();
            }
        }
    }
    // Can be called again after the window was deleted. The settings and the platform's store then
    // carry over, which is how tests start "the next session".
    FrmTest& open() {
        window = new FrmTest(app);
        window->show();
        return *window;
    }
    // A misspelt or missing control name ends the run with that name, instead of a crash on a null
    // pointer further on.
    template <typename T = QWidget> T* find(const QString& name) {
        T* widget = window->findChild<T*>(name);
        if (!widget) {
            qFatal("no control %s", qPrintable(name));
        }
        return widget;
    }
    // Clicks as a user could: a hidden or disabled button fails the test. QVERIFY2 returns from
    // this helper only, so the calling test goes on but is already marked as failed.
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        QVERIFY2(button->isVisibleTo(window) && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Gives the whole caption even when the line on screen shows a shortened one;
    // CaptionLine::shownText gives what is painted.
    QString caption() { return find<QLabel>(QStringLiteral("framequest"))->text(); }
    QString text() { return find<QTextEdit>(QStringLiteral("TxtQuest"))->toPlainText(); }
    // Runs a script: begin, back, fwd, oN (answer button N), s:TEXT (short
    // answer), l:TEXT (long answer), mN (Test menu entry N), report, auto,
    // save and print (the report window opened last).
    void run(const QString& script) {
        // Steps are separated by spaces, so a typed answer cannot contain one. "s:" with nothing
        // after it submits an empty short answer.
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
            if (step == QLatin1String("begin")) {
                click(QStringLiteral("CmdBegin"));
            } else if (step == QLatin1String("back")) {
                click(QStringLiteral("CmdBack"));
            } else if (step == QLatin1String("fwd")) {
                click(QStringLiteral("CmdForward"));
            } else if (step == QLatin1String("report")) {
                click(QStringLiteral("CmdReport"));
            } else if (step == QLatin1String("auto")) {
                click(QStringLiteral("auto"));
            } else if (step == QLatin1String("save") || step == QLatin1String("print")) {
                // The report window opened last: Save (into reportFolder) or Print.
                QWidget* report = reportWindows().last();
                // The file name is queued before the action is triggered, because the platform is
                // asked for it during the save. The running number keeps a second save from
                // reusing the first file.
                if (step == QLatin1String("save")) {
                    platform.saveAnswers.append(reportFolder + QStringLiteral("/report %1.txt").arg(++saved));
                }
                report
                    ->findChild<QAction*>(step == QLatin1String("save") ? QStringLiteral("mnufilesave")
                                                                        : QStringLiteral("MnuFilePrint"))
                    ->trigger();
            } else if (step.startsWith(QLatin1String("s:"))) {
                // Filling the box alone records nothing; the click on the button beside it submits
                // the answer and moves on.
                find<QLineEdit>(QStringLiteral("txtanswer_0"))->setText(step.mid(2));
                click(QStringLiteral("Label1_0"));
            } else if (step.startsWith(QLatin1String("l:"))) {
                find<QPlainTextEdit>(QStringLiteral("txtanswer_1"))->setPlainText(step.mid(2));
                click(QStringLiteral("Label1_1"));
            } else if (step.startsWith(u'o')) {
                click(QStringLiteral("Opt_") + step.mid(1));
            } else if (step.startsWith(u'm')) {
                // Triggers the action without opening the menu. A disabled action ignores this, so
                // the step then changes nothing.
                window->findChild<QAction*>(QStringLiteral("mnutestshow_") + step.mid(1))->trigger();
            } else {
                qFatal("bad step %s", qPrintable(step));
            }
        }
    }
    // Begin, Back, Forward, Report, Auto-Report, Export: 1 shown, 0 hidden.
    QString buttons() {
        QString shown;
        // isHidden tells whether a button was itself hidden, whatever its parents' state.
        // "010110", for example, reads as Back, Report and Auto-Report shown and Begin, Forward
        // and Export hidden.
        for (const char* name : {"CmdBegin", "CmdBack", "CmdForward", "CmdReport", "auto", "CmdExport"}) {
            shown += find(QString::fromLatin1(name))->isHidden() ? u'0' : u'1';
        }
        return shown;
    }

    // Members are built in the order they are declared: the state needs the platform and the
    // navigator needs the state. Moving one up would hand out a reference to something not yet
    // built.
    ScriptedPlatform platform;
    AppState app{platform};
    WindowNavigator navigator{app};
    // A plain widget in place of the main menu; a test checks that it is shown when a session is
    // left.
    QWidget mainMenu;
    // Turns null by itself when the window deletes itself on closing, which keeps the destructor's
    // delete harmless.
    QPointer<FrmTest> window;
    // Where "save" puts the report windows' files.
    QString reportFolder = QDir::tempPath();
    int saved = 0;
};

// Counts visible windows only, so a report window that was closed but not yet deleted is left out.
QList<QWidget*> reportWindows() {
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmEdit") && w->isVisible()) {
            windows.append(w);
        }
    }
    return windows;
}

// The marker makes a missing file differ from an empty one in a comparison.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Generated tests for the layout checks.
QString optionsQuestion(const QString& text, int options, int length) {
    // Builds a question whose options have the asked length. For length 20, "Option 1 " has 9
    // characters, one round adds 15 to make 24, and the cut leaves 20. For length 5 no round is
    // needed and "Optio" is left.
    QString q = QStringLiteral("[Q]") + text;
    for (int i = 1; i <= options; ++i) {
        QString answer = QStringLiteral("Option %1 ").arg(i);
        while (answer.size() < length) {
            answer += QStringLiteral("and more words ");
        }
        // At least one character is kept, as an option without text would be hidden and could not
        // be clicked.
        q += QStringLiteral("[A]") + answer.left(std::max<int>(length, 1)) +
             QStringLiteral("[v=%1][/A]").arg(i);
    }
    return q + QStringLiteral("[/Q]");
}

QString generatedTest(const QString& kind) {
    // Every generated test starts with instructions, navigation buttons and an answer template; a
    // question without its own answers uses the template's Yes and No. The kind "no questions"
    // matches no branch below and keeps just this head.
    QString t = QStringLiteral("[TITLE]Generated[/TITLE][INSTRUCTIONS]Read[/INSTRUCTIONS]"
                               "[NAVIGATION BUTTONS][TEMPLATE][A]Yes[v=1][/A][A]No[v=0][/A][/TEMPLATE]");
    if (kind == QLatin1String("one option")) {
        t += optionsQuestion(QStringLiteral("Only"), 1, 4);
    } else if (kind == QLatin1String("ten long options")) {
        t +=
            optionsQuestion(QStringLiteral("Long"), 10, 900) + optionsQuestion(QStringLiteral("Short"), 2, 5);
    } else if (kind == QLatin1String("two options and a short answer")) {
        t += optionsQuestion(QStringLiteral("Two"), 2, 5) + QStringLiteral("[Q]Name[QT]2[/QT][/Q]");
    } else if (kind == QLatin1String("each question type")) {
        t += QStringLiteral("[Q]Template[/Q]") + optionsQuestion(QStringLiteral("Own"), 4, 30) +
             QStringLiteral("[Q]Short[QT]2[/QT][/Q][Q]Long[QT]3[/QT][/Q]");
    } else if (kind == QLatin1String("500 questions")) {
        for (int q = 1; q <= 500; ++q) {
            // Cycles through the four kinds of question. For q = 1 the own options are 1 + 1 = 2
            // of length 21, for q = 5 they are 6 of length 25, so the button heights and counts
            // vary along the test.
            switch (q % 4) {
            case 0:
                t += QStringLiteral("[Q]Template %1[/Q]").arg(q);
                break;
            case 1:
                t += optionsQuestion(QStringLiteral("Own %1").arg(q), 1 + q % 10, 20 + q % 60);
                break;
            case 2:
                t += QStringLiteral("[Q]Short %1[QT]2[/QT][/Q]").arg(q);
                break;
            default:
                t += QStringLiteral("[Q]Long %1[QT]3[/QT][/Q]").arg(q);
                break;
            }
        }
    }
    return t;
}

// The text a control shows on one line, and the width it has for it (0
// when the control shows no such text).
std::pair<QString, int> oneLineText(QWidget* control) {
    // The order of these casts matters. An AnswerButton is also a QPushButton, so it has to be
    // caught before the general button case, which would demand that its wrapped text fit on one
    // line.
    if (auto* line = qobject_cast<CaptionLine*>(control)) {
        return {line->shownText(), line->contentsRect().width()};
    }
    if (qobject_cast<AnswerButton*>(control)) {
        return {}; // wraps: its height is checked
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        // Asks the style for the room inside the button's borders, as the full width would count
        // pixels that the text cannot use. The access key mark "&" is removed because it takes no
        // width on screen.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return {QString(button->text()).remove(u'&'), contents.width()};
    }
    if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect label =
            frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        // The label as far as the frame shows it.
        return {frame->title(), std::min(label.right(), frame->width() - 1) - label.left() + 1};
    }
    return {};
}

// The controls of the window that are shown: every one inside its parent,
// none overlapping another of the same parent, none of the answer canvas
// under the answer area's scroll bar, every caption whole (or the shorter
// text its line offers, in whole words), and the window inside the
// screen's available area. Empty when all is well.
QString geometryProblems(FrmTest& w) {
    // Problems are collected as lines of text instead of failing at the first, so one run of a
    // layout test lists whatever is wrong on that screen, with names and rectangles.
    QStringList problems;
    const QRect available = w.screen()->availableGeometry();
    if (!available.contains(w.frameGeometry())) {
        problems += QStringLiteral("window %1 outside the screen %2")
                        .arg(QDebug::toString(w.frameGeometry()), QDebug::toString(available));
    }
    auto* area = w.findChild<QScrollArea*>(QStringLiteral("answerArea"));
    // What of the canvas is in sight beside a vertical scroll bar (all of
    // its width when the canvas scrolls sideways too).
    const int canvasShown =
        area->horizontalScrollBar()->isVisible() ? area->widget()->width() : area->viewport()->width();
    QList<QWidget*> controls;
    // Picks the window's own controls by name. Viewports, scroll bars and other inner widgets are
    // left out, since they overlap their neighbours by design.
    const QRegularExpression names(QStringLiteral("^(framequest|lblKeyHint|TxtQuest|FrmAnswer_\\d|Opt_\\d+|"
                                                  "txtanswer_\\d|Label1_\\d|Cmd\\w+|auto|answerArea)$"));
    for (QWidget* control : w.findChildren<QWidget*>()) {
        if (names.match(control->objectName()).hasMatch() && control->isVisibleTo(&w)) {
            controls.append(control);
        }
    }
    for (QWidget* control : controls) {
        // An answer button wraps its caption, so its height is what can fall short. The caption is
        // measured at the button's inner width with practically no limit on height, and the height
        // it needs is compared with the height it has.
        if (auto* option = qobject_cast<AnswerButton*>(control)) {
            const QRect area = option->rect().adjusted(AnswerCaptionMarginX, AnswerCaptionMarginY,
                                                       -AnswerCaptionMarginX, -AnswerCaptionMarginY);
            const QRect needed =
                option->fontMetrics().boundingRect(QRect(area.topLeft(), QSize(area.width(), 1 << 20)),
                                                   Qt::AlignCenter | Qt::TextWordWrap, option->caption());
            if (needed.height() > area.height()) {
                problems += QStringLiteral("%1: its caption needs %2 pixels, it has %3")
                                .arg(option->objectName())
                                .arg(needed.height())
                                .arg(area.height());
            }
        }
        // A one-line answer box as high as its text needs.
        if (auto* box = qobject_cast<QLineEdit*>(control); box && box->height() < box->sizeHint().height()) {
            problems += QStringLiteral("%1: %2 pixels high, its text needs %3")
                            .arg(box->objectName())
                            .arg(box->height())
                            .arg(box->sizeHint().height());
        }
        // right() is the last column inside a rectangle, so with 300 pixels in sight the highest
        // allowed value is 299. The test applies to direct children of the canvas, whose
        // coordinates start at the canvas's left edge.
        if (control->parentWidget() == area->widget() && control->geometry().right() >= canvasShown) {
            problems +=
                QStringLiteral("%1 %2 under the scroll bar: the answer area shows %3 pixels of the width")
                    .arg(control->objectName(), QDebug::toString(control->geometry()))
                    .arg(canvasShown);
        }
        if (const auto [text, width] = oneLineText(control); !text.isEmpty()) {
            const auto* line = qobject_cast<CaptionLine*>(control);
            // A caption line may show its full text or its agreed shorter one. Any other text was
            // cut, and is reported even though the cut text itself would fit.
            if (line && text != line->text() && text != line->shorterText()) {
                problems +=
                    QStringLiteral("%1: \"%2\" cut to \"%3\"").arg(control->objectName(), line->text(), text);
            }
            if (control->fontMetrics().horizontalAdvance(text) > width) {
                problems += QStringLiteral("%1: \"%2\" needs %3 pixels, it has %4")
                                .arg(control->objectName(), text)
                                .arg(control->fontMetrics().horizontalAdvance(text))
                                .arg(width);
            }
        }
        // A control's geometry is given in its parent's coordinates, so the parent's rectangle
        // from (0, 0) is the right one to compare with.
        if (!control->parentWidget()->rect().contains(control->geometry())) {
            problems += QStringLiteral("%1 %2 outside its parent %3")
                            .arg(control->objectName(), QDebug::toString(control->geometry()),
                                 QDebug::toString(control->parentWidget()->rect()));
        }
        // Compares controls of one parent only, as positions under different parents do not share
        // an origin. The comparison of the names lets each pair through once, so an overlap of A
        // and B is not listed again as B and A.
        for (QWidget* other : controls) {
            if (other != control && other->parentWidget() == control->parentWidget() &&
                control->objectName() < other->objectName() &&
                control->geometry().intersects(other->geometry())) {
                problems += QStringLiteral("%1 %2 overlaps %3 %4")
                                .arg(control->objectName(), QDebug::toString(control->geometry()),
                                     other->objectName(), QDebug::toString(other->geometry()));
            }
        }
    }
    return problems.join(u'\n');
}

} // namespace

// Drives the real session window with clicks and keys while the platform is scripted. Message
// answers and file names are taken from lists the test fills beforehand, modal dialogs are handed
// to queued steps, and messages, dialogs, launches and requests to end are recorded for checking.
// A test that expects a message must therefore queue its answer before the step that raises it.
class TestSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void states_data();
    void states();
    void answersReplacedByBack();
    void titleInTheCaptionLineAsWritten();
    void longTitleFitsTheCaptionLine();
    void completionText_data();
    void completionText();
    void layoutValues_data();
    void layoutValues();
    void resizing();
    void geometryOfGeneratedTests_data();
    void geometryOfGeneratedTests();
    void windowFitsTheScreen();
    void answersBesideTheScrollBarWrapWhole();
    void keyHintShortensInWholeWords();
    void keyboard();
    void numberKeys_data();
    void numberKeys();
    void accessKeys_data();
    void accessKeys();
    void commandCaptionsFitTheirButtons();
    void menuKeysInAnswerBoxes_data();
    void menuKeysInAnswerBoxes();
    void autoReports();
    void autoReportCancelled();
    void appendThenReplaceAndEditor();
    void reportWindowAndEnding_data();
    void reportWindowAndEnding();
    void disableAllOptions();
    void informationScreensHideAnswers_data();
    void informationScreensHideAnswers();
    void leavingAsksWhenResultsAreAtRisk_data();
    void leavingAsksWhenResultsAreAtRisk();
    void leavingAsksForEditedReportWindows_data();
    void leavingAsksForEditedReportWindows();
    void autoReportFailureIsShown_data();
    void autoReportFailureIsShown();
    void completionSaysWhereTheReportWent();
    void relativeReportFolderFromTheWorkingFolder();
    void reportFileChooserStartsInTheWorkingFolder();
    void completedTimeIsWhenTheLastAnswerWasGiven();
    void helpAndQuit();
    void testWithoutQuestions_data();
    void testWithoutQuestions();
    void clientMode();
    void clientModeLeavingBeforeTheEnd_data();
    void clientModeLeavingBeforeTheEnd();
    void shownReportKeepsOnlyOnceKept_data();
    void shownReportKeepsOnlyOnceKept();
    void reportSaveProposesTestAndClient();
    void textSizeKeys();
    void focusAfterBackOnTheChosenAnswer();
    void numberKeysHintOnce();
    void testOptionsDialog_data();
    void testOptionsDialog();
};

void TestSession::states_data() {
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("shown");
    const QString nav = QStringLiteral("[NAVIGATION BUTTONS]");
    // Goes through the whole of Base: option 1, the short answer "x", then option 2, which
    // completes the test.
    const QString done = QStringLiteral("begin o1 s:x o2");
    QTest::newRow("instructions at load") << Instructions << ""
                                          << "INSTRUCTIONS"
                                          << "100000" << 1;
    QTest::newRow("no instructions: question 1") << QString() << ""
                                                 << "Question 1 of 3"
                                                 << "000110" << 1;
    QTest::newRow("begin, navigation off") << Instructions << "begin"
                                           << "Question 1 of 3"
                                           << "000110" << 1;
    QTest::newRow("navigation: no Back on 1") << Instructions + nav << "begin"
                                              << "Question 1 of 3"
                                              << "000110" << 1;
    QTest::newRow("navigation: Back on 2") << Instructions + nav << "begin o1"
                                           << "Question 2 of 3"
                                           << "010110" << 2;
    // Back is hidden on question 1 at first but stays once the user has gone back to it. Forward
    // appears because question 1 is now behind the furthest answered one.
    QTest::newRow("Back to 1 keeps Back, shows Forward") << Instructions + nav << "begin o1 back"
                                                         << "Question 1 of 3"
                                                         << "011110" << 1;
    // Until the test is completed this flag hides Report and Auto-Report and leaves Back alone.
    QTest::newRow("report only when done") << nav + "[REPORT ONLY WHEN DONE]"
                                           << "o1"
                                           << "Question 2 of 3"
                                           << "010000" << 2;
    QTest::newRow("disable all options") << nav + "[DISABLE ALL OPTIONS]"
                                         << "o1"
                                         << "Question 2 of 3"
                                         << "010000" << 2;
    // On completion Back is shown even though the test does not ask for navigation buttons, so
    // that the answers can still be looked at.
    QTest::newRow("completed, navigation off") << Instructions << done << "Completed"
                                               << "010110" << 3;
    QTest::newRow("completed, disable all") << "[DISABLE ALL OPTIONS]"
                                            << "o1 s:x o2"
                                            << "Completed"
                                            << "010100" << 3;
    // Question 3 is the last one and was answered to get here, so the first Back after completion
    // goes to question 2.
    QTest::newRow("completed, Back shows the one before the last") << nav << "o1 s:x o2 back"
                                                                   << "Question 2 of 3"
                                                                   << "011110" << 2;
    // The path is 2 after Back, then 3, then round to 1.
    QTest::newRow("Forward from the last wraps to 1") << nav << "o1 s:x o2 back fwd fwd"
                                                      << "Question 1 of 3"
                                                      << "011110" << 1;
    // The path is 2, 1, and then from 1 to the furthest question, 3.
    QTest::newRow("Back from 1 goes to the furthest") << nav << "o1 s:x o2 back back back"
                                                      << "Question 3 of 3"
                                                      << "011110" << 3;
    QTest::newRow("Forward stops at the first unanswered") << nav << "o1 back fwd"
                                                           << "Question 2 of 3"
                                                           << "010110" << 2;
    // The last column is the question the session stands at, not what is on screen: behind the
    // introduction it is still question 2.
    QTest::newRow("introduction screen shows Begin only") << QString() << "o1 m1"
                                                          << "INTRODUCTION"
                                                          << "100110" << 2;
    QTest::newRow("questions screen") << Instructions << "begin m3"
                                      << "Mood- Questions"
                                      << "100110" << 1;
    // Begin works as Resume here and returns to question 2 without changing any answer.
    QTest::newRow("resume returns to the question") << QString() << "o1 m2 begin"
                                                    << "Question 2 of 3"
                                                    << "000110" << 2;
}

void TestSession::states() {
    QFETCH(QString, extra);
    QFETCH(QString, script);
    QFETCH(QString, caption);
    QFETCH(QString, buttons);
    QFETCH(int, shown);
    Session s(Base + extra);
    s.open();
    s.run(script);
    QCOMPARE(s.caption(), caption);
    QCOMPARE(s.buttons(), buttons);
    QVERIFY(!s.find(QStringLiteral("CmdQuit"))->isHidden());
    QCOMPARE(int(s.window->ShownQuestion()), shown);
    // The first button reads "Resume Test" once the session has begun, either through Begin or
    // because a test without instructions opens on question 1 at once. Its text is checked whether
    // or not the button is shown.
    const bool begun =
        !Instructions.isEmpty() && (script.contains(QLatin1String("begin")) || !extra.contains(Instructions));
    QCOMPARE(s.find<QPushButton>(QStringLiteral("CmdBegin"))->text(),
             begun ? QStringLiteral("&Resume Test") : QStringLiteral("Begin &Test"));
}

// A title with markup in it reads in the caption line as written.
void TestSession::titleInTheCaptionLineAsWritten() {
    // The title holds markup and "&". A label that guessed the format would print Mood in italics,
    // and one that knew access keys would swallow the "&".
    Session s(QStringLiteral("[TITLE]<i>Mood</i> & Co[/TITLE][Q]Pick[A]A[v=1][/A][/Q]"));
    s.open();
    s.run(QStringLiteral("m3"));
    QCOMPARE(s.caption(), QStringLiteral("<i>Mood</i> & Co- Questions"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("framequest"))->textFormat(), Qt::PlainText);
}

// A title too long for the caption line ends in "…" inside the line, and
// the whole caption is in its tool tip; a short one shows whole.
void TestSession::longTitleFitsTheCaptionLine() {
    // Eight copies make 143 characters after the last space is trimmed. Trimming matters because
    // the caption is later compared with this title directly followed by "- Questions".
    const QString title = QStringLiteral("A very long title ").repeated(8).trimmed();
    Session s(QStringLiteral("[TITLE]") + title + QStringLiteral("[/TITLE][Q]Pick[A]A[v=1][/A][/Q]"));
    FrmTest& w = s.open();
    auto* line = s.find<CaptionLine>(QStringLiteral("framequest"));
    QCOMPARE(line->shownText(), QStringLiteral("Question 1 of 1"));
    // The tool tip is for captions that do not fit, so a line that shows its text whole has none.
    QVERIFY(line->toolTip().isEmpty());
    s.run(QStringLiteral("m3"));
    QCOMPARE(s.caption(), title + QStringLiteral("- Questions"));
    const QString shown = line->shownText();
    QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < s.caption().size(), qPrintable(shown));
    QVERIFY(line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width());
    QVERIFY(line->geometry().right() <= w.centralWidget()->width());
    QCOMPARE(line->toolTip(), s.caption());
}

void TestSession::answersReplacedByBack() {
    Session s(Base + Instructions + "[NAVIGATION BUTTONS]");
    s.open();
    s.run(QStringLiteral("begin"));
    // Option 3 has no text: hidden and disabled, the frame ends below option 4.
    auto* opt3 = s.find<QPushButton>(QStringLiteral("Opt_3"));
    QVERIFY(opt3->isHidden() && !opt3->isEnabled());
    QCOMPARE(s.find<AnswerButton>(QStringLiteral("Opt_4"))->caption(), QStringLiteral("D & E"));
    // Four slots of 500 twips and 270 for the frame: 2270 in all. The hidden option 3 keeps its
    // slot, and the height follows the number of the last option, not the number of visible ones.
    QCOMPARE(s.find(QStringLiteral("FrmAnswer_0"))->height(), TwipsToPixels(500 * 4 + 270));
    // Option 1 leads to question 2, "first" to question 3, two Backs return to question 1, and
    // option 4 replaces the first choice.
    s.run(QStringLiteral("o1 s:first back back o4"));
    QCOMPARE(s.caption(), QStringLiteral("Question 2 of 3")); // the next question, not the first unanswered
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtanswer_0"))->text(), QStringLiteral("first"));
    s.run(QStringLiteral("s:second back back"));
    QVERIFY(s.find(QStringLiteral("Opt_4"))->font().bold());
    QVERIFY(!s.find(QStringLiteral("Opt_1"))->font().bold());
    // The later answers have replaced the earlier ones, and the furthest question stays at 2:
    // answering question 1 a second time neither raises nor lowers it.
    const SessionAnswers& answers = s.window->answers();
    QCOMPARE(answers.ChosenOption[1], Number(4));
    QCOMPARE(answers.TypedAnswer[2], QStringLiteral("second"));
    QCOMPARE(answers.FurthestAnswered, Number(2));
}

void TestSession::completionText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    const QString two =
        QStringLiteral("You have completed the 'Mood'.\nClick the 'Report' button to create a report, "
                       "or use the 'Back' and 'Forward' buttons to view and edit your responses.");
    QTest::newRow("without message") << QString() << two;
    QTest::newRow("with message") << QStringLiteral("[COMPLETION MESSAGE]Thanks<P>Bye[/COMPLETION MESSAGE]")
                                  << two + "\nThanks\nBye";
}

void TestSession::completionText() {
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // The markup uses <P> as a marker that becomes CR LF here; the text box turns that into "\n"
    // in the expected text.
    Session s(QString(Base + message).replace(QStringLiteral("<P>"), QStringLiteral("\r\n")));
    s.open();
    // The short answer is submitted empty, which still completes the question.
    s.run(QStringLiteral("o2 s: o1"));
    QCOMPARE(s.text(), expected);
    QVERIFY(s.find(QStringLiteral("FrmAnswer_0"))->isHidden());
    QVERIFY(s.find(QStringLiteral("FrmAnswer_1"))->isHidden());
}

void TestSession::layoutValues_data() {
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<bool>("longDeclared");
    QTest::addColumn<int>("font");
    QTest::addColumn<int>("buttonHeight");
    QTest::addColumn<int>("areaHeight");
    // Option heights enter the area height as 497 twips each, 3 less than the button's 500, plus
    // 1975 for the rest: 497 x 4 + 1975 = 3963. The neighbouring rows 39 and 40 mark where the
    // font drops from 12 to 10 points.
    QTest::newRow("39") << 39 << 4 << false << 12 << 500 << 497 * 4 + 1975;
    QTest::newRow("40") << 40 << 4 << false << 10 << 500 << 497 * 4 + 1975;
    // A declared long answer needs 4840 twips, more than the 3963 the options ask for, and the
    // larger value is taken. In the next row ten options need 597 x 10 + 1975 = 7945 and win over
    // the 4840.
    QTest::newRow("79, long answer") << 79 << 4 << true << 10 << 500 << 4840;
    QTest::newRow("80") << 80 << 10 << true << 8 << 600 << 597 * 10 + 1975;
    // The test has a short answer: its frame and OK button end at 3175.
    QTest::newRow("179: the short answer's frame") << 179 << 2 << false << 8 << 600 << 3280;
    // Two options of 675 need 672 x 2 + 1975 = 3319, just above the 3280 that the short answer
    // sets as a lower limit. With 179 characters it was 597 x 2 + 1975 = 3169, and the limit
    // applied.
    QTest::newRow("180: at least 675") << 180 << 2 << false << 8 << 675 << 672 * 2 + 1975;
    // One option needs 888 + 1975 = 2863, so the area stays at the short answer's 3280; with three
    // options in the next row it is 4639.
    QTest::newRow("405 rounds") << 405 << 1 << false << 8 << 891 << 3280;
    QTest::newRow("405, three options") << 405 << 3 << false << 8 << 891 << 888 * 3 + 1975;
    QTest::newRow("no options") << 0 << 0 << false << 12 << 500 << 4000;
}

void TestSession::layoutValues() {
    QFETCH(int, maxLength);
    QFETCH(int, maxCount);
    QFETCH(bool, longDeclared);
    QFETCH(int, font);
    QFETCH(int, buttonHeight);
    QFETCH(int, areaHeight);
    Session s(Base + Instructions);
    // These values are normally set by the parser. They are overwritten after parsing and before
    // open(), because the window computes its layout when it is built.
    s.app.document.MaxAnswerLength = Number(maxLength);
    s.app.document.MaxAnswerCount = Number(maxCount);
    s.app.document.LongAnswerDeclared = longDeclared;
    FrmTest& w = s.open();
    QCOMPARE(w.FontPointSize(), font);
    QCOMPARE(w.OptionButtonHeight(), buttonHeight);
    QCOMPARE(w.AnswerAreaHeight(), areaHeight);
    QCOMPARE(s.find(QStringLiteral("CmdQuit"))->y(), TwipsToPixels(areaHeight));
    // Both edges are converted to pixels before subtracting, as the window places controls by
    // their edges. Converting the difference in one step could be a pixel off through rounding.
    QCOMPARE(s.find(QStringLiteral("TxtQuest"))->height(),
             TwipsToPixels(250 + areaHeight - 340) - TwipsToPixels(250));
    if (maxCount > 0) {
        QCOMPARE(s.find(QStringLiteral("Opt_1"))->font().pointSize(), font);
    }
}

void TestSession::resizing() {
    Session s(Base + Instructions);
    FrmTest& w = s.open();
    const QSize start = w.size();
    const QRect quit = s.find(QStringLiteral("CmdQuit"))->geometry();
    const int fontSize = s.find(QStringLiteral("CmdQuit"))->font().pointSize();
    // The designed size is also the smallest one, so a request below it leaves the window as it
    // was.
    w.resize(start.width() - 50, start.height() - 50);
    QCOMPARE(w.size(), start); // springs back
    w.resize(start.width() * 2, start.height() + 100);
    QTRY_COMPARE(w.size(), QSize(start.width() * 2, start.height() + 100));
    const QRect scaled = s.find(QStringLiteral("CmdQuit"))->geometry();
    // Positions and widths double with the window, within two pixels for rounding. The vertical
    // direction has its own factor, so the button merely moves down there, and the font does not
    // scale.
    QVERIFY2(qAbs(scaled.x() - quit.x() * 2) <= 2 && qAbs(scaled.width() - quit.width() * 2) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(scaled.x()).arg(scaled.width())));
    QVERIFY(scaled.y() > quit.y());
    QCOMPARE(s.find(QStringLiteral("CmdQuit"))->font().pointSize(), fontSize);
    // Controls placed after the resize keep the scale.
    s.run(QStringLiteral("begin"));
    // 8415 twips is the designed width of the answer frame. It is laid out when question 1
    // appears, after the window was resized, and must take the doubled width too.
    QVERIFY(qAbs(s.find(QStringLiteral("FrmAnswer_0"))->width() - TwipsToPixels(8415) * 2) <= 3);
}

// Every screen of generated awkward tests: the controls lie inside the
// window and clear of each other, and the window inside the screen.
// At the designed size, enlarged and maximised, and at the designed and the
// largest text size as the window opens; and at text sizes reached with
// Ctrl++ and Ctrl+- on the first question, where the answer area grows
// within a window that keeps its size.
void TestSession::geometryOfGeneratedTests_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("textSize");
    QTest::addColumn<bool>("byKeys");
    // Pairs of a text size in per cent and whether it is reached by keys. Without keys the window
    // opens at that size and may choose its own size for it; with keys it opens at 100 and has to
    // keep its size while the text changes.
    const std::pair<int, bool> textSizes[] = {
        {100, false}, {200, false}, {80, true}, {150, true}, {200, true}};
    for (const char* kind :
         {"one option", "ten long options", "ten options of 400 characters", "two options and a short answer",
          "each question type", "no questions", "500 questions"}) {
        for (const char* size : {"designed", "enlarged", "maximised", "client mode"}) {
            for (const auto& [textSize, byKeys] : textSizes) {
                // The long test once: its screens are those of the others.
                if (QLatin1String(kind) == QLatin1String("500 questions") &&
                    (QLatin1String(size) != QLatin1String("designed") || textSize != 100)) {
                    continue;
                }
                const QByteArray row = QByteArray(kind) + ", " + size + ", text " +
                                       QByteArray::number(textSize) + (byKeys ? " by keys" : "");
                QTest::newRow(row.constData())
                    << QString::fromLatin1(kind) << QString::fromLatin1(size) << textSize << byKeys;
            }
        }
    }
}

void TestSession::geometryOfGeneratedTests() {
    QFETCH(QString, kind);
    QFETCH(QString, size);
    QFETCH(int, textSize);
    QFETCH(bool, byKeys);
    Session s(generatedTest(kind));
    // When keys are to change the text size, the session has to start from 100. Like client mode
    // this is read when the window opens, so it is set before open().
    s.app.settings.SessionTextSize = byKeys ? 100 : textSize;
    s.app.settings.ClientMode = size == QLatin1String("client mode");
    FrmTest& w = s.open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.TextSize(), byKeys ? 100 : textSize);
    const QSize designed = w.size();
    if (size == QLatin1String("enlarged")) {
        const QRect available = w.screen()->availableGeometry();
        // A quarter wider and up to 40 pixels higher, but within the screen less some room for the
        // frame. The outer max keeps the height from falling below the designed one, which the
        // window would refuse.
        const QSize enlarged(
            std::min(designed.width() * 5 / 4, available.width() - 20),
            std::max(designed.height(), std::min(designed.height() + 40, available.height() - 60)));
        w.resize(enlarged);
        // Moved to the corner of the available area so that the enlarged frame does not run over
        // the screen's far edges.
        w.move(available.topLeft());
        QTRY_COMPARE(w.size(), enlarged);
    } else if (size == QLatin1String("maximised")) {
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        QCoreApplication::processEvents();
    }
    if (w.ClientMode()) {
        // Full screen from the start: the controls grow with it.
        QVERIFY(w.isFullScreen());
        QVERIFY(w.size().width() > w.minimumSize().width() + 100);
        const int width = w.centralWidget()->width();
        // Nine tenths of the width is enough to show that the controls were stretched and not left
        // at their designed size in one corner of the full screen.
        QVERIFY2(s.find(QStringLiteral("TxtQuest"))->width() > width * 9 / 10,
                 qPrintable(QDebug::toString(s.find(QStringLiteral("TxtQuest"))->geometry())));
        QVERIFY(s.find(QStringLiteral("CmdQuit"))->geometry().right() > width * 9 / 10);
    } else {
        QCOMPARE(w.minimumSize(), designed); // the designed size stays the smallest
    }
    const QSize shown = w.size();
    QString problems = geometryProblems(w);
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("instructions:\n") + problems));
    s.run(QStringLiteral("begin"));
    // Presses Ctrl++ or Ctrl+- until the size is reached. The keys go to the focused control when
    // there is one, as real keys would. The check inside stops the test if a press changes
    // nothing; otherwise the loop would not end.
    while (w.TextSize() != textSize) {
        const int before = w.TextSize();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w,
                        textSize > before ? Qt::Key_Plus : Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(w.TextSize() != before);
    }
    // Changing the text size by keys must not resize the window; the answer area scrolls instead.
    QCOMPARE(w.size(), shown);
    const int count = s.app.document.QuestionCount;
    // Answering moves to the next question, so the counter and the question on screen must stay in
    // step. A test without questions skips the loop and goes on to the last screens.
    for (int q = 1; q <= count; ++q) {
        QCOMPARE(int(s.window->ShownQuestion()), q);
        // The first twelve and the last four questions are measured, which covers each of the four
        // kinds in the long test. The others are answered without measuring, to save time.
        if (q <= 12 || q > count - 4) {
            problems = geometryProblems(w);
            QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("question %1:\n").arg(q) + problems));
        }
        // The answer has to match the kind of question. Template questions and own options both
        // take option 1, which exists in either.
        switch (s.app.document.QuestionType(q)) {
        case ShortAnswer:
            s.run(QStringLiteral("s:x"));
            break;
        case LongAnswer:
            s.run(QStringLiteral("l:x"));
            break;
        default:
            s.run(QStringLiteral("o1"));
            break;
        }
    }
    problems = geometryProblems(w);
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("last screen:\n") + problems));
    s.run(QStringLiteral("m3"));
    problems = geometryProblems(w);
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("questions screen:\n") + problems));
}

// Ten long options would make the window taller than the screen: it stays
// inside the available area, the button row in sight, and the answers scroll.
// Answers that fill an answer button's line at the designed width wrap
// beside the scroll bar of an answer area that scrolls at 200 %: the
// buttons grow for their second line.
void TestSession::answersBesideTheScrollBarWrapWhole() {
    // Bold at 12 points times 2.0 is how a chosen answer is drawn at 200 per cent, and bold is the
    // wider face. A caption measured with it fills the line at the designed width.
    QFont bold = QApplication::font();
    bold.setPointSizeF(12 * 2.0);
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The room for a caption is the option's designed width less a margin on both sides. An area
    // with a scroll bar offers less than that, which is what pushes the caption onto a second
    // line.
    const int designed = TwipsToPixels(SessionLayout::OptionWidth) - 2 * AnswerCaptionMarginX;
    // Words, then letters, until the caption fills all but a few pixels.
    QString caption = QStringLiteral("WWW");
    while (metrics.horizontalAdvance(caption + QStringLiteral(" WWW")) <= designed) {
        caption += QStringLiteral(" WWW");
    }
    while (metrics.horizontalAdvance(caption + u'i') <= designed) {
        caption += u'i';
    }
    QVERIFY(metrics.horizontalAdvance(caption) > designed - 10);
    // From 40 characters on the designed font would be 10 points, and the width measured above for
    // 12 would no longer apply.
    QVERIFY(caption.size() < 40); // the answers' designed 12 points
    // The two questions have no answers of their own and take the six long ones from the template,
    // enough to make the area scroll at the largest text size.
    QString test = QStringLiteral("[TITLE]Full[/TITLE][NAVIGATION BUTTONS][Q]Which[/Q][Q]Next[/Q][TEMPLATE]");
    for (int i = 1; i <= 6; ++i) {
        test += QStringLiteral("[A]%1[v=%2][/A]").arg(caption).arg(i);
    }
    Session s(test + QStringLiteral("[/TEMPLATE]"));
    FrmTest& w = s.open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The chosen answer, in bold, is the widest.
    s.run(QStringLiteral("o1 back"));
    QCOMPARE(s.caption(), QStringLiteral("Question 1 of 2"));
    QVERIFY(s.find(QStringLiteral("Opt_1"))->font().bold());
    // The height at 100 per cent, where the caption fits on one line, for comparison after the
    // text has grown.
    const int oneLine = s.find(QStringLiteral("Opt_1"))->height();
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    }
    QCOMPARE(w.TextSize(), 200);
    // The test means nothing unless the scroll bar is really there to take width away, so this is
    // checked before the geometry.
    QVERIFY(s.find<QScrollArea>(QStringLiteral("answerArea"))->verticalScrollBar()->isVisible());
    const QString problems = geometryProblems(w);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY(s.find(QStringLiteral("Opt_1"))->height() > oneLine);

    // The same text size reached in the maximised window, which then comes
    // back to its designed size: the chosen answer stays bold.
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    // Ctrl+0 has brought the text back to 100, so this size is the one the window must return to
    // after being maximised.
    const QSize designedSize = w.size();
    w.showMaximized();
    QTRY_VERIFY(w.isMaximized());
    QTRY_VERIFY(w.width() > designedSize.width());
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    }
    // Going back to the designed width lays the answers out again at 200 per cent. That must
    // neither lose the bold of option 1 nor spread it to option 2.
    w.showNormal();
    QTRY_COMPARE(w.size(), designedSize);
    QVERIFY(s.find(QStringLiteral("Opt_1"))->font().bold());
    QVERIFY(!s.find(QStringLiteral("Opt_2"))->font().bold());
    const QString restored = geometryProblems(w);
    QVERIFY2(restored.isEmpty(), qPrintable(restored));
}

// The number keys' hint shows whole, or its shorter text with the whole one
// in the tool tip, or nothing: never a text cut off.
void TestSession::keyHintShortensInWholeWords() {
    CaptionLine line;
    const QString whole = QStringLiteral("Tip: the keys 1 to 9, and 0 for the tenth, pick the answers.");
    const QString shorter = QStringLiteral("Tip: number keys pick the answers.");
    line.setCaption(whole, shorter);
    line.show();
    const QFontMetrics metrics = line.fontMetrics();
    // The difference between the widget and the room for its text. Adding it to a text's width
    // gives the widget width at which that text just fits.
    const int margins = line.width() - line.contentsRect().width();
    // Each width sits on a border: exactly as wide as the full text shows it, one pixel less
    // switches to the shorter text, exactly the shorter width still shows that, and one pixel less
    // shows nothing.
    const struct {
        int width;
        QString shown;
    } cases[] = {{metrics.horizontalAdvance(whole), whole},
                 {metrics.horizontalAdvance(whole) - 1, shorter},
                 {metrics.horizontalAdvance(shorter), shorter},
                 {metrics.horizontalAdvance(shorter) - 1, QString()}};
    for (const auto& c : cases) {
        line.resize(c.width + margins, 20);
        QCOMPARE(line.shownText(), c.shown);
        // Whatever is not shown in full can be read in the tool tip, even when the line is empty.
        // With the full text in sight there is no tool tip.
        QCOMPARE(line.toolTip(), c.shown == whole ? QString() : whole);
    }
    // A line without a shorter text ends in "…" (a long title).
    line.setCaption(whole);
    // The width is still that of the last case, one pixel too narrow for even the shorter text, so
    // the caption is certain to be cut.
    QVERIFY(line.shownText().endsWith(u'…'));
    QCOMPARE(line.toolTip(), whole);
}

void TestSession::windowFitsTheScreen() {
    // Ten options of 900 characters give the largest buttons of the generated tests; the short
    // question after them shows whether the scroll position is reset.
    Session s(generatedTest(QStringLiteral("ten long options")));
    FrmTest& w = s.open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    s.run(QStringLiteral("begin"));
    const QRect available = w.screen()->availableGeometry();
    // Makes sure the premise holds on this screen: the designed height in pixels is more than the
    // screen offers, so the window has to limit itself.
    QVERIFY(TwipsToPixels(w.AnswerAreaHeight()) > available.height()); // the designed height would not fit
    QVERIFY(available.contains(w.frameGeometry()));
    auto* area = s.find<QScrollArea>(QStringLiteral("answerArea"));
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    QWidget* quit = s.find(QStringLiteral("CmdQuit"));
    // The button's rectangle is mapped to window coordinates first, as it is known relative to its
    // parent.
    QVERIFY(w.rect().contains(QRect(quit->mapTo(&w, QPoint(0, 0)), quit->size())));
    // The last option can be scrolled to and answered.
    auto* last = s.find<QPushButton>(QStringLiteral("Opt_10"));
    area->ensureWidgetVisible(last);
    // Overlapping the view is enough here, since a button with this much text may be taller than
    // the part of the area in sight.
    const QRect lastInView(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(area->viewport()->rect().intersects(lastInView));
    s.run(QStringLiteral("o10"));
    QCOMPARE(s.window->answers().ChosenOption[1], Number(10));
    // The next question, short, starts at the top again.
    QCOMPARE(area->verticalScrollBar()->value(), 0);
    // An information screen's text, scroll bar and all, fits in the part of
    // the answer area shown.
    s.run(QStringLiteral("m3"));
    auto* text = s.find<QTextEdit>(QStringLiteral("TxtQuest"));
    QVERIFY(text->verticalScrollBar()->maximum() > 0);
    QVERIFY(
        area->viewport()->rect().contains(QRect(text->mapTo(area->viewport(), QPoint(0, 0)), text->size())));
    s.run(QStringLiteral("begin"));
    // Back on the question the text box has its designed height of 1335 twips again, after the
    // information screen used it for a longer text. As elsewhere the edges are converted before
    // subtracting.
    QCOMPARE(text->height(), TwipsToPixels(250 + 1335) - TwipsToPixels(250));
}

void TestSession::keyboard() {
    Session s(Base + Instructions + "[Q]Tell[QT]3[/QT][/Q]");
    FrmTest& w = s.open();
    // Keyboard focus exists in the active window alone, so the window is activated and waited for
    // before any check of focus. The focus checks wait as well, because focus can move once events
    // are handled.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    s.run(QStringLiteral("begin"));
    // The first answer has the focus; Tab goes on to the next.
    QTRY_VERIFY(s.find(QStringLiteral("Opt_1"))->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(s.find(QStringLiteral("Opt_2"))->hasFocus());
    // A held-down Space or Enter (repeated events) picks nothing.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        // The last argument marks the event as an automatic repeat. Without this rule, a key held
        // down to answer one question would go on to answer the next ones too.
        QKeyEvent repeatPress(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QKeyEvent repeatRelease(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(s.find(QStringLiteral("Opt_2")), &repeatPress);
        QApplication::sendEvent(s.find(QStringLiteral("Opt_2")), &repeatRelease);
    }
    QCOMPARE(s.caption(), QStringLiteral("Question 1 of 4"));
    // Enter on the focused answer answers it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(s.caption(), QStringLiteral("Question 2 of 4"));
    QCOMPARE(s.window->answers().ChosenOption[1], Number(2));
    auto* box = s.find<QLineEdit>(QStringLiteral("txtanswer_0"));
    QTRY_VERIFY(box->hasFocus());
    // Digits are typed into a short answer, not taken as options.
    QTest::keyClicks(box, QStringLiteral("a1"));
    QCOMPARE(box->text(), QStringLiteral("a1"));
    // The same holds in a short answer: a repeated Enter must not submit, while the fresh Enter
    // that follows does.
    QKeyEvent repeatReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(box, &repeatReturn);
    QCOMPARE(s.caption(), QStringLiteral("Question 2 of 4"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(s.caption(), QStringLiteral("Question 3 of 4"));
    QCOMPARE(s.window->answers().TypedAnswer[2], QStringLiteral("a1"));
    QTRY_VERIFY(s.find(QStringLiteral("Opt_1"))->hasFocus());
    // "&" in an answer is no access key: Alt+E answers nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    // Option 4 of question 1 reads "D & E"; question 3 is on screen now and the session must stay
    // where it is.
    QCOMPARE(s.caption(), QStringLiteral("Question 3 of 4"));
    // In a long answer Enter starts a line and Ctrl+Enter submits.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    // The key 2 has just answered question 3 and led to the long answer, the fourth question added
    // by this test.
    auto* longBox = s.find<QPlainTextEdit>(QStringLiteral("txtanswer_1"));
    QTRY_VERIFY(longBox->hasFocus());
    QTest::keyClicks(longBox, QStringLiteral("one"));
    QTest::keyClick(longBox, Qt::Key_Return);
    QTest::keyClicks(longBox, QStringLiteral("two"));
    QCOMPARE(s.caption(), QStringLiteral("Question 4 of 4"));
    QTest::keyClick(longBox, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(s.caption(), QStringLiteral("Completed"));
    QCOMPARE(s.window->answers().ChosenOption[3], Number(2));
    // The box holds a single line feed between the lines, while the stored answer uses CR LF like
    // the report.
    QCOMPARE(s.window->answers().TypedAnswer[4], QStringLiteral("one\r\ntwo"));
}

// Number keys 1 to 9 and 0 pick the options 1 to 10; a key without a shown
// option picks nothing.
void TestSession::numberKeys_data() {
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosen"); // 0: nothing picked
    QTest::newRow("1 picks the first") << 4 << int(Qt::Key_1) << 1;
    QTest::newRow("4 picks the fourth") << 4 << int(Qt::Key_4) << 4;
    // With four options the fifth key has no button to press, so nothing is recorded and the
    // question stays.
    QTest::newRow("5 of four options") << 4 << int(Qt::Key_5) << 0;
    QTest::newRow("9 picks the ninth") << 10 << int(Qt::Key_9) << 9;
    QTest::newRow("0 picks the tenth") << 10 << int(Qt::Key_0) << 10;
    QTest::newRow("0 of four options") << 4 << int(Qt::Key_0) << 0;
}

void TestSession::numberKeys() {
    QFETCH(int, options);
    QFETCH(int, key);
    QFETCH(int, chosen);
    // A second question is added so that a picked option can be seen in the caption as well as in
    // the answers: it changes from "1 of 2" to "2 of 2".
    QString test = QStringLiteral("[TITLE]Keys[/TITLE][Q]Pick");
    for (int i = 1; i <= options; ++i) {
        test += QStringLiteral("[A]o%1[v=%1][/A]").arg(i);
    }
    test += QStringLiteral("[/Q][Q]Next[A]x[v=1][/A][/Q]");
    Session s(test);
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(s.find(QStringLiteral("Opt_1"))->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // An entry of 0 in the answers means that nothing was chosen, which is also how the table
    // marks a key that picks nothing.
    QCOMPARE(int(s.window->answers().ChosenOption[1]), chosen);
    QCOMPARE(s.caption(), chosen ? QStringLiteral("Question 2 of 2") : QStringLiteral("Question 1 of 2"));
}

// Where a button and a menu share an access key, the visible button acts at
// the first press; with the button hidden the key is the menu's.
void TestSession::accessKeys_data() {
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("caption");
    const QString nav = QStringLiteral("[NAVIGATION BUTTONS]");
    QTest::newRow("Alt+T: Begin Test") << Instructions << "" << int(Qt::Key_T) << "Question 1 of 3";
    // The script goes back to question 1 to bring up Forward, which is hidden while no answered
    // question lies ahead.
    QTest::newRow("Alt+F: Forward") << Instructions + nav << "begin o1 back" << int(Qt::Key_F)
                                    << "Question 2 of 3";
    QTest::newRow("Alt+R: Resume Test")
        << Instructions << "begin o1 m1" << int(Qt::Key_R) << "Question 2 of 3";
    QTest::newRow("Alt+B: Back") << nav << "o1 s:x" << int(Qt::Key_B) << "Question 2 of 3";
}

void TestSession::accessKeys() {
    QFETCH(QString, extra);
    QFETCH(QString, script);
    QFETCH(int, key);
    QFETCH(QString, caption);
    Session s(Base + extra);
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    s.run(script);
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(focus, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(s.caption(), caption);
    // The key must have pressed the expected button and nothing else: no report window opened, and
    // no menu was pulled down instead.
    QCOMPARE(reportWindows().size(), 0);
    for (QMenu* menu : w.menuBar()->findChildren<QMenu*>()) {
        QVERIFY2(!menu->isVisible(), qPrintable(menu->title()));
    }
}

// Short answer texts give the window its largest font; the command buttons
// keep their designed widths, so their captions must not take that size.
void TestSession::commandCaptionsFitTheirButtons() {
    Session s(Base + Instructions);
    FrmTest& w = s.open();
    // Checks that the window did take 12 points, the size for short answers. With a smaller window
    // font the captions would fit without proving anything.
    QVERIFY(w.font().pointSize() == 12);
    for (const char* name :
         {"CmdBegin", "CmdBack", "CmdForward", "auto", "CmdReport", "CmdExport", "CmdQuit"}) {
        auto* button = s.find<QPushButton>(QString::fromLatin1(name));
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // Measured with the button's own font, which is the one that has to be smaller than the
        // window's, and without the "&" that marks the access key.
        const int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
        QVERIFY2(
            needed <= contents.width(),
            qPrintable(
                QStringLiteral("%1: %2 > %3").arg(QLatin1String(name)).arg(needed).arg(contents.width())));
    }
}

// The menu's keys reach the menu while the client types an answer: the
// answer boxes do not keep Ctrl+A (select all) or Ctrl+E for themselves.
void TestSession::menuKeysInAnswerBoxes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("box");
    QTest::newRow("short answer") << "o1"
                                  << "txtanswer_0";
    QTest::newRow("long answer") << "o1 s:x o1"
                                 << "txtanswer_1";
}

void TestSession::menuKeysInAnswerBoxes() {
    QFETCH(QString, script);
    QFETCH(QString, box);
    Session s(Base + QStringLiteral("[Q]Tell[QT]3[/QT][/Q]"));
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    s.run(script);
    QWidget* answerBox = s.find(box);
    QTRY_VERIFY(answerBox->hasFocus());
    // A text box would normally take Ctrl+A for itself. Here it has to open the client dialog,
    // which is then closed so that the focus can return to the answer.
    QTest::keyClick(answerBox, Qt::Key_A, Qt::ControlModifier);
    auto* client = w.findChild<QDialog*>(QStringLiteral("frmClient"));
    QVERIFY(client && client->isVisible());
    client->close();
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(answerBox->hasFocus());
    // Edit Current Test: the editor reads the same file again, the session closes.
    QTemporaryDir dir;
    // The editor reads the test from disk, so the name the fixture uses is replaced by a real file
    // with the same text.
    const QString file = dir.filePath(QStringLiteral("t.qvr"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(s.app.document.TestFileText.toUtf8());
    written.close();
    s.app.document.TestFileName = file;
    // The answers given are neither reported nor exported: the session asks first.
    s.platform.messageAnswers << MessageAnswer::No;
    QTest::keyClick(answerBox, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(s.platform.messageTexts(), QStringList{LeaveSessionQuestion});
    QVERIFY(w.isVisible());
    // Cleared so that the next comparison sees one question and not two. The first Ctrl+E was
    // answered No and kept the session; the second is answered Yes.
    s.platform.messages.clear();
    s.platform.messageAnswers << MessageAnswer::Yes;
    QTest::keyClick(answerBox, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(s.platform.messageTexts(), QStringList{LeaveSessionQuestion});
    // The editor is a window of its own and is found among the top-level windows by its object
    // name.
    QWidget* editor = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("frmTestEditor") && window->isVisible()) {
            editor = window;
        }
    }
    QVERIFY(editor);
    // Qt shows "[*]" in a title as the mark for unsaved changes and hides it otherwise;
    // windowTitle returns it as written.
    QCOMPARE(editor->windowTitle(), QStringLiteral("Quillet Editor - ") + file + QStringLiteral("[*]"));
    QCOMPARE(s.app.document.TestFileName, file);
    QCOMPARE(s.app.document.TestTitle, QStringLiteral("Mood"));
    QVERIFY(!w.isVisible());
    QCOMPARE(s.platform.messages.size(), 1);
    // Deleted by hand, as the fixture's destructor clears away report windows but no editor.
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    delete editor;
}

void TestSession::autoReports() {
    QTemporaryDir dir;
    // The folder is set twice, as report folder in the test and as working folder. The client
    // option puts "Ann" into the file name, and updating without prompting lets completion write
    // without a dialog.
    Session s(Base + QStringLiteral("[REPORT TITLE][PROMPT CLIENT NAME][AUTOSAVE REPORT AS CLIENT]"
                                    "[UPDATE FILES WITHOUT PROMPTING][REPORT DIR]%1[/REPORT DIR]")
                         .arg(dir.path()),
              dir.path());
    s.app.ClientName = QStringLiteral("Ann");
    s.open();
    s.run(QStringLiteral("o1 s:x o2"));
    QCOMPARE(s.platform.modalDialogs, QStringList()); // the first one asks nothing
    const QString first = dir.path() + QStringLiteral("/t Ann.txt");
    // The file is the report text plus the one line end that the write adds.
    QCOMPARE(fileBytes(first), (s.window->ReportText() + "\r\n").toUtf8());
    QVERIFY(s.window->ReportText().startsWith(QLatin1String("MOOD REPORT\r\n FOR ANN\r\n")));
    QVERIFY(s.app.AlreadyReported);
    QVERIFY(reportWindows().isEmpty());

    QString proposed;
    bool noteShown = false;
    // The step is stored now and runs when the dialog opens during the "auto" step below. It
    // captures by reference, so the two variables above must outlive that step.
    s.platform.modalSteps.append([&](QDialog& dialog) {
        proposed = dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->text();
        noteShown = dialog.findChild<QLabel*>(QStringLiteral("Label2"))->isVisible();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CMDOK")), Qt::LeftButton);
    });
    s.run(QStringLiteral("auto"));
    QCOMPARE(s.platform.modalDialogs, QStringList{QStringLiteral("DialogAutoReport")});
    // "t Ann.txt" exists from the first report, so the dialog proposes the next free name, and its
    // note is visible. In the test of a cancelled report, where the first name is free, the note
    // is hidden.
    const QString second = dir.path() + QStringLiteral("/t Ann(1).txt");
    QCOMPARE(proposed, second);
    QVERIFY(noteShown);
    QCOMPARE(fileBytes(second), (s.window->ReportText() + "\r\n").toUtf8());
}

void TestSession::autoReportCancelled() {
    QTemporaryDir dir;
    // Without the option to update files silently, the report at completion goes through the
    // dialog, which the queued step cancels.
    Session s(Base +
              QStringLiteral("[NAVIGATION BUTTONS][AUTOSAVE REPORT AS CLIENT][REPORT DIR]%1[/REPORT DIR]")
                  .arg(dir.path()));
    bool noteShown = true;
    s.platform.modalSteps.append([&](QDialog& dialog) {
        noteShown = dialog.findChild<QLabel*>(QStringLiteral("Label2"))->isVisible();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
    });
    s.open();
    s.run(QStringLiteral("o1 s:x o2"));
    QCOMPARE(s.platform.modalDialogs.size(), 1);
    QVERIFY(!noteShown);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    QVERIFY(s.app.AlreadyReported); // cancelled still counts as made
    // From "Completed" Back shows question 2 and Forward question 3; answering that completes the
    // test again. The report was already dealt with, so no second dialog appears.
    s.run(QStringLiteral("back fwd o1"));
    QCOMPARE(s.caption(), QStringLiteral("Completed"));
    QCOMPARE(s.platform.modalDialogs.size(), 1);
}

void TestSession::appendThenReplaceAndEditor() {
    QTemporaryDir dir;
    Session s(Base + QStringLiteral("[REPORT TITLE][APPEND TO REPORT FILE][OPEN REPORT WHEN COMPLETED]"
                                    "[UPDATE FILES WITHOUT PROMPTING][REPORT DIR]%1[/REPORT DIR]"
                                    "[AUTOSAVE FILENAME]week.report[/AUTOSAVE FILENAME]")
                         .arg(dir.path()),
              dir.path());
    // The setting is a command line: the first word is the program, and the rest goes before the
    // report's path as arguments.
    s.app.settings.DefaultEditor = QStringLiteral("kate -n");
    const QString path = dir.path() + QStringLiteral("/week.txt");
    // Opening for writing creates the file, and the temporary object closes it again at the end of
    // the statement. Append then finds an existing file and uses its name instead of
    // "week(1).txt".
    QVERIFY(QFile(path).open(QIODevice::WriteOnly)); // an existing, empty file
    s.open();
    s.run(QStringLiteral("o1 s:x o2"));
    // Appending to an empty file leaves just this report, which makes it possible to tell a later
    // replacement from a second append.
    const QByteArray one = (s.window->ReportText() + "\r\n").toUtf8();
    QCOMPARE(fileBytes(path), one);
    QCOMPARE(s.app.document.AutosaveFileName, QStringLiteral("week"));
    QCOMPARE(s.platform.launches.size(), 1);
    QCOMPARE(s.platform.launches[0].program, QStringLiteral("kate"));
    QCOMPARE(s.platform.launches[0].arguments, QStringList({QStringLiteral("-n"), path}));

    s.run(QStringLiteral("auto")); // no step: the dialog is closed without OK
    QCOMPARE(fileBytes(path), one);
    // Unticking option 23 in the dialog switches from append to replace. OK also stores that
    // choice in the document, which is checked below.
    s.platform.modalSteps.append([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("ChkReportOptions_23"))->setChecked(false);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CMDOK")), Qt::LeftButton);
    });
    s.run(QStringLiteral("auto"));
    QCOMPARE(fileBytes(path), one); // replaced, not appended
    QVERIFY(!s.app.document.ReportOptions(23));
    // The editor is opened once for the report at completion and once for this one. The dialog
    // closed without OK launched nothing.
    QCOMPARE(s.platform.launches.size(), 2);
}

void TestSession::reportWindowAndEnding_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("ends");
    const QString ask = QStringLiteral("Report Completed - End Test Now?");
    QTest::newRow("no option 17") << QString() << QList<MessageAnswer>{} << QStringList{} << 0;
    // Option 16 answers the question in advance, so the program is asked to end without a message.
    QTest::newRow("17 with 16 ends at once")
        << QStringLiteral("[TERMINATE PROGRAM WHEN TEST COMPLETED][UPDATE FILES WITHOUT PROMPTING]")
        << QList<MessageAnswer>{} << QStringList{} << 1;
    QTest::newRow("17 asks, OK ends") << QStringLiteral("[TERMINATE PROGRAM WHEN TEST COMPLETED]")
                                      << QList<MessageAnswer>{MessageAnswer::Ok} << QStringList{ask} << 1;
    QTest::newRow("17 asks, Cancel stays")
        << QStringLiteral("[TERMINATE PROGRAM WHEN TEST COMPLETED]")
        << QList<MessageAnswer>{MessageAnswer::Cancel} << QStringList{ask} << 0;
}

void TestSession::reportWindowAndEnding() {
    QFETCH(QString, flags);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(QStringList, messages);
    QFETCH(int, ends);
    Session s(Base + "[REPORT TITLE][REPORT MULTICHOICE QUESTION ANSWERS]" + flags);
    s.platform.messageAnswers = answers;
    s.open();
    // A report can be made before the end: question 1 is answered, and the other two are listed as
    // not answered.
    s.run(QStringLiteral("o4 report"));
    const QList<QWidget*> windows = reportWindows();
    QCOMPARE(windows.size(), 1);
    // A report nobody kept yet is marked as unsaved.
    QCOMPARE(windows[0]->windowTitle(), QStringLiteral("Report for Mood[*]"));
    QVERIFY(windows[0]->isWindowModified());
    QCOMPARE(
        windows[0]->findChild<QPlainTextEdit*>(QStringLiteral("txtEdit"))->toPlainText(),
        QStringLiteral("MOOD REPORT\n\nQUESTION RESPONSES:\nQ.1 D & E\n\nQUESTIONS NOT ANSWERED: 2, 3.\n\n"));
    QCOMPARE(s.platform.messageTexts(), messages);
    // The row without option 17 has no message to look into.
    if (!messages.isEmpty()) {
        QCOMPARE(s.platform.messages[0].buttons, MessageButtons::OkCancel);
    }
    QCOMPARE(s.platform.endRequests, ends);
    // This flag belongs to automatic reports. A report shown in a window must leave it unset, or
    // completion would skip the automatic one.
    QVERIFY(!s.app.AlreadyReported);
}

void TestSession::disableAllOptions() {
    Session s(Base + QStringLiteral("[DISABLE ALL OPTIONS]"));
    FrmTest& w = s.open();
    QStringList shownMenus;
    // Hidden menus stay in the menu bar as actions, so visibility is what counts.
    for (QAction* action : w.menuBar()->actions()) {
        if (action->isVisible()) {
            shownMenus.append(action->text());
        }
    }
    QCOMPARE(shownMenus, QStringList{QStringLiteral("&Help")});
    // Their shortcuts are gone with them.
    QVERIFY(!w.findChild<QAction*>(QStringLiteral("mnuNew"))->isEnabled());
    QVERIFY(!w.findChild<QAction*>(QStringLiteral("mnutestshow_3"))->isEnabled());
}

// The Test menu's screens hide the answers, take no answer (by click or by
// key) and hide Back and Forward, whose place "Begin Test" takes; "Resume
// Test" brings the question back as it was.
void TestSession::informationScreensHideAnswers_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("buttonsBefore");
    // The first steps of a script lead to a question and the last opens an information screen; the
    // test splits them to look at the window in between. The column "frame" is the answer frame
    // that belongs to that question.
    QTest::newRow("introduction over a multiple choice") << "o1 back m1" << 0 << "011110";
    QTest::newRow("instructions over a short answer") << "o1 m2" << 1 << "010110";
    QTest::newRow("questions over a multiple choice") << "o1 s:x m3" << 0 << "010110";
}

void TestSession::informationScreensHideAnswers() {
    QFETCH(QString, script);
    QFETCH(int, frame);
    QFETCH(QString, buttonsBefore);
    Session s(Base + QStringLiteral("[NAVIGATION BUTTONS]"));
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QStringList steps = script.split(u' ');
    s.run(steps.mid(0, steps.size() - 1).join(u' '));
    const QString question = s.caption();
    const int shown = s.window->ShownQuestion();
    QCOMPARE(s.buttons(), buttonsBefore);
    s.run(steps.last());
    // The window has three answer frames, and none may show behind the information text.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!s.find(QStringLiteral("FrmAnswer_%1").arg(i))->isVisible());
    }
    // Begin appears, Back and Forward go, and the last three buttons stay as they were: "011110"
    // becomes "100110".
    QCOMPARE(s.buttons(), QStringLiteral("100") + buttonsBefore.mid(3));
    // Number keys answer nothing here.
    const SessionAnswers before = s.window->answers();
    // Sent to the focused control if there is one and to the window otherwise, as the answer that
    // had the focus is now hidden.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_2);
    QCOMPARE(s.window->answers().ChosenOption, before.ChosenOption);
    QCOMPARE(int(s.window->ShownQuestion()), shown);
    QVERIFY(s.caption() != question);
    s.run(QStringLiteral("begin"));
    QCOMPARE(s.caption(), question);
    QVERIFY(s.find(QStringLiteral("FrmAnswer_%1").arg(frame))->isVisible());
    // After resuming, Begin is hidden again and the other five buttons are as before, Back and
    // Forward included.
    QCOMPARE(s.buttons(), QStringLiteral("0") + buttonsBefore.mid(1));
    QCOMPARE(s.window->answers().ChosenOption, before.ChosenOption);
    QCOMPARE(s.window->answers().TypedAnswer, before.TypedAnswer);
}

// "Main Menu", "Quit" (the button, the File menu's, the window's close) ask
// before results that were neither reported nor exported are lost, and only
// then; SessionResultsAtRisk answers the main menu's Quit the same.
void TestSession::leavingAsksWhenResultsAreAtRisk_data() {
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("atRisk");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<bool>("left");
    // With these two options the report is written at completion without a dialog, so the results
    // are kept without further steps.
    const QString autoReport = QStringLiteral("[AUTOSAVE REPORT AS CLIENT][UPDATE FILES WITHOUT PROMPTING]");
    using Answers = QList<MessageAnswer>;
    QTest::newRow("nothing answered") << QString() << ""
                                      << "CmdQuit" << false << Answers{} << true;
    QTest::newRow("partly answered, Yes leaves") << QString() << "o1"
                                                 << "mnuNew" << true << Answers{MessageAnswer::Yes} << true;
    QTest::newRow("partly answered, No stays") << QString() << "o1"
                                               << "CmdQuit" << true << Answers{MessageAnswer::No} << false;
    QTest::newRow("completed, closing the window, No stays")
        << QString() << "o1 s:x o2"
        << "close" << true << Answers{MessageAnswer::No} << false;
    QTest::newRow("File Quit, No stays") << QString() << "o1 s:x o2"
                                         << "mnuQuit" << true << Answers{MessageAnswer::No} << false;
    QTest::newRow("File Quit, Yes ends") << QString() << "o1 s:x o2"
                                         << "mnuQuit" << true << Answers{MessageAnswer::Yes} << true;
    // A report shown keeps nothing until its window saves, prints or exports it.
    QTest::newRow("reported, not saved") << QString() << "o1 s:x o2 report"
                                         << "CmdQuit" << true << Answers{MessageAnswer::No} << false;
    QTest::newRow("report saved") << QString() << "o1 s:x o2 report save"
                                  << "CmdQuit" << false << Answers{} << true;
    QTest::newRow("report printed") << QString() << "o1 s:x o2 report print"
                                    << "CmdQuit" << false << Answers{} << true;
    // Saving keeps the answers as they were then. Two Backs and a new choice on question 1 put the
    // session at risk again, as the saved file no longer matches.
    QTest::newRow("changed after the report")
        << QStringLiteral("[NAVIGATION BUTTONS]") << "o1 s:x o2 report save back back o1"
        << "CmdQuit" << true << Answers{MessageAnswer::No} << false;
    // A report of answers since changed keeps nothing when it is saved.
    QTest::newRow("saved after a change")
        << QStringLiteral("[NAVIGATION BUTTONS]") << "o1 s:x o2 report back back o1 save"
        << "CmdQuit" << true << Answers{MessageAnswer::No} << false;
    QTest::newRow("saved by the automatic report") << autoReport << "o1 s:x o2"
                                                   << "CmdQuit" << false << Answers{} << true;
}

void TestSession::leavingAsksWhenResultsAreAtRisk() {
    QFETCH(QString, extra);
    QFETCH(QString, script);
    QFETCH(QString, how);
    QFETCH(bool, atRisk);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(bool, left);
    QTemporaryDir dir;
    Session s(Base + extra, dir.path());
    s.reportFolder = dir.path();
    FrmTest& w = s.open();
    s.run(script);
    QCOMPARE(SessionResultsAtRisk(s.app), atRisk);
    s.platform.messages.clear();
    s.platform.messageAnswers = answers;
    // Hiding a window does not close it, so it asks nothing of its own. The delete-on-close flag
    // is cleared as well, and the windows remain for the fixture to remove.
    for (QWidget* report : reportWindows()) { // a report window's own question is not this one
        report->setAttribute(Qt::WA_DeleteOnClose, false);
        report->hide();
    }
    if (how == QLatin1String("close")) {
        w.close();
    } else if (how == QLatin1String("CmdQuit")) {
        s.click(how);
    } else {
        w.findChild<QAction*>(how)->trigger();
    }
    QCOMPARE(s.platform.messageTexts(), atRisk ? QStringList{LeaveSessionQuestion} : QStringList());
    if (atRisk) {
        QCOMPARE(s.platform.messages[0].buttons, MessageButtons::YesNo);
        QVERIFY(s.platform.messages[0].safeDefault); // Enter alone keeps the session
    }
    // File Quit asks the platform to end the program, and the scripted one records that request
    // and carries on. The window can therefore still be visible after a successful Quit, and
    // leaving is judged from both signs together.
    const bool ended = s.platform.endRequests > 0;
    QCOMPARE(w.isVisible() && !ended, !left);
    if (!ended) { // the scripted platform ends nothing
        // Once the session was left nothing is at risk any more; a refused exit has to leave the
        // risk as it was, so that the next attempt asks again.
        QCOMPARE(SessionResultsAtRisk(s.app), atRisk && !left);
    }
}

// "Main Menu", "Quit" and the File menu's "Quit" ask each edited report
// window first; Cancel there keeps the session and the report open.
void TestSession::leavingAsksForEditedReportWindows_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answeredAfter"); // answered again after the report
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("left");
    QTest::newRow("Main Menu, Cancel stays") << "mnuNew" << false << MessageAnswer::Cancel << false;
    QTest::newRow("Quit button, Cancel stays") << "CmdQuit" << false << MessageAnswer::Cancel << false;
    QTest::newRow("File Quit, Cancel stays") << "mnuQuit" << false << MessageAnswer::Cancel << false;
    QTest::newRow("Main Menu, No leaves") << "mnuNew" << false << MessageAnswer::No << true;
    QTest::newRow("File Quit, No ends") << "mnuQuit" << false << MessageAnswer::No << true;
    // Here the report was made after two answers and question 3 was answered later, so the window
    // holds a report that is out of date. It must be asked about all the same.
    QTest::newRow("answered after the report, Main Menu, Cancel stays")
        << "mnuNew" << true << MessageAnswer::Cancel << false;
    QTest::newRow("answered after the report, File Quit, Cancel stays")
        << "mnuQuit" << true << MessageAnswer::Cancel << false;
}

void TestSession::leavingAsksForEditedReportWindows() {
    QFETCH(QString, how);
    QFETCH(bool, answeredAfter);
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, left);
    QTemporaryDir dir;
    Session s(Base + QStringLiteral("[REPORT TITLE]"), dir.path());
    FrmTest& w = s.open();
    s.run(answeredAfter ? QStringLiteral("o1 s:x report o2") : QStringLiteral("o1 s:x o2 report"));
    // A report window not yet saved keeps nothing, whether or not the answers
    // changed after it.
    QVERIFY(SessionResultsAtRisk(s.app));
    QCOMPARE(reportWindows().size(), 1);
    // The window may delete itself when closed, so it is watched through a QPointer and tested for
    // null before use.
    QPointer<QWidget> report = reportWindows()[0];
    auto* text = report->findChild<QPlainTextEdit*>(QStringLiteral("txtEdit"));
    text->moveCursor(QTextCursor::End);
    // Typing into the report makes it an edited text that exists nowhere else.
    QTest::keyClicks(text, QStringLiteral("seen by the tester"));
    QVERIFY(report->isWindowModified());
    const auto leave = [&] {
        if (how == QLatin1String("CmdQuit")) {
            s.click(how);
        } else {
            w.findChild<QAction*>(how)->trigger();
        }
    };
    const QString saveQuestion = QStringLiteral("Do you Want to Save Changes?");
    const QStringList questions{LeaveSessionQuestion, saveQuestion};
    s.platform.messages.clear();
    // The answers are used in order: Yes agrees to leave the session, then the row's answer goes
    // to the report window's question about saving.
    s.platform.messageAnswers = QList<MessageAnswer>{MessageAnswer::Yes, answer};
    leave();
    QCOMPARE(s.platform.messageTexts(), questions);
    const bool ended = s.platform.endRequests > 0;
    // A request to end the program comes from File Quit alone, and only when no window refused.
    // Main Menu and the Quit button close the session and return to the main menu.
    QCOMPARE(ended, left && how == QLatin1String("mnuQuit"));
    if (!left) {
        QVERIFY(w.isVisible());
        QVERIFY(report && report->isVisible());
        QVERIFY(text->toPlainText().endsWith(QStringLiteral("seen by the tester")));
        // The session stayed: leaving later asks the same questions again.
        s.platform.messages.clear();
        s.platform.messageAnswers = QList<MessageAnswer>{MessageAnswer::No};
        leave();
        // Answered No, the first question ends the attempt, so the report window is not asked this
        // time.
        QCOMPARE(s.platform.messageTexts(), QStringList{questions.first()});
        QVERIFY(w.isVisible());
    } else if (!ended) {
        QVERIFY(!w.isVisible());
        QVERIFY(!report || !report->isVisible());
    }
}

// A report that cannot be written says so, with the path and the reason;
// the completion screen repeats it.
void TestSession::autoReportFailureIsShown_data() {
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("without the dialog") << QStringLiteral("[UPDATE FILES WITHOUT PROMPTING]") << false;
    QTest::newRow("append, with the dialog") << QStringLiteral("[APPEND TO REPORT FILE]") << true;
}

void TestSession::autoReportFailureIsShown() {
    QFETCH(QString, extra);
    QFETCH(bool, dialog);
    QTemporaryDir dir;
    // A file stands where the working folder's report would go into a folder.
    const QString blocked = dir.path() + QStringLiteral("/blocked");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The working folder is given as the path of a plain file. The report's path then runs through
    // that file, and neither the folder nor the report can be made, even for an administrator.
    Session s(Base + QStringLiteral("[AUTOSAVE REPORT AS CLIENT]") + extra, blocked);
    s.app.ClientName = QStringLiteral("Ann");
    // Queued in both rows; in the row that prompts nothing no dialog opens and the step stays
    // unused.
    s.platform.modalSteps.append([](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("CMDOK")), Qt::LeftButton);
    });
    s.open();
    s.run(QStringLiteral("o1 s:x o2"));
    QCOMPARE(s.platform.modalDialogs.size(), dialog ? 1 : 0);
    const QString path = blocked + QStringLiteral("/t Ann.txt");
    QCOMPARE(s.platform.messageTexts().size(), 1);
    const QString message = s.platform.messageTexts().constFirst();
    QVERIFY2(message.startsWith(QStringLiteral("The report was not saved to ") + path + QStringLiteral(": ")),
             qPrintable(message));
    // The fixed words and the path have a known length; a message longer than that must carry a
    // reason after the colon. The wording of the reason comes from the system and is not compared.
    QVERIFY2(message.size() > QStringLiteral("The report was not saved to : ").size() + path.size(),
             "no reason given");
    QVERIFY(s.text().contains(QStringLiteral("\n\nThe report was not saved to ") + path));
    QCOMPARE(fileBytes(blocked), QByteArray()); // the file in the way is untouched
    // A failed write must not count as keeping the results.
    QVERIFY(SessionResultsAtRisk(s.app));
}

// After an automatic report without the dialog the completion screen says
// where it went.
void TestSession::completionSaysWhereTheReportWent() {
    QTemporaryDir dir;
    Session s(Base + QStringLiteral("[AUTOSAVE REPORT AS CLIENT][UPDATE FILES WITHOUT PROMPTING]"),
              dir.path());
    s.app.ClientName = QStringLiteral("Ann");
    s.open();
    s.run(QStringLiteral("o1 s:x o2"));
    const QString path = dir.path() + QStringLiteral("/t Ann.txt");
    QCOMPARE(fileBytes(path), (s.window->ReportText() + "\r\n").toUtf8());
    // The note follows the usual completion text after a blank line and ends in a full stop.
    QVERIFY2(s.text().endsWith(QStringLiteral("your responses.\n\nThe report was saved to ") + path + u'.'),
             qPrintable(s.text()));
    QCOMPARE(s.platform.messageTexts(), QStringList());
}

// A relative report folder lies in the working folder, whatever the
// process's current folder is, and the current folder is left alone.
void TestSession::relativeReportFolderFromTheWorkingFolder() {
    QTemporaryDir dir;
    const QString current = QDir::currentPath();
    // The client goes into the folder here and not into the file name, so the file is
    // "reports/2026/Ann/t.txt" with a plain "t.txt" at the end. None of the three folders exists
    // beforehand.
    Session s(Base + QStringLiteral("[UPDATE FILES WITHOUT PROMPTING][AUTOSAVE REPORT DIRECTORY AS CLIENT]"
                                    "[REPORT DIR]reports/2026[/REPORT DIR]"),
              dir.path());
    s.app.ClientName = QStringLiteral("Ann");
    s.open();
    s.run(QStringLiteral("o1 s:x o2"));
    QCOMPARE(fileBytes(dir.path() + QStringLiteral("/reports/2026/Ann/t.txt")),
             (s.window->ReportText() + "\r\n").toUtf8());
    QCOMPARE(QDir::currentPath(), current);
    QCOMPARE(s.platform.messageTexts(), QStringList());
}

// A relative name typed in the dialog is taken from the working folder, by
// the "..." chooser and by the write.
void TestSession::reportFileChooserStartsInTheWorkingFolder() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString current = QDir::currentPath();
    Session s(Base, dir.path());
    // What the file chooser will return. It is queued before the dialog opens, because the first
    // step clicks the "..." button.
    s.platform.saveAnswers.append(dir.path() + QStringLiteral("/sub/picked.txt"));
    // In the first dialog a relative name is typed, the chooser replaces it with "picked.txt", and
    // OK writes there. The second dialog keeps the typed name, so the write has to resolve it.
    s.platform.modalSteps.append([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("sub/typed.txt"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("CMDOK")), Qt::LeftButton);
    });
    s.platform.modalSteps.append([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("sub/typed.txt"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("CMDOK")), Qt::LeftButton);
    });
    s.open();
    s.run(QStringLiteral("o1 auto auto"));
    QCOMPARE(s.platform.saveRequests.size(), 1);
    // The typed "sub/typed.txt" is split for the chooser into the folder, joined to the working
    // folder, and the bare file name.
    QCOMPARE(s.platform.saveRequests[0].folder, dir.path() + QStringLiteral("/sub"));
    QCOMPARE(s.platform.saveRequests[0].fileName, QStringLiteral("typed.txt"));
    QCOMPARE(s.platform.saveRequests[0].title, QStringLiteral("Select File For Autoreport"));
    QCOMPARE(fileBytes(dir.path() + QStringLiteral("/sub/picked.txt")),
             (s.window->ReportText() + "\r\n").toUtf8());
    QCOMPARE(fileBytes(dir.path() + QStringLiteral("/sub/typed.txt")),
             (s.window->ReportText() + "\r\n").toUtf8());
    QCOMPARE(QDir::currentPath(), current);
}

// "TEST COMPLETED:" gives the moment the last question was answered, not
// the moment the report was made.
void TestSession::completedTimeIsWhenTheLastAnswerWasGiven() {
    Session s(Base + QStringLiteral("[REPORT DATE AND TIME COMPLETED]"));
    // Three moments are told apart: the start of the session, the last answer and the making of
    // the report. The clock is moved just before the step that should read it.
    const QDateTime answered(QDate(2026, 3, 14), QTime(9, 26, 53));
    const QDateTime later(QDate(2026, 3, 15), QTime(17, 5, 1));
    s.platform.fixedClock.at = later.addDays(-3); // the session began before
    s.open();
    s.run(QStringLiteral("o1 s:x"));
    s.platform.fixedClock.at = answered;
    s.run(QStringLiteral("o2"));
    s.platform.fixedClock.at = later;
    s.run(QStringLiteral("report"));
    const ReportMoment moment = ReportMomentAt(answered);
    const QString expected =
        QStringLiteral("\r\nTEST COMPLETED: ") + moment.time + QStringLiteral("   ") + moment.date;
    QVERIFY2(s.window->ReportText().contains(expected), qPrintable(s.window->ReportText()));
    // Guards the test itself: if both moments printed alike, the check above could not tell which
    // one was used.
    QVERIFY(ReportMomentAt(later).time != moment.time);
}

void TestSession::helpAndQuit() {
    Session s(Base + Instructions);
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F1);
    w.findChild<QAction*>(QStringLiteral("hlpy"))->trigger();
    QCOMPARE(s.platform.helpTopics, QStringList({QStringLiteral("session"), QStringLiteral("session")}));
    s.run(QStringLiteral("begin o1 report"));
    QCOMPARE(reportWindows().size(), 1);
    // The report was only shown: leaving asks, then so does its window.
    s.platform.messageAnswers = {MessageAnswer::Yes, MessageAnswer::No};
    // Both answers are queued above, Yes for leaving the session and No for saving the report, and
    // the click uses them in that order.
    s.click(QStringLiteral("CmdQuit"));
    QCOMPARE(s.platform.messageTexts(),
             QStringList({LeaveSessionQuestion, QStringLiteral("Do you Want to Save Changes?")}));
    QVERIFY(!w.isVisible());
    // Quit closes the session and its report window and brings back the main menu; it does not ask
    // for the program to end.
    QVERIFY(s.mainMenu.isVisible());
    QVERIFY(reportWindows().isEmpty());
    QCOMPARE(s.platform.endRequests, 0);
}

// A test that has an answer template but no question says that it has no
// questions, with no error, and offers nothing to answer or report; the
// Test menu screens and "Resume Test" come back to it.
void TestSession::testWithoutQuestions_data() {
    QTest::addColumn<QString>("instructions");
    QTest::newRow("without instructions") << QString();
    QTest::newRow("with instructions, after Begin Test") << Instructions;
}

void TestSession::testWithoutQuestions() {
    QFETCH(QString, instructions);
    // The template alone would offer answers to click. It must not make the session treat the test
    // as having a question to show.
    Session s(QStringLiteral("[TITLE]Empty[/TITLE][TEMPLATE][A]Yes[v=1][/A][/TEMPLATE]") + instructions);
    s.open();
    if (!instructions.isEmpty()) {
        QCOMPARE(s.caption(), QStringLiteral("INSTRUCTIONS"));
        s.run(QStringLiteral("begin"));
    }
    // Used twice, before and after a visit to the introduction. A failed check inside returns from
    // the lambda and leaves the test marked as failed.
    const auto noQuestions = [&s] {
        QCOMPARE(s.caption(), QStringLiteral("NO QUESTIONS"));
        QCOMPARE(s.text(), QStringLiteral("The test 'Empty' has no questions: there is nothing to answer."));
        QCOMPARE(s.buttons(), QStringLiteral("000000"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(s.find(QStringLiteral("FrmAnswer_%1").arg(i))->isHidden());
        }
    };
    noQuestions();
    // Begin is hidden on the empty screen but shown on the introduction, and pressing it leads
    // back to the same message.
    s.run(QStringLiteral("m1 begin"));
    noQuestions();
    QCOMPARE(s.platform.messageTexts(), QStringList());
    QCOMPARE(s.window->answers().FurthestAnswered, Number(0));
}

void TestSession::testOptionsDialog_data() {
    QTest::addColumn<QString>("questions");
    QTest::addColumn<QString>("enabled"); // boxes 1..6, 9, 12, 13 and the scoring group
    // Read in the order of the column's comment: boxes 1, 4, 5, 6 and 9 can be ticked, while 2, 3,
    // 12 and 13 cannot, and the scoring group is on. The title is all the text this test has, and
    // it has no typed answers.
    QTest::newRow("multiple choice, sub-scale, title only")
        << QStringLiteral("[SUBSCALES][S]S[/S][/SUBSCALES][Q]a[A]x[v=1][/A][SS=1][/Q]") << "100111100 1";
    // Without sub-scales box 5 goes off, and the short answer turns box 12 on.
    QTest::newRow("multiple choice without sub-scales")
        << QStringLiteral("[Q]a[A]x[v=1][/A][/Q][Q]b[QT]2[/QT][/Q]") << "100101110 1";
    QTest::newRow("no multiple choice") << QStringLiteral("[Q]b[QT]3[/QT][/Q]") << "100000001 0";
}

void TestSession::testOptionsDialog() {
    QFETCH(QString, questions);
    QFETCH(QString, enabled);
    Session s(QStringLiteral("[TITLE]T[/TITLE][REPORT ANALYSIS]") + questions);
    FrmTest& w = s.open();
    QString states;
    // The first dialog changes one report option and one test option and is cancelled; the second
    // makes the same changes and is confirmed. The document is checked after each, so that edits
    // reach it through OK alone.
    s.platform.modalSteps.append([&](QDialog& dialog) {
        for (int i : {1, 2, 3, 4, 5, 6, 9, 12, 13}) {
            states += dialog.findChild<QCheckBox*>(QStringLiteral("ChkReportOptions_%1").arg(i))->isEnabled()
                          ? u'1'
                          : u'0';
        }
        states += u' ';
        states += dialog.findChild<QGroupBox*>(QStringLiteral("Frame16"))->isEnabled() ? u'1' : u'0';
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("ChkReportOptions_9"))->isChecked());
        dialog.findChild<QCheckBox*>(QStringLiteral("ChkReportOptions_9"))->setChecked(false);
        dialog.findChild<QCheckBox*>(QStringLiteral("ChkTestOptions_1"))->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
    });
    s.platform.modalSteps.append([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("ChkReportOptions_9"))->setChecked(false);
        dialog.findChild<QCheckBox*>(QStringLiteral("ChkTestOptions_1"))->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    QAction* mnut = w.findChild<QAction*>(QStringLiteral("mnut"));
    mnut->trigger();
    QCOMPARE(states, enabled);
    // Option 9 was switched on by the flag in the test's text, so finding it still set shows that
    // Cancel discarded the change.
    QVERIFY(s.app.document.ReportOptions(9));
    QVERIFY(!s.app.document.TestOptions(1));
    mnut->trigger();
    QCOMPARE(s.platform.modalDialogs,
             QStringList({QStringLiteral("frmOptionsTest"), QStringLiteral("frmOptionsTest")}));
    QVERIFY(!s.app.document.ReportOptions(9));
    QVERIFY(s.app.document.TestOptions(1));
    // The question on screen keeps its report buttons until the next one.
    QVERIFY(!s.find(QStringLiteral("CmdReport"))->isHidden());
}

// Client mode: full screen, no menus and no administrator's buttons or
// messages until the test is completed and the administrator takes over.
void TestSession::clientMode() {
    QTemporaryDir dir;
    Session s(Base + QStringLiteral("[NAVIGATION BUTTONS][COMPLETION MESSAGE]Thank you.[/COMPLETION MESSAGE]"
                                    "[AUTOSAVE REPORT AS CLIENT][UPDATE FILES WITHOUT PROMPTING]"),
              dir.path());
    // Read when the window opens, so it has to be set first.
    s.app.settings.ClientMode = true;
    s.app.ClientName = QStringLiteral("Ann");
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.isFullScreen());
    QVERIFY(!w.menuBar()->isVisible());
    // Hidden menus keep no shortcuts: Ctrl+E (Edit Current Test) does nothing.
    for (QAction* action : w.menuBar()->findChildren<QAction*>()) {
        QVERIFY2(!action->isEnabled() || action->objectName() == QLatin1String("hlpy") ||
                     action->objectName() == QLatin1String("mnuhelpabout") || action->objectName().isEmpty(),
                 qPrintable(action->objectName()));
    }
    QCOMPARE(s.buttons(), QStringLiteral("000000")); // Begin, Back, Forward, Report, Auto, Export
    s.run(QStringLiteral("o1"));
    // Back is left to the client because the test asks for navigation; the report and export
    // buttons stay away.
    QCOMPARE(s.buttons(), QStringLiteral("010000"));
    s.run(QStringLiteral("s:x o2"));
    QCOMPARE(s.caption(), QStringLiteral("Completed"));
    // The client reads the completion message, not where the report went,
    // and nothing was written yet.
    QCOMPARE(s.text(), ToWidgetText(ClientCompletionText(s.app.document)));
    // The client sees the test's own message and the keys with which the administrator takes over.
    QVERIFY(s.text().contains(QStringLiteral("Thank you.")));
    QVERIFY(s.text().contains(TakeOverKeys));
    QCOMPARE(s.buttons(), QStringLiteral("010000"));
    QVERIFY(!s.find(QStringLiteral("CmdSavePdf"))->isVisibleTo(&w));
    // The silent automatic report would normally be written at completion. In client mode it
    // waits, so the file must not exist yet.
    const QString path = dir.path() + QStringLiteral("/t Ann.txt");
    QVERIFY(!QFile::exists(path));
    QCOMPARE(s.platform.messageTexts(), QStringList());

    // The administrator takes over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // Taking over brings back the menus and their actions and the report buttons, makes the
    // postponed automatic report, and replaces the client's text with the usual completion text
    // and the note of where the report went.
    QVERIFY(w.AdministratorPresent());
    QVERIFY(w.menuBar()->isVisible());
    QVERIFY(w.findChild<QAction*>(QStringLiteral("edittest"))->isEnabled());
    QCOMPARE(s.buttons(), QStringLiteral("010110"));
    QVERIFY(s.find(QStringLiteral("CmdSavePdf"))->isVisibleTo(&w));
    QVERIFY(QFile::exists(path));
    QVERIFY2(s.text().startsWith(ToWidgetText(CompletionText(s.app.document))), qPrintable(s.text()));
    QVERIFY(s.text().endsWith(QStringLiteral("The report was saved to ") + path + u'.'));
    // The report just written keeps the results, so leaving now would ask nothing.
    QVERIFY(!SessionResultsAtRisk(s.app));
}

// Before the end a session in client mode asks before it is left, answered
// or not; after the administrator took over only unkept results ask.
void TestSession::clientModeLeavingBeforeTheEnd_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("takeOver");
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("left");
    QTest::newRow("nothing answered, No stays")
        << "" << false << LeaveUnfinishedQuestion << MessageAnswer::No << false;
    QTest::newRow("partly answered, Yes leaves")
        << "o1" << false << LeaveUnfinishedQuestion << MessageAnswer::Yes << true;
    // A completed session gets the ordinary question about unkept results, since the automatic
    // report is not made until someone takes over.
    QTest::newRow("completed, not taken over")
        << "o1 s:x o2" << false << LeaveSessionQuestion << MessageAnswer::No << false;
    QTest::newRow("completed and taken over, kept by the automatic report")
        << "o1 s:x o2" << true << QString() << MessageAnswer::Yes << true;
    // Before the last answer the takeover has no effect, so the question stays the one for an
    // unfinished session and the client cannot reach the menus this way.
    QTest::newRow("the key before the end takes nothing over")
        << "o1" << true << LeaveUnfinishedQuestion << MessageAnswer::No << false;
}

void TestSession::clientModeLeavingBeforeTheEnd() {
    QFETCH(QString, script);
    QFETCH(bool, takeOver);
    QFETCH(QString, question);
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, left);
    QTemporaryDir dir;
    Session s(Base + Instructions +
                  QStringLiteral("[AUTOSAVE REPORT AS CLIENT][UPDATE FILES WITHOUT PROMPTING]"),
              dir.path());
    s.app.settings.ClientMode = true;
    FrmTest& w = s.open();
    // The test has instructions, so each script that answers something has to press Begin first.
    s.run(script.isEmpty() ? QString() : QStringLiteral("begin ") + script);
    if (takeOver) {
        w.takeOver();
    }
    s.platform.messages.clear();
    s.platform.messageAnswers = {answer};
    s.click(QStringLiteral("CmdQuit"));
    // An empty entry in the table means that no message may appear, and leaving goes straight
    // through.
    QCOMPARE(s.platform.messageTexts(), question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(!w.isVisible(), left);
}

// A report shown in its window keeps the session's results only once the
// window saved, printed or exported it; until then closing it asks.
void TestSession::shownReportKeepsOnlyOnceKept_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("closed unedited, No") << "close" << false;
    QTest::newRow("saved") << "mnufilesave" << true;
    QTest::newRow("printed") << "MnuFilePrint" << true;
    // The printer is switched off for this row. A print that failed has kept nothing, and the
    // window must stay marked as unsaved.
    QTest::newRow("printing failed") << "print fails" << false;
    QTest::newRow("saved as PDF") << "mnufilesavepdf" << true;
    QTest::newRow("saving cancelled") << "save cancelled" << false;
    QTest::newRow("pasted into the word processor") << "pasteword" << true;
}

void TestSession::shownReportKeepsOnlyOnceKept() {
    QFETCH(QString, how);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    Session s(Base + QStringLiteral("[REPORT TITLE]"), dir.path());
    s.open();
    s.run(QStringLiteral("o1 s:x o2 report"));
    QCOMPARE(reportWindows().size(), 1);
    QPointer<QWidget> report = reportWindows()[0];
    QVERIFY(report->isWindowModified());
    QVERIFY(SessionResultsAtRisk(s.app));
    const QString saveQuestion = QStringLiteral("Do you Want to Save Changes?");
    s.platform.messages.clear();
    if (how == QLatin1String("close")) {
        s.platform.messageAnswers = {MessageAnswer::No};
        report->close();
        QCOMPARE(s.platform.messageTexts(), QStringList{saveQuestion});
        QCOMPARE(s.platform.messages[0].buttons, MessageButtons::YesNoCancel);
        QVERIFY(!report || !report->isVisible());
    } else {
        // Set for each row before the action runs; the other rows have a printer.
        s.platform.printerAvailable = how != QLatin1String("print fails");
        // A file name is queued for the two saving rows only. In the cancelled row the platform
        // has no answer to give, which counts as closing the chooser without a choice.
        if (how == QLatin1String("mnufilesave") || how == QLatin1String("mnufilesavepdf")) {
            s.platform.saveAnswers = {dir.filePath(
                how == QLatin1String("mnufilesave") ? QStringLiteral("r.txt") : QStringLiteral("r.pdf"))};
        }
        const QString action = how == QLatin1String("print fails")      ? QStringLiteral("MnuFilePrint")
                               : how == QLatin1String("save cancelled") ? QStringLiteral("mnufilesave")
                                                                        : how;
        report->findChild<QAction*>(action)->trigger();
        // The window's mark for unsaved changes and the session's risk follow the same event, so
        // both are compared with the same column.
        QCOMPARE(!report->isWindowModified(), kept);
        // A kept report closes without a question; an unkept one asks.
        s.platform.messages.clear();
        s.platform.messageAnswers = {MessageAnswer::No};
        report->close();
        QCOMPARE(s.platform.messageTexts(), kept ? QStringList() : QStringList{saveQuestion});
    }
    // Closing the report window and answering No does not keep the results, and the session still
    // has to warn.
    QCOMPARE(SessionResultsAtRisk(s.app), !kept);
    // Leaving the session asks exactly when nothing kept the results.
    s.platform.messages.clear();
    s.platform.messageAnswers = {MessageAnswer::No};
    s.click(QStringLiteral("CmdQuit"));
    QCOMPARE(s.platform.messageTexts(), kept ? QStringList() : QStringList{LeaveSessionQuestion});
}

// The report window's Save proposes "<test> <client>.txt" in the working
// folder, as its Save as PDF does; a preview of the test's texts asks nothing.
void TestSession::reportSaveProposesTestAndClient() {
    QTemporaryDir dir;
    Session s(Base + QStringLiteral("[REPORT TITLE][PROMPT CLIENT NAME]"), dir.path());
    // The slash would start a folder, so it becomes "_" in the proposed name.
    s.app.ClientName = QStringLiteral("Ann / B");
    s.open();
    s.run(QStringLiteral("o1 s:x o2 report"));
    QWidget* report = reportWindows().last();
    report->findChild<QAction*>(QStringLiteral("mnufilesave"))->trigger();
    QCOMPARE(s.platform.saveRequests.size(), 1);
    // The report window proposes the test's title, "Mood". Automatic reports in this fixture use
    // the file's base name "t" instead.
    QCOMPARE(s.platform.saveRequests[0].fileName, QStringLiteral("Mood Ann _ B.txt"));
    QCOMPARE(s.platform.saveRequests[0].folder, dir.path());
    report->findChild<QAction*>(QStringLiteral("mnufilesavepdf"))->trigger();
    QCOMPARE(s.platform.saveRequests[1].fileName, QStringLiteral("Mood Ann _ B.pdf"));

    // Opened through the navigator without a report behind it. Such a window starts unmodified and
    // closes without a question.
    QWidget* preview = s.navigator.showText(QStringLiteral("Mood - Introduction"), QStringLiteral("Hello"));
    QVERIFY(!preview->isWindowModified());
    s.platform.messages.clear();
    preview->close();
    QCOMPARE(s.platform.messageTexts(), QStringList());
}

// Ctrl++, Ctrl+- and Ctrl+0 change the text size of the question and the
// answers, and the settings remember it for the next session.
void TestSession::textSizeKeys() {
    Session s(Base);
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* option = s.find<AnswerButton>(QStringLiteral("Opt_1"));
    auto* question = s.find(QStringLiteral("TxtQuest"));
    auto* quit = s.find(QStringLiteral("CmdQuit"));
    // The designed sizes are noted first, because the later checks compare with multiples of them.
    const qreal designed = option->font().pointSizeF();
    const int quitSize = quit->font().pointSize();
    const int optionHeight = option->height();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.TextSize(), 110);
    // "=" counts as plus, since on many keyboards "+" needs Shift, and so does the plus of the
    // keypad. Three presses together lead from 100 over 110 and 125 to 150.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(w.TextSize(), 150);
    QCOMPARE(option->font().pointSizeF(), designed * 1.5);
    QCOMPARE(question->font().pointSizeF(), designed * 1.5);
    QCOMPARE(quit->font().pointSize(), quitSize); // the window's own controls stay
    QVERIFY(option->height() >= optionHeight);
    // The size goes to the settings and to the platform's store at once, not when the window
    // closes. The store keeps it as text.
    QCOMPARE(s.platform.store.values.value(QStringLiteral("sessionTextSize")), QStringLiteral("150"));
    QCOMPARE(s.app.settings.SessionTextSize, 150);
    // Still answerable, with the larger text.
    s.run(QStringLiteral("o2"));
    QCOMPARE(s.caption(), QStringLiteral("Question 2 of 3"));
    QCOMPARE(s.find(QStringLiteral("txtanswer_0"))->font().pointSizeF(), designed * 1.5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w.TextSize(), 125);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w.TextSize(), 100);
    QCOMPARE(s.window->answers().TypedAnswer[2], QString()); // Ctrl+0 typed nothing
    // Ten presses are more than there are steps, so the size has to stop at the smallest without
    // an error.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
    }
    QCOMPARE(w.TextSize(), SessionTextSizes().front());
    // One step up from the smallest size gives the 90 that the next window has to start with, a
    // value different from the default 100.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    // The next session starts at the size remembered.
    delete s.window;
    // The same settings and store are used again with a new window, as when a client starts the
    // next session.
    FrmTest& next = s.open();
    QCOMPARE(next.TextSize(), 90);
}

// Back shows an answered question with the focus on the chosen answer.
void TestSession::focusAfterBackOnTheChosenAnswer() {
    Session s(Base + QStringLiteral("[NAVIGATION BUTTONS]"));
    FrmTest& w = s.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The last option is chosen, so focus on it cannot be confused with the usual start on option
    // 1.
    s.run(QStringLiteral("o4 s:x"));
    s.run(QStringLiteral("back back"));
    QCOMPARE(s.caption(), QStringLiteral("Question 1 of 3"));
    QTRY_VERIFY(s.find(QStringLiteral("Opt_4"))->hasFocus());
    // An unanswered question starts at its first answer.
    s.run(QStringLiteral("fwd fwd"));
    // Forward leads from question 1 over the answered question 2 to question 3, which has no
    // answer yet.
    QCOMPARE(s.caption(), QStringLiteral("Question 3 of 3"));
    QTRY_VERIFY(s.find(QStringLiteral("Opt_1"))->hasFocus());
}

// The session says once that the number keys pick the answers: on the first
// multiple-choice question, and never again.
void TestSession::numberKeysHintOnce() {
    // Starts with a short answer, where number keys are typed as text and a hint about them would
    // be wrong. Two multiple-choice questions follow, to see the hint come and go.
    Session s(QStringLiteral("[TITLE]Hint[/TITLE][Q]Name[QT]2[/QT][/Q]"
                             "[Q]Pick[A]a[v=1][/A][A]b[v=2][/A][/Q][Q]Again[A]c[v=1][/A][/Q]"));
    FrmTest& w = s.open();
    auto* hint = s.find<QLabel>(QStringLiteral("lblKeyHint"));
    QVERIFY(!hint->isVisibleTo(&w)); // a short answer first
    s.run(QStringLiteral("s:x"));
    QVERIFY(hint->isVisibleTo(&w));
    QVERIFY(hint->text().contains(QStringLiteral("1 to 9")));
    // Recorded as soon as the hint is shown, so it does not return even if the session is broken
    // off at this question.
    QCOMPARE(s.platform.store.values.value(QStringLiteral("numberKeysHintShown")), QStringLiteral("True"));
    // The hint shares the top of the window with the caption line, and neither may cover the
    // other.
    QVERIFY(!s.find(QStringLiteral("framequest"))->geometry().intersects(hint->geometry()));
    s.run(QStringLiteral("o1"));
    QVERIFY(!hint->isVisibleTo(&w));
    // A second session with the same store goes to the same question and has to stay without the
    // hint.
    delete s.window;
    s.open();
    s.run(QStringLiteral("s:x"));
    QVERIFY(!s.find(QStringLiteral("lblKeyHint"))->isVisibleTo(s.window));
}

// Unlike the two report tests this one needs a full QApplication, as it builds windows and sends
// them mouse and key events.
QTEST_MAIN(TestSession)
#include "test_session.moc"
