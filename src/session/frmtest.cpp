#include "session/frmtest.h"

#include "core/appstate.h"
#include "core/autoreport.h"
#include "core/pdfreport.h"
#include "core/questionlisting.h"
#include "core/registryandoffice.h"
#include "core/report.h"
#include "core/sessionnavigation.h"
#include "core/sessionresults.h"
#include "core/settings.h"
#include "platform/commandline.h"
#include "platform/platform.h"
#include "session/dialogautoreport.h"
#include "session/frmoptionstest.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/navigator.h"
#include "ui/normgroup.h"
#include "ui/savepdf.h"
#include "ui/twips.h"
#include "ui/widgettext.h"
#include "ui/windowlist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTextEdit>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace quillet {

AnswerButton::AnswerButton(QWidget* parent) : QPushButton(parent) {}

void AnswerButton::setCaption(const QString& caption) {
    captionText = caption;
    setText(QString(caption).replace(u'&', QStringLiteral("&&")));
    setToolTip(QString());
    update();
}

void AnswerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    const QRect area = rect().adjusted(AnswerCaptionMarginX, AnswerCaptionMarginY, -AnswerCaptionMarginX,
                                       -AnswerCaptionMarginY);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, captionText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void AnswerButton::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void AnswerButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

CaptionLine::CaptionLine(QWidget* parent) : QLabel(parent) {
    // The caption line may hold the test's title, shown as written.
    setTextFormat(Qt::PlainText);
}

void CaptionLine::setCaption(const QString& caption, const QString& shorterCaption) {
    shorter = shorterCaption;
    setText(caption);
    updateToolTip();
}

void CaptionLine::updateToolTip() {
    setToolTip(shownText() == text() ? QString() : text());
}

void CaptionLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

QString CaptionLine::shownText() const {
    const int room = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    if (shorter.isEmpty()) {
        return metrics.elidedText(text(), Qt::ElideRight, room);
    }
    if (metrics.horizontalAdvance(text()) <= room) {
        return text();
    }
    return metrics.horizontalAdvance(shorter) <= room ? shorter : QString();
}

void CaptionLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

namespace {

const QString NumberKeysHint = QStringLiteral("Tip: the keys 1 to 9, and 0 for the tenth, pick the answers.");
// Where the line is too narrow for the whole hint (which its tool tip gives).
const QString ShortNumberKeysHint = QStringLiteral("Tip: number keys pick the answers.");

// The width in pixels an answer button's caption has at the designed size.
int designedAnswerCaptionWidth() {
    return TwipsToPixels(SessionLayout::OptionWidth) - 2 * AnswerCaptionMarginX;
}

// The height in pixels, margins included, that the longest wrapped option
// caption of the test needs on an answer button (in bold, as when chosen)
// with a caption `width` pixels wide.
int tallestAnswerCaption(const TestDocument& doc, QFont font, int width) {
    font.setBold(true);
    const QFontMetrics metrics(font);
    int tallest = 0;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        if (doc.QuestionType(q) != TemplateChoice && doc.QuestionType(q) != OwnChoice) {
            continue;
        }
        const int count = std::min(doc.shownOptionCount(q), OptionCapacity);
        for (int i = 1; i <= count; ++i) {
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignCenter | Qt::TextWordWrap,
                                     ToWidgetText(doc.AnswerText(q, i)));
            tallest = std::max(tallest, needed.height());
        }
    }
    return tallest + 2 * AnswerCaptionMarginY;
}

} // namespace

FrmTest::FrmTest(AppState& app, QWidget* parent) : QMainWindow(parent), app(app) {
    setObjectName(QStringLiteral("FrmTest"));
    buildControls();
    buildMenus();
    Form_Load();
}

// The application state may be gone when a window is destroyed without
// closing (at the end of a test): it is not touched here.
FrmTest::~FrmTest() = default;

