// The session window: gives the current test to a client, one question at a
// time, and reports, saves and exports the results.
//
// The window-free rules live beside it: where Back and Forward lead and which
// buttons each screen shows (core/sessionnavigation.h), the layout in twips
// (session/sessionlayout.h), the report (core/report.h) and where automatic
// reports go (core/autoreport.h).
#pragma once

#include "core/autoreport.h"
#include "core/pdfreport.h"
#include "core/sessionanswers.h"
#include "session/sessionlayout.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <optional>

class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTextEdit;

namespace quillet {

struct AppState;
struct CommandButtonChanges;
class GradientWidget;

// An answer button: its caption wraps inside the button, it is bold when it
// is the chosen answer, and a held-down key does not answer one question
// after the other.
class AnswerButton : public QPushButton {
    Q_OBJECT
public:
    explicit AnswerButton(QWidget* parent = nullptr);
    // The caption as shown; "&" in it is a character, never an access key.
    void setCaption(const QString& caption);
    const QString& caption() const { return captionText; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString captionText;
};

// The caption line above the question: one line that ends in "…" where the
// text is wider than the line (a long title with "- Questions"), the whole
// text in its tool tip. text() is always the whole text.
//
// A line given a shorter text shows that one instead where the whole text
// is too wide, and nothing where the shorter one is too: its words are never
// cut.
class CaptionLine : public QLabel {
    Q_OBJECT
public:
    explicit CaptionLine(QWidget* parent = nullptr);
    void setCaption(const QString& caption, const QString& shorter = QString());
    const QString& shorterText() const { return shorter; }
    // The text as it fits the line's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString shorter;
};

// What an automatic report did with the file.
struct AutoReportOutcome {
    enum class Result { NotWritten, Written, Failed };
    Result result = Result::NotWritten;
    QString path;   // the file written or tried
    QString reason; // why it failed
    bool askedUser = false;
};

class FrmTest : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmTest(AppState& app, QWidget* parent = nullptr);
    ~FrmTest() override;

    // Commands, named after the control and event that run them.
    void CmdBegin_Click();
    void CmdBack_Click();
    void CmdForward_Click();
    void Opt_Click(int index);
    void Label1_Click(int index);
    void auto_Click();
    void CmdReport_Click();
    void CmdSavePdf_Click();
    void CmdQuit_Click();
    void mnuNew_Click();
    void edittest_Click();
    void mnuQuit_Click();
    void mnutestshow_Click(int index);
    void mnuclient_Click();
    void mnugeneraloptions_Click();
    void mnut_Click();
    void hlpy_Click();
    void mnuhelpabout_Click();

    void ShowInstructions();
    void DisplayQuestion(Number n);
    void ShowCompletion();
    void PaintBackground();
    // Proposes the file, asks in DialogAutoReport unless the test says not
    // to, builds the report and writes it; a failure is shown with the path
    // and the reason.
    AutoReportOutcome autosavetextreport();

    // The session's state, for the report and the export.
    const SessionAnswers& answers() const { return session; }
    Number ShownQuestion() const { return shownQuestion; }
    const QString& ReportText() const { return reportText; }

    // Layout values in twips, and the window's font size in points.
    int AnswerAreaHeight() const { return layout.answerAreaHeight; }
    int OptionButtonHeight() const { return layout.optionButtonHeight; }
    int FontPointSize() const { return layout.fontPointSize; }

    // The text size of the question and the answers, in percent of the
    // designed size (Ctrl++, Ctrl+- and Ctrl+0; remembered in the settings).
    int TextSize() const { return textSize; }
    // One size larger (direction > 0) or smaller (< 0), or the designed size
    // (0).
    void changeTextSize(int direction);

    // Client mode (a program setting): the window fills the screen, and the
    // menus, Report, Export, Auto-Report and what completion does by itself
    // wait until the test is completed and the administrator takes over
    // (TakeOverKeys on the completion screen).
    bool ClientMode() const { return clientMode; }
    bool AdministratorPresent() const { return administratorPresent; }
    void takeOver();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the window shows; every control's state follows from it and from
    // the session (updateControls).
    enum class Screen { Instructions, Question, Information, Completed, NoQuestions };
    // The command buttons as the screens left them: shown or hidden, kept
    // while an information screen puts Begin in place of Back and Forward.
    struct ButtonsShown {
        bool back = false;
        bool forward = false;
        bool report = false;
        bool autoReport = false;
        bool exportResults = false;
        void apply(const CommandButtonChanges& changes);
    };

