#include "editor/frmtesteditor.h"

#include "core/appstate.h"
#include "core/optioncaptions.h"
#include "core/reportfileerror.h"
#include "core/testfiles.h"
#include "document/testreader.h"
#include "platform/platform.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/menulabel.h"
#include "ui/navigator.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

namespace quillet {

namespace {

const QString CannotBeSaved = QStringLiteral("Test Cannot Be Saved");
const QString ToEditorMenu = QStringLiteral("Return To Editor Menu");
const QString ToMainMenu = QStringLiteral("Return To Main Menu");
const QString UntitledFile = QStringLiteral("untitled.qvr");

// Controls filled from the document do not count as typing.
class Filling {
public:
    explicit Filling(int& depth) : depth(depth) { ++depth; }
    ~Filling() { --depth; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    int& depth;
};

// Clear space between neighbouring controls and between groups of controls,
// and inside a frame's border.
int rowSpacing() {
    return TwipsToPixels(60);
}
int groupSpacing() {
    return TwipsToPixels(90);
}
int frameMargin() {
    return TwipsToPixels(90);
}

// A button at least `twips` wide and wide enough for the longest of the
// captions it shows, also in bold, with room either side.
void fitCaptions(QPushButton* button, const QStringList& captions, double twips) {
    QFont bold = button->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const QString& caption : captions) {
        widest = std::max(widest, metrics.horizontalAdvance(QString(caption).remove(u'&')));
    }
    const int room =
        2 * metrics.averageCharWidth() + 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    button->setMinimumWidth(std::max(TwipsToPixels(twips), widest + room));
}

QString named(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // As narrow as its caption allows, so that a row of buttons fits its frame.
    fitCaptions(button, {caption}, 750);
    return button;
}

QPlainTextEdit* makeTextBox(const QString& name, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    // The editor's own history undoes typing, box by box.
    box->setUndoRedoEnabled(false);
    return box;
}

QLineEdit* makeLine(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QListWidget* makeList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QGroupBox* makeFrame(const QString& name, const QString& caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

void setLine(QLineEdit* box, const QString& text) {
    if (box->text() != text) {
        box->setText(text);
    }
}

void setBox(QPlainTextEdit* box, const QString& memoryText) {
    const QString text = ToWidgetText(memoryText);
    if (box->toPlainText() != text) {
        box->setPlainText(text);
    }
}

QString textOf(const QPlainTextEdit* box) {
    return FromWidgetText(box->toPlainText());
}

void setBold(QPushButton* button, bool bold) {
    QFont font = button->font();
    font.setBold(bold);
    button->setFont(font);
}

void fillList(QListWidget* list, const QStringList& rows) {
    list->clear();
    list->addItems(rows);
    list->setCurrentRow(-1);
}

int rowOf(const QListWidget* list) {
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? 0 : list->row(chosen.first()) + 1;
}

} // namespace

// The question type group: four labels that act as option buttons, the chosen
// one in the window background colour, the others in the menu colour.
class QuestionTypeLabel : public QLabel {
public:
    QuestionTypeLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
        setAutoFillBackground(true);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(std::max(TwipsToPixels(330), fontMetrics().height() + 2 * TwipsToPixels(60)));
    }
    std::function<void()> onClick;
    void setChosen(bool chosen) {
        isChosen = chosen;
        QPalette colours = palette();
        const QPalette system = QApplication::palette();
        colours.setColor(QPalette::Window, system.color(chosen ? QPalette::Base : QPalette::Button));
        setPalette(colours);
    }
    bool chosen() const { return isChosen; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
            onClick();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
             event->key() == Qt::Key_Enter) &&
            onClick) {
            onClick();
            return;
        }
        QLabel::keyPressEvent(event);
    }

private:
    bool isChosen = false;
};

frmTestEditor::frmTestEditor(AppState& app, QWidget* parent)
    : QMainWindow(parent), app(app), editor(app.document) {
    setObjectName(QStringLiteral("frmTestEditor"));
    setWindowTitle(QStringLiteral("Quillet Editor"));
    // Eight pages in the designed size: the window's text is a point smaller
    // than the desktop's.
    QFont small = font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    setFont(small);
    buildControls();
    buildMenus();
    connect(&editor, &EditorDocument::modifiedChanged, this, [this] { updateCaption(); });
    connect(&editor, &EditorDocument::restored, this, [this](unsigned parts) { restored(parts); });
    Form_Load();
}

frmTestEditor::~frmTestEditor() = default;

// ---- Building the window

void frmTestEditor::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("editorArea"));
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);

    tbsOptions = new QTabBar(central);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions->setExpanding(false);
    tbsOptions->setDrawBase(true);
    tbsOptions->setUsesScrollButtons(false);
    tbsOptions->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 3px 5px; border: 1px solid palette(mid); border-bottom: none;"
                       " background: palette(button); margin-right: 1px; }"
                       " QTabBar::tab:selected { background: palette(base); }"));
    const QString captions[8] = {QStringLiteral("About Test"), QStringLiteral("Sub-Scales"),
                                 QStringLiteral("Template"),   QStringLiteral("Questions"),
                                 QStringLiteral("Analysis"),   QStringLiteral("Options"),
                                 QStringLiteral("Automation"), QStringLiteral("Export")};
    for (const QString& caption : captions) {
        tbsOptions->addTab(caption);
    }
    tbsOptions->setTabToolTip(0, QStringLiteral("General information about test"));
    connect(tbsOptions, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0) {
            tbsOptions_Click(tab);
        }
    });
    connect(tbsOptions, &QTabBar::currentChanged, this, [this](int tab) {
        if (!filling && tab >= 0 && tab != shownTab) {
            tbsOptions_Click(tab);
        }
    });
    layout->addWidget(tbsOptions);

    pages = new QStackedWidget(central);
    pages->setObjectName(QStringLiteral("pages"));
    layout->addWidget(pages, 1);

    // The home page.
    auto* home = new QWidget(pages);
    home->setObjectName(QStringLiteral("home"));
    auto* homeLayout = new QVBoxLayout(home);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    Picture1 = new GradientWidget(home);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(TwipsToPixels(900));
    auto* bannerLayout = new QHBoxLayout(Picture1);
    auto* title = new QLabel(QStringLiteral("Quillet Editor"), Picture1);
    title->setObjectName(QStringLiteral("lbltitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    bannerLayout->addWidget(title);
    homeLayout->addWidget(Picture1);
    lblinstructions = new QLabel(home);
    lblinstructions->setObjectName(QStringLiteral("lblinstructions"));
    lblinstructions->setWordWrap(true);
    lblinstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblinstructions->setMargin(8);
    homeLayout->addWidget(lblinstructions, 1);
    Frame23 = new QFrame(home);
    Frame23->setObjectName(QStringLiteral("Frame23"));
    Frame23->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QHBoxLayout(Frame23);
    Picture2 = new QLabel(Frame23);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    Picture2->setCursor(Qt::PointingHandCursor);
    Picture2->installEventFilter(this);
    Label10 = new MenuLabel(QStringLiteral("Save Test As WWW Page"), Frame23);
    Label10->setObjectName(QStringLiteral("Label10"));
    connect(Label10, &MenuLabel::clicked, this, [this] { openhtmleditor(); });
    frameLayout->addWidget(Picture2);
    frameLayout->addWidget(Label10, 1);
    homeLayout->addWidget(Frame23);
    pages->addWidget(home);

    picOptions[0] = buildAboutPage();
    picOptions[1] = buildSubscalesPage();
    picOptions[2] = buildTemplatePage();
    picOptions[3] = buildQuestionsPage();
    picOptions[4] = buildAnalysisPage();
    picOptions[5] = buildOptionsPage();
    picOptions[6] = buildAutomationPage();
    picOptions[7] = buildExportPage();
    for (int i = 0; i < 8; ++i) {
        picOptions[i]->setObjectName(named("picOptions", i));
        picOptions[i]->setEnabled(false);
        pages->addWidget(picOptions[i]);
    }

    auto* buttons = new QHBoxLayout;
    Command2 = makeButton(QStringLiteral("Command2"), ToMainMenu, central);
    Command1 = makeButton(QStringLiteral("Command1"), QStringLiteral("Save Test"), central);
    Quit = makeButton(QStringLiteral("Quit"), QStringLiteral("Quit"), central);
    // The one button for both ways back: wide enough for either caption.
    fitCaptions(Command2, {ToMainMenu, ToEditorMenu}, 2250);
    fitCaptions(Command1, {Command1->text()}, 1215);
    fitCaptions(Quit, {Quit->text()}, 1215);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Quit, &QPushButton::clicked, this, [this] { Quit_Click(); });
    buttons->addWidget(Command2);
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Quit);
    layout->addLayout(buttons);

    // Typing in any box goes to the editor's history; the boxes' own undo
    // keys are left to it.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        box->installEventFilter(this);
    }
    for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>()) {
        box->installEventFilter(this);
    }
}

