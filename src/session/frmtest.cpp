#include "session/frmtest.h"

#include "core/appstate.h"
#include "core/autoreport.h"
#include "core/questionlisting.h"
#include "core/registryandoffice.h"
#include "core/report.h"
#include "platform/commandline.h"
#include "platform/platform.h"
#include "session/dialogautoreport.h"
#include "session/frmoptionstest.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/navigator.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionButton>
#include <QTextEdit>

#include <algorithm>
#include <stdexcept>

namespace quillet {

namespace {

// The window is designed 8625 twips wide inside. Its designed height,
// AnswerAreaHeight + 1175, counts the caption, the menu bar and the borders
// as well: 680 twips of it lie outside the area the controls sit in, which
// leaves the button row (375) and a margin of 120 below it.
constexpr double InnerWidthTwips = 8625;
constexpr double WindowHeightExtraTwips = 1175;
constexpr double WindowChromeTwips = 680;

constexpr double FrameLeft = 120;
constexpr double FrameTop = 1600;
constexpr double FrameWidth = 8415;
constexpr double OptionWidth = 8350;
constexpr double ButtonHeight = 375;

} // namespace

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
    const QRect area = rect().adjusted(8, 2, -8, -2);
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

FrmTest::FrmTest(AppState& app, QWidget* parent) : QMainWindow(parent), app(app) {
    setObjectName(QStringLiteral("FrmTest"));
    buildControls();
    buildMenus();
    Form_Load();
}

FrmTest::~FrmTest() = default;

void FrmTest::buildControls() {
    background = new GradientWidget(this);
    background->setObjectName(QStringLiteral("Picture"));
    setCentralWidget(background);

    framequest = new QLabel(background);
    framequest->setObjectName(QStringLiteral("framequest"));
    place(framequest, 120, 30, 8415, 255);

    TxtQuest = new QTextEdit(background);
    TxtQuest->setObjectName(QStringLiteral("TxtQuest"));
    TxtQuest->setReadOnly(true);
    TxtQuest->setAcceptRichText(false);
    TxtQuest->setTabChangesFocus(true);
    TxtQuest->setFocusPolicy(Qt::StrongFocus);
    TxtQuest->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TxtQuest->setPlainText(QStringLiteral("Question Window"));
    place(TxtQuest, 120, 250, 8415, 1335);

    const QString frameTitles[3] = {QStringLiteral("Answer from the following options"),
                                    QStringLiteral("Short Answer"), QStringLiteral("Long Answer")};
    const double frameHeights[3] = {1000, 1575, 3135};
    for (int i = 0; i < 3; ++i) {
        FrmAnswer[i] = new QGroupBox(frameTitles[i], background);
        FrmAnswer[i]->setObjectName(QStringLiteral("FrmAnswer_%1").arg(i));
        place(FrmAnswer[i], FrameLeft, FrameTop, FrameWidth, frameHeights[i]);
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
    txtanswer0->installEventFilter(this);
    place(txtanswer0, 120, 360, 8175, 435);
    connect(txtanswer0, &QLineEdit::returnPressed, this, [this] { Label1_Click(0); });
    txtanswer1 = new QPlainTextEdit(FrmAnswer[2]);
    txtanswer1->setObjectName(QStringLiteral("txtanswer_1"));
    txtanswer1->setTabChangesFocus(true);
    txtanswer1->installEventFilter(this);
    txtanswer1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(txtanswer1, 120, 240, 8175, 2235);
    const double okLeft[2] = {3840, 3720};
    const double okTop[2] = {960, 2640};
    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QPushButton(QStringLiteral("OK"), FrmAnswer[i + 1]);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        place(Label1[i], okLeft[i], okTop[i], 975, ButtonHeight);
        connect(Label1[i], &QPushButton::clicked, this, [this, i] { Label1_Click(i); });
    }

    struct ButtonLayout {
        QPushButton** button;
        const char* name;
        const char* caption;
        double left;
        double width;
        void (FrmTest::*handler)();
    };
    const ButtonLayout buttons[] = {
        {&CmdBack, "CmdBack", "&Back", 120, 975, &FrmTest::CmdBack_Click},
        {&CmdForward, "CmdForward", "&Forward", 1200, 975, &FrmTest::CmdForward_Click},
        {&CmdBegin, "CmdBegin", "Begin &Test", 120, 2055, &FrmTest::CmdBegin_Click},
        {&autoButton, "auto", "&Auto-Report", 2520, 1455, &FrmTest::auto_Click},
        {&CmdReport, "CmdReport", "&Report", 4200, 1335, &FrmTest::CmdReport_Click},
        {&CmdExport, "CmdExport", "&Export", 5760, 1215, &FrmTest::CmdExport_Click},
        {&CmdQuit, "CmdQuit", "&Quit", 7440, 975, &FrmTest::CmdQuit_Click},
    };
    for (const ButtonLayout& entry : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(entry.caption), background);
        button->setObjectName(QString::fromLatin1(entry.name));
        place(button, entry.left, 0, entry.width, ButtonHeight);
        button->hide();
        connect(button, &QPushButton::clicked, this, entry.handler);
        *entry.button = button;
    }
    CmdQuit->show();

