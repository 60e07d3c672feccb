/*
 * Shows the program's title, a web link and a panel in which several texts rise one after another,
 * shrinking and fading near the top. Labels, their tops in twips and their timers sit in three
 * parallel lists, where entry 0 is a hidden label and a starter timer. Each text's timer moves it
 * until it has left the panel, then stops and starts the next one; after the last text all of them
 * go back below the panel and the starter runs again. Only one timer is therefore active at a
 * time.
 */
#include "shell/frmabout.h"

#include "core/appstate.h"
#include "core/version.h"
#include "platform/commandline.h"
#include "platform/platform.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/menulabel.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quillet {

namespace {

// The interval asked for is 1 ms; desktop timers of the time ticked about
// every 15 ms, and that pace is what the texts were made to rise at.
constexpr int TimerInterval = 15;

QString lines(std::initializer_list<const char*> parts) {
    QStringList list;
    for (const char* part : parts) {
        list.append(QString::fromUtf8(part));
    }
    return list.join(LineBreak);
}

} // namespace

// The order here is the order of appearance: text i - 1 goes to label i and timer i.
QStringList frmAbout::ScrollingTexts() {
    return {
        QStringList{QStringLiteral("Quillet Creator"),
                    QStringLiteral("Version ") + QLatin1String(VersionText),
                    QStringLiteral("made by the Quillet Creator project")}
            .join(LineBreak),
        lines({"This program was designed", "to assist in the creation", "of electronic tests",
               "and the reporting of results."}),
        lines({"Disclaimer:", "No copyright is claimed", "by the author of this software",
               "over any tests that are created,", "or used with this program."}),
        lines({"Some tests may be copyright.", "Please seek permission from",
               "test authors before creating, using,", "or distributing tests."}),
        lines({"Users of this program", "do so at their own risk.", "By using this program you",
               "accept that the author will not be held", "liable for any damage arising", "from it's use."}),
        lines({"Comments and questions:", "quillet@example.org", "quillet.example.org"}),
    };
}

