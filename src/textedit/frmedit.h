// The text editor window: previews and reports are shown, edited, saved and
// printed in it. Every use opens a new, independent window.
#pragma once

#include <QMainWindow>

class QAction;
class QPlainTextEdit;

namespace quillet {

struct AppState;

class frmEdit : public QMainWindow {
    Q_OBJECT
public:
    explicit frmEdit(AppState& app, QWidget* parent = nullptr);

    // Opens a new window showing text (CR LF line breaks) under caption,
    // modeless; it is deleted when it closes. The text counts as a change, so
    // closing the window at once asks whether to save it.
    static frmEdit* OpenTextWindow(AppState& app, const QString& caption, const QString& text);

    // The whole text with CR LF line breaks.
    QString text() const;
    // Replaces the whole text (CR LF or LF line breaks); a change like any other.
    void setText(const QString& text);

    void MnuFileNew_Click();
    void MnuFileOpen_Click();
    void mnufilesave_Click();
    void mnufilesaveas_Click();
    void MnuFilePrint_Click();
    void MnuFileExit_Click();
    void MnuEditCut_Click();
    void MnuEditCopy_Click();
    void mncopyall_Click();
    void MnuEditPaste_Click();
    void MnuEditFont_Click();
    void pasteword_Click();

    // The document's file ("" for a new document), whether the text changed
    // since it was loaded, created or saved, and whether the latest Save As
    // was cancelled or failed.
    QString EditFileName;
    bool EditModified = false;
    bool SaveAsFailed = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Continue { Yes, No };
    // The save question of New and Open: whether to go on.
    Continue saveBeforeReplacing();
    bool writeFile(const QString& path);
    void showWriteFailure(const QString& path);
    void setCaptionFromPath(const QString& path);
    void moveCaretToEnd();

    AppState& app;
    QPlainTextEdit* txtEdit = nullptr;
    QAction* MnuEditPaste = nullptr;
    QAction* pasteword = nullptr;
    QList<QAction*> ownShortcuts;
};

} // namespace quillet