QWidget* frmTestEditor::buildAboutPage() {
    auto* pageWidget = new QWidget;
    auto* grid = new QGridLayout(pageWidget);
    grid->setContentsMargins(4, 4, 4, 4);
    txtTitle = makeLine(QStringLiteral("txtTitle"), pageWidget);
    txtIntroduction = makeTextBox(QStringLiteral("txtIntroduction"), pageWidget);
    txtInstructions = makeTextBox(QStringLiteral("txtInstructions"), pageWidget);
    txtCompletion = makeTextBox(QStringLiteral("txtCompletion"), pageWidget);
    grid->addWidget(new QLabel(QStringLiteral("Title:"), pageWidget), 0, 0);
    grid->addWidget(txtTitle, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Introduction to Test:"), pageWidget), 2, 0);
    grid->addWidget(txtIntroduction, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Test Instructions:"), pageWidget), 4, 0);
    grid->addWidget(txtInstructions, 5, 0);
    grid->addWidget(new QLabel(QStringLiteral("Test Completion Message:"), pageWidget), 6, 0);
    grid->addWidget(txtCompletion, 7, 0);
    connect(txtTitle, &QLineEdit::textChanged, this,
            [this](const QString& text) { typed(&TestDocument::TestTitle, 1, text); });
    connect(txtIntroduction, &QPlainTextEdit::textChanged, this,
            [this] { typed(&TestDocument::TestIntroduction, 2, textOf(txtIntroduction)); });
    connect(txtInstructions, &QPlainTextEdit::textChanged, this,
            [this] { typed(&TestDocument::TestInstructions, 3, textOf(txtInstructions)); });
    connect(txtCompletion, &QPlainTextEdit::textChanged, this,
            [this] { typed(&TestDocument::TestCompletionMessage, 4, textOf(txtCompletion)); });
    return pageWidget;
}

QWidget* frmTestEditor::buildSubscalesPage() {
    auto* pageWidget = new QWidget;
    auto* row = new QHBoxLayout(pageWidget);
    row->setContentsMargins(4, 4, 4, 4);

    auto* names =
        makeFrame(QStringLiteral("FrameSubScaleName"), QStringLiteral("Sub-scale Name"), pageWidget);
    auto* namesLayout = new QVBoxLayout(names);
    txtSubScale = makeLine(QStringLiteral("txtSubScale"), names);
    ListSubScale = makeList(QStringLiteral("ListSubScale"), names);
    auto* nameButtons = new QHBoxLayout;
    const int nameIndexes[3] = {0, 1, 4};
    const QString nameCaptions[3] = {QStringLiteral("Add"), QStringLiteral("Delete"), QStringLiteral("Edit")};
    for (int k = 0; k < 3; ++k) {
        const int i = nameIndexes[k];
        CmdSubScaleAdd[i] = makeButton(named("CmdSubScaleAdd", i), nameCaptions[k], names);
        nameButtons->addWidget(CmdSubScaleAdd[i]);
    }
    namesLayout->addWidget(txtSubScale);
    namesLayout->addLayout(nameButtons);
    namesLayout->addWidget(ListSubScale, 1);
    row->addWidget(names, 2);

    auto* analysis =
        makeFrame(QStringLiteral("FrameSubScaleAnalysis"), QStringLiteral("Sub-Scale Analysis"), pageWidget);
    auto* grid = new QGridLayout(analysis);
    ListSubScaleSig = makeList(QStringLiteral("ListSubScaleSig"), analysis);
    txtSubScaleSigLow = makeLine(QStringLiteral("txtSubScaleSigLow"), analysis);
    txtSubScaleSigHigh = makeLine(QStringLiteral("txtSubScaleSigHigh"), analysis);
    txtSubScaleSig = makeTextBox(QStringLiteral("txtSubScaleSig"), analysis);
    txtSubScaleSig->setMaximumHeight(TwipsToPixels(900));
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(new QLabel(QStringLiteral("Sub-scale score range "), analysis));
    bounds->addWidget(txtSubScaleSigLow);
    bounds->addWidget(new QLabel(QStringLiteral("to"), analysis));
    bounds->addWidget(txtSubScaleSigHigh);
    grid->addLayout(bounds, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("reports text"), analysis), 1, 0);
    grid->addWidget(txtSubScaleSig, 2, 0);
    auto* rangeButtons = new QHBoxLayout;
    const int rangeIndexes[4] = {2, 3, 5, 6};
    const QString rangeCaptions[4] = {QStringLiteral("Add"), QStringLiteral("Delete"), QStringLiteral("Edit"),
                                      QStringLiteral("Clear")};
    for (int k = 0; k < 4; ++k) {
        const int i = rangeIndexes[k];
        CmdSubScaleAdd[i] = makeButton(named("CmdSubScaleAdd", i), rangeCaptions[k], analysis);
        rangeButtons->addWidget(CmdSubScaleAdd[i]);
    }
    grid->addLayout(rangeButtons, 3, 0);
    grid->addWidget(ListSubScaleSig, 4, 0);
    grid->setRowStretch(4, 1);
    row->addWidget(analysis, 3);

    for (int i = 0; i < 7; ++i) {
        CmdSubScaleAdd[i]->setEnabled(i == 6);
        connect(CmdSubScaleAdd[i], &QPushButton::clicked, this, [this, i] { CmdSubScaleAdd_Click(i); });
    }
    connect(txtSubScale, &QLineEdit::textChanged, this, [this](const QString& text) {
        CmdSubScaleAdd[0]->setEnabled(!text.isEmpty());
        if (text.isEmpty()) {
            CmdSubScaleAdd[4]->setEnabled(false);
        }
    });
    connect(ListSubScale, &QListWidget::itemSelectionChanged, this, [this] {
        if (filling) {
            return;
        }
        const int sel = selectedSubscale();
        if (sel < 1) {
            CmdSubScaleAdd[1]->setEnabled(false);
            CmdSubScaleAdd[4]->setEnabled(false);
            ShowSubscaleRanges(0);
            return;
        }
        {
            Filling guard(filling);
            setLine(txtSubScale, app.document.SubscaleName(sel));
        }
        CmdSubScaleAdd[1]->setEnabled(true);
        CmdSubScaleAdd[0]->setEnabled(false);
        CmdSubScaleAdd[4]->setEnabled(true);
        ShowSubscaleRanges(sel);
    });
    connect(ListSubScaleSig, &QListWidget::itemSelectionChanged, this, [this] {
        if (filling) {
            return;
        }
        const int sel = selectedSubscale();
        const int r = selectedRange();
        const bool chosen = sel >= 1 && r >= 1 && r <= app.document.SubscaleAnalysisCount(sel);
        CmdSubScaleAdd[3]->setEnabled(chosen);
        CmdSubScaleAdd[5]->setEnabled(chosen);
        if (chosen) {
            Filling guard(filling);
            const TestDocument& doc = app.document;
            setLine(txtSubScaleSigLow, QString::number(doc.SubscaleAnalysisLow(sel, r)));
            setLine(txtSubScaleSigHigh, QString::number(doc.SubscaleAnalysisHigh(sel, r)));
            setBox(txtSubScaleSig, doc.SubscaleAnalysisText(sel, r));
        }
        CheckSubscaleRangeEntry();
    });
    connect(txtSubScaleSigLow, &QLineEdit::textChanged, this, [this] { CheckSubscaleRangeEntry(); });
    connect(txtSubScaleSigHigh, &QLineEdit::textChanged, this, [this] { CheckSubscaleRangeEntry(); });
    connect(txtSubScaleSig, &QPlainTextEdit::textChanged, this, [this] { CheckSubscaleRangeEntry(); });
    return pageWidget;
}

QWidget* frmTestEditor::buildTemplatePage() {
    auto* pageWidget = new QWidget;
    auto* outer = new QVBoxLayout(pageWidget);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* frame = makeFrame(QStringLiteral("FrameTemplate"), QStringLiteral("Answer Template"), pageWidget);
    auto* grid = new QGridLayout(frame);
    txtTemplate = makeTextBox(QStringLiteral("txtTemplate"), frame);
    txtTemplate->setMaximumHeight(TwipsToPixels(1000));
    txtValueTemplate = makeLine(QStringLiteral("txtValueTemplate"), frame);
    ListTemplate = makeList(QStringLiteral("ListTemplate"), frame);
    grid->addWidget(new QLabel(QStringLiteral("Answer:"), frame), 0, 0, Qt::AlignTop);
    grid->addWidget(txtTemplate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value of answer if selected:"), frame), 1, 0);
    grid->addWidget(txtValueTemplate, 1, 1);
    auto* buttons = new QHBoxLayout;
    const QString captions[3] = {QStringLiteral("Add"), QStringLiteral("Delete"), QStringLiteral("Edit")};
    for (int i = 0; i < 3; ++i) {
        Cmdtemplate[i] = makeButton(named("Cmdtemplate", i), captions[i], frame);
        Cmdtemplate[i]->setEnabled(false);
        connect(Cmdtemplate[i], &QPushButton::clicked, this, [this, i] { Cmdtemplate_Click(i); });
        buttons->addWidget(Cmdtemplate[i]);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->addWidget(ListTemplate, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    outer->addWidget(frame);
    connect(txtTemplate, &QPlainTextEdit::textChanged, this, [this] { templateEntryCheck(); });
    connect(txtValueTemplate, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            templateEntryCheck();
        } else {
            Cmdtemplate[0]->setEnabled(false);
            Cmdtemplate[2]->setEnabled(false);
        }
    });
    connect(ListTemplate, &QListWidget::itemSelectionChanged, this, [this] {
        if (filling) {
            return;
        }
        const int sel = selectedTemplate();
        if (sel >= 1 && sel <= app.document.TemplateCount) {
            Filling guard(filling);
            setBox(txtTemplate, app.document.TemplateAnswerText(sel));
            setLine(txtValueTemplate, QString::number(app.document.TemplateAnswerValue(sel)));
        }
        templateEntryCheck();
        Cmdtemplate[1]->setEnabled(sel >= 1);
    });
    return pageWidget;
}

QWidget* frmTestEditor::buildQuestionsPage() {
    auto* pageWidget = new QWidget;
    auto* outer = new QVBoxLayout(pageWidget);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(groupSpacing());

    auto* questionButtons = new QHBoxLayout;
    questionButtons->setSpacing(rowSpacing());
    CmdQuestion[0] = makeButton(named("CmdQuestion", 0), QStringLiteral("Add"), pageWidget);
    CmdQuestion[1] = makeButton(named("CmdQuestion", 1), QStringLiteral("Delete"), pageWidget);
    CmdQuestion[2] = makeButton(named("CmdQuestion", 2), QStringLiteral("Edit"), pageWidget);
    CmdQuestNav[0] = makeButton(named("CmdQuestNav", 0), QStringLiteral("Back"), pageWidget);
    CmdQuestNav[1] = makeButton(named("CmdQuestNav", 1), QStringLiteral("Foward"), pageWidget);
    CmdQuestNav[4] = makeButton(named("CmdQuestNav", 4), QStringLiteral("Clear"), pageWidget);
    for (QPushButton* button :
         {CmdQuestion[0], CmdQuestion[1], CmdQuestion[2], CmdQuestNav[0], CmdQuestNav[1], CmdQuestNav[4]}) {
        questionButtons->addWidget(button);
    }

    FrmQuestion = makeFrame(QStringLiteral("FrmQuestion"), QString(), pageWidget);
    auto* grid = new QGridLayout(FrmQuestion);
    grid->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    grid->setSpacing(groupSpacing());
    txtQuestion = makeTextBox(QStringLiteral("txtQuestion"), FrmQuestion);
    txtQuestion->setFixedHeight(TwipsToPixels(900));
    QuestionSS = new QComboBox(FrmQuestion);
    QuestionSS->setObjectName(QStringLiteral("QuestionSS"));
    // A long sub-scale name is cut short in the box rather than widening the
    // page beyond the window.
    QuestionSS->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QuestionSS->setMinimumContentsLength(12);
    grid->addWidget(txtQuestion, 0, 0, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Sub-scale:"), FrmQuestion), 1, 0);
    grid->addWidget(QuestionSS, 1, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Question Type:"), FrmQuestion), 2, 0);
    const QString types[4] = {QStringLiteral("Template"), QStringLiteral("Multichoice"),
                              QStringLiteral("Short Answer"), QStringLiteral("Long Answer")};
    for (int t = 0; t < 4; ++t) {
        ChkQType[t] = new QuestionTypeLabel(types[t], FrmQuestion);
        ChkQType[t]->setObjectName(named("ChkQType", t));
        ChkQType[t]->onClick = [this, t] { ChkQType_Click(t); };
        grid->addWidget(ChkQType[t], 2, 1 + t);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(4, 1);
    outer->addWidget(FrmQuestion);
    outer->addLayout(questionButtons);

    // The answer area: the answer frame with its buttons below it, as the
    // question frame has its own; no border of its own around the two.
    Frame6 = new QFrame(pageWidget);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Frame6->setFrameShape(QFrame::NoFrame);
    auto* answerLayout = new QVBoxLayout(Frame6);
    answerLayout->setContentsMargins(0, 0, 0, 0);
    answerLayout->setSpacing(groupSpacing());
    FrameAnswer = makeFrame(QStringLiteral("FrameAnswer"), QString(), Frame6);
    auto* answerGrid = new QGridLayout(FrameAnswer);
    answerGrid->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    answerGrid->setSpacing(groupSpacing());
    txtAnswer = makeTextBox(QStringLiteral("txtAnswer"), FrameAnswer);
    txtAnswer->setFixedHeight(TwipsToPixels(840));
    txtAnswerVal = makeLine(QStringLiteral("txtAnswerVal"), FrameAnswer);
    answerGrid->addWidget(txtAnswer, 0, 0, 1, 2);
    answerGrid->addWidget(new QLabel(QStringLiteral("Value of answer if selected:"), FrameAnswer), 1, 0);
    answerGrid->addWidget(txtAnswerVal, 1, 1);
    answerLayout->addWidget(FrameAnswer);
    auto* answerButtons = new QHBoxLayout;
    answerButtons->setSpacing(rowSpacing());
    CmdQuestion[3] = makeButton(named("CmdQuestion", 3), QStringLiteral("Add"), Frame6);
    CmdQuestion[4] = makeButton(named("CmdQuestion", 4), QStringLiteral("Delete"), Frame6);
    CmdQuestion[5] = makeButton(named("CmdQuestion", 5), QStringLiteral("Edit"), Frame6);
    CmdQuestNav[2] = makeButton(named("CmdQuestNav", 2), QStringLiteral("Back"), Frame6);
    CmdQuestNav[3] = makeButton(named("CmdQuestNav", 3), QStringLiteral("Forward"), Frame6);
    CmdQuestNav[5] = makeButton(named("CmdQuestNav", 5), QStringLiteral("Clear"), Frame6);
    for (QPushButton* button :
         {CmdQuestion[3], CmdQuestion[4], CmdQuestion[5], CmdQuestNav[2], CmdQuestNav[3], CmdQuestNav[5]}) {
        answerButtons->addWidget(button);
    }
    answerLayout->addLayout(answerButtons);
    outer->addWidget(Frame6);
    outer->addStretch(1);

    for (int i = 0; i < 6; ++i) {
        connect(CmdQuestion[i], &QPushButton::clicked, this, [this, i] { CmdQuestion_Click(i); });
        connect(CmdQuestNav[i], &QPushButton::clicked, this, [this, i] { CmdQuestNav_Click(i); });
    }
    connect(txtQuestion, &QPlainTextEdit::textChanged, this,
            [this] { CmdQuestion[0]->setEnabled(!txtQuestion->toPlainText().isEmpty()); });
    auto shownAnswerButtons = [this] {
        AnswerButtons b;
        b.entry = txtAnswer->isEnabled();
        b.add = CmdQuestion[3]->isEnabled();
        b.del = CmdQuestion[4]->isEnabled();
        b.edit = CmdQuestion[5]->isEnabled();
        b.back = CmdQuestNav[2]->isEnabled();
        b.forward = CmdQuestNav[3]->isEnabled();
        b.clear = CmdQuestNav[5]->isEnabled();
        return b;
    };
    connect(txtAnswer, &QPlainTextEdit::textChanged, this, [this, shownAnswerButtons] {
        if (!filling) {
            const AnswerButtons b =
                QuestionPage::AnswerTextChanged(shownAnswerButtons(), txtAnswer->toPlainText());
            CmdQuestion[3]->setEnabled(b.add);
        }
    });
    connect(txtAnswerVal, &QLineEdit::textChanged, this, [this, shownAnswerButtons](const QString& text) {
        if (!filling) {
            const AnswerButtons b = page.AnswerValueChanged(shownAnswerButtons(), text);
            CmdQuestion[3]->setEnabled(b.add);
            CmdQuestion[5]->setEnabled(b.edit);
        }
    });
    return pageWidget;
}

QWidget* frmTestEditor::buildAnalysisPage() {
    auto* pageWidget = new QWidget;
    auto* outer = new QVBoxLayout(pageWidget);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* frame = makeFrame(QStringLiteral("FrameTotal"), QStringLiteral("Total Score Analysis"), pageWidget);
    auto* grid = new QGridLayout(frame);
    txtTotLow = makeLine(QStringLiteral("txtTotLow"), frame);
    txtTotHigh = makeLine(QStringLiteral("txtTotHigh"), frame);
    txtTotLow->setText(QStringLiteral("0"));
    txtTotHigh->setText(QStringLiteral("0"));
    txtTotText = makeTextBox(QStringLiteral("txtTotText"), frame);
    txtTotText->setMaximumHeight(TwipsToPixels(900));
    ListTotalAnalysis = makeList(QStringLiteral("ListTotalAnalysis"), frame);
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(new QLabel(QStringLiteral("Total score range"), frame));
    bounds->addWidget(txtTotLow);
    bounds->addWidget(new QLabel(QStringLiteral("to"), frame));
    bounds->addWidget(txtTotHigh);
    bounds->addStretch(1);
    grid->addLayout(bounds, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("reports text "), frame), 1, 0);
    grid->addWidget(txtTotText, 2, 0);
    auto* buttons = new QHBoxLayout;
    const QString captions[3] = {QStringLiteral("Add"), QStringLiteral("Delete"), QStringLiteral("Edit")};
    for (int i = 0; i < 3; ++i) {
        CmdTotalAdd[i] = makeButton(named("CmdTotalAdd", i), captions[i], frame);
        CmdTotalAdd[i]->setEnabled(false);
        connect(CmdTotalAdd[i], &QPushButton::clicked, this, [this, i] { CmdTotalAdd_Click(i); });
        buttons->addWidget(CmdTotalAdd[i]);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 0);
    grid->addWidget(ListTotalAnalysis, 4, 0);
    grid->setRowStretch(4, 1);
    outer->addWidget(frame);
    connect(txtTotLow, &QLineEdit::textChanged, this, [this] { CheckTotalRangeEntry(); });
    connect(txtTotHigh, &QLineEdit::textChanged, this, [this] { CheckTotalRangeEntry(); });
    connect(txtTotText, &QPlainTextEdit::textChanged, this, [this] { CheckTotalRangeEntry(); });
    connect(ListTotalAnalysis, &QListWidget::itemSelectionChanged, this, [this] {
        if (filling) {
            return;
        }
        CurrentTotalRange = rowOf(ListTotalAnalysis);
        const int k = CurrentTotalRange;
        if (k >= 1 && k <= app.document.TotalAnalysisCount) {
            Filling guard(filling);
            setBox(txtTotText, app.document.TotalAnalysisText(k));
            setLine(txtTotLow, QString::number(app.document.TotalAnalysisLow(k)));
            setLine(txtTotHigh, QString::number(app.document.TotalAnalysisHigh(k)));
        }
        CheckTotalRangeEntry();
    });
    return pageWidget;
}

QCheckBox* frmTestEditor::reportBox(int i, QWidget* parent) {
    auto* box = new QCheckBox(ReportOptionBoxCaption(i), parent);
    box->setObjectName(named("ChkReportOptions", i));
    ChkReportOptions[i] = box;
    connect(box, &QCheckBox::toggled, this, [this, i](bool ticked) {
        if (!filling) {
            editor.change(QStringLiteral("Option"), OptionsPart,
                          [i, ticked](TestDocument& d) { d.ReportOptions(i) = ticked; });
        }
        if (i == ReportOption::PromptClientName) {
            applyClientNameRule();
        }
    });
    return box;
}

QGroupBox* frmTestEditor::reportGroup(const QString& title, std::initializer_list<int> options,
                                      QWidget* parent) {
    auto* frame = makeFrame(QStringLiteral("Frame%1").arg(QString(title).remove(u' ')), title, parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    column->setSpacing(rowSpacing());
    for (int i : options) {
        column->addWidget(reportBox(i, frame));
    }
    return frame;
}

QWidget* frmTestEditor::buildOptionsPage() {
    auto* pageWidget = new QWidget;
    auto* outer = new QVBoxLayout(pageWidget);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(groupSpacing());
    auto* tests = makeFrame(QStringLiteral("FrameTestOptions"), QStringLiteral("Test Options"), pageWidget);
    auto* testRow = new QHBoxLayout(tests);
    testRow->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    for (int i = 1; i <= TestOptionCount; ++i) {
        auto* box = new QCheckBox(TestOptionCaption(i), tests);
        box->setObjectName(named("ChkTestOptions", i));
        ChkTestOptions[i] = box;
        connect(box, &QCheckBox::toggled, this, [this, i](bool ticked) {
            if (!filling) {
                editor.change(QStringLiteral("Option"), OptionsPart,
                              [i, ticked](TestDocument& d) { d.TestOptions(i) = ticked; });
            }
        });
        testRow->addWidget(box);
    }
    auto* report =
        makeFrame(QStringLiteral("FrameReportOptions"), QStringLiteral("Report Options"), pageWidget);
    auto* grid = new QGridLayout(report);
    grid->setContentsMargins(rowSpacing(), 2, rowSpacing(), rowSpacing());
    grid->setSpacing(groupSpacing());
    grid->addWidget(reportGroup(QStringLiteral("General"), {1, 2, 3, 8}, report), 0, 0);
    grid->addWidget(reportGroup(QStringLiteral("Prompts"), {10, 11}, report), 1, 0);
    grid->addWidget(reportGroup(QStringLiteral("Questions"), {4, 7, 12, 13, 14}, report), 0, 1);
    grid->addWidget(reportGroup(QStringLiteral("Scoring"), {5, 6, 9}, report), 1, 1);
    outer->addWidget(report);
    outer->addWidget(tests);
    outer->addStretch(1);
    return pageWidget;
}

QWidget* frmTestEditor::buildAutomationPage() {
    auto* pageWidget = new QWidget;
    auto* outer = new QVBoxLayout(pageWidget);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->addWidget(reportGroup(QStringLiteral("Automation"), {15, 16, 17}, pageWidget));
    auto* reporting = makeFrame(QStringLiteral("FrameAutomaticReporting"),
                                QStringLiteral("Automatic Reporting"), pageWidget);
    auto* grid = new QGridLayout(reporting);
    grid->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    grid->setVerticalSpacing(rowSpacing());
    grid->addWidget(new QLabel(QStringLiteral("Base directory for reports"), reporting), 0, 0, 1, 2);
    txtautosavedirectory[0] = makeLine(named("txtautosavedirectory", 0), reporting);
    Command3[0] = makeButton(named("Command3", 0), QStringLiteral("..."), reporting);
    Command3[0]->setFixedWidth(TwipsToPixels(500));
    grid->addWidget(txtautosavedirectory[0], 1, 0);
    grid->addWidget(Command3[0], 1, 1);
    int row = 2;
    for (int i : {19, 18, 23, 24}) {
        grid->addWidget(reportBox(i, reporting), row++, 0, 1, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("Specify a file name:"), reporting), row++, 0, 1, 2);
    Text1 = makeLine(QStringLiteral("Text1"), reporting);
    grid->addWidget(Text1, row++, 0, 1, 2);
    outer->addWidget(reporting);
    outer->addStretch(1);
    connect(txtautosavedirectory[0], &QLineEdit::textChanged, this,
            [this](const QString& text) { typed(&TestDocument::ReportDirectory, 5, text); });
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString& text) { typed(&TestDocument::AutosaveFileName, 6, text); });
    connect(Command3[0], &QPushButton::clicked, this, [this] { Command3_Click(0); });
    return pageWidget;
}

QWidget* frmTestEditor::buildExportPage() {
    auto* pageWidget = new QWidget;
    auto* outer = new QHBoxLayout(pageWidget);
    outer->setContentsMargins(4, 2, 4, 2);
    auto* exportFrame = makeFrame(QStringLiteral("FrameExport"), QStringLiteral("Export"), pageWidget);
    auto* column = new QVBoxLayout(exportFrame);
    column->setContentsMargins(6, 2, 6, 4);
    auto* folders = makeFrame(QStringLiteral("FrameDirectories"), QStringLiteral("Directories"), exportFrame);
    auto* folderGrid = new QGridLayout(folders);
    folderGrid->setContentsMargins(6, 2, 6, 4);
    folderGrid->addWidget(new QLabel(QStringLiteral("Directory for reports"), folders), 0, 0, 1, 2);
    txtautosavedirectory[1] = makeLine(named("txtautosavedirectory", 1), folders);
    Command3[1] = makeButton(named("Command3", 1), QStringLiteral("..."), folders);
    Command3[1]->setFixedWidth(TwipsToPixels(500));
    folderGrid->addWidget(txtautosavedirectory[1], 1, 0);
    folderGrid->addWidget(Command3[1], 1, 1);
    folderGrid->addWidget(reportBox(20, folders), 2, 0, 1, 2);
    column->addWidget(folders);
    auto* fileName = makeFrame(QStringLiteral("FrameFileName"), QStringLiteral("File Name"), exportFrame);
    auto* fileGrid = new QVBoxLayout(fileName);
    fileGrid->setContentsMargins(6, 2, 6, 4);
    fileGrid->addWidget(reportBox(21, fileName));
    fileGrid->addWidget(new QLabel(QStringLiteral("Specify an Excel file name:"), fileName));
    txtautosavedirectory[2] = makeLine(named("txtautosavedirectory", 2), fileName);
    fileGrid->addWidget(txtautosavedirectory[2]);
    column->addWidget(fileName);
    outer->addWidget(exportFrame, 3, Qt::AlignTop);
    outer->addWidget(
        reportGroup(QStringLiteral("Include In Export"), {22, 25, 26, 27, 28, 29, 30, 31}, pageWidget), 2,
        Qt::AlignTop);
    connect(txtautosavedirectory[1], &QLineEdit::textChanged, this,
            [this](const QString& text) { typed(&TestDocument::ExcelDirectory, 7, text); });
    connect(txtautosavedirectory[2], &QLineEdit::textChanged, this,
            [this](const QString& text) { typed(&TestDocument::ExcelFileName, 8, text); });
    connect(Command3[1], &QPushButton::clicked, this, [this] { Command3_Click(1); });
    return pageWidget;
}

void frmTestEditor::buildMenus() {
    auto addAction = [this](QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                            auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        if (!key.isEmpty()) {
            action->setShortcut(key);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFileMenu"));
    addAction(mnuFile, named("mnufile", 1), QStringLiteral("&New Test"), QKeySequence::New,
              [this] { mnufile_Click(1); });
    addAction(mnuFile, named("mnufile", 2), QStringLiteral("&Open Test"), QKeySequence::Open,
              [this] { mnufile_Click(2); });
    mnuFile->addSeparator();
    addAction(mnuFile, QStringLiteral("mnufilesave"), QStringLiteral("&Save Test"), QKeySequence::Save,
              [this] { mnufilesave_Click(); });
    addAction(mnuFile, QStringLiteral("mnufilesaveas"), QStringLiteral("Save &As"), QKeySequence(),
              [this] { mnufilesaveas_Click(); });
    savehtml = addAction(mnuFile, QStringLiteral("savehtml"), QStringLiteral("Save as &html"), QKeySequence(),
                         [this] { openhtmleditor(); });
    mnubar = mnuFile->addSeparator();
    mnubar->setObjectName(QStringLiteral("mnubar"));
    mnubar->setVisible(false);
    for (int n = 1; n <= MenuFileListCapacity; ++n) {
        mnuop[n] =
            addAction(mnuFile, named("mnuop", n), QString(), QKeySequence(), [this, n] { mnuop_Click(n); });
        mnuop[n]->setVisible(false);
    }
    mnuFile->addSeparator();
    addAction(mnuFile, QStringLiteral("quiteditor"), QStringLiteral("&Quit"), QKeySequence(),
              [this] { quiteditor_Click(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEditMenu"));
    QAction* undo = editor.undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("mnuundo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = editor.undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("mnuredo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptionsMenu"));
    addAction(options, QStringLiteral("gen"), QStringLiteral("&General Options"), QKeySequence(),
              [this] { gen_Click(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelpMenu"));
    addAction(help, QStringLiteral("hlp"), QStringLiteral("Help"), QKeySequence(), [this] { hlp_Click(); });
    addAction(help, QStringLiteral("about"), QStringLiteral("&About Quillet"), QKeySequence(),
              [this] { about_Click(); });

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] { hlp_Click(); });
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextTab->setContext(Qt::WindowShortcut);
    connect(nextTab, &QShortcut::activated, this,
            [this] { tbsOptions_Click((tbsOptions->currentIndex() + 1) % tbsOptions->count()); });
}

// ---- Loading and the home page

void frmTestEditor::Form_Load() {
    resize(TwipsToPixels(WidthTwips), TwipsToPixels(HeightTwips));
    setMinimumSize(size());
    CentreOnScreen(*this);
    loadFile(app.document.TestFileName);
    LoadTestIntoEditor();
    PaintGradient(*Picture1, MainMenuGradient());
    ShowEditorHome();
}

void frmTestEditor::loadFile(const QString& path) {
    TestDocument& doc = app.document;
    // A bare name (the main menu's list) lies in the working folder.
    const bool read = path.isEmpty() ||
                      LoadAndParseTest(app, QDir(app.settings.DefaultDirectory).absoluteFilePath(path), this);
    if (path.isEmpty() || !read) {
        // A file that cannot be read or is damaged has been reported; the editor
        // starts an empty test without a name rather than one that would save
        // over it with what little was read.
        if (!read) {
            ResetTest(doc);
        }
        ParseTest(doc);
    }
    ownFile = doc.TestFileName;
    page = QuestionPage();
    editor.reset();
}

void frmTestEditor::ShowEditorHome() {
    shownTab = -1;
    for (QWidget* p : picOptions) {
        p->setEnabled(false);
    }
    pages->setCurrentIndex(0);
    const QString name = app.document.TestFileName;
    lblinstructions->setText(ToWidgetText(EditorHomeText(name)));
    Frame23->setVisible(!name.isEmpty());
    savehtml->setEnabled(!name.isEmpty());
    Command2->setText(ToMainMenu);
}

void frmTestEditor::tbsOptions_Click(int tab) {
    if (tab < 0 || tab >= 8) {
        return;
    }
    {
        Filling guard(filling);
        tbsOptions->setCurrentIndex(tab);
    }
    Command2->setText(ToEditorMenu);
    for (int i = 0; i < 8; ++i) {
        picOptions[i]->setEnabled(i == tab);
    }
    pages->setCurrentIndex(tab + 1);
    shownTab = tab;
    page.ShowQuestion(app.document, app.document.QuestionCount);
    showQuestionView();
}

QString frmTestEditor::helpTopic() const {
    return shownTab >= 0 ? HelpTopic::EditorContext(4002 + shownTab) : HelpTopic::Editor;
}

void frmTestEditor::updateCaption() {
    setWindowTitle(EditorCaption(app.document.TestFileName) + QStringLiteral("[*]"));
    setWindowModified(editor.isModified());
}

void frmTestEditor::LoadTestIntoEditor() {
    TestDocument& doc = app.document;
    Filling guard(filling);
    setLine(txtTitle, doc.TestTitle);
    setBox(txtIntroduction, doc.TestIntroduction);
    setBox(txtInstructions, doc.TestInstructions);
    updatefilelist();
    setBox(txtCompletion, doc.TestCompletionMessage);
    updateCaption();
    fillSubscaleLists(QStringLiteral("<none>"));
    ShowSubscaleRanges(0);
    fillTemplate();
    page.ShowQuestion(doc, doc.QuestionCount);
    showQuestionView();
    ShowTotalRanges();
    fillOptions();
}

void frmTestEditor::fillTexts() {
    const TestDocument& doc = app.document;
    Filling guard(filling);
    setLine(txtTitle, doc.TestTitle);
    setBox(txtIntroduction, doc.TestIntroduction);
    setBox(txtInstructions, doc.TestInstructions);
    setBox(txtCompletion, doc.TestCompletionMessage);
    setLine(txtautosavedirectory[0], doc.ReportDirectory);
    setLine(Text1, doc.AutosaveFileName);
    setLine(txtautosavedirectory[1], doc.ExcelDirectory);
    setLine(txtautosavedirectory[2], doc.ExcelFileName);
}

void frmTestEditor::fillOptions() {
    const TestDocument& doc = app.document;
    Filling guard(filling);
    for (int i = 1; i <= TestOptionCount; ++i) {
        ChkTestOptions[i]->setChecked(doc.TestOptions(i));
    }
    for (int i = 1; i <= ReportOptionCount; ++i) {
        ChkReportOptions[i]->setChecked(doc.ReportOptions(i));
    }
    applyClientNameRule();
    setLine(txtautosavedirectory[0], doc.ReportDirectory);
    setLine(Text1, doc.AutosaveFileName);
    setLine(txtautosavedirectory[1], doc.ExcelDirectory);
    setLine(txtautosavedirectory[2], doc.ExcelFileName);
}

void frmTestEditor::applyClientNameRule() {
    const bool client = ChkReportOptions[ReportOption::PromptClientName]->isChecked();
    for (int i = 1; i <= ReportOptionCount; ++i) {
        if (FollowsClientName(i)) {
            ChkReportOptions[i]->setEnabled(client);
        }
    }
}

void frmTestEditor::fillSubscaleLists(const QString& none) {
    const TestDocument& doc = app.document;
    Filling guard(filling);
    fillList(ListSubScale, SubscaleNames(doc));
    const int shown = QuestionSS->currentIndex();
    QuestionSS->clear();
    QuestionSS->addItems(QuestionSubscaleEntries(doc, none));
    QuestionSS->setCurrentIndex(shown >= 0 && shown < QuestionSS->count() ? shown : 0);
    CmdSubScaleAdd[1]->setEnabled(false);
    CmdSubScaleAdd[4]->setEnabled(false);
}

void frmTestEditor::fillTemplate() {
    const TestDocument& doc = app.document;
    {
        Filling guard(filling);
        fillList(ListTemplate, TemplateRows(doc));
    }
    ChkQType[0]->setVisible(doc.TemplateCount >= 1);
    ChkQType[0]->setEnabled(doc.TemplateCount >= 1);
    Cmdtemplate[1]->setEnabled(false);
}

void frmTestEditor::ShowSubscaleRanges(int s) {
    Filling guard(filling);
    setLine(txtSubScaleSigLow, QString());
    setLine(txtSubScaleSigHigh, QString());
    setBox(txtSubScaleSig, QString());
    fillList(ListSubScaleSig, SubscaleRangeRows(app.document, s));
    CmdSubScaleAdd[3]->setEnabled(false);
    CmdSubScaleAdd[5]->setEnabled(false);
    CmdSubScaleAdd[2]->setEnabled(false);
}

void frmTestEditor::CheckSubscaleRangeEntry() {
    CmdSubScaleAdd[2]->setEnabled(::quillet::CheckSubscaleRangeEntry(
        selectedSubscale(), txtSubScaleSigLow->text(), txtSubScaleSigHigh->text(), textOf(txtSubScaleSig)));
}

void frmTestEditor::ShowTotalRanges() {
    {
        Filling guard(filling);
        fillList(ListTotalAnalysis, TotalRangeRows(app.document));
    }
    CheckTotalRangeEntry();
}

void frmTestEditor::CheckTotalRangeEntry() {
    CurrentTotalRange = rowOf(ListTotalAnalysis);
    const TotalRangeButtons b = ::quillet::CheckTotalRangeEntry(CurrentTotalRange, txtTotLow->text(),
                                                                txtTotHigh->text(), textOf(txtTotText));
    CmdTotalAdd[0]->setEnabled(b.add);
    CmdTotalAdd[1]->setEnabled(b.del);
    CmdTotalAdd[2]->setEnabled(b.edit);
}

void frmTestEditor::templateEntryCheck() {
    const TemplateButtons b =
        CheckTemplateEntry(selectedTemplate(), textOf(txtTemplate), txtValueTemplate->text());
    Cmdtemplate[0]->setEnabled(b.add);
    Cmdtemplate[2]->setEnabled(b.edit);
}

int frmTestEditor::selectedSubscale() const {
    return rowOf(ListSubScale);
}

int frmTestEditor::selectedRange() const {
    return rowOf(ListSubScaleSig);
}

int frmTestEditor::selectedTemplate() const {
    return rowOf(ListTemplate);
}

void frmTestEditor::paintQuestionTypes() {
    for (int t = 0; t < 4; ++t) {
        ChkQType[t]->setChosen(t == page.CurrentQuestionType);
    }
}

void frmTestEditor::showQuestionView() {
    const QuestionView view = page.questionView(app.document);
    {
        Filling guard(filling);
        FrmQuestion->setTitle(view.caption);
        setBox(txtQuestion, view.text);
        QuestionSS->setCurrentIndex(view.subscale < QuestionSS->count() ? view.subscale : 0);
    }
    CmdQuestion[0]->setEnabled(view.buttons.add);
    setBold(CmdQuestion[0], view.buttons.addBold);
    CmdQuestion[1]->setEnabled(view.buttons.del);
    CmdQuestion[2]->setEnabled(view.buttons.edit);
    CmdQuestNav[0]->setEnabled(view.buttons.back);
    CmdQuestNav[1]->setEnabled(view.buttons.forward);
    paintQuestionTypes();
    showAnswerView();
}

void frmTestEditor::showAnswerView() {
    const AnswerView view = page.answerView(app.document);
    Frame6->setVisible(view.shown);
    {
        Filling guard(filling);
        FrameAnswer->setTitle(view.caption);
        setBox(txtAnswer, view.text);
        setLine(txtAnswerVal, view.value);
    }
    const AnswerButtons& b = view.buttons;
    txtAnswer->setEnabled(b.entry);
    txtAnswerVal->setEnabled(b.entry);
    CmdQuestion[3]->setEnabled(b.add);
    setBold(CmdQuestion[3], b.addBold);
    CmdQuestion[4]->setEnabled(b.del);
    CmdQuestion[5]->setEnabled(b.edit);
    CmdQuestNav[2]->setEnabled(b.back);
    CmdQuestNav[3]->setEnabled(b.forward);
    CmdQuestNav[5]->setEnabled(b.clear);
}

void frmTestEditor::restored(unsigned parts) {
    (void)parts;
    const int sel = selectedSubscale();
    fillTexts();
    fillOptions();
    fillSubscaleLists(QStringLiteral("<None>"));
    if (sel >= 1 && sel <= app.document.SubscaleCount) {
        ListSubScale->setCurrentRow(sel - 1);
    } else {
        ShowSubscaleRanges(0);
    }
    fillTemplate();
    templateEntryCheck();
    ShowTotalRanges();
    page.ShowQuestion(app.document, page.CurrentQuestion);
    showQuestionView();
}

// ---- Changing the document

void frmTestEditor::typed(QString TestDocument::*field, int box, const QString& text) {
    if (filling) {
        return;
    }
    editor.change(
        QStringLiteral("Typing"), TextsPart, [&](TestDocument& d) { d.*field = text; }, box);
}

bool frmTestEditor::run(const QString& label, unsigned parts,
                        const std::function<Outcome(TestDocument&)>& edit) {
    Outcome outcome;
    editor.change(label, parts, [&](TestDocument& d) { outcome = edit(d); });
    if (!outcome.message.isEmpty()) {
        tell(outcome.message);
    }
    return outcome.done;
}

void frmTestEditor::tell(const QString& text) {
    app.platform.message(MessageRequest{text, {}, MessageButtons::Ok, MessageIcon::Exclamation}, this);
}

void frmTestEditor::CmdQuestion_Click(int index) {
    const QString text = textOf(index < 3 ? txtQuestion : txtAnswer);
    const int chosen = QuestionSS->currentIndex();
    const QString value = txtAnswerVal->text();
    switch (index) {
    case 0:
        run(QStringLiteral("Add Question"), QuestionsPart,
            [&](TestDocument& d) { return page.AddQuestion(d, text, chosen); });
        break;
    case 1:
        run(QStringLiteral("Delete Question"), QuestionsPart,
            [&](TestDocument& d) { return page.DeleteQuestion(d); });
        break;
    case 2:
        run(QStringLiteral("Edit Question"), QuestionsPart,
            [&](TestDocument& d) { return page.EditQuestion(d, text, chosen); });
        break;
    case 3:
        run(QStringLiteral("Add Answer"), QuestionsPart,
            [&](TestDocument& d) { return page.AddAnswer(d, text, value); });
        showAnswerView();
        return;
    case 4:
        run(QStringLiteral("Delete Answer"), QuestionsPart,
            [&](TestDocument& d) { return page.DeleteAnswer(d); });
        showAnswerView();
        return;
    case 5:
        run(QStringLiteral("Edit Answer"), QuestionsPart,
            [&](TestDocument& d) { return page.EditAnswer(d, text, value); });
        showAnswerView();
        return;
    default:
        return;
    }
    showQuestionView();
}

void frmTestEditor::CmdQuestNav_Click(int index) {
    const TestDocument& doc = app.document;
    switch (index) {
    case 0:
        page.QuestionBack(doc);
        break;
    case 1:
        page.QuestionForward(doc);
        break;
    case 4:
        page.QuestionClear(doc);
        break;
    case 2:
        page.AnswerBack(doc);
        showAnswerView();
        return;
    case 3:
        page.AnswerForward(doc);
        showAnswerView();
        return;
    case 5:
        page.AnswerClear();
        showAnswerView();
        return;
    default:
        return;
    }
    showQuestionView();
}

void frmTestEditor::ChkQType_Click(int type) {
    page.SelectQuestionType(app.document, Number(type));
    paintQuestionTypes();
    showAnswerView();
}

void frmTestEditor::CmdSubScaleAdd_Click(int index) {
    const int sel = selectedSubscale();
    const QString name = txtSubScale->text();
    const QString low = txtSubScaleSigLow->text();
    const QString high = txtSubScaleSigHigh->text();
    const QString text = textOf(txtSubScaleSig);
    const int r = selectedRange();
    int reselect = sel;
    switch (index) {
    case 0:
        if (run(QStringLiteral("Add Sub-scale"), SubscalesPart,
                [&](TestDocument& d) { return AddSubscale(d, name); })) {
            reselect = int(SubscaleNames(app.document).indexOf(name)) + 1;
        }
        break;
    case 4:
        run(QStringLiteral("Edit Sub-scale"), SubscalesPart,
            [&](TestDocument& d) { return EditSubscale(d, sel, name); });
        break;
    case 1:
        run(QStringLiteral("Delete Sub-scale"), SubscalesPart | QuestionsPart,
            [&](TestDocument& d) { return DeleteSubscale(d, sel); });
        reselect = 0;
        break;
    case 2:
        run(QStringLiteral("Add Range"), SubscalesPart,
            [&](TestDocument& d) { return AddSubscaleRange(d, sel, low, high, text); });
        break;
    case 5:
        run(QStringLiteral("Edit Range"), SubscalesPart,
            [&](TestDocument& d) { return EditSubscaleRange(d, sel, r, low, high, text); });
        break;
    case 3:
        run(QStringLiteral("Delete Range"), SubscalesPart,
            [&](TestDocument& d) { return DeleteSubscaleRange(d, sel, r); });
        break;
    default:
        break;
    }
    if (index == 0 || index == 1 || index == 4) {
        {
            Filling guard(filling);
            fillList(ListSubScale, SubscaleNames(app.document));
        }
        CmdSubScaleAdd[1]->setEnabled(false);
        CmdSubScaleAdd[4]->setEnabled(false);
        if (reselect >= 1) {
            ListSubScale->setCurrentRow(reselect - 1); // runs the row click
        }
    }
    CmdSubScaleAdd[5]->setEnabled(false);
    ShowSubscaleRanges(selectedSubscale());
    {
        Filling guard(filling);
        const int shown = QuestionSS->currentIndex();
        QuestionSS->clear();
        QuestionSS->addItems(QuestionSubscaleEntries(app.document, QStringLiteral("<None>")));
        QuestionSS->setCurrentIndex(shown >= 0 && shown < QuestionSS->count() ? shown : 0);
    }
}

void frmTestEditor::CmdTotalAdd_Click(int index) {
    const int k = CurrentTotalRange;
    const QString low = txtTotLow->text();
    const QString high = txtTotHigh->text();
    const QString text = textOf(txtTotText);
    const bool bounds = WholeNumber(low) && WholeNumber(high);
    bool emptyBoxes = true;
    switch (index) {
    case 0:
        emptyBoxes = run(QStringLiteral("Add Total Range"), TotalsPart,
                         [&](TestDocument& d) { return AddTotalRange(d, low, high, text); });
        break;
    case 2:
        run(QStringLiteral("Edit Total Range"), TotalsPart,
            [&](TestDocument& d) { return EditTotalRange(d, k, low, high, text); });
        emptyBoxes = bounds;
        break;
    case 1:
        run(QStringLiteral("Delete Total Range"), TotalsPart,
            [&](TestDocument& d) { return DeleteTotalRange(d, k); });
        break;
    default:
        return;
    }
    if (!emptyBoxes) {
        // A failed step keeps the entry; the rows still show what is stored.
        const QStringList rows = TotalRangeRows(app.document);
        for (int i = 0; i < rows.size() && i < ListTotalAnalysis->count(); ++i) {
            ListTotalAnalysis->item(i)->setText(rows[i]);
        }
        return;
    }
    {
        Filling guard(filling);
        setLine(txtTotLow, QString());
        setLine(txtTotHigh, QString());
        setBox(txtTotText, QString());
    }
    ShowTotalRanges();
}

void frmTestEditor::Cmdtemplate_Click(int index) {
    const int sel = selectedTemplate();
    const QString text = textOf(txtTemplate);
    const QString value = txtValueTemplate->text();
    auto emptyBoxes = [this] {
        Filling guard(filling);
        setBox(txtTemplate, QString());
        setLine(txtValueTemplate, QString());
    };
    switch (index) {
    case 0:
        if (run(QStringLiteral("Add Template Answer"), TemplatePart,
                [&](TestDocument& d) { return AddTemplateAnswer(d, text, value); })) {
            emptyBoxes();
        }
        break;
    case 1:
        emptyBoxes();
        run(QStringLiteral("Delete Template Answer"), TemplatePart,
            [&](TestDocument& d) { return DeleteTemplateAnswer(d, sel); });
        break;
    case 2:
        run(QStringLiteral("Edit Template Answer"), TemplatePart,
            [&](TestDocument& d) { return EditTemplateAnswer(d, sel, text, value); });
        break;
    default:
        return;
    }
    fillTemplate();
    templateEntryCheck();
}

void frmTestEditor::Command3_Click(int index) {
    // The chooser starts in the working folder; the process's current folder is left alone.
    const std::optional<QString> chosen =
        app.platform.chooseFolder(QStringLiteral("Select a directory"), app.settings.DefaultDirectory, this);
    if (chosen) {
        txtautosavedirectory[index]->setText(*chosen);
    }
}

// ---- Files

void frmTestEditor::updatefilelist() {
    QDir folder(app.settings.DefaultDirectory);
    const QStringList names = folder.entryList({QStringLiteral("*.qvr")}, QDir::Files, QDir::Name);
    const QStringList captions = MenuFileCaptions(names);
    MenuFileList.clear();
    for (int n = 1; n <= MenuFileListCapacity; ++n) {
        const bool used = n <= captions.size();
        mnuop[n]->setVisible(used);
        mnuop[n]->setText(used ? captions[n - 1] : QString());
        if (used) {
            MenuFileList << folder.filePath(names[n - 1]);
        }
    }
    mnubar->setVisible(!captions.isEmpty());
}

void frmTestEditor::openhtmleditor() {
    // The dialog works on the test as it stands, unsaved edits included.
    app.navigator->saveAsWebPage(this);
}

int frmTestEditor::ConfirmSaveChanges() {
    if (!editor.isModified()) {
        return -1;
    }
    const MessageAnswer answer = app.platform.message(
        MessageRequest{QStringLiteral("Do you Want to Save Changes?"), QStringLiteral("Confirm"),
                       MessageButtons::YesNoCancel, MessageIcon::Question},
        this);
    switch (answer) {
    case MessageAnswer::Yes: {
        SaveAsCancelled = false;
        const bool saved = app.document.TestFileName.isEmpty() ? SaveTestAs() : SaveTestFile();
        // Leaving after a failed save would lose the edits: stay.
        return (SaveAsCancelled || !saved) ? 1 : -1;
    }
    case MessageAnswer::No:
        return 0;
    default:
        return 1;
    }
}

bool frmTestEditor::SaveTestAs() {
    FileChooserRequest request;
    request.title = QStringLiteral("Save Test As");
    request.filter = QStringLiteral("Text Files (*.qvr)|*.qvr| All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("qvr");
    request.folder = app.settings.DefaultDirectory;
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (!chosen || chosen->isEmpty()) {
        SaveAsCancelled = true;
        return false;
    }
    app.document.TestFileName = *chosen;
    // The dialog asked before replacing an existing file.
    ownFile = *chosen;
    const bool saved = SaveTestFile();
    ShowEditorHome();
    return saved;
}

bool frmTestEditor::SaveTestFile() {
    TestDocument& doc = app.document;
    if (doc.TestFileName.isEmpty()) {
        if (SaveTestAs()) {
            return true;
        }
        if (doc.TestFileName.isEmpty()) {
            tell(CannotBeSaved);
        }
        return false;
    }
    const QString path = doc.TestFileName;
    const QFileInfo target(path);
    if (target.exists() && target.absoluteFilePath() != QFileInfo(ownFile).absoluteFilePath()) {
        const MessageAnswer replace = app.platform.message(
            MessageRequest{QStringLiteral("The file '") + path +
                               QStringLiteral("' already exists and is not the test being edited.") +
                               LineBreak + QStringLiteral("Do you want to replace it?"),
                           QStringLiteral("Confirm"), MessageButtons::YesNo, MessageIcon::Exclamation},
            this);
        if (replace != MessageAnswer::Yes) {
            tell(CannotBeSaved);
            return false;
        }
    }
    if (const QString unkept = UnkeptPart(doc); !unkept.isEmpty()) {
        const MessageAnswer anyway =
            app.platform.message(MessageRequest{UnkeptPartQuestion(unkept), QStringLiteral("Confirm"),
                                                MessageButtons::YesNo, MessageIcon::Exclamation},
                                 this);
        if (anyway != MessageAnswer::Yes) {
            tell(CannotBeSaved);
            return false;
        }
    }
    QString error;
    if (!WriteTestFile(doc, path, &error)) {
        tell(CannotBeSaved + LineBreak + LineBreak + path + QStringLiteral(": ") + error);
        return false;
    }
    doc.TestFileText.clear();
    ownFile = path;
    editor.markSaved();
    updateCaption();
    updatefilelist();
    return true;
}

void frmTestEditor::OpenTestFile() {
    ResetTest(app.document);
    FileChooserRequest request;
    request.title = QStringLiteral("Open Test");
    request.filter = QStringLiteral("Test Files (*.qvr)|*.qvr| All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.folder = app.settings.DefaultDirectory;
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (chosen && !chosen->isEmpty()) {
        loadFile(*chosen);
    } else {
        // The reset test without a file name remains.
        ownFile.clear();
        page = QuestionPage();
        editor.reset();
    }
    LoadTestIntoEditor();
    ShowEditorHome();
}

void frmTestEditor::newTest() {
    ResetTest(app.document);
    app.document.TestFileName = QDir(app.settings.DefaultDirectory).filePath(UntitledFile);
    ownFile.clear();
    page = QuestionPage();
    editor.reset();
    LoadTestIntoEditor();
    ShowEditorHome();
}

void frmTestEditor::mnufile_Click(int index) {
    if (ConfirmSaveChanges() == 1) {
        return;
    }
    if (index == 1) {
        newTest();
    } else {
        OpenTestFile();
    }
}

void frmTestEditor::mnuop_Click(int index) {
    if (index < 1 || index > MenuFileList.size()) {
        return;
    }
    const QString path = MenuFileList[index - 1];
    if (ConfirmSaveChanges() == 1) {
        return;
    }
    ResetTest(app.document);
    loadFile(path);
    LoadTestIntoEditor();
    ShowEditorHome();
}

void frmTestEditor::mnufilesave_Click() {
    SaveTestFile();
}

void frmTestEditor::Command1_Click() {
    SaveTestFile();
    ShowEditorHome();
}

void frmTestEditor::mnufilesaveas_Click() {
    SaveAsCancelled = false;
    SaveTestAs();
}

// ---- Leaving

bool frmTestEditor::leave() {
    if (ConfirmSaveChanges() == 1) {
        return false;
    }
    leaving = true;
    app.navigator->showMainMenu();
    close();
    return true;
}

void frmTestEditor::Command2_Click() {
    if (Command2->text() == ToEditorMenu) {
        ShowEditorHome();
        return;
    }
    leave();
}

void frmTestEditor::Quit_Click() {
    leave();
}

void frmTestEditor::quiteditor_Click() {
    leave();
}

void frmTestEditor::closeEvent(QCloseEvent* event) {
    if (!leaving && !app.platform.ending() && ConfirmSaveChanges() == 1) {
        event->ignore();
        return;
    }
    leaving = true;
    QMainWindow::closeEvent(event);
}

void frmTestEditor::gen_Click() {
    app.navigator->runOptions(this);
}

void frmTestEditor::about_Click() {
    app.navigator->showAbout();
}

void frmTestEditor::hlp_Click() {
    app.platform.showHelp(helpTopic(), this);
}

bool frmTestEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture2 && event->type() == QEvent::MouseButtonRelease) {
        openhtmleditor();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination combination = key->keyCombination();
        if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
            combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
            combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
            // Left to the Edit menu's Undo and Redo.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quillet
