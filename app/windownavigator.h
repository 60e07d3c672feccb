// The navigator the application runs on: it knows every area's windows, so
// that the areas need not know each other.
#pragma once

#include "ui/navigator.h"

namespace quillet {

struct AppState;

class WindowNavigator final : public Navigator {
public:
    // Becomes app's navigator for as long as it lives.
    explicit WindowNavigator(AppState& app);
    ~WindowNavigator() override;
    WindowNavigator(const WindowNavigator&) = delete;
    WindowNavigator& operator=(const WindowNavigator&) = delete;

    void showMainMenu() override;
    QWidget* showSession() override;
    QWidget* showEditor() override;
    QWidget* showText(const QString& caption, const QString& text) override;
    QWidget* showReport(const QString& caption, const QString& text, const PdfReportContent& pdf) override;
    void showAbout() override;
    void runOptions(QWidget* parent) override;
    void runClientDialog(QWidget* parent, bool askClient, bool askAdministrator) override;
    void showClientDialog(QWidget* parent) override;
    void exportResults(const SessionAnswers& answers, QWidget* parent) override;
    void saveAsWebPage(QWidget* parent) override;
    QWidget* showResults(const QString& workbookPath) override;

private:
    AppState& app;
};

} // namespace quillet
