// The application state: created once in main() (and once per test case),
// passed by reference to every window. It holds the one test document, the
// program settings and the values that windows hand to each other.
#pragma once

#include "core/itemanalysis.h"
#include "core/sessionresults.h"
#include "core/settings.h"
#include "document/testdocument.h"

#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace quillet {

class Navigator;
class Platform;

struct AppState {
    explicit AppState(Platform& platform) : platform(platform) {}
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    Platform& platform;
    // Opens the other areas' windows (ui/navigator.h); set by the navigator
    // the application runs on.
    Navigator* navigator = nullptr;
    TestDocument document;
    ProgramSettings settings;

    // Where things are: the shipped data (samples, template, help pages) and
    // the application's own per-user folder.
    QString dataDirectory;
    QString applicationFolder;
    // The whole command-line text, arguments joined with single spaces.
    QString commandLineText;

    // Shared between the main menu and the client dialog.
    QString ClientName;
    QString ClientPromptCaption;
    bool ClientDialogCancelled = false;
    bool CommandLineHandled = false;

    // The main menu while it is loaded (null once it has been unloaded), so
    // that the windows returning to it find it without a global.
    QPointer<QWidget> mainMenu;

    // Shared between the session, its report and its export.
    bool AlreadyReported = false;
    bool AlreadyExported = false;
    QString ExportFilePath;
    // Whether the running session's answers are kept (SessionResultsAtRisk).
    SessionResults sessionResults;

    // The results workbook the administrator chose as the norm group of the
    // session reports' PDFs (File > "Choose Norm Group…"), kept until it is
    // cleared or the program ends: its path, and its sessions' scores. None:
    // the PDFs have no percentiles.
    QString reportNormGroupPath;
    std::optional<NormGroup> reportNormGroup;
};

} // namespace quillet
