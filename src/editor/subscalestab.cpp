/*
 * Edits the sub-scales of a test and, for the chosen one, its score ranges with their report
 * texts. The choice is held by the two lists themselves: choosing a name refills the range list,
 * and choosing a range copies it into the entry boxes. The buttons meet in press(), which runs
 * each document change as a named step and then refreshes the lists and button states. Filling
 * guards tell the name box's handler whether the user or the program changed the text.
 */
#include "editor/subscalestab.h"

#include "ui/twips.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

using namespace editorui;

// Lays out the name frame and the analysis frame, then connects the signals once all the controls
// exist, since the handlers read controls from both frames. The closing updateControls sets the
// buttons for the still empty boxes.
SubscalesTab::SubscalesTab(AppState& app, EditorDocument& editor) : EditorTab(app, editor, 1) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);

    auto* nameFrame = makeFrame(QStringLiteral("FrameSubScaleName"), QStringLiteral("Sub-scale &Name"), this);
    auto* namesLayout = new QVBoxLayout(nameFrame);
    name = makeLine(QStringLiteral("txtSubScale"), nameFrame);
    names = makeList(QStringLiteral("ListSubScale"), nameFrame);
    auto* nameButtons = new QHBoxLayout;
    const std::pair<Button, const char*> nameCaptions[3] = {
        {AddName, "&Add"}, {DeleteName, "&Delete"}, {EditName, "Ed&it"}};
    // The enum value is both the place in buttons and the number given to named(), so the order of
    // the captions only decides the order on screen.
    for (const auto& [i, caption] : nameCaptions) {
        buttons[i] = makeButton(named("CmdSubScaleAdd", i), QString::fromLatin1(caption), nameFrame);
        nameButtons->addWidget(buttons[i]);
    }
    namesLayout->addWidget(name);
    namesLayout->addLayout(nameButtons);
    namesLayout->addWidget(names, 1);
    row->addWidget(nameFrame, 2);

    auto* analysis =
        makeFrame(QStringLiteral("FrameSubScaleAnalysis"), QStringLiteral("Sub-Scale Analysis"), this);
    auto* grid = new QGridLayout(analysis);
    ranges = makeList(QStringLiteral("ListSubScaleSig"), analysis);
    low = makeLine(QStringLiteral("txtSubScaleSigLow"), analysis);
    high = makeLine(QStringLiteral("txtSubScaleSigHigh"), analysis);
    rangeText = makeTextBox(QStringLiteral("txtSubScaleSig"), analysis);
    rangeText->setMinimumHeight(TwipsToPixels(600));
    rangeProblem = makeHint(QStringLiteral("lblSubScaleSigProblem"), analysis);
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(makeLabel(QStringLiteral("Sub-scale score ran&ge "), low, analysis));
    bounds->addWidget(low);
    bounds->addWidget(makeLabel(QStringLiteral("&to"), high, analysis));
    bounds->addWidget(high);
    grid->addLayout(bounds, 0, 0);
    grid->addWidget(rangeProblem, 1, 0);
    grid->addWidget(makeLabel(QStringLiteral("reports te&xt"), rangeText, analysis), 2, 0);
    grid->addWidget(rangeText, 3, 0);
    auto* rangeButtons = new QHBoxLayout;
    // Add and Edit have no letter left on this page beside the sub-scale's own
    // buttons: Return in the range boxes presses Add.
    const std::pair<Button, const char*> rangeCaptions[4] = {
        {AddRange, "Add"}, {DeleteRange, "De&lete"}, {EditRange, "Edit"}, {Clear, "&Clear"}};
    for (const auto& [i, caption] : rangeCaptions) {
        buttons[i] = makeButton(named("CmdSubScaleAdd", i), QString::fromLatin1(caption), analysis);
        rangeButtons->addWidget(buttons[i]);
    }
    grid->addLayout(rangeButtons, 4, 0);
    grid->addWidget(ranges, 5, 0);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(5, 2);
    row->addWidget(analysis, 3);

    // Three name buttons and four range buttons. The loop turns 0 to 6 into Button values, so the
    // enum has to cover that run without gaps.
    for (int i = 0; i < 7; ++i) {
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { press(Button(i)); });
    }
    // The element type is written out because the boxes are of different widget classes and a
    // plain list would have no common type.
    for (QWidget* box : std::initializer_list<QWidget*>{low, high, rangeText}) {
        addOnReturn(box, buttons[AddRange]);
    }
    addOnReturn(name, buttons[AddName]);
    connect(name, &QLineEdit::textChanged, this, [this] {
        // Text set by the program must not count as typed, or choosing a name would at once allow
        // adding it a second time.
        if (!filling) {
            nameTyped = true;
            updateControls();
        }
    });
    connect(names, &QListWidget::itemSelectionChanged, this, [this] { nameChosen(); });
    connect(ranges, &QListWidget::itemSelectionChanged, this, [this] { rangeChosen(); });
    connect(low, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(high, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(rangeText, &QPlainTextEdit::textChanged, this, [this] { updateControls(); });
    updateControls();
}

// Returns 0 for no choice. The list can briefly hold more rows than the document: with row 3
// chosen and 2 sub-scales left, the result is 0 and not a number past the end.
int SubscalesTab::chosenSubscale() const {
    const int s = rowOf(names);
    return s <= doc().SubscaleCount ? s : 0;
}

// Counts within the chosen sub-scale, so s is tested before the document is asked about it. Row 4
// of a sub-scale with 2 ranges gives 0.
int SubscalesTab::chosenRange() const {
    const int s = chosenSubscale();
    const int r = rowOf(ranges);
    return (s >= 1 && r <= doc().SubscaleAnalysisCount(s)) ? r : 0;
}

void SubscalesTab::loaded() {
    // The choice goes first: with no row chosen nameChosen leaves the name box as it is, so the
    // box is emptied here afterwards.
    chooseRow(names, 0);
    Filling guard(filling);
    setLine(name, QString());
    nameTyped = false;
    emptyRangeEntry();
}

void SubscalesTab::refresh(unsigned parts) {
    if (parts & SubscalesPart) {
        const TestDocument& d = doc();
        QStringList tips;
        for (int s = 1; s <= d.SubscaleCount; ++s) {
            tips << d.SubscaleName(s);
        }
        // The names are filled before chosenSubscale is asked, as it reads its row from this list.
        // With 0 chosen the loop below adds no tips.
        fillList(names, SubscaleNames(d), tips);
        QStringList rangeTips;
        const int s = chosenSubscale();
        for (int r = 1; s >= 1 && r <= d.SubscaleAnalysisCount(s); ++r) {
            rangeTips << d.SubscaleAnalysisText(s, r);
        }
        fillList(ranges, SubscaleRangeRows(d, s), rangeTips);
    }
    updateControls();
}

void SubscalesTab::updateControls() {
    const int s = chosenSubscale();
    const int r = chosenRange();
    const QString typedName = name->text();
    // Add needs a name the user has typed. After a row is chosen its name is in the box, yet only
    // Edit and Delete are enabled until the text is changed.
    buttons[AddName]->setEnabled(nameTyped && !typedName.isEmpty());
    buttons[DeleteName]->setEnabled(s >= 1);
    buttons[EditName]->setEnabled(s >= 1 && !typedName.isEmpty());
    buttons[AddRange]->setEnabled(CheckSubscaleRangeEntry(s, low->text(), high->text(), textOf(rangeText)));
    buttons[DeleteRange]->setEnabled(r >= 1);
    buttons[EditRange]->setEnabled(r >= 1);
    buttons[Clear]->setEnabled(true);
    setHint(rangeProblem, RangeProblem(low->text(), high->text()));
    markUnkept(name, UnkeptReason(TextField::SubscaleName, typedName));
    markUnkept(rangeText, UnkeptReason(TextField::SubscaleRange, textOf(rangeText)));
}

// With no name chosen the box keeps its text, which may be a new name being typed. The range row
// is dropped before the refresh; otherwise row 2 of the old sub-scale would stand for range 2 of
// the new one.
void SubscalesTab::nameChosen() {
    const int s = chosenSubscale();
    {
        Filling guard(filling);
        if (s >= 1) {
            setLine(name, doc().SubscaleName(s));
            nameTyped = false;
        }
        chooseRow(ranges, 0);
        emptyRangeEntry();
    }
    refresh(SubscalesPart);
}

// With no range chosen the boxes are left alone, so a half-typed range is not lost; callers that
// want them empty call emptyRangeEntry.
void SubscalesTab::rangeChosen() {
    const int s = chosenSubscale();
    const int r = chosenRange();
    if (r >= 1) {
        Filling guard(filling);
        const TestDocument& d = doc();
        setLine(low, QString::number(d.SubscaleAnalysisLow(s, r)));
        setLine(high, QString::number(d.SubscaleAnalysisHigh(s, r)));
        setBox(rangeText, d.SubscaleAnalysisText(s, r));
    }
    updateControls();
}

void SubscalesTab::emptyRangeEntry() {
    // Some callers already hold a guard of their own, so guards have to nest.
    Filling guard(filling);
    setLine(low, QString());
    setLine(high, QString());
    setBox(rangeText, QString());
}

void SubscalesTab::press(Button button) {
    // Choice and texts are copied before the switch, because a change to the document can refill
    // the lists and boxes while the operation still needs the old values.
    const int s = chosenSubscale();
    const int r = chosenRange();
    const QString typedName = name->text();
    const QString from = low->text();
    const QString to = high->text();
    const QString text = textOf(rangeText);
    switch (button) {
    case AddName:
        if (run(QStringLiteral("Add Sub-scale"), SubscalesPart,
                [&](TestDocument& d) { return AddSubscale(d, typedName); })) {
            // The added row is chosen: its ranges are edited next.
            chooseRow(names, doc().SubscaleCount);
            // Called outright, not left to the selection signal, so that the range list and
            // nameTyped follow the new row.
            nameChosen();
        }
        break;
    case EditName:
        run(QStringLiteral("Edit Sub-scale"), SubscalesPart,
            [&](TestDocument& d) { return EditSubscale(d, s, typedName); });
        break;
    case DeleteName:
        // QuestionsPart is included because questions refer to sub-scales by number, and the
        // question page has to show its question again.
        if (run(QStringLiteral("Delete Sub-scale"), SubscalesPart | QuestionsPart,
                [&](TestDocument& d) { return DeleteSubscale(d, s); })) {
            chooseRow(names, 0);
            {
                Filling guard(filling);
                // The deleted name is gone from the box too.
                setLine(name, QString());
                nameTyped = false;
            }
            nameChosen();
        }
        break;
    case AddRange:
        if (run(QStringLiteral("Add Range"), SubscalesPart,
                [&](TestDocument& d) { return AddSubscaleRange(d, s, from, to, text); })) {
            chooseRow(ranges, 0);
            emptyRangeEntry();
        }
        break;
    case EditRange: {
        // Emptying the entry depends on the two bounds and not on what run returns: 0 and 9 clear
        // the boxes, 0 and an empty bound keep them and the chosen row.
        const bool whole = WholeNumber(from) && WholeNumber(to);
        run(QStringLiteral("Edit Range"), SubscalesPart,
            [&](TestDocument& d) { return EditSubscaleRange(d, s, r, from, to, text); });
        // A bound that is no whole number keeps the entry, to be put right.
        if (whole) {
            chooseRow(ranges, 0);
            emptyRangeEntry();
        }
        break;
    }
    case DeleteRange:
        if (run(QStringLiteral("Delete Range"), SubscalesPart,
                [&](TestDocument& d) { return DeleteSubscaleRange(d, s, r); })) {
            chooseRow(ranges, 0);
            emptyRangeEntry();
        }
        break;
    case Clear:
        // Only the range choice and its boxes are reset; the document, the chosen sub-scale and
        // the name box stay as they are.
        chooseRow(ranges, 0);
        emptyRangeEntry();
        break;
    }
    // Reached by every button, also after a refused change, so the lists and button states match
    // the document again.
    refresh(SubscalesPart);
}

// The name is chosen before the range because nameChosen resets the range row and refills that
// list. Both handlers are called directly, so the boxes are filled before the focus moves.
bool SubscalesTab::showField(int field, int index, int sub) {
    if (field != int(TextField::SubscaleName) && field != int(TextField::SubscaleRange)) {
        return false;
    }
    chooseRow(names, index);
    nameChosen();
    if (field == int(TextField::SubscaleName)) {
        name->setFocus();
        return true;
    }
    chooseRow(ranges, sub);
    rangeChosen();
    rangeText->setFocus();
    return true;
}

} // namespace quillet
