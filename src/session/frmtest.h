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
class CaptionLine : public QLabel {
    Q_OBJECT
public:
    explicit CaptionLine(QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    // The text as it fits the line's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    void layoutAnswerArea();
    void showOnlyFrame(int index);
    void hideAnswerControls();
    void setQuestionText(const QString& text, bool centred, double height);
    void setQuestionTextHeight(double height);
    void displayQuestion(Number n);
    void showNoQuestions();
    void applyButtons(const CommandButtonChanges& changes);
    void answered();
    void buildReport();
    // Writes ReportText to path, appended or replacing the file (the planned
    // folder made first when path goes into it), and opens it in the editor
    // with option 24.
    AutoReportOutcome WriteReportFile(const QString& path, ReportFileMode mode, const PlannedFile& planned);
    // False when the user chose to stay in a session whose results would be
    // lost.
    bool mayLeave();
    // Keyboard: access keys of the visible buttons, number keys, Enter.
    QPushButton* accessKeyButton(const QKeyEvent& key) const;
    bool answerByKey(QObject* watched, const QKeyEvent& key);

    AppState& app;
    SessionAnswers session;
    SessionLayout layout;
    TwipsPlacement placement;
    Number shownQuestion = 1;
    QString reportText;
    // The question text's designed height on the screen shown.
    double questionTextHeight = SessionLayout::QuestionTextHeight;
    QSize minWindowSize;
    QSize lastScaleSize; // invalid: nothing recorded yet
    bool unloaded = false;
    bool leaveConfirmed = false;
    // Back and Forward as they were before an information screen hid them.
    std::optional<std::pair<bool, bool>> navigationBeforeInformation;

    GradientWidget* background = nullptr;
    QScrollArea* answerArea = nullptr;
    QWidget* canvas = nullptr;
    CaptionLine* framequest = nullptr;
    QTextEdit* TxtQuest = nullptr;
    QGroupBox* FrmAnswer[3] = {};
    AnswerButton* Opt[OptionCapacity + 1] = {};
    QLineEdit* txtanswer0 = nullptr;
    QPlainTextEdit* txtanswer1 = nullptr;
    QPushButton* Label1[2] = {};
    QPushButton* CmdBegin = nullptr;
    QPushButton* CmdBack = nullptr;
    QPushButton* CmdForward = nullptr;
    QPushButton* autoButton = nullptr;
    QPushButton* CmdReport = nullptr;
    QPushButton* CmdExport = nullptr;
    QPushButton* CmdQuit = nullptr;
    QPushButton* CmdSavePdf = nullptr; // on the completion screen
    // The session's report as a PDF, at the moment the report gives.
    PdfReportContent reportPdf() const;
    QMenu* mnutest = nullptr;
    QMenu* mnuint = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuhelp = nullptr;
};

} // namespace quillet
