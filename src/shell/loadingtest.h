// The main menu, the start-up window: lists the tests of the default folder
// by title, previews them and leads to every other window.
#pragma once

#include "core/listtests.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QToolButton;

namespace quillet {

struct AppState;
class GradientWidget;
class MenuLabel;

class Loading_Test : public QWidget {
    Q_OBJECT
public:
    explicit Loading_Test(AppState& app, QWidget* parent = nullptr);

    // The start-up sequence: settings reloaded, the tests of the working
    // folder listed, and the command-line test begun once per run.
    void Form_Load();
    // Fills the list from the working folder's *.qvr files, by file name. A
    // damaged test is listed by its file name, marked. A working folder that
    // does not exist is said so, with the offer to create it or choose another.
    void ListTests();

    void Listselect_Click();
    void cmdBeginTest_Click();
    void CmdIntro_Click(int index);
    void CmdEditTest_Click();
    void Label1_Click(int index);
    void Label2_Click();
    void Label3_Click();
    void Label5_Click();
    void Label7_Click();
    void cmdResults_Click();
    void Picture1_Click(int index);

    // The test to begin or edit (a list entry's file name, relative to the
    // working folder, or a whole path), and the file names behind the rows.
    QString SelectedTestPath;
    QStringList TestFiles;

    // A test path resolved against the working folder (DefaultDirectory).
    QString testPath(const QString& fileName) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ensureWorkingFolder();
    bool chooseWorkingFolder();
    void useWorkingFolder(const QString& folder);
    void markDamaged(int row, const QString& problem);
    void showSessionWindow();
    void setTestEntriesEnabled(bool enabled);
    void hidePreviewEntries();

    AppState& app;
    QList<ListedTest> listed;
    GradientWidget* background = nullptr;
    QListWidget* Listselect = nullptr;
    QLabel* Lblinstruct = nullptr;
    QLabel* lblalt = nullptr;
    MenuLabel* cmdBeginTest = nullptr;
    MenuLabel* CmdIntro[3] = {};
    MenuLabel* CmdEditTest = nullptr;
};

// Shows the main menu: the loaded one when there is one, otherwise a new one
// whose start-up sequence runs again (the command line is not begun again).
void ShowMainMenu(AppState& app);

} // namespace quillet