    // The spreadsheet export, by its button and at completion. The Export
    // button shows only when a spreadsheet engine is there (exportAvailable()).
    void CmdExport_Click();
    bool exportAvailable() const;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void buildControls();
    void buildMenus();
    void sizeWindow();
    // Lays out the controls for the test at the text size: fonts, answer
    // button heights (for captions `captionWidth` pixels wide) and the
    // answer area.
    void layoutForTextSize(int captionWidth);
    void layoutAnswerArea();
    // The width in pixels an answer button's caption has as placed, at most
    // the designed one.
    int answerCaptionWidth() const;
    // Frame 0 as high as the answers of the question shown need.
    void placeShownChoiceFrame();
    // The chosen answer of the question shown in bold, the others not.
    void markChosenAnswer();
    void showOnlyFrame(int index);
    void setQuestionText(const QString& text, bool centred, double height);
    void setQuestionTextHeight(double height);
    void displayQuestion(Number n);
    void showNoQuestions();
    void showInformation(const QString& caption, const QString& text);
    // Shows and hides the command buttons, the menus, the completion
    // screen's button and the number keys' hint from the state.
    void updateControls();
    // Option i of the question shown can be chosen.
    bool offersOption(int i) const;
    void answered();
    // What the completion screen starts by itself: the export and the
    // automatic report (in client mode once the administrator took over).
    void completionAutomation();
    void showCompletionText();
    QDateTime reportMoment() const;
    void buildReport(const QDateTime& at);
    // Writes ReportText to path, appended or replacing the file (the planned
    // folder made first when path goes into it), and opens it in the editor
    // with option 24.
    AutoReportOutcome WriteReportFile(const QString& path, ReportFileMode mode, const PlannedFile& planned);
    // False when the user chose to stay in a session whose results would be
    // lost, or (client mode) in a test not completed yet.
    bool mayLeave();
    // Keyboard: access keys of the visible buttons, number keys, Enter, the
    // text size and the administrator's key.
    QPushButton* accessKeyButton(const QKeyEvent& key) const;
    bool answerByKey(QObject* watched, const QKeyEvent& key);
    // The text size key pressed: +1, -1, 0 for the designed size; none.
    std::optional<int> textSizeKey(const QKeyEvent& key) const;
    bool isTakeOverKey(const QKeyEvent& key) const;
    // The text size keys and the administrator's key, wherever the focus is.
    bool handleWindowKey(const QKeyEvent& key);
    // The session's report as a PDF, at the moment the report gives.
    PdfReportContent reportPdf(const QDateTime& at) const;

    AppState& app;
    SessionAnswers session;
    SessionLayout layout;
    TwipsPlacement placement;
    Screen screenShown = Screen::Instructions;
    ButtonsShown shownButtons;
    Number shownQuestion = 1;
    // The questions have begun: Begin reads "&Resume Test".
    bool begun = false;
    // The last question was answered at least once.
    bool completed = false;
    bool clientMode = false;
    bool administratorPresent = true;
    int textSize = 100;
    // The caption width the answer buttons' height was fitted to (pixels).
    int fittedCaptionWidth = 0;
    // The answer buttons the question shown uses in frame 0 (0: none).
    int choiceFrameOptions = 0;
    // Where the completion's automatic report went, below the completion text.
    QString completionNote;
    // The question on which the number keys' hint shows (0: none).
    Number keyHintQuestion = 0;
    QString reportText;
    // The question text's designed height on the screen shown.
    double questionTextHeight = SessionLayout::QuestionTextHeight;
    QSize minWindowSize;
    QSize lastScaleSize; // invalid: nothing recorded yet
    // The inner area at the designed size (sizeWindow), where the scale is 1.
    QSize designedInner;
    bool unloaded = false;
    bool leaveConfirmed = false;

    GradientWidget* backgroundArea = nullptr;
    QScrollArea* answerArea = nullptr;
    QWidget* canvas = nullptr;
    CaptionLine* captionLine = nullptr;
    CaptionLine* keyHint = nullptr;
    QTextEdit* questionText = nullptr;
    QGroupBox* answerFrames[3] = {};
    AnswerButton* answerButtons[OptionCapacity + 1] = {};
    QLineEdit* shortAnswerBox = nullptr;
    QPlainTextEdit* longAnswerBox = nullptr;
    QPushButton* submitButtons[2] = {};
    QPushButton* beginButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QPushButton* autoReportButton = nullptr;
    QPushButton* reportButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* quitButton = nullptr;
    QPushButton* savePdfButton = nullptr; // on the completion screen
    QMenu* fileMenu = nullptr;
    QAction* normClearAction = nullptr; // "Clear Norm Group", in fileMenu
    QMenu* testMenu = nullptr;
    QMenu* optionsMenu = nullptr;
    QMenu* helpMenu = nullptr;
};

} // namespace quillet
