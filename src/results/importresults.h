// "Import Results…" of the results overview: results files that came home
// from a test's web page, chosen or dropped on the window, go into the open
// workbook as `quillet-tool import` puts them (core/resultsimport.h); the
// window then says per file what was imported or refused and reads the
// workbook again, so the new rows show at once.
#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

namespace quillet {

struct AppState;
class frmResults;

class ResultsImporter : public QObject {
    Q_OBJECT
public:
    // Adds "Import Results…" to menu and takes the files dropped on window.
    ResultsImporter(AppState& app, frmResults& window, QMenu& menu);

    // Asks for the files, then imports them.
    void chooseAndImport();
    // Imports the files into the window's workbook, scored with the window's
    // test (asked for first when none is chosen yet).
    void importFiles(const QStringList& files);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& app;
    frmResults& window;
};

} // namespace quillet