void FrmTest::buildControls() {
    backgroundArea = new GradientWidget(this);
    backgroundArea->setObjectName(QStringLiteral("Picture"));
    setCentralWidget(backgroundArea);

    // The caption, the question and the answers sit on a canvas of the
    // designed size; when the screen is too low for it, the canvas scrolls
    // above the button row.
    answerArea = new QScrollArea(backgroundArea);
    answerArea->setObjectName(QStringLiteral("answerArea"));
    answerArea->setFrameShape(QFrame::NoFrame);
    answerArea->setFocusPolicy(Qt::NoFocus);
    answerArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    answerArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("answerCanvas"));
    answerArea->setWidget(canvas);
    answerArea->setWidgetResizable(false);
    // The gradient shows through.
    answerArea->viewport()->setAutoFillBackground(false);
    canvas->setAutoFillBackground(false);

    captionLine = new CaptionLine(canvas);
    captionLine->setObjectName(QStringLiteral("framequest"));
    placement.place(captionLine, layout.caption());
    keyHint = new CaptionLine(canvas);
    keyHint->setObjectName(QStringLiteral("lblKeyHint"));
    keyHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keyHint->setCaption(NumberKeysHint, ShortNumberKeysHint);
    placement.place(keyHint, layout.keyHint());
    keyHint->hide();

    questionText = new QTextEdit(canvas);
    questionText->setObjectName(QStringLiteral("TxtQuest"));
    questionText->setReadOnly(true);
    questionText->setAcceptRichText(false);
    questionText->setTabChangesFocus(true);
    questionText->setFocusPolicy(Qt::StrongFocus);
    questionText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    questionText->setPlainText(QStringLiteral("Question Window"));
    placement.place(questionText, layout.questionText(SessionLayout::QuestionTextHeight));

    const QString frameTitles[3] = {QStringLiteral("Answer from the following options"),
                                    QStringLiteral("Short Answer"), QStringLiteral("Long Answer")};
    for (int i = 0; i < 3; ++i) {
        answerFrames[i] = new QGroupBox(frameTitles[i], canvas);
        answerFrames[i]->setObjectName(QStringLiteral("FrmAnswer_%1").arg(i));
        placement.place(answerFrames[i], layout.frame(i));
        answerFrames[i]->hide();
    }
    for (int i = 1; i <= OptionCapacity; ++i) {
        answerButtons[i] = new AnswerButton(answerFrames[0]);
        answerButtons[i]->setObjectName(QStringLiteral("Opt_%1").arg(i));
        answerButtons[i]->setFocusPolicy(Qt::StrongFocus);
        answerButtons[i]->hide();
        connect(answerButtons[i], &QPushButton::clicked, this, [this, i] { Opt_Click(i); });
    }
    shortAnswerBox = new QLineEdit(answerFrames[1]);
    shortAnswerBox->setObjectName(QStringLiteral("txtanswer_0"));
    placement.place(shortAnswerBox, layout.answerBox(0));
    connect(shortAnswerBox, &QLineEdit::returnPressed, this, [this] { Label1_Click(0); });
    longAnswerBox = new QPlainTextEdit(answerFrames[2]);
    longAnswerBox->setObjectName(QStringLiteral("txtanswer_1"));
    longAnswerBox->setTabChangesFocus(true);
    longAnswerBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placement.place(longAnswerBox, layout.answerBox(1));
    for (int i = 0; i < 2; ++i) {
        submitButtons[i] = new QPushButton(QStringLiteral("OK"), answerFrames[i + 1]);
        submitButtons[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        placement.place(submitButtons[i], layout.okButton(i));
        connect(submitButtons[i], &QPushButton::clicked, this, [this, i] { Label1_Click(i); });
    }

    struct ButtonEntry {
        QPushButton** button;
        const char* name;
        const char* caption;
        void (FrmTest::*handler)();
    };
    const ButtonEntry buttons[] = {
        {&backButton, "CmdBack", "&Back", &FrmTest::CmdBack_Click},
        {&forwardButton, "CmdForward", "&Forward", &FrmTest::CmdForward_Click},
        {&beginButton, "CmdBegin", "Begin &Test", &FrmTest::CmdBegin_Click},
        {&autoReportButton, "auto", "&Auto-Report", &FrmTest::auto_Click},
        {&reportButton, "CmdReport", "&Report", &FrmTest::CmdReport_Click},
        {&exportButton, "CmdExport", "&Export", &FrmTest::CmdExport_Click},
        {&quitButton, "CmdQuit", "&Quit", &FrmTest::CmdQuit_Click},
    };
    for (const ButtonEntry& entry : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(entry.caption), backgroundArea);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->hide();
        connect(button, &QPushButton::clicked, this, entry.handler);
        *entry.button = button;
    }
    quitButton->show();
    // The completion screen's "Save as PDF…" stands under its text.
    savePdfButton = new QPushButton(QStringLiteral("Save as &PDF…"), canvas);
    savePdfButton->setObjectName(QStringLiteral("CmdSavePdf"));
    savePdfButton->hide();
    connect(savePdfButton, &QPushButton::clicked, this, &FrmTest::CmdSavePdf_Click);

    // Tab goes from the question to its answers, then along the buttons.
    QWidget* order[] = {questionText,     answerButtons[1], answerButtons[2],  answerButtons[3],
                        answerButtons[4], answerButtons[5], answerButtons[6],  answerButtons[7],
                        answerButtons[8], answerButtons[9], answerButtons[10], shortAnswerBox,
                        submitButtons[0], longAnswerBox,    submitButtons[1],  beginButton,
                        backButton,       forwardButton,    autoReportButton,  reportButton,
                        exportButton,     quitButton,       savePdfButton};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // The keys of the session (eventFilter) are seen by every control of the
    // window first.
    for (QWidget* control : backgroundArea->findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }
    backgroundArea->installEventFilter(this);
}

void FrmTest::buildMenus() {
    auto addAction = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                            auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("mnutest"));
    addAction(fileMenu, "mnuNew", QStringLiteral("&Main Menu"), QKeySequence(Qt::CTRL | Qt::Key_N),
              [this] { mnuNew_Click(); });
    addAction(fileMenu, "edittest", QStringLiteral("&Edit Current Test"), QKeySequence(Qt::CTRL | Qt::Key_E),
              [this] { edittest_Click(); });
    fileMenu->addSeparator();
    addAction(fileMenu, "mnunormgroup", QStringLiteral("Choose No&rm Group…"), QKeySequence(),
              [this] { ChooseNormGroup(app, this); });
    normClearAction = addAction(fileMenu, "mnunormclear", QStringLiteral("C&lear Norm Group"), QKeySequence(),
                                [this] { ClearNormGroup(app); });
    // The clear entry names the group chosen, here or in a report window.
    connect(fileMenu, &QMenu::aboutToShow, this, [this] {
        const QString chosen = NormGroupCaption(app);
        normClearAction->setText(chosen.isEmpty() ? QStringLiteral("C&lear Norm Group")
                                                  : QStringLiteral("C&lear Norm Group (%1)").arg(chosen));
        normClearAction->setEnabled(!chosen.isEmpty());
    });
    fileMenu->addSeparator();
    addAction(fileMenu, "mnuQuit", QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
              [this] { mnuQuit_Click(); });

    testMenu = menuBar()->addMenu(QStringLiteral("&Test"));
    testMenu->setObjectName(QStringLiteral("mnuint"));
    addAction(testMenu, "mnutestshow_1", QStringLiteral("Intro&duction"), QKeySequence(Qt::CTRL | Qt::Key_D),
              [this] { mnutestshow_Click(1); });
    addAction(testMenu, "mnutestshow_2", QStringLiteral("&Instructions"), QKeySequence(Qt::CTRL | Qt::Key_I),
              [this] { mnutestshow_Click(2); });
    addAction(testMenu, "mnutestshow_3", QStringLiteral("&Show Questions"),
              QKeySequence(Qt::CTRL | Qt::Key_S), [this] { mnutestshow_Click(3); });
    testMenu->addSeparator();
    addAction(testMenu, "mnuclient", QStringLiteral("Test Client and Adminstrator"),
              QKeySequence(Qt::CTRL | Qt::Key_A), [this] { mnuclient_Click(); });

    optionsMenu = menuBar()->addMenu(QStringLiteral("&Options"));
    optionsMenu->setObjectName(QStringLiteral("mnuOptions"));
    addAction(optionsMenu, "mnugeneraloptions", QStringLiteral("&General Options"), QKeySequence(),
              [this] { mnugeneraloptions_Click(); });
    addAction(optionsMenu, "mnut", QStringLiteral("&Test Options"), QKeySequence(), [this] { mnut_Click(); });

    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("mnuhelp"));
    addAction(helpMenu, "hlpy", QStringLiteral("Help"), QKeySequence(), [this] { hlpy_Click(); });
    addAction(helpMenu, "mnuhelpabout", QStringLiteral("&About Quillet"), QKeySequence(),
              [this] { mnuhelpabout_Click(); });

    InstallHelpKey(*this, app.platform, HelpTopic::Session);
}

