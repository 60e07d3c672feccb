// The test editor window: a home page and eight tab pages over the shared
// test document, the File, Edit, Options and Help menus, and saving.
//
// The window holds no copy of the test: each page (editortab.h) fills its
// controls from the document and changes it at once, as one step of the
// editor's document (editordocument.h), which also knows whether the test
// differs from its file. After every change the window has each page show
// the parts that changed. The window itself keeps the menus, the home page
// and the file commands.
#pragma once

#include "editor/editordocument.h"
#include "editor/editorrules.h"

#include <QMainWindow>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace quillet {

struct AppState;
class AboutTab;
class AnalysisTab;
class AutomationTab;
class EditorTab;
class ExportTab;
class GradientWidget;
class MenuLabel;
class OptionsTab;
class QuestionPage;
class QuestionsTab;
class SubscalesTab;
class TemplateTab;

class frmTestEditor : public QMainWindow {
    Q_OBJECT
public:
    // Loads TestFileName from disk again and shows the home page.
    explicit frmTestEditor(AppState& app, QWidget* parent = nullptr);
    ~frmTestEditor() override;

    EditorDocument& editorDocument() { return editor; }
    QuestionsTab& questionsTab() { return *questions; }
    const QuestionPage& questionPage() const;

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

    // The tab page shown, -1 for the home page.
    int shownPage() const { return shownTab; }
    // The help topic F1 opens now: the shown page's context, else the editor's.
    QString helpTopic() const;
    // The designed window size, in twips: also the smallest.
    static constexpr double WidthTwips = 7995;
    static constexpr double HeightTwips = 6825;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();

    void Form_Load();
    void ShowEditorHome();
    void LoadTestIntoEditor();
    void OpenTestFile();
    bool SaveTestAs();
    void loadFile(const QString& path);
    void newTest();
    bool leave();
    void updateCaption();
    // Brings tab page `tab` to the front; `clicked` when the user chose its tab.
    void showPage(int tab, bool clicked);
    // Every page shows `parts` of the document again.
    void refreshPages(unsigned parts);
    // The texts the file cannot hold: asked about, and made safe or shown.
    bool keepableTexts();
    void tell(const QString& text);

    AppState& app;
    EditorDocument editor;
    bool leaving = false;
    bool SaveAsCancelled = false;
    // The save was cancelled to show a text the file cannot hold.
    bool showingUnkept = false;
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
    int shownTab = -1; // -1: the home page
    int selecting = 0; // the tab bar is being set, not clicked

    // The tab pages, picOptions(0..7).
    AboutTab* about = nullptr;
    SubscalesTab* subscales = nullptr;
    TemplateTab* answerTemplate = nullptr;
    QuestionsTab* questions = nullptr;
    AnalysisTab* analysis = nullptr;
    OptionsTab* options = nullptr;
    AutomationTab* automation = nullptr;
    ExportTab* exporting = nullptr;
    EditorTab* picOptions[8] = {};

    // Menus.
    QAction* savehtml = nullptr;
    QAction* mnubar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuop[MenuFileListCapacity + 1] = {};
};

} // namespace quillet