frmAbout::frmAbout(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(ApplicationTitle +
                   QStringLiteral(" - Version %1.%2").arg(QUILLET_VERSION_MAJOR).arg(QUILLET_VERSION_MINOR));

    auto* layout = new QVBoxLayout(this);
    auto* Label2 = new QLabel(ApplicationTitle, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont titleFont = Label2->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    Label2->setFont(titleFont);
    Label2->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label2);

    Picture1 = new GradientWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(TwipsToPixels(5400), TwipsToPixels(3000));
    layout->addWidget(Picture1, 0, Qt::AlignHCenter);

    auto* bottom = new QHBoxLayout;
    auto* Label6 = new MenuLabel(ProductWebAddress, this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setTextFormat(Qt::RichText);
    Label6->setStyleSheet(QStringLiteral("color: #1a4fb0;"));
    Label6->setToolTip(QStringLiteral("Open the web page in the browser"));
    connect(Label6, &MenuLabel::clicked, this, &frmAbout::Label6_Click);
    auto* Label4 = new MenuLabel(QStringLiteral("&OK"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont okFont = Label4->font();
    okFont.setBold(true);
    Label4->setFont(okFont);
    connect(Label4, &MenuLabel::clicked, this, &frmAbout::Label4_Click);
    bottom->addWidget(Label6);
    bottom->addStretch();
    bottom->addWidget(Label4);
    layout->addLayout(bottom);
    InstallHelpKey(*this, app.platform, HelpTopic::About);

    // Form_Load
    adjustSize();
    // Centring depends on the window's size, so adjustSize() has to come first.
    CentreOnScreen(*this);
    // This label is never shown. With the 0 in tops and the starter timer it fills index 0, so
    // that the texts can count from 1 in all three lists.
    auto* pattern = new QLabel(Picture1);
    pattern->setObjectName(QStringLiteral("lblAn_0"));
    pattern->hide();
    lblAn.append(pattern);
    tops.append(0);
    auto* starter = new QTimer(this);
    starter->setObjectName(QStringLiteral("tmr_0"));
    tmr.append(starter);
    const QStringList texts = ScrollingTexts();
    for (int i = 1; i <= texts.size(); ++i) {
        auto* label = new QLabel(Picture1);
        label->setObjectName(QStringLiteral("lblAn_%1").arg(i));
        label->setText(ToWidgetText(texts[i - 1]));
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        // This size lasts only until the label's first tick, which sets it to 9 while the text is
        // still entering from below.
        font.setPointSizeF(14);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        label->show();
        lblAn.append(label);
        // Starts 10 twips below the panel's lower edge, where the child label is clipped from
        // view. The label and its top must both be in their lists before placeLabel() reads them.
        tops.append(panelHeight() + 10);
        placeLabel(i);
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("tmr_%1").arg(i));
        tmr.append(timer);
    }
    for (int i = 0; i < tmr.size(); ++i) {
        tmr[i]->setInterval(TimerInterval);
        // The index is captured by value, so each timer keeps its own number after the loop ends.
        connect(tmr[i], &QTimer::timeout, this, [this, i] { tmr_Timer(i); });
    }
    // Only the starter runs at first; the other timers wait until tmr_Timer() reaches them.
    tmr[0]->start();
    GradientArguments panel;
    panel.startRed = 0;
    panel.startGreen = 0;
    panel.startBlue = 255;
    panel.endLevel = 0; // blue falls by 12,750 / panel height per band of 50
    PaintGradient(*Picture1, panel);
}

double frmAbout::panelHeight() const {
    return PixelsToTwips(Picture1->height());
}

double frmAbout::labelFontSize(int index) const {
    return lblAn[index]->font().pointSizeF();
}

// Resizes the label to its text before centring it, because a new font changes its width. The top
// stays in twips in the list, so the pixel rounding here is not carried into the next step.
void frmAbout::placeLabel(int index) {
    QLabel* label = lblAn[index];
    label->adjustSize();
    label->move((Picture1->width() - label->width()) / 2, TwipsToPixels(tops[index]));
}

void frmAbout::tmr_Timer(int index) {
    // The starter fires once per round: it stops itself and hands over to the first text, if there
    // is one.
    if (index == 0) {
        tmr[0]->stop();
        if (tmr.size() > 1) {
            tmr[1]->start();
        }
        return;
    }
    QLabel* label = lblAn[index];
    // One tick raises the text by 20 twips, whatever its size.
    tops[index] -= 20;
    const double top = std::nearbyint(tops[index]);
    // The point size follows the height in the panel: 9 from a top of 300 upwards, 6 at 200, and 1
    // once the top is at or above the panel's edge.
    double target = top / 100 * 3;
    const double height = panelHeight();
    if (height > 0) {
        // In a panel 3000 twips high the text stays white down to a top of about 383, then
        // darkens: a top of 150 gives level 100, and 0 gives black.
        const double grey = std::nearbyint(2000 / height * top);
        // A level below 0 is no colour: the text keeps the one it has.
        if (grey >= 0) {
            const int level = grey > 255 ? 255 : static_cast<int>(grey);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, QColor(level, level, level));
            label->setPalette(palette);
        }
    }
    if (target <= 0) {
        target = 1;
    } else if (target > 9) {
        target = 9;
    }
    // The font is set only when the size differs. Each change also lifts the text by 2 more twips,
    // so it rises by 22 a tick while it shrinks.
    if (label->font().pointSizeF() != target) {
        QFont font = label->font();
        font.setPointSizeF(target);
        label->setFont(font);
        tops[index] -= 2;
    }
    placeLabel(index);
    // The text is finished when its lower edge is 10 twips above the panel: one 300 twips high
    // stops at a top of -310. The next text starts only then, so two never overlap.
    if (tops[index] <= -PixelsToTwips(label->height()) - 10) {
        tmr[index]->stop();
        if (index + 1 < tmr.size()) {
            tmr[index + 1]->start();
        } else {
            restartSeries();
        }
    }
}

// Reached from the last text's tick, when every timer has stopped. The labels keep their dark
// colour from the fade, but the first tick near the bottom makes them white again; it also
// replaces the size of 5 set here.
void frmAbout::restartSeries() {
    for (int i = 1; i < lblAn.size(); ++i) {
        QFont font = lblAn[i]->font();
        font.setPointSizeF(5);
        lblAn[i]->setFont(font);
        tops[i] = panelHeight() + 10;
        placeLabel(i);
    }
    tmr[0]->start();
}

void frmAbout::Label4_Click() {
    close();
}

void frmAbout::Label6_Click() {
    // The address is passed to the browser set in the settings; an empty command launches nothing
    // and shows no message here.
    const CommandLine command = CommandWithArgument(app.settings.DefaultBrowser, ProductWebAddress);
    if (!command.isEmpty()) {
        app.platform.launch(command.program, command.arguments);
    }
}

} // namespace quillet