void FrmTest::Form_Load() {
    TestDocument& doc = app.document;
    session = SessionAnswers(doc.QuestionCount);
    app.AlreadyExported = false;
    app.AlreadyReported = false;
    BeginSessionResults(app.sessionResults);
    clientMode = app.settings.ClientMode;
    administratorPresent = !clientMode;
    textSize =
        std::clamp(app.settings.SessionTextSize, SessionTextSizes().front(), SessionTextSizes().back());
    setWindowTitle(doc.TestTitle);

    layoutForTextSize(designedAnswerCaptionWidth());
    sizeWindow();
    beginButton->raise();
    shownQuestion = 1;

    minWindowSize = size();
    setMinimumSize(minWindowSize);
    if (clientMode) {
        // The client sees the test and nothing else of the desktop (the
        // whole screen also where no window manager makes it full screen).
        if (const QScreen* screen = this->screen()) {
            setGeometry(screen->geometry());
        }
        setWindowState(windowState() | Qt::WindowFullScreen);
    }

    ShowInstructions();
    PaintBackground();
    if (doc.TestInstructions.isEmpty()) {
        CmdBegin_Click();
    }
}

void FrmTest::layoutForTextSize(int captionWidth) {
    const TestDocument& doc = app.document;
    layout = LayoutSession(doc);
    QFont windowFont = font();
    windowFont.setPointSize(layout.fontPointSize);
    setFont(windowFont);
    // The question and the answers at the text size; the window as designed.
    QFont textFont = windowFont;
    textFont.setPointSizeF(layout.fontPointSize * textSize / 100.0);
    fittedCaptionWidth = captionWidth;
    layout.fitOptionText(PixelsToTwips(tallestAnswerCaption(doc, textFont, captionWidth)));
    shortAnswerBox->setFont(textFont);
    layout.fitShortAnswerText(PixelsToTwips(shortAnswerBox->sizeHint().height()));
    menuBar()->setFont(QApplication::font(menuBar()));
    // The frames' captions and the caption line keep the ordinary size: the
    // answer controls sit 240 twips below a frame's top, the question text
    // 250 below the window's, which leaves room for nothing larger.
    for (QGroupBox* frame : answerFrames) {
        frame->setFont(QApplication::font(frame));
    }
    captionLine->setFont(QApplication::font(captionLine));
    keyHint->setFont(QApplication::font(keyHint));
    // So do the command buttons: at the answers' 12 points "&Forward" and
    // "&Auto-Report" run over the edges of their designed widths.
    for (QPushButton* button : {quitButton, reportButton, autoReportButton, exportButton, beginButton,
                                forwardButton, backButton, savePdfButton}) {
        button->setFont(QApplication::font(button));
    }
    for (QWidget* control : std::initializer_list<QWidget*>{submitButtons[0], submitButtons[1]}) {
        control->setFont(windowFont);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{questionText, shortAnswerBox, longAnswerBox}) {
        control->setFont(textFont);
    }

    placement.place(answerFrames[0], layout.frame(0, layout.maxAnswerCount));
    placement.place(answerFrames[1], layout.frame(1));
    placement.place(answerFrames[2], layout.frame(2));
    placement.place(shortAnswerBox, layout.answerBox(0));
    placement.place(longAnswerBox, layout.answerBox(1));
    for (int i = 0; i < 2; ++i) {
        placement.place(submitButtons[i], layout.okButton(i));
    }
    for (int i = 1; i <= OptionCapacity; ++i) {
        answerButtons[i]->setFont(textFont);
        if (i <= layout.maxAnswerCount) {
            placement.place(answerButtons[i], layout.option(i));
        }
    }
    // In the order of CommandButtons.
    QPushButton* const buttons[] = {backButton,   forwardButton, beginButton, autoReportButton,
                                    reportButton, exportButton,  quitButton};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        placement.place(buttons[i], layout.commandButton(CommandButtons[i]));
        placement.anchorToBottom(buttons[i], layout.innerHeight());
    }
}

void FrmTest::changeTextSize(int direction) {
    const int size = direction == 0 ? 100 : NextSessionTextSize(textSize, direction);
    if (size == textSize) {
        return;
    }
    textSize = size;
    app.settings.SessionTextSize = size;
    SaveSetting(app.settings, app.platform.settings(), SettingsKey::SessionTextSize);
    layoutForTextSize(designedAnswerCaptionWidth());
    layoutAnswerArea();
    // The screen shown again at the new size.
    switch (screenShown) {
    case Screen::Question:
        DisplayQuestion(shownQuestion);
        break;
    case Screen::Completed:
        placement.place(savePdfButton, QRectF(120, layout.questionText(questionTextHeight).bottom() + 60,
                                              1935, SessionLayout::ButtonHeight));
        break;
    default:
        break;
    }
}

