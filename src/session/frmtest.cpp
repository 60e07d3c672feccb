#include "session/frmtest.h"

#include "core/appstate.h"
#include "core/autoreport.h"
#include "core/pdfreport.h"
#include "core/questionlisting.h"
#include "core/registryandoffice.h"
#include "core/report.h"
#include "core/sessionnavigation.h"
#include "core/sessionresults.h"
#include "platform/commandline.h"
#include "platform/platform.h"
#include "session/dialogautoreport.h"
#include "session/frmoptionstest.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/navigator.h"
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

void CaptionLine::setCaption(const QString& caption) {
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
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void CaptionLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

namespace {

// The height in pixels, margins included, that the longest wrapped option
// caption of the test needs on an answer button (in bold, as when chosen).
int tallestAnswerCaption(const TestDocument& doc, QFont font) {
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = TwipsToPixels(SessionLayout::OptionWidth) - 2 * AnswerCaptionMarginX;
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
    background = new GradientWidget(this);
    background->setObjectName(QStringLiteral("Picture"));
    setCentralWidget(background);

    // The caption, the question and the answers sit on a canvas of the
    // designed size; when the screen is too low for it, the canvas scrolls
    // above the button row.
    answerArea = new QScrollArea(background);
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

    framequest = new CaptionLine(canvas);
    framequest->setObjectName(QStringLiteral("framequest"));
    placement.place(framequest, layout.caption());

    TxtQuest = new QTextEdit(canvas);
    TxtQuest->setObjectName(QStringLiteral("TxtQuest"));
    TxtQuest->setReadOnly(true);
    TxtQuest->setAcceptRichText(false);
    TxtQuest->setTabChangesFocus(true);
    TxtQuest->setFocusPolicy(Qt::StrongFocus);
    TxtQuest->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TxtQuest->setPlainText(QStringLiteral("Question Window"));
    placement.place(TxtQuest, layout.questionText(SessionLayout::QuestionTextHeight));

    const QString frameTitles[3] = {QStringLiteral("Answer from the following options"),
                                    QStringLiteral("Short Answer"), QStringLiteral("Long Answer")};
    for (int i = 0; i < 3; ++i) {
        FrmAnswer[i] = new QGroupBox(frameTitles[i], canvas);
        FrmAnswer[i]->setObjectName(QStringLiteral("FrmAnswer_%1").arg(i));
        placement.place(FrmAnswer[i], layout.frame(i));
        FrmAnswer[i]->hide();
    }
    for (int i = 1; i <= OptionCapacity; ++i) {
        Opt[i] = new AnswerButton(FrmAnswer[0]);
        Opt[i]->setObjectName(QStringLiteral("Opt_%1").arg(i));
        Opt[i]->setFocusPolicy(Qt::StrongFocus);
        Opt[i]->hide();
        connect(Opt[i], &QPushButton::clicked, this, [this, i] { Opt_Click(i); });
    }
    txtanswer0 = new QLineEdit(FrmAnswer[1]);
    txtanswer0->setObjectName(QStringLiteral("txtanswer_0"));
    placement.place(txtanswer0, layout.answerBox(0));
    connect(txtanswer0, &QLineEdit::returnPressed, this, [this] { Label1_Click(0); });
    txtanswer1 = new QPlainTextEdit(FrmAnswer[2]);
    txtanswer1->setObjectName(QStringLiteral("txtanswer_1"));
    txtanswer1->setTabChangesFocus(true);
    txtanswer1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placement.place(txtanswer1, layout.answerBox(1));
    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QPushButton(QStringLiteral("OK"), FrmAnswer[i + 1]);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        placement.place(Label1[i], layout.okButton(i));
        connect(Label1[i], &QPushButton::clicked, this, [this, i] { Label1_Click(i); });
    }

    struct ButtonEntry {
        QPushButton** button;
        const char* name;
        const char* caption;
        void (FrmTest::*handler)();
    };
    const ButtonEntry buttons[] = {
        {&CmdBack, "CmdBack", "&Back", &FrmTest::CmdBack_Click},
        {&CmdForward, "CmdForward", "&Forward", &FrmTest::CmdForward_Click},
        {&CmdBegin, "CmdBegin", "Begin &Test", &FrmTest::CmdBegin_Click},
        {&autoButton, "auto", "&Auto-Report", &FrmTest::auto_Click},
        {&CmdReport, "CmdReport", "&Report", &FrmTest::CmdReport_Click},
        {&CmdExport, "CmdExport", "&Export", &FrmTest::CmdExport_Click},
        {&CmdQuit, "CmdQuit", "&Quit", &FrmTest::CmdQuit_Click},
    };
    for (const ButtonEntry& entry : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(entry.caption), background);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->hide();
        connect(button, &QPushButton::clicked, this, entry.handler);
        *entry.button = button;
    }
    CmdQuit->show();
    // The completion screen's "Save as PDF…" stands under its text.
    CmdSavePdf = new QPushButton(QStringLiteral("Save as &PDF…"), canvas);
    CmdSavePdf->setObjectName(QStringLiteral("CmdSavePdf"));
    CmdSavePdf->hide();
    connect(CmdSavePdf, &QPushButton::clicked, this, &FrmTest::CmdSavePdf_Click);

    // Tab goes from the question to its answers, then along the buttons.
    QWidget* order[] = {TxtQuest,   Opt[1],     Opt[2],    Opt[3],   Opt[4],    Opt[5],
                        Opt[6],     Opt[7],     Opt[8],    Opt[9],   Opt[10],   txtanswer0,
                        Label1[0],  txtanswer1, Label1[1], CmdBegin, CmdBack,   CmdForward,
                        autoButton, CmdReport,  CmdExport, CmdQuit,  CmdSavePdf};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // The keys of the session (eventFilter) are seen by every control of the
    // window first.
    for (QWidget* control : background->findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }
    background->installEventFilter(this);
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
    mnutest = menuBar()->addMenu(QStringLiteral("&File"));
    mnutest->setObjectName(QStringLiteral("mnutest"));
    addAction(mnutest, "mnuNew", QStringLiteral("&Main Menu"), QKeySequence(Qt::CTRL | Qt::Key_N),
              [this] { mnuNew_Click(); });
    addAction(mnutest, "edittest", QStringLiteral("&Edit Current Test"), QKeySequence(Qt::CTRL | Qt::Key_E),
              [this] { edittest_Click(); });
    mnutest->addSeparator();
    addAction(mnutest, "mnuQuit", QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
              [this] { mnuQuit_Click(); });

    mnuint = menuBar()->addMenu(QStringLiteral("&Test"));
    mnuint->setObjectName(QStringLiteral("mnuint"));
    addAction(mnuint, "mnutestshow_1", QStringLiteral("Intro&duction"), QKeySequence(Qt::CTRL | Qt::Key_D),
              [this] { mnutestshow_Click(1); });
    addAction(mnuint, "mnutestshow_2", QStringLiteral("&Instructions"), QKeySequence(Qt::CTRL | Qt::Key_I),
              [this] { mnutestshow_Click(2); });
    addAction(mnuint, "mnutestshow_3", QStringLiteral("&Show Questions"), QKeySequence(Qt::CTRL | Qt::Key_S),
              [this] { mnutestshow_Click(3); });
    mnuint->addSeparator();
    addAction(mnuint, "mnuclient", QStringLiteral("Test Client and Adminstrator"),
              QKeySequence(Qt::CTRL | Qt::Key_A), [this] { mnuclient_Click(); });

    mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    addAction(mnuOptions, "mnugeneraloptions", QStringLiteral("&General Options"), QKeySequence(),
              [this] { mnugeneraloptions_Click(); });
    addAction(mnuOptions, "mnut", QStringLiteral("&Test Options"), QKeySequence(), [this] { mnut_Click(); });

    mnuhelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
    addAction(mnuhelp, "hlpy", QStringLiteral("Help"), QKeySequence(), [this] { hlpy_Click(); });
    addAction(mnuhelp, "mnuhelpabout", QStringLiteral("&About Quillet"), QKeySequence(),
              [this] { mnuhelpabout_Click(); });

    InstallHelpKey(*this, app.platform, HelpTopic::Session);
}

