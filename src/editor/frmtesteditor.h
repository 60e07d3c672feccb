// The test editor window: a home page and eight tab pages over the shared
// test document, the File, Edit, Options and Help menus, and saving.
//
// The window holds no copy of the test: every control is filled from the
// document and every change goes into it at once, as one step of the
// editor's document (editordocument.h), which also knows whether the test
// differs from its file. The rules of the pages are in editorrules.h and
// questionpage.h; this class maps controls to them and back.
#pragma once

#include "editor/editordocument.h"
#include "editor/questionpage.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace quillet {

struct AppState;
class GradientWidget;
class MenuLabel;
class QuestionTypeLabel;

class frmTestEditor : public QMainWindow {
    Q_OBJECT
public:
    // Loads TestFileName from disk again and shows the home page.
    explicit frmTestEditor(AppState& app, QWidget* parent = nullptr);
    ~frmTestEditor() override;

    EditorDocument& editorDocument() { return editor; }
    const QuestionPage& questionPage() const { return page; }

    // Public procedures.
    void updatefilelist();
    void openhtmleditor();
    // -1 go ahead (nothing to save, or saved), 0 go ahead without saving, 1 cancel.
    int ConfirmSaveChanges();
    // Writes the document to TestFileName (Save As first when it has none).
    bool SaveTestFile();

    // Handlers, by control name.
    void tbsOptions_Click(int tab); // 0-based
    void Command1_Click();
    void Command2_Click();
    void Quit_Click();
    void mnufile_Click(int index);
    void mnuop_Click(int index);
    void mnufilesave_Click();
    void mnufilesaveas_Click();
    void quiteditor_Click();
    void gen_Click();
    void about_Click();
    void hlp_Click();
    void CmdQuestion_Click(int index);
    void CmdQuestNav_Click(int index);
    void ChkQType_Click(int type);
    void CmdSubScaleAdd_Click(int index);
    void CmdTotalAdd_Click(int index);
    void Cmdtemplate_Click(int index);
    void Command3_Click(int index);

    // The help topic F1 opens now: the shown page's context, else the editor's.
    QString helpTopic() const;
    // The designed window size, in twips.
    static constexpr double WidthTwips = 7995;
    static constexpr double HeightTwips = 6825;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    QWidget* buildAboutPage();
    QWidget* buildSubscalesPage();
    QWidget* buildTemplatePage();
    QWidget* buildQuestionsPage();
    QWidget* buildAnalysisPage();
    QWidget* buildOptionsPage();
    QWidget* buildAutomationPage();
    QWidget* buildExportPage();
    QCheckBox* reportBox(int i, QWidget* parent);
    QGroupBox* reportGroup(const QString& title, std::initializer_list<int> options, QWidget* parent);

    void Form_Load();
    void ShowEditorHome();
    void LoadTestIntoEditor();
    void OpenTestFile();
    bool SaveTestAs();
    void loadFile(const QString& path);
    void newTest();
    bool leave();
    void updateCaption();

    // Filling the controls from the document.
    void fillTexts();
    void fillOptions();
    void fillSubscaleLists(const QString& none);
    void fillTemplate();
    void showQuestionView();
    void showAnswerView();
    void paintQuestionTypes();
    void ShowSubscaleRanges(int s);
    void ShowTotalRanges();
    void CheckTotalRangeEntry();
    void CheckSubscaleRangeEntry();
    void templateEntryCheck();
    void applyClientNameRule();
    void restored(unsigned parts);

    void typed(QString TestDocument::*field, int box, const QString& text);
    bool run(const QString& label, unsigned parts, const std::function<Outcome(TestDocument&)>& edit);
    void tell(const QString& text);
    int selectedSubscale() const;
    int selectedRange() const;
    int selectedTemplate() const;

    AppState& app;
    EditorDocument editor;
    QuestionPage page;
    int filling = 0;
    bool leaving = false;
    bool SaveAsCancelled = false;
    // The file this editor loaded or saved: saving over it asks nothing.
    QString ownFile;
    QStringList MenuFileList;

    // Home page.
    QStackedWidget* pages = nullptr;
    GradientWidget* Picture1 = nullptr;
    QLabel* lblinstructions = nullptr;
    QFrame* Frame23 = nullptr;
    QLabel* Picture2 = nullptr;
    MenuLabel* Label10 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Quit = nullptr;
    QTabBar* tbsOptions = nullptr;
    QWidget* picOptions[8] = {};
    int shownTab = -1; // -1: the home page

    // Menus.
    QAction* savehtml = nullptr;
    QAction* mnubar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuop[MenuFileListCapacity + 1] = {};

    // About Test.
    QLineEdit* txtTitle = nullptr;
    QPlainTextEdit* txtIntroduction = nullptr;
    QPlainTextEdit* txtInstructions = nullptr;
    QPlainTextEdit* txtCompletion = nullptr;

    // Sub-Scales.
    QLineEdit* txtSubScale = nullptr;
    QListWidget* ListSubScale = nullptr;
    QListWidget* ListSubScaleSig = nullptr;
    QLineEdit* txtSubScaleSigLow = nullptr;
    QLineEdit* txtSubScaleSigHigh = nullptr;
    QPlainTextEdit* txtSubScaleSig = nullptr;
    QPushButton* CmdSubScaleAdd[7] = {};

    // Template.
    QPlainTextEdit* txtTemplate = nullptr;
    QLineEdit* txtValueTemplate = nullptr;
    QListWidget* ListTemplate = nullptr;
    QPushButton* Cmdtemplate[3] = {};

    // Questions.
    QGroupBox* FrmQuestion = nullptr;
    QPlainTextEdit* txtQuestion = nullptr;
    QComboBox* QuestionSS = nullptr;
    QuestionTypeLabel* ChkQType[4] = {};
    QPushButton* CmdQuestion[6] = {};
    QPushButton* CmdQuestNav[6] = {};
    QFrame* Frame6 = nullptr;
    QGroupBox* FrameAnswer = nullptr;
    QPlainTextEdit* txtAnswer = nullptr;
    QLineEdit* txtAnswerVal = nullptr;

    // Analysis.
    QLineEdit* txtTotLow = nullptr;
    QLineEdit* txtTotHigh = nullptr;
    QPlainTextEdit* txtTotText = nullptr;
    QListWidget* ListTotalAnalysis = nullptr;
    QPushButton* CmdTotalAdd[3] = {};
    int CurrentTotalRange = 0;

    // Options, Automation, Export.
    QCheckBox* ChkTestOptions[TestOptionCount + 1] = {};
    QCheckBox* ChkReportOptions[ReportOptionCount + 1] = {};
    QLineEdit* txtautosavedirectory[3] = {};
    QLineEdit* Text1 = nullptr;
    QPushButton* Command3[2] = {};
};

} // namespace quillet