// The designed size, but never more than the screen offers: then the answer
// area scrolls and the button row stays in sight.
void FrmTest::sizeWindow() {
    const int menu = menuBar()->sizeHint().height();
    QSize wanted(TwipsToPixels(SessionLayout::InnerWidth), TwipsToPixels(layout.innerHeight()) + menu);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // The title bar and borders the window manager adds are not known
        // before the window is first shown.
        const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(16, 48);
        const int highest = available.height() - frame.height();
        const int widest = available.width() - frame.width();
        if (wanted.height() > highest) {
            wanted.setHeight(highest);
            wanted.rwidth() += answerArea->verticalScrollBar()->sizeHint().width();
        }
        wanted.setWidth(std::min(wanted.width(), widest));
    }
    designedInner = QSize(wanted.width(), wanted.height() - menu);
    resize(wanted);
    CentreOnScreen(*this);
}

// The answer area above the button row: the whole canvas, or the part above
// the row with a scroll bar. Beside the scroll bar the canvas takes the
// width left to it, its controls placed narrower, so that the bar covers
// none of them; a canvas wider than the window (a narrow screen) scrolls
// sideways to what the bar covers instead.
void FrmTest::layoutAnswerArea() {
    const int rowTop = quitButton->geometry().top();
    const bool scrolls = placement.vertical(layout.answerAreaHeight) > rowTop + 2;
    const int fullWidth = placement.horizontal(SessionLayout::InnerWidth);
    const bool sideways = fullWidth > backgroundArea->width() + 2;
    const int shownWidth =
        backgroundArea->width() - (scrolls ? answerArea->verticalScrollBar()->sizeHint().width() : 0);
    placement.narrow(canvas,
                     scrolls && !sideways && fullWidth > shownWidth ? double(shownWidth) / fullWidth : 1.0);
    // Narrower answer buttons may wrap their captions on more lines: the
    // buttons grow for them, and so does the canvas (which scrolls already).
    if (const int captionWidth = answerCaptionWidth(); captionWidth < fittedCaptionWidth) {
        layoutForTextSize(captionWidth);
        placeShownChoiceFrame();
        markChosenAnswer();
    }
    int width = placement.horizontalIn(canvas, SessionLayout::InnerWidth);
    if (scrolls && !sideways) {
        width = std::min(width, shownWidth);
    }
    canvas->resize(width, placement.vertical(layout.answerAreaHeight));
    const int height = scrolls ? rowTop - placement.vertical(60) : canvas->height();
    answerArea->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    answerArea->setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    answerArea->setGeometry(0, 0, backgroundArea->width(), std::max(1, height));
    setQuestionTextHeight(questionTextHeight);
}

int FrmTest::answerCaptionWidth() const {
    const QRectF option = layout.option(1);
    const int width =
        placement.horizontalIn(canvas, option.right()) - placement.horizontalIn(canvas, option.left());
    return std::min(designedAnswerCaptionWidth(), width - 2 * AnswerCaptionMarginX);
}

void FrmTest::markChosenAnswer() {
    if (screenShown != Screen::Question) {
        return;
    }
    for (int i = 1; i <= layout.maxAnswerCount; ++i) {
        QFont f = answerButtons[i]->font();
        f.setBold(session.ChosenOption[shownQuestion] == i);
        answerButtons[i]->setFont(f);
    }
}

void FrmTest::placeShownChoiceFrame() {
    if (screenShown == Screen::Question && choiceFrameOptions > 0) {
        placement.setHeight(answerFrames[0], layout.frame(0, choiceFrameOptions).height());
    }
}

void FrmTest::setQuestionText(const QString& text, bool centred, double height) {
    questionText->setPlainText(ToWidgetText(text));
    QTextOption option = questionText->document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    questionText->document()->setDefaultTextOption(option);
    setQuestionTextHeight(height);
}

// An information text as high as designed, but no higher than the answer
// area shows at once when it scrolls: its own scroll bar stays in sight.
void FrmTest::setQuestionTextHeight(double height) {
    questionTextHeight = height;
    double shown = height;
    if (height > SessionLayout::QuestionTextHeight && canvas->height() > answerArea->height()) {
        const double visible = PixelsToTwips(answerArea->height()) / placement.scaleY();
        shown = std::max<double>(SessionLayout::QuestionTextHeight, std::min(height, visible - 340));
    }
    placement.setHeight(questionText, shown);
}

void FrmTest::ButtonsShown::apply(const CommandButtonChanges& changes) {
    const std::pair<bool*, const std::optional<bool>*> buttons[] = {
        {&back, &changes.back},
        {&forward, &changes.forward},
        {&report, &changes.report},
        {&autoReport, &changes.autoReport},
        {&exportResults, &changes.exportResults},
    };
    for (const auto& [shown, change] : buttons) {
        if (*change) {
            *shown = **change;
        }
    }
}