void FrmTest::Form_Load() {
    TestDocument& doc = app.document;
    session = SessionAnswers(doc.QuestionCount);
    app.AlreadyExported = false;
    app.AlreadyReported = false;
    app.sessionResults = SessionResults{};
    app.sessionResults.running = true;

    if (doc.ReportOptions(ReportOption::DisableAllOptions)) {
        // Hidden menus keep no shortcuts either.
        for (QMenu* menu : {mnuOptions, mnutest, mnuint}) {
            menu->menuAction()->setVisible(false);
            for (QAction* action : menu->actions()) {
                action->setEnabled(false);
            }
        }
    }
    setWindowTitle(doc.TestTitle);

    layout = LayoutSession(doc);
    QFont windowFont = font();
    windowFont.setPointSize(layout.fontPointSize);
    setFont(windowFont);
    layout.fitOptionText(PixelsToTwips(tallestAnswerCaption(doc, windowFont)));
    menuBar()->setFont(QApplication::font(menuBar()));
    // The frames' captions and the caption line keep the ordinary size: the
    // answer controls sit 240 twips below a frame's top, the question text
    // 250 below the window's, which leaves room for nothing larger.
    for (QGroupBox* frame : FrmAnswer) {
        frame->setFont(QApplication::font(frame));
    }
    framequest->setFont(QApplication::font(framequest));
    // So do the command buttons: at the answers' 12 points "&Forward" and
    // "&Auto-Report" run over the edges of their designed widths.
    for (QPushButton* button :
         {CmdQuit, CmdReport, autoButton, CmdExport, CmdBegin, CmdForward, CmdBack, CmdSavePdf}) {
        button->setFont(QApplication::font(button));
    }
    for (QWidget* control : std::initializer_list<QWidget*>{txtanswer0, txtanswer1, Label1[0], Label1[1]}) {
        control->setFont(windowFont);
    }

    placement.place(FrmAnswer[0], layout.frame(0, layout.maxAnswerCount));
    for (int i = 1; i <= layout.maxAnswerCount; ++i) {
        Opt[i]->setFont(windowFont);
        Opt[i]->setCaption(QString::number(i));
        placement.place(Opt[i], layout.option(i));
        Opt[i]->setEnabled(true);
        Opt[i]->hide();
    }
    // In the order of CommandButtons.
    QPushButton* const buttons[] = {CmdBack, CmdForward, CmdBegin, autoButton, CmdReport, CmdExport, CmdQuit};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        placement.place(buttons[i], layout.commandButton(CommandButtons[i]));
        placement.anchorToBottom(buttons[i], layout.innerHeight());
    }
    sizeWindow();

    autoButton->hide();
    CmdForward->hide();
    CmdBack->hide();
    CmdBegin->setText(QStringLiteral("Begin &Test"));
    CmdBegin->raise();
    shownQuestion = 1;

    minWindowSize = size();
    setMinimumSize(minWindowSize);

    ShowInstructions();
    PaintBackground();
    if (doc.TestInstructions.isEmpty()) {
        CmdBegin_Click();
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
    resize(wanted);
    CentreOnScreen(*this);
}

