// The session window: gives the current test to a client, one question at a
// time, and reports, saves and exports the results.
#pragma once

#include "core/sessionanswers.h"

#include <QMainWindow>
#include <QMap>
#include <QPushButton>
#include <QRectF>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTextEdit;

namespace quillet {

struct AppState;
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
    void autosavetextreport();
    // mode 1 appends, 2 creates or replaces.
    void WriteReportFile(const QString& path, int mode);

    // The session's state, for the report and the export.
    const SessionAnswers& answers() const { return session; }
    Number ShownQuestion() const { return shownQuestion; }
    const QString& ReportText() const { return reportText; }

    // Layout values in twips, and the window's font size in points.
    int AnswerAreaHeight() const { return answerAreaHeight; }
    int OptionButtonHeight() const { return optionButtonHeight; }
    int FontPointSize() const { return fontPointSize; }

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
    // Places a control at a rectangle in twips of the unscaled window; the
    // window's current scale is applied.
    void place(QWidget* control, double left, double top, double width, double height);
    void setTop(QWidget* control, double top);
    void setHeight(QWidget* control, double height);
    void applyGeometry(QWidget* control);
    void showFrame(int index);
    void showOnlyFrame(int index);
    void setQuestionText(const QString& text, bool centred, double height);
    void displayQuestion(Number n);

    AppState& app;
    SessionAnswers session;
    Number shownQuestion = 1;
    QString reportText;
    int answerAreaHeight = 0;
    int optionButtonHeight = 0;
    int fontPointSize = 12;
    QSize minWindowSize;
    QSize lastScaleSize; // invalid: nothing recorded yet
    double scaleX = 1.0;
    double scaleY = 1.0;
    bool unloaded = false;
    QMap<QWidget*, QRectF> design; // twips, unscaled

    GradientWidget* background = nullptr;
    QLabel* framequest = nullptr;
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
    QMenu* mnutest = nullptr;
    QMenu* mnuint = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuhelp = nullptr;
};

} // namespace quillet