void FrmTest::updateControls() {
    const TestDocument& doc = app.document;
    // "Begin Test" takes the place of Back and Forward while it shows.
    const bool beginShown = screenShown == Screen::Instructions || screenShown == Screen::Information;
    beginButton->setVisible(beginShown);
    beginButton->setText(begun ? QStringLiteral("&Resume Test") : QStringLiteral("Begin &Test"));
    backButton->setVisible(shownButtons.back && !beginShown);
    forwardButton->setVisible(shownButtons.forward && !beginShown);
    // The administrator's controls wait for the administrator.
    reportButton->setVisible(shownButtons.report && administratorPresent);
    autoReportButton->setVisible(shownButtons.autoReport && administratorPresent);
    exportButton->setVisible(shownButtons.exportResults && administratorPresent);
    savePdfButton->setVisible(screenShown == Screen::Completed && administratorPresent);
    // The hint takes the caption line's right half while it shows.
    const bool hintShown = screenShown == Screen::Question && keyHintQuestion == shownQuestion;
    keyHint->setVisible(hintShown);
    placement.place(captionLine, hintShown ? layout.captionBesideKeyHint() : layout.caption());

    // Hidden menus keep no shortcuts either.
    const bool menusShown = administratorPresent && !doc.ReportOptions(ReportOption::DisableAllOptions);
    for (QMenu* menu : {optionsMenu, fileMenu, testMenu}) {
        menu->menuAction()->setVisible(menusShown);
        for (QAction* action : menu->actions()) {
            action->setEnabled(menusShown);
        }
    }
    // The client sees no menu bar until the administrator takes over.
    menuBar()->setVisible(administratorPresent);
}

void FrmTest::showInformation(const QString& caption, const QString& text) {
    screenShown = Screen::Information;
    captionLine->setCaption(caption);
    setQuestionText(text, false, layout.informationTextHeight());
    for (QGroupBox* frame : answerFrames) {
        frame->hide();
    }
    answerArea->verticalScrollBar()->setValue(0);
    updateControls();
}

void FrmTest::ShowInstructions() {
    showInformation(QStringLiteral("INSTRUCTIONS"), app.document.TestInstructions);
    if (!begun) {
        screenShown = Screen::Instructions;
    }
}

void FrmTest::CmdBegin_Click() {
    QTextOption option = questionText->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    questionText->document()->setDefaultTextOption(option);
    setQuestionTextHeight(SessionLayout::QuestionTextHeight);
    begun = true;
    if (app.document.QuestionCount < 1) {
        showNoQuestions();
        return;
    }
    DisplayQuestion(shownQuestion);
}

// A test without questions: nothing to answer, and no error either.
void FrmTest::showNoQuestions() {
    screenShown = Screen::NoQuestions;
    // Nothing to answer is nothing left to complete.
    completed = true;
    captionLine->setCaption(QStringLiteral("NO QUESTIONS"));
    setQuestionText(QStringLiteral("The test '") + app.document.TestTitle +
                        QStringLiteral("' has no questions: there is nothing to answer."),
                    false, layout.informationTextHeight());
    for (QGroupBox* frame : answerFrames) {
        frame->hide();
    }
    shownButtons = ButtonsShown{};
    updateControls();
    quitButton->setFocus(Qt::OtherFocusReason);
}

void FrmTest::showOnlyFrame(int index) {
    for (int i = 0; i < 3; ++i) {
        if (i == index) {
            placement.setTop(answerFrames[i], SessionLayout::FrameTop);
            answerFrames[i]->show();
        } else {
            answerFrames[i]->hide();
        }
    }
}

void FrmTest::DisplayQuestion(Number n) {
    try {
        displayQuestion(n);
    } catch (const std::out_of_range&) {
        // A question number outside the test's lists.
        app.platform.message(QStringLiteral("Error: 9 when loading question"));
    }
}

bool FrmTest::offersOption(int i) const {
    const TestDocument& doc = app.document;
    if (screenShown != Screen::Question || i < 1 || i > layout.maxAnswerCount) {
        return false;
    }
    const int type = doc.QuestionType(shownQuestion);
    return (type == TemplateChoice || type == OwnChoice) && i <= doc.shownOptionCount(shownQuestion) &&
           !doc.AnswerText(shownQuestion, i).isEmpty();
}

void FrmTest::displayQuestion(Number n) {
    TestDocument& doc = app.document;
    shownQuestion = n;
    screenShown = Screen::Question;
    choiceFrameOptions = 0;
    captionLine->setCaption(QStringLiteral("Question %1 of %2").arg(n).arg(doc.QuestionCount));
    questionText->setPlainText(ToWidgetText(doc.QuestionText(n)));
    setQuestionTextHeight(SessionLayout::QuestionTextHeight);
    // The answers have a slot for each question of the test only: no answer
    // control is offered beyond them.
    if (n < 1 || n >= session.ChosenOption.size()) {
        throw std::out_of_range("question outside the session's answers");
    }
    QWidget* focus = questionText;
    switch (doc.QuestionType(n)) {
    case TemplateChoice:
    case OwnChoice: {
        showOnlyFrame(0);
        int lastShown = 0;
        for (int i = 1; i <= layout.maxAnswerCount; ++i) {
            const bool offered = offersOption(i);
            if (offered) {
                answerButtons[i]->setCaption(ToWidgetText(doc.AnswerText(n, i)));
                lastShown = i;
                // The chosen answer takes the focus (Back to an answered
                // question), otherwise the first one.
                if (focus == questionText || session.ChosenOption[n] == i) {
                    focus = answerButtons[i];
                }
            }
            answerButtons[i]->setVisible(offered);
            answerButtons[i]->setEnabled(offered);
        }
        markChosenAnswer();
        choiceFrameOptions = lastShown;
        placeShownChoiceFrame();
        // The number keys pick the answers: said once, on the first question
        // that has them.
        if (lastShown > 0 && !app.settings.NumberKeysHintShown) {
            app.settings.NumberKeysHintShown = true;
            SaveSetting(app.settings, app.platform.settings(), SettingsKey::NumberKeysHintShown);
            keyHintQuestion = n;
        }
        break;
    }
    case ShortAnswer:
        showOnlyFrame(1);
        shortAnswerBox->setText(ToWidgetText(session.TypedAnswer[n]).replace(u'\n', u' '));
        focus = shortAnswerBox;
        break;
    case LongAnswer:
        showOnlyFrame(2);
        longAnswerBox->setPlainText(ToWidgetText(session.TypedAnswer[n]));
        focus = longAnswerBox;
        break;
    default:
        break;
    }
    answerArea->verticalScrollBar()->setValue(0);
    // The answer takes the focus (also when the window is yet to be shown); a
    // held-down key answers only once, so the next question is not answered
    // with it.
    focus->setFocus(Qt::OtherFocusReason);
    shownButtons.apply(QuestionButtons(doc, n, session.FurthestAnswered, exportAvailable()));
    updateControls();
}