    // Tab goes from the question to its answers, then along the buttons.
    QWidget* order[] = {TxtQuest,   Opt[1],     Opt[2],    Opt[3],   Opt[4],  Opt[5],
                        Opt[6],     Opt[7],     Opt[8],    Opt[9],   Opt[10], txtanswer0,
                        Label1[0],  txtanswer1, Label1[1], CmdBegin, CmdBack, CmdForward,
                        autoButton, CmdReport,  CmdExport, CmdQuit};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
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

void FrmTest::place(QWidget* control, double left, double top, double width, double height) {
    design[control] = QRectF(left, top, width, height);
    applyGeometry(control);
}

void FrmTest::setTop(QWidget* control, double top) {
    QRectF r = design.value(control);
    r.moveTop(top);
    place(control, r.left(), r.top(), r.width(), r.height());
}

void FrmTest::setHeight(QWidget* control, double height) {
    QRectF r = design.value(control);
    r.setHeight(height);
    place(control, r.left(), r.top(), r.width(), r.height());
}

void FrmTest::applyGeometry(QWidget* control) {
    const QRectF r = design.value(control);
    const int left = TwipsToPixels(r.left() * scaleX);
    const int top = TwipsToPixels(r.top() * scaleY);
    const int right = TwipsToPixels((r.left() + r.width()) * scaleX);
    const int bottom = TwipsToPixels((r.top() + r.height()) * scaleY);
    control->setGeometry(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void FrmTest::Form_Load() {
    TestDocument& doc = app.document;
    session = SessionAnswers(doc.QuestionCount);
    app.AlreadyExported = false;
    app.AlreadyReported = false;
    app.AutoReportPending = false;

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

    const int L = doc.MaxAnswerLength;
    if (L < 40) {
        fontPointSize = 12;
        optionButtonHeight = 500;
    } else if (L < 80) {
        fontPointSize = 10;
        optionButtonHeight = 500;
    } else if (L < 180) {
        fontPointSize = 8;
        optionButtonHeight = 600;
    } else {
        fontPointSize = 8;
        optionButtonHeight = std::max(675, qRound(L / 100.0 * 220.0));
    }
    QFont windowFont = font();
    windowFont.setPointSize(fontPointSize);
    setFont(windowFont);
    menuBar()->setFont(QApplication::font(menuBar()));
    // The frames' captions keep the ordinary size: the answer controls sit
    // 240 twips below a frame's top, which leaves room for nothing larger.
    for (QGroupBox* frame : FrmAnswer) {
        frame->setFont(QApplication::font(frame));
    }
    // So do the command buttons: at the answers' 12 points "&Forward" and
    // "&Auto-Report" run over the edges of their designed widths.
    for (QPushButton* button : {CmdQuit, CmdReport, autoButton, CmdExport, CmdBegin, CmdForward, CmdBack}) {
        button->setFont(QApplication::font(button));
    }
    for (QWidget* control : std::initializer_list<QWidget*>{txtanswer0, txtanswer1, Label1[0], Label1[1]}) {
        control->setFont(windowFont);
    }

    answerAreaHeight = doc.MaxAnswerCount == 0 ? 4000 : (optionButtonHeight - 3) * doc.MaxAnswerCount + 1975;
    if (answerAreaHeight < 4840 && doc.LongAnswerDeclared) {
        answerAreaHeight = 4840;
    }
    const double innerHeight = answerAreaHeight + WindowHeightExtraTwips - WindowChromeTwips;
    background->setMinimumSize(0, 0);
    resize(TwipsToPixels(InnerWidthTwips), TwipsToPixels(innerHeight) + menuBar()->sizeHint().height());
    CentreOnScreen(*this);

    setHeight(FrmAnswer[0], doc.MaxAnswerCount * optionButtonHeight + 270);
    for (int i = 1; i <= std::min<int>(doc.MaxAnswerCount, OptionCapacity); ++i) {
        Opt[i]->setFont(windowFont);
        Opt[i]->setCaption(QString::number(i));
        const double left = std::floor((FrameWidth - OptionWidth) / 2);
        place(Opt[i], left, (i - 1) * (optionButtonHeight - 3) + 240, OptionWidth, optionButtonHeight);
        Opt[i]->setEnabled(true);
        Opt[i]->hide();
    }
    for (QPushButton* button : {CmdQuit, CmdReport, autoButton, CmdExport, CmdBegin, CmdForward, CmdBack}) {
        setTop(button, answerAreaHeight);
    }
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
    setHeight(TxtQuest, answerAreaHeight - 340);
    if (doc.TestInstructions.isEmpty()) {
        CmdBegin_Click();
    }
}

void FrmTest::setQuestionText(const QString& text, bool centred, double height) {
    TxtQuest->setPlainText(ToWidgetText(text));
    QTextOption option = TxtQuest->document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    TxtQuest->document()->setDefaultTextOption(option);
    setHeight(TxtQuest, height);
}

void FrmTest::ShowInstructions() {
    framequest->setText(QStringLiteral("INSTRUCTIONS"));
    setQuestionText(app.document.TestInstructions, false, answerAreaHeight - 340);
    CmdBegin->show();
}

void FrmTest::CmdBegin_Click() {
    QTextOption option = TxtQuest->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    TxtQuest->document()->setDefaultTextOption(option);
    setHeight(TxtQuest, 1335);
    CmdBegin->hide();
    CmdBegin->setText(QStringLiteral("&Resume Test"));
    DisplayQuestion(shownQuestion);
}

void FrmTest::showFrame(int index) {
    setTop(FrmAnswer[index], FrameTop);
    FrmAnswer[index]->show();
}

void FrmTest::showOnlyFrame(int index) {
    for (int i = 0; i < 3; ++i) {
        if (i == index) {
            showFrame(i);
        } else {
            FrmAnswer[i]->hide();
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
    framequest->setText(QStringLiteral("Question %1 of %2").arg(n).arg(doc.QuestionCount));
    TxtQuest->setPlainText(ToWidgetText(doc.QuestionText(n)));
    setHeight(TxtQuest, 1335);
    // The answers have a slot for each question of the test only (none for a
    // test without questions): no answer control is offered beyond them.
    if (n < 1 || n >= session.ChosenOption.size()) {
        throw std::out_of_range("question outside the session's answers");
    }
    QWidget* focus = TxtQuest;
    switch (doc.QuestionType(n)) {
    case TemplateChoice:
    case OwnChoice: {
        showOnlyFrame(0);
        const int count = doc.shownOptionCount(n);
        for (int i = 1; i <= std::min<int>(doc.MaxAnswerCount, OptionCapacity); ++i) {
            if (i <= count && !doc.AnswerText(n, i).isEmpty()) {
                QFont f = Opt[i]->font();
                f.setBold(session.ChosenOption[n] == i);
                Opt[i]->setFont(f);
                Opt[i]->setCaption(ToWidgetText(doc.AnswerText(n, i)));
                Opt[i]->show();
                Opt[i]->setEnabled(true);
                setHeight(FrmAnswer[0], optionButtonHeight * i + 270);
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
    // The question gets the focus, not an answer button, so that a key
    // pressed once more does not answer the next question too.
    if (isVisible()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    const bool reportsHidden =
        doc.ReportOptions(ReportOption::DisableAllOptions) || doc.TestOptions(TestOption::ReportOnlyWhenDone);
    CmdReport->setVisible(!reportsHidden);
    autoButton->setVisible(!reportsHidden);
    CmdExport->setVisible(!reportsHidden && exportAvailable());
    if (doc.TestOptions(TestOption::NavigationButtons)) {
        if (n > 1) {
            CmdBack->show();
        }
        CmdForward->setVisible(n <= session.FurthestAnswered);
    }
}

void FrmTest::Opt_Click(int index) {
    session.ChosenOption[shownQuestion] = Number(index);
    session.FurthestAnswered = std::max(session.FurthestAnswered, shownQuestion);
    if (shownQuestion != app.document.QuestionCount) {
        DisplayQuestion(Number(shownQuestion + 1));
    } else {
        ShowCompletion();
    }
}

void FrmTest::Label1_Click(int index) {
    session.TypedAnswer[shownQuestion] =
        index == 0 ? txtanswer0->text() : FromWidgetText(txtanswer1->toPlainText());
    session.FurthestAnswered = std::max(session.FurthestAnswered, shownQuestion);
    if (shownQuestion != app.document.QuestionCount) {
        DisplayQuestion(Number(shownQuestion + 1));
    } else {
        ShowCompletion();
    }
}

void FrmTest::CmdBack_Click() {
    int n = shownQuestion;
    do {
        n -= 1;
        if (n < 1) {
            n = session.FurthestAnswered;
        }
    } while (n > app.document.QuestionCount);
    DisplayQuestion(Number(n));
}

void FrmTest::CmdForward_Click() {
    int n = shownQuestion + 1;
    if (n > session.FurthestAnswered) {
        n = session.FurthestAnswered + 1;
    }
    if (n > app.document.QuestionCount) {
        n = 1;
    }
    DisplayQuestion(Number(n));
}

void FrmTest::ShowCompletion() {
    TestDocument& doc = app.document;
    framequest->setText(QStringLiteral("Completed"));
    for (QGroupBox* frame : FrmAnswer) {
        frame->hide();
    }
    QString text =
        QStringLiteral("You have completed the '") + doc.TestTitle + QStringLiteral("'.") + LineBreak +
        QStringLiteral("Click the 'Report' button to create a report, or use the 'Back' and 'Forward' "
                       "buttons to view and edit your responses.");
    if (!doc.TestCompletionMessage.isEmpty()) {
        text += LineBreak + doc.TestCompletionMessage;
    }
    TxtQuest->setPlainText(ToWidgetText(text));
    setHeight(TxtQuest, answerAreaHeight - 340);
    if (isVisible()) {
        TxtQuest->setFocus(Qt::OtherFocusReason);
    }

    bool exportWanted = !doc.ExcelFileName.isEmpty() ||
                        doc.ReportOptions(ReportOption::AutosaveExcelDirectoryAsClient) ||
                        doc.ReportOptions(ReportOption::AutosaveExcelReportAsClient);
    for (int i = 25; i <= 31; ++i) {
        exportWanted = exportWanted || doc.ReportOptions(i);
    }
    if (!app.AlreadyExported && exportWanted) {
        CmdExport_Click();
    }
    if (!app.AlreadyReported && (doc.ReportOptions(ReportOption::AutosaveReportAsClient) ||
                                 doc.ReportOptions(ReportOption::AutosaveReportDirectoryAsClient) ||
                                 doc.ReportOptions(ReportOption::AppendToReportFile))) {
        app.AutoReportPending = true;
        autosavetextreport();
    }
    CmdBack->show();
    CmdReport->show();
    if (!doc.ReportOptions(ReportOption::DisableAllOptions)) {
        autoButton->show();
        CmdExport->setVisible(
            exportAvailable() &&
            ClassesRootValueExists(app.platform, QStringLiteral("Excel.Sheet\\CurVer"), QString()));
    }
}

void FrmTest::mnutestshow_Click(int index) {
    const TestDocument& doc = app.document;
    switch (index) {
    case 1:
        framequest->setText(QStringLiteral("INTRODUCTION"));
        setQuestionText(doc.TestIntroduction, false, answerAreaHeight - 340);
        CmdBegin->show();
        break;
    case 2:
        ShowInstructions();
        break;
    case 3:
        framequest->setText(doc.TestTitle + QStringLiteral("- Questions"));
        setQuestionText(doc.TestTitle + LineBreak + LineBreak + QuestionListing(doc), false,
                        answerAreaHeight - 340);
        CmdBegin->show();
        break;
    default:
        break;
    }
}

void FrmTest::CmdReport_Click() {
    const TestDocument& doc = app.document;
    reportText = BuildReport(doc, session, ReportNames{app.ClientName, app.settings.AdministratorName},
                             ReportFormat::from(app.settings), ReportMomentAt(app.platform.clock().now()));
    if (app.AutoReportPending) {
        app.AlreadyReported = true;
        app.AutoReportPending = false;
        return;
    }
    app.navigator->showText(QStringLiteral("Report for ") + doc.TestTitle, reportText);
    if (doc.ReportOptions(ReportOption::TerminateWhenCompleted)) {
        if (doc.ReportOptions(ReportOption::UpdateWithoutPrompting) ||
            app.platform.message(QStringLiteral("Report Completed - End Test Now?"),
                                 MessageButtons::OkCancel) != MessageAnswer::Cancel) {
            app.platform.endApplication();
        }
    }
}

void FrmTest::auto_Click() {
    app.AutoReportPending = true;
    autosavetextreport();
}

void FrmTest::autosavetextreport() {
    TestDocument& doc = app.document;
    app.AutoReportFilePath = ProposeAutoReportPath(doc, app.ClientName, app.platform);
    if (!(doc.ReportOptions(ReportOption::UpdateWithoutPrompting) && !app.AlreadyReported)) {
        DialogAutoReport dialog(app, this);
        app.platform.runModal(dialog);
    }
    // Built even when the dialog was cancelled: it counts as a report made.
    app.AutoReportPending = true;
    CmdReport_Click();
    const QString path = app.AutoReportFilePath;
    if (!path.isEmpty() && path != QLatin1String("<exit>")) {
        WriteReportFile(path, doc.ReportOptions(ReportOption::AppendToReportFile) ? 1 : 2);
    }
    TryChangeDirectory(app.settings.DefaultDirectory);
}

void FrmTest::WriteReportFile(const QString& path, int mode) {
    if (!WriteReportText(path, mode == 1 ? ReportFileMode::Append : ReportFileMode::Replace, reportText)) {
        return;
    }
    if (app.document.ReportOptions(ReportOption::OpenReportWhenCompleted)) {
        const CommandLine command =
            CommandWithArgument(app.settings.DefaultEditor, QFileInfo(path).absoluteFilePath());
        if (!command.isEmpty()) {
            app.platform.launch(command.program, command.arguments);
        }
    }
}

bool FrmTest::exportAvailable() const {
    return ClassesRootValueExists(app.platform, QStringLiteral("Excel.Sheet\\CurVer"), QString());
}

void FrmTest::CmdExport_Click() {
    app.navigator->exportResults(session, this);
}

void FrmTest::CmdQuit_Click() {
    mnuNew_Click();
}

void FrmTest::mnuNew_Click() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != this && window != app.mainMenu.data() && window->isVisible()) {
            window->close();
        }
    }
    close();
}

void FrmTest::edittest_Click() {
    // The test editor is not part of this build yet: the session goes on, and
    // the test stays as it is.
    app.platform.message(
        MessageRequest{QStringLiteral("The test editor is not available in this version of ") +
                           ApplicationTitle + QStringLiteral("."),
                       {},
                       MessageButtons::Ok,
                       MessageIcon::Information},
        this);
}

void FrmTest::mnuQuit_Click() {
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
    if (lastScaleSize.width() <= 0) {
        lastScaleSize = inner;
        return;
    }
    if (inner != lastScaleSize && lastScaleSize.height() > 0) {
        scaleX *= double(inner.width()) / lastScaleSize.width();
        scaleY *= double(inner.height()) / lastScaleSize.height();
        for (auto it = design.cbegin(); it != design.cend(); ++it) {
            applyGeometry(it.key());
        }
        lastScaleSize = inner;
    }
    PaintBackground();
}

bool FrmTest::eventFilter(QObject* watched, QEvent* event) {
    // The answer boxes would keep Ctrl+A, Ctrl+E, ... for their own editing;
    // in this window those keys belong to the menu entries.
    if ((watched == txtanswer0 || watched == txtanswer1) && event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : menuBar()->findChildren<QAction*>()) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    }
    // A held-down Enter submits one short answer, not the ones that follow.
    if (watched == txtanswer0 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmTest::closeEvent(QCloseEvent* event) {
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
    if (!app.platform.ending()) {
        app.navigator->showMainMenu();
    }
}

} // namespace quillet
