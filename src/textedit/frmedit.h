// The text editor window: previews and reports are shown, edited, saved and
// printed in it. Every use opens a new, independent window.
#pragma once

#include "core/pdfreport.h"
#include "textedit/textfile.h"

#include <QMainWindow>

#include <optional>

class QAction;
class QPlainTextEdit;

namespace quillet {

struct AppState;

class frmEdit : public QMainWindow {
    Q_OBJECT
public:
    explicit frmEdit(AppState& app, QWidget* parent = nullptr);

    // Opens a new window showing text (CR LF line breaks) under caption,
    // modeless; it is deleted when it closes. Until the user edits it, the
    // window holds nothing unsaved: closing it asks nothing (a session's
    // report, setSessionReport, asks until it is kept).
    static frmEdit* OpenTextWindow(AppState& app, const QString& caption, const QString& text);

    // The whole text with CR LF line breaks.
    QString text() const;
    // Replaces the whole text (CR LF or LF line breaks) as a new text: nothing
    // edited yet, saved with CR LF line ends.
    void setText(const QString& text);

    // The window's caption; while the text holds unsaved changes the title
    // bar marks it.
    QString caption() const { return captionText; }
    void setCaption(const QString& caption);

    // The text was changed since it was loaded, created or saved (the text
    // document's own modified flag).
    bool isModified() const;

    void MnuFileNew_Click();
    void MnuFileOpen_Click();
    void mnufilesave_Click();
    void mnufilesaveas_Click();
    // Writes the text as a PDF: a session's report with its scores and chart
    // (setPdfReport), any other text as its lines under the caption.
    void mnufilesavepdf_Click();
    void setPdfReport(const PdfReportContent& content);
    // The norm group the PDF's scores are read against (ui/normgroup.h);
    // shown only while the window holds a session's report.
    void mnunormgroup_Click();
    void mnunormclear_Click();
    // The window shows a session's report of the answers named by
    // resultsStamp (SessionResults): until it is saved, printed or
    // exported it holds results nobody has kept, closing it asks the save
    // question even unedited, and its Save proposes "<test> <client>.txt".
    void setSessionReport(const PdfReportContent& content, quint64 resultsStamp);
    // A session's report shown and not yet saved, printed or exported.
    bool holdsUnkeptReport() const { return unkeptReport.has_value(); }
    void MnuFilePrint_Click();
    void MnuFileExit_Click();
    void MnuEditCut_Click();
    void MnuEditCopy_Click();
    void mncopyall_Click();
    void MnuEditPaste_Click();
    void MnuEditFont_Click();
    void pasteword_Click();

    // The document's file ("" for a new document), and whether the latest
    // Save As was cancelled or failed.
    QString EditFileName;
    bool SaveAsFailed = false;
    // How the document's file is written: encoding and line ends.
    TextFileFormat EditFormat;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Continue { Yes, No };
    // The save question of New and Open: whether to go on.
    Continue saveBeforeReplacing();
    // Writes the text to path through the safe writer; a failure is said,
    // with the path and the reason, and false comes back.
    bool writeFile(const QString& path);
    void setCaptionFromPath(const QString& path);
    // The title bar and the window's modified mark, from the text's state
    // and an unkept report.
    void updateTitle();
    // Something unsaved would be lost: edits, or a report nobody kept.
    bool holdsUnsaved() const { return isModified() || unkeptReport; }
    // The report was saved, printed or exported: the session's results it
    // shows are kept.
    void reportKept();
    void moveCaretToEnd();
    // The norm group's entries: shown with a session's report, the clear
    // entry naming the group chosen.
    void updateNormActions();

    AppState& app;
    QString captionText;
    QPlainTextEdit* txtEdit = nullptr;
    QAction* MnuEditPaste = nullptr;
    QAction* pasteword = nullptr;
    QAction* normChoose = nullptr;
    QAction* normClear = nullptr;
    QList<QAction*> ownShortcuts;
    std::optional<PdfReportContent> pdfReport;
    std::optional<quint64> unkeptReport;
};

} // namespace quillet