void FrmTest::Opt_Click(int index) {
    session.ChosenOption[shownQuestion] = Number(index);
    answered();
}

void FrmTest::Label1_Click(int index) {
    session.TypedAnswer[shownQuestion] =
        index == 0 ? shortAnswerBox->text() : FromWidgetText(longAnswerBox->toPlainText());
    answered();
}

void FrmTest::answered() {
    session.FurthestAnswered = std::max(session.FurthestAnswered, shownQuestion);
    ResultsChanged(app.sessionResults);
    if (shownQuestion != app.document.QuestionCount) {
        DisplayQuestion(Number(shownQuestion + 1));
        return;
    }
    session.CompletedAt = app.platform.clock().now();
    ShowCompletion();
}

void FrmTest::CmdBack_Click() {
    DisplayQuestion(BackTarget(shownQuestion, session.FurthestAnswered, app.document.QuestionCount));
}

void FrmTest::CmdForward_Click() {
    DisplayQuestion(ForwardTarget(shownQuestion, session.FurthestAnswered, app.document.QuestionCount));
}

void FrmTest::ShowCompletion() {
    const TestDocument& doc = app.document;
    screenShown = Screen::Completed;
    completed = true;
    completionNote.clear();
    captionLine->setCaption(QStringLiteral("Completed"));
    for (QGroupBox* frame : answerFrames) {
        frame->hide();
    }
    showCompletionText();
    questionText->setFocus(Qt::OtherFocusReason);
    if (administratorPresent) {
        completionAutomation();
    }
    shownButtons.apply(CompletionButtons(doc, exportAvailable()));
    updateControls();
}

void FrmTest::showCompletionText() {
    const TestDocument& doc = app.document;
    // The text leaves room for "Save as PDF…" beneath it.
    const double textHeight = layout.informationTextHeight() - SessionLayout::ButtonHeight - 120;
    const QString text = administratorPresent ? CompletionText(doc) : ClientCompletionText(doc);
    setQuestionText(completionNote.isEmpty() ? text : text + LineBreak + LineBreak + completionNote, true,
                    textHeight);
    placement.place(savePdfButton, QRectF(120, layout.questionText(textHeight).bottom() + 60, 1935,
                                          SessionLayout::ButtonHeight));
}

void FrmTest::completionAutomation() {
    const TestDocument& doc = app.document;
    if (!app.AlreadyExported && CompletionExports(doc)) {
        CmdExport_Click();
    }
    if (!app.AlreadyReported && CompletionReports(doc)) {
        const AutoReportOutcome outcome = autosavetextreport();
        // Without the dialog the user has not seen where the report went.
        if (outcome.result == AutoReportOutcome::Result::Written && !outcome.askedUser) {
            completionNote = QStringLiteral("The report was saved to ") + outcome.path + u'.';
        } else if (outcome.result == AutoReportOutcome::Result::Failed) {
            completionNote = QStringLiteral("The report was not saved to ") + outcome.path +
                             QStringLiteral(": ") + outcome.reason;
        }
        if (screenShown == Screen::Completed) {
            showCompletionText();
        }
    }
}

void FrmTest::takeOver() {
    if (administratorPresent || !completed) {
        return;
    }
    administratorPresent = true;
    // What completion started by itself waited for the administrator.
    completionNote.clear();
    if (screenShown == Screen::Completed) {
        showCompletionText();
    }
    completionAutomation();
    updateControls();
}

void FrmTest::mnutestshow_Click(int index) {
    const TestDocument& doc = app.document;
    switch (index) {
    case 1:
        showInformation(QStringLiteral("INTRODUCTION"), doc.TestIntroduction);
        break;
    case 2:
        ShowInstructions();
        break;
    case 3:
        showInformation(doc.TestTitle + QStringLiteral("- Questions"),
                        doc.TestTitle + LineBreak + LineBreak + QuestionListing(doc));
        break;
    default:
        break;
    }
}

QDateTime FrmTest::reportMoment() const {
    // "TEST COMPLETED:" is the moment the last question was answered; a
    // report of an unfinished session gives the time it was made.
    return session.CompletedAt.isValid() ? session.CompletedAt : app.platform.clock().now();
}

void FrmTest::buildReport(const QDateTime& at) {
    reportText =
        BuildReport(app.document, session, ReportNames{app.ClientName, app.settings.AdministratorName},
                    ReportFormat::from(app.settings), ReportMomentAt(at));
}

void FrmTest::CmdSavePdf_Click() {
    if (!SaveReportAsPdf(app, this, reportPdf(reportMoment())).isEmpty()) {
        ResultsKept(app.sessionResults);
    }
}

PdfReportContent FrmTest::reportPdf(const QDateTime& at) const {
    return PdfReportForSession(app.document, session,
                               ReportNames{app.ClientName, app.settings.AdministratorName},
                               ReportFormat::from(app.settings), ReportMomentAt(at));
}

void FrmTest::CmdReport_Click() {
    const TestDocument& doc = app.document;
    // One moment for the text and the PDF, so that both name the same time.
    const QDateTime at = reportMoment();
    buildReport(at);
    PdfReportContent pdf = reportPdf(at);
    pdf.reportText = reportText;
    // A report shown keeps nothing yet: its window keeps the results once it
    // is saved, printed or exported.
    app.navigator->showReport(QStringLiteral("Report for ") + doc.TestTitle, reportText, pdf);
    if (doc.ReportOptions(ReportOption::TerminateWhenCompleted)) {
        if (doc.ReportOptions(ReportOption::UpdateWithoutPrompting) ||
            app.platform.message(QStringLiteral("Report Completed - End Test Now?"),
                                 MessageButtons::OkCancel) != MessageAnswer::Cancel) {
            app.platform.endApplication();
        }
    }
}

