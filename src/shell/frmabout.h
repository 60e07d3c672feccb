// The about box: title and version, and a panel in which short texts rise one
// after the other, shrinking and fading as they reach the top, endlessly.
#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QTimer;

namespace quillet {

struct AppState;
class GradientWidget;
class MenuLabel;

// The product's web page, which the about box offers.
inline const QString ProductWebAddress = QStringLiteral("https://quillet.example.org/");

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(AppState& app, QWidget* parent = nullptr);

    // One animation step of text label index, or the start signal (index 0).
    void tmr_Timer(int index);
    void Label4_Click();
    void Label6_Click();

    // The texts, in order, lines broken with CR LF.
    static QStringList ScrollingTexts();

    // Text labels 1..n (element 0 is the hidden pattern) and their timers
    // (element 0 is the starter).
    QList<QLabel*> lblAn;
    QList<QTimer*> tmr;
    // Tops of the text labels in twips, relative to the panel.
    double labelTop(int index) const { return tops[index]; }
    double labelFontSize(int index) const;
    double panelHeight() const;

private:
    void placeLabel(int index);
    void restartSeries();

    AppState& app;
    GradientWidget* Picture1 = nullptr;
    QList<double> tops;
};

} // namespace quillet