void FrmTest::layoutAnswerArea() {
    canvas->resize(placement.horizontal(SessionLayout::InnerWidth),
                   placement.vertical(layout.answerAreaHeight));
    const int rowTop = CmdQuit->geometry().top();
    const bool scrolls = canvas->height() > rowTop + 2;
    const int height = scrolls ? rowTop - placement.vertical(60) : canvas->height();
    answerArea->setHorizontalScrollBarPolicy(
        canvas->width() > background->width() + 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    answerArea->setGeometry(0, 0, background->width(), std::max(1, height));
    setQuestionTextHeight(questionTextHeight);
}

void FrmTest::setQuestionText(const QString& text, bool centred, double height) {
    TxtQuest->setPlainText(ToWidgetText(text));
    QTextOption option = TxtQuest->document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    TxtQuest->document()->setDefaultTextOption(option);
    setQuestionTextHeight(height);
    CmdSavePdf->hide();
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
    placement.setHeight(TxtQuest, shown);
}

void FrmTest::hideAnswerControls() {
    for (QGroupBox* frame : FrmAnswer) {
        frame->hide();
    }
    // "Begin Test" takes the place of Back and Forward while it shows.
    if (!navigationBeforeInformation) {
        navigationBeforeInformation = std::pair{!CmdBack->isHidden(), !CmdForward->isHidden()};
    }
    CmdBack->hide();
    CmdForward->hide();
    CmdBegin->show();
    answerArea->verticalScrollBar()->setValue(0);
}

void FrmTest::ShowInstructions() {
    framequest->setCaption(QStringLiteral("INSTRUCTIONS"));
    setQuestionText(app.document.TestInstructions, false, layout.informationTextHeight());
    hideAnswerControls();
}

void FrmTest::CmdBegin_Click() {
    QTextOption option = TxtQuest->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    TxtQuest->document()->setDefaultTextOption(option);
    setQuestionTextHeight(SessionLayout::QuestionTextHeight);
    CmdBegin->hide();
    CmdBegin->setText(QStringLiteral("&Resume Test"));
    if (navigationBeforeInformation) {
        CmdBack->setVisible(navigationBeforeInformation->first);
        CmdForward->setVisible(navigationBeforeInformation->second);
        navigationBeforeInformation.reset();
    }
    if (app.document.QuestionCount < 1) {
        showNoQuestions();
        return;
    }
    DisplayQuestion(shownQuestion);
}

// A test without questions: nothing to answer, and no error either.
void FrmTest::showNoQuestions() {
    framequest->setCaption(QStringLiteral("NO QUESTIONS"));
    setQuestionText(QStringLiteral("The test '") + app.document.TestTitle +
                        QStringLiteral("' has no questions: there is nothing to answer."),
                    false, layout.informationTextHeight());
    for (QGroupBox* frame : FrmAnswer) {
        frame->hide();
    }
    for (QPushButton* button : {CmdBack, CmdForward, CmdReport, autoButton, CmdExport}) {
        button->hide();
    }
    CmdQuit->setFocus(Qt::OtherFocusReason);
}

void FrmTest::showOnlyFrame(int index) {
    for (int i = 0; i < 3; ++i) {
        if (i == index) {
            placement.setTop(FrmAnswer[i], SessionLayout::FrameTop);
            FrmAnswer[i]->show();
        } else {
            FrmAnswer[i]->hide();
        }
    }
}

void FrmTest::applyButtons(const CommandButtonChanges& changes) {
    const std::pair<QPushButton*, const std::optional<bool>*> buttons[] = {
        {CmdBack, &changes.back},          {CmdForward, &changes.forward},      {CmdReport, &changes.report},
        {autoButton, &changes.autoReport}, {CmdExport, &changes.exportResults},
    };
    for (const auto& [button, change] : buttons) {
        if (*change) {
            button->setVisible(**change);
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

void FrmTest::displayQuestion(Number n) {
    TestDocument& doc = app.document;
    shownQuestion = n;
    framequest->setCaption(QStringLiteral("Question %1 of %2").arg(n).arg(doc.QuestionCount));
    TxtQuest->setPlainText(ToWidgetText(doc.QuestionText(n)));
    setQuestionTextHeight(SessionLayout::QuestionTextHeight);
    CmdSavePdf->hide();
    // The answers have a slot for each question of the test only: no answer
    // control is offered beyond them.
    if (n < 1 || n >= session.ChosenOption.size()) {
        throw std::out_of_range("question outside the session's answers");
    }
    QWidget* focus = TxtQuest;
    switch (doc.QuestionType(n)) {
    case TemplateChoice:
    case OwnChoice: {
        showOnlyFrame(0);
        const int count = doc.shownOptionCount(n);
        for (int i = layout.maxAnswerCount; i >= 1; --i) {
            if (i <= count && !doc.AnswerText(n, i).isEmpty()) {
                QFont f = Opt[i]->font();
                f.setBold(session.ChosenOption[n] == i);
                Opt[i]->setFont(f);
                Opt[i]->setCaption(ToWidgetText(doc.AnswerText(n, i)));
                Opt[i]->show();
                Opt[i]->setEnabled(true);
                if (focus == TxtQuest) {
                    placement.setHeight(FrmAnswer[0], layout.frame(0, i).height());
                }
                focus = Opt[i];
            } else {
                Opt[i]->hide();
                Opt[i]->setEnabled(false);
            }
        }
        break;
    }
    case ShortAnswer:
        showOnlyFrame(1);
        txtanswer0->setText(ToWidgetText(session.TypedAnswer[n]).replace(u'\n', u' '));
        focus = txtanswer0;
        break;
    case LongAnswer:
        showOnlyFrame(2);
        txtanswer1->setPlainText(ToWidgetText(session.TypedAnswer[n]));
        focus = txtanswer1;
        break;
    default:
        break;
    }
    answerArea->verticalScrollBar()->setValue(0);
    // The first answer takes the focus (also when the window is yet to be
    // shown); a held-down key answers only once, so the next question is not
    // answered with it.
    focus->setFocus(Qt::OtherFocusReason);
    applyButtons(QuestionButtons(doc, n, session.FurthestAnswered, exportAvailable()));
}

void FrmTest::Opt_Click(int index) {
    session.ChosenOption[shownQuestion] = Number(index);
    answered();
}

void FrmTest::Label1_Click(int index) {
    session.TypedAnswer[shownQuestion] =
        index == 0 ? txtanswer0->text() : FromWidgetText(txtanswer1->toPlainText());
    answered();
}

void FrmTest::answered() {
    session.FurthestAnswered = std::max(session.FurthestAnswered, shownQuestion);
    app.sessionResults.answered = true;
    app.sessionResults.kept = false;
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
    framequest->setCaption(QStringLiteral("Completed"));
    for (QGroupBox* frame : FrmAnswer) {
        frame->hide();
    }
    // The text leaves room for "Save as PDF…" beneath it.
    const double textHeight = layout.informationTextHeight() - SessionLayout::ButtonHeight - 120;
    setQuestionText(CompletionText(doc), true, textHeight);
    TxtQuest->setFocus(Qt::OtherFocusReason);
    if (!app.AlreadyExported && CompletionExports(doc)) {
        CmdExport_Click();
    }
    if (!app.AlreadyReported && CompletionReports(doc)) {
        const AutoReportOutcome outcome = autosavetextreport();
        // Without the dialog the user has not seen where the report went.
        if (outcome.result == AutoReportOutcome::Result::Written && !outcome.askedUser) {
            setQuestionText(CompletionText(doc) + LineBreak + LineBreak +
                                QStringLiteral("The report was saved to ") + outcome.path + u'.',
                            true, textHeight);
        } else if (outcome.result == AutoReportOutcome::Result::Failed) {
            setQuestionText(CompletionText(doc) + LineBreak + LineBreak +
                                QStringLiteral("The report was not saved to ") + outcome.path +
                                QStringLiteral(": ") + outcome.reason,
                            true, textHeight);
        }
    }
    applyButtons(CompletionButtons(doc, exportAvailable()));
    placement.place(CmdSavePdf, QRectF(120, layout.questionText(textHeight).bottom() + 60, 1935,
                                       SessionLayout::ButtonHeight));
    CmdSavePdf->show();
}

void FrmTest::mnutestshow_Click(int index) {
    const TestDocument& doc = app.document;
    switch (index) {
    case 1:
        framequest->setCaption(QStringLiteral("INTRODUCTION"));
        setQuestionText(doc.TestIntroduction, false, layout.informationTextHeight());
        hideAnswerControls();
        break;
    case 2:
        ShowInstructions();
        break;
    case 3:
        framequest->setCaption(doc.TestTitle + QStringLiteral("- Questions"));
        setQuestionText(doc.TestTitle + LineBreak + LineBreak + QuestionListing(doc), false,
                        layout.informationTextHeight());
        hideAnswerControls();
        break;
    default:
        break;
    }
}

void FrmTest::buildReport() {
    // "TEST COMPLETED:" is the moment the last question was answered; a
    // report of an unfinished session gives the time it was made.
    const QDateTime at = session.CompletedAt.isValid() ? session.CompletedAt : app.platform.clock().now();
    reportText =
        BuildReport(app.document, session, ReportNames{app.ClientName, app.settings.AdministratorName},
                    ReportFormat::from(app.settings), ReportMomentAt(at));
}

void FrmTest::CmdSavePdf_Click() {
    SaveReportAsPdf(app, this, reportPdf());
}

PdfReportContent FrmTest::reportPdf() const {
    const QDateTime at = session.CompletedAt.isValid() ? session.CompletedAt : app.platform.clock().now();
    return PdfReportForSession(app.document, session,
                               ReportNames{app.ClientName, app.settings.AdministratorName},
                               ReportFormat::from(app.settings), ReportMomentAt(at));
}

void FrmTest::CmdReport_Click() {
    const TestDocument& doc = app.document;
    buildReport();
    PdfReportContent pdf = reportPdf();
    pdf.reportText = reportText;
    app.navigator->showReport(QStringLiteral("Report for ") + doc.TestTitle, reportText, pdf);
    app.sessionResults.kept = true;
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
    buildReport();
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
    app.sessionResults.kept = true;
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
        app.sessionResults.kept = true;
    }
}

bool FrmTest::mayLeave() {
    if (leaveConfirmed || app.platform.ending() || !SessionResultsAtRisk(app)) {
        return true;
    }
    const MessageAnswer answer = app.platform.message(
        MessageRequest{LeaveSessionQuestion, {}, MessageButtons::YesNo, MessageIcon::Question, true}, this);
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
    PaintGradient(*background, MainMenuGradient());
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
    const QSize inner = background->size();
    if (lastScaleSize.width() > 0 && lastScaleSize.height() > 0 && inner != lastScaleSize) {
        placement.scaleBy(double(inner.width()) / lastScaleSize.width(),
                          double(inner.height()) / lastScaleSize.height());
    }
    const bool first = lastScaleSize.width() <= 0;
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
    for (QPushButton* button : {CmdBegin, CmdBack, CmdForward, autoButton, CmdReport, CmdExport, CmdQuit}) {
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
    if (watched == txtanswer1) {
        if (enter && modifiers == Qt::ControlModifier) {
            Label1_Click(1);
            return true;
        }
        return false;
    }
    if (watched == txtanswer0) {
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
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9 && FrmAnswer[0]->isVisibleTo(this)) {
        const int i = key.key() == Qt::Key_0 ? 10 : key.key() - Qt::Key_0;
        if (i <= layout.maxAnswerCount && Opt[i]->isVisibleTo(this) && Opt[i]->isEnabled()) {
            Opt[i]->click();
        }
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
        if (accessKeyButton(*key)) {
            event->accept();
            return true;
        }
        // The answer boxes would keep Ctrl+A, Ctrl+E, ... for their own
        // editing; in this window those keys belong to the menu entries.
        if (watched == txtanswer0 || watched == txtanswer1) {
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
        // A held-down key answers one question, not the ones that follow.
        if (key->isAutoRepeat() && watched != txtanswer1 &&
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
    app.sessionResults = SessionResults{};
    if (!app.platform.ending()) {
        app.navigator->showMainMenu();
    }
}

} // namespace quillet