void FrmTest::auto_Click() {
    autosavetextreport();
}

AutoReportOutcome FrmTest::autosavetextreport() {
    TestDocument& doc = app.document;
    AutoReportOutcome outcome;
    const PlannedFile proposed =
        ProposeAutoReportPath(doc, app.ClientName, app.settings.DefaultDirectory, app.platform);
    std::optional<QString> path = proposed.path;
    // A folder outside the working folder is shown even when the test says
    // not to prompt.
    if (!WritesWithoutAsking(doc.ReportOptions(ReportOption::UpdateWithoutPrompting), app.AlreadyReported,
                             proposed)) {
        DialogAutoReport dialog(app, proposed.path, this);
        app.platform.runModal(dialog);
        path = dialog.chosenPath();
        outcome.askedUser = true;
    }
    // Built even when the dialog was cancelled: it counts as a report made.
    buildReport(reportMoment());
    app.AlreadyReported = true;
    if (!path || path->isEmpty()) {
        return outcome;
    }
    // The dialog may have changed option 23: it is read after it.
    const AutoReportOutcome written =
        WriteReportFile(ResolveReportPath(*path, app.settings.DefaultDirectory),
                        doc.ReportOptions(ReportOption::AppendToReportFile) ? ReportFileMode::Append
                                                                            : ReportFileMode::Replace,
                        proposed);
    outcome.result = written.result;
    outcome.path = written.path;
    outcome.reason = written.reason;
    return outcome;
}

AutoReportOutcome FrmTest::WriteReportFile(const QString& path, ReportFileMode mode,
                                           const PlannedFile& planned) {
    AutoReportOutcome outcome;
    outcome.path = path;
    // The proposed folder is made only now, after the user has accepted it.
    QString error = MakeFolderForWriting(planned, path);
    if (!error.isEmpty() || !WriteReportText(path, mode, reportText, &error)) {
        outcome.result = AutoReportOutcome::Result::Failed;
        outcome.reason = error;
        app.platform.message(MessageRequest{QStringLiteral("The report was not saved to ") + path +
                                                QStringLiteral(": ") + error,
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::Exclamation},
                             this);
        return outcome;
    }
    outcome.result = AutoReportOutcome::Result::Written;
    ResultsKept(app.sessionResults);
    if (app.document.ReportOptions(ReportOption::OpenReportWhenCompleted)) {
        const CommandLine command = CommandWithArgument(app.settings.DefaultEditor, path);
        if (!command.isEmpty() && !app.platform.launch(command.program, command.arguments)) {
            app.platform.message(MessageRequest{QStringLiteral("The report was saved to ") + path +
                                                    QStringLiteral(", but the editor '") + command.program +
                                                    QStringLiteral("' could not be started."),
                                                {},
                                                MessageButtons::Ok,
                                                MessageIcon::Exclamation},
                                 this);
        }
    }
    return outcome;
}

bool FrmTest::exportAvailable() const {
    return ClassesRootValueExists(app.platform, QStringLiteral("Excel.Sheet\\CurVer"), QString());
}

void FrmTest::CmdExport_Click() {
    app.navigator->exportResults(session, this);
    if (app.AlreadyExported) {
        ResultsKept(app.sessionResults);
    }
}

bool FrmTest::mayLeave() {
    if (leaveConfirmed || app.platform.ending()) {
        return true;
    }
    QString question;
    if (clientMode && !administratorPresent && !completed) {
        question = LeaveUnfinishedQuestion;
    } else if (SessionResultsAtRisk(app)) {
        question = LeaveSessionQuestion;
    } else {
        return true;
    }
    const MessageAnswer answer = app.platform.message(
        MessageRequest{question, {}, MessageButtons::YesNo, MessageIcon::Question, true}, this);
    leaveConfirmed = answer == MessageAnswer::Yes;
    return leaveConfirmed;
}

void FrmTest::CmdQuit_Click() {
    mnuNew_Click();
}

void FrmTest::mnuNew_Click() {
    if (!mayLeave()) {
        return;
    }
    // An edited window that stays open (Cancel in its own question) keeps
    // the session open too.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window != app.mainMenu.data() && window->isVisible()) {
            windows.append(window);
        }
    }
    for (const QPointer<QWidget>& window : windows) {
        if (window && window->isVisible() && !window->close()) {
            leaveConfirmed = false; // the session goes on: leaving later asks again
            return;
        }
    }
    close();
}

void FrmTest::edittest_Click() {
    // Leaving for the editor ends the session: unkept results are asked about first.
    if (!mayLeave()) {
        return;
    }
    const QString name = app.document.TestFileName;
    ResetTest(app.document);
    app.document.TestFileName = name;
    app.navigator->showEditor();
    close();
}

void FrmTest::mnuQuit_Click() {
    // As the main menu's Quit: each edited window is asked first, and Cancel
    // in any of them stops the Quit.
    if (!mayLeave()) {
        return;
    }
    if (!CloseModifiedWindows()) {
        leaveConfirmed = false; // the session goes on: leaving later asks again
        return;
    }
    app.platform.endApplication();
}

void FrmTest::mnuclient_Click() {
    app.navigator->showClientDialog(this);
}

void FrmTest::mnugeneraloptions_Click() {
    app.navigator->runOptions(this);
}

void FrmTest::mnut_Click() {
    frmOptionsTest dialog(app, this);
    app.platform.runModal(dialog);
}

void FrmTest::hlpy_Click() {
    app.platform.showHelp(HelpTopic::Session, this);
}

void FrmTest::mnuhelpabout_Click() {
    app.navigator->showAbout();
}

void FrmTest::PaintBackground() {
    PaintGradient(*backgroundArea, MainMenuGradient());
}

void FrmTest::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void FrmTest::Form_Resize() {
    if (minWindowSize.isValid() && (height() < minWindowSize.height() || width() < minWindowSize.width())) {
        if (height() < minWindowSize.height()) {
            resize(width(), minWindowSize.height());
        } else {
            resize(minWindowSize.width(), height());
        }
        PaintBackground();
        return;
    }
    const QSize inner = backgroundArea->size();
    const bool first = lastScaleSize.width() <= 0;
    // A window first shown larger than designed (client mode's full screen)
    // grows from the design; a pixel or two of the menu bar's height is the
    // design itself.
    if (first && designedInner.isValid() &&
        (std::abs(inner.width() - designedInner.width()) > 2 ||
         std::abs(inner.height() - designedInner.height()) > 2)) {
        lastScaleSize = designedInner;
    }
    if (lastScaleSize.width() > 0 && lastScaleSize.height() > 0 && inner != lastScaleSize) {
        placement.scaleBy(double(inner.width()) / lastScaleSize.width(),
                          double(inner.height()) / lastScaleSize.height());
    }
    lastScaleSize = inner;
    // The button row follows the window's bottom edge at any scale.
    placement.applyAll();
    layoutAnswerArea();
    if (!first) {
        PaintBackground();
    }
}

QPushButton* FrmTest::accessKeyButton(const QKeyEvent& key) const {
    if (key.modifiers() != Qt::AltModifier) {
        return nullptr;
    }
    const QKeySequence pressed(key.keyCombination());
    // "&Resume Test" before "&Report": on an information screen Alt+R
    // resumes.
    for (QPushButton* button :
         {beginButton, backButton, forwardButton, autoReportButton, reportButton, exportButton, quitButton}) {
        if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == pressed) {
            return button;
        }
    }
    return nullptr;
}

bool FrmTest::answerByKey(QObject* watched, const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // Ctrl+Enter submits a long answer; Enter alone starts a new line in it.
    if (watched == longAnswerBox) {
        if (enter && modifiers == Qt::ControlModifier) {
            Label1_Click(1);
            return true;
        }
        return false;
    }
    if (watched == shortAnswerBox) {
        return false;
    }
    if (modifiers != Qt::NoModifier) {
        return false;
    }
    // Enter presses the focused answer (or button).
    if (enter) {
        if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isVisible()) {
            button->click();
            return true;
        }
        return false;
    }
    // 1 to 9 and 0 pick the options 1 to 10 of a multiple-choice question.
    const bool choice =
        screenShown == Screen::Question && (app.document.QuestionType(shownQuestion) == TemplateChoice ||
                                            app.document.QuestionType(shownQuestion) == OwnChoice);
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9 && choice) {
        const int i = key.key() == Qt::Key_0 ? 10 : key.key() - Qt::Key_0;
        if (offersOption(i)) {
            answerButtons[i]->click();
        }
        return true;
    }
    return false;
}

std::optional<int> FrmTest::textSizeKey(const QKeyEvent& key) const {
    // Ctrl with "+" may need Shift, and comes from the keypad too.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::ControlModifier) {
        return std::nullopt;
    }
    switch (key.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 1;
    case Qt::Key_Minus:
        return -1;
    case Qt::Key_0:
        return 0;
    default:
        return std::nullopt;
    }
}

bool FrmTest::isTakeOverKey(const QKeyEvent& key) const {
    return !administratorPresent && completed &&
           QKeySequence(key.keyCombination()) == QKeySequence(TakeOverKeys, QKeySequence::PortableText);
}

void FrmTest::keyPressEvent(QKeyEvent* event) {
    if (handleWindowKey(*event)) {
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool FrmTest::handleWindowKey(const QKeyEvent& key) {
    if (const std::optional<int> direction = textSizeKey(key)) {
        changeTextSize(*direction);
        return true;
    }
    if (isTakeOverKey(key)) {
        takeOver();
        return true;
    }
    return false;
}

bool FrmTest::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A visible button's access key is the button's, even where a menu
        // has the same one ("Begin &Test" and "&Test"): the key press then
        // comes here instead of going to the menu bar.
        if (accessKeyButton(*key) || textSizeKey(*key) || isTakeOverKey(*key)) {
            event->accept();
            return true;
        }
        // The answer boxes would keep Ctrl+A, Ctrl+E, ... for their own
        // editing; in this window those keys belong to the menu entries.
        if (watched == shortAnswerBox || watched == longAnswerBox) {
            const QKeySequence pressed(key->keyCombination());
            for (QAction* action : menuBar()->findChildren<QAction*>()) {
                if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                    event->ignore();
                    return true;
                }
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (QPushButton* button = accessKeyButton(*key)) {
            if (!key->isAutoRepeat()) {
                button->click();
            }
            return true;
        }
        if (handleWindowKey(*key)) {
            return true;
        }
        // A held-down key answers one question, not the ones that follow.
        if (key->isAutoRepeat() && watched != longAnswerBox &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
             (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9))) {
            return true;
        }
        if (answerByKey(watched, *key)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmTest::closeEvent(QCloseEvent* event) {
    if (!unloaded && !mayLeave()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        Form_Unload();
    }
}

void FrmTest::Form_Unload() {
    if (unloaded) {
        return;
    }
    unloaded = true;
    lastScaleSize = QSize();
    minWindowSize = QSize();
    shownQuestion = 0;
    for (int q = 1; q <= session.FurthestAnswered && q < session.ChosenOption.size(); ++q) {
        session.ChosenOption[q] = 0;
        session.TypedAnswer[q].clear();
    }
    session.FurthestAnswered = 0;
    EndSessionResults(app.sessionResults);
    if (!app.platform.ending()) {
        app.navigator->showMainMenu();
    }
}

} // namespace quillet
