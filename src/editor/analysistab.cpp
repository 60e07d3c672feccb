/*
 * Edits the list of total-score ranges through two bounds and a text. What is typed stays in the
 * boxes until press hands it to AddTotalRange or EditTotalRange as a step of the history. Choosing
 * a row copies that range into the boxes, and updateControls, run after each change of entry or
 * selection, notes the row in CurrentTotalRange and sets the buttons. press works on that noted
 * number, so it has to be current before a button is used.
 */
#include "editor/analysistab.h"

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

AnalysisTab::AnalysisTab(AppState& app, EditorDocument& editor) : EditorTab(app, editor, 4) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* frame = makeFrame(QStringLiteral("FrameTotal"), QStringLiteral("Total Score Analysis"), this);
    auto* grid = new QGridLayout(frame);
    low = makeLine(QStringLiteral("txtTotLow"), frame);
    high = makeLine(QStringLiteral("txtTotHigh"), frame);
    low->setText(QStringLiteral("0"));
    high->setText(QStringLiteral("0"));
    text = makeTextBox(QStringLiteral("txtTotText"), frame);
    text->setMinimumHeight(TwipsToPixels(600));
    rangeProblem = makeHint(QStringLiteral("lblTotProblem"), frame);
    ranges = makeList(QStringLiteral("ListTotalAnalysis"), frame);
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(makeLabel(QStringLiteral("Total score ran&ge"), low, frame));
    bounds->addWidget(low);
    bounds->addWidget(makeLabel(QStringLiteral("&to"), high, frame));
    bounds->addWidget(high);
    bounds->addStretch(1);
    grid->addLayout(bounds, 0, 0);
    grid->addWidget(rangeProblem, 1, 0);
    grid->addWidget(makeLabel(QStringLiteral("reports te&xt "), text, frame), 2, 0);
    grid->addWidget(text, 3, 0);
    auto* row = new QHBoxLayout;
    // The captions must stand in the order of the enum Button, since the loop index is cast to it
    // when a button is pressed: index 1 shows "Delete" and runs Delete.
    const char* captions[3] = {"&Add", "&Delete", "Ed&it"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = makeButton(named("CmdTotalAdd", i), QString::fromLatin1(captions[i]), frame);
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { press(Button(i)); });
        row->addWidget(buttons[i]);
    }
    row->addStretch(1);
    grid->addLayout(row, 4, 0);
    grid->addWidget(ranges, 5, 0);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(5, 2);
    outer->addWidget(frame);
    for (QWidget* box : std::initializer_list<QWidget*>{low, high, text}) {
        addOnReturn(box, buttons[Add]);
    }
    connect(low, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(high, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(text, &QPlainTextEdit::textChanged, this, [this] { updateControls(); });
    connect(ranges, &QListWidget::itemSelectionChanged, this, [this] { rowChosen(); });
    // The boxes got their 0 before the signals were connected, so the buttons need this first pass
    // to match the entry.
    updateControls();
}

void AnalysisTab::refresh(unsigned parts) {
    if (parts & TotalsPart) {
        const TestDocument& d = doc();
        QStringList tips;
        for (int k = 1; k <= d.TotalAnalysisCount; ++k) {
            tips << d.TotalAnalysisText(k);
        }
        fillList(ranges, TotalRangeRows(d), tips);
    }
    // Runs for other parts too, while the list is rebuilt only when the ranges may have changed.
    updateControls();
}

void AnalysisTab::updateControls() {
    // Must come first, as the check of the buttons depends on the row. Without a chosen row it is
    // 0.
    CurrentTotalRange = rowOf(ranges);
    const TotalRangeButtons b =
        CheckTotalRangeEntry(CurrentTotalRange, low->text(), high->text(), textOf(text));
    buttons[Add]->setEnabled(b.add);
    buttons[Delete]->setEnabled(b.del);
    buttons[Edit]->setEnabled(b.edit);
    setHint(rangeProblem, RangeProblem(low->text(), high->text()));
    markUnkept(text, UnkeptReason(TextField::TotalRange, textOf(text)));
}

void AnalysisTab::rowChosen() {
    const int k = rowOf(ranges);
    // Keeps out 0, for no row, and a row past the count; the boxes then keep what they hold.
    if (k >= 1 && k <= doc().TotalAnalysisCount) {
        Filling guard(filling);
        setBox(text, doc().TotalAnalysisText(k));
        setLine(low, QString::number(doc().TotalAnalysisLow(k)));
        setLine(high, QString::number(doc().TotalAnalysisHigh(k)));
    }
    // Runs once the three boxes are filled, so the final state of the buttons rests on the full
    // entry and not on a half-copied one.
    updateControls();
}

// Leaves the bounds blank, not at the 0 they start with.
void AnalysisTab::emptyEntry() {
    Filling guard(filling);
    setLine(low, QString());
    setLine(high, QString());
    setBox(text, QString());
}

void AnalysisTab::press(Button button) {
    // The row and the entry are copied before the document changes, because a refresh during the
    // step would set CurrentTotalRange anew through updateControls.
    const int k = CurrentTotalRange;
    const QString from = low->text();
    const QString to = high->text();
    const QString typed = textOf(text);
    bool done = false;
    switch (button) {
    case Add:
        // A refused range (the 51st) stays in the boxes.
        done = run(QStringLiteral("Add Total Range"), TotalsPart,
                   [&](TestDocument& d) { return AddTotalRange(d, from, to, typed); });
        break;
    case Edit:
        // The answer of run is not used here. An edit that changes nothing still empties the boxes
        // if both bounds are whole numbers, while a bound such as "abc" leaves the entry standing.
        run(QStringLiteral("Edit Total Range"), TotalsPart,
            [&](TestDocument& d) { return EditTotalRange(d, k, from, to, typed); });
        // A bound that is no whole number keeps the entry, to be put right.
        done = WholeNumber(from) && WholeNumber(to);
        break;
    case Delete:
        done = run(QStringLiteral("Delete Total Range"), TotalsPart,
                   [&](TestDocument& d) { return DeleteTotalRange(d, k); });
        break;
    }
    if (done) {
        // Row 0 takes the choice away. The boxes are emptied after that, so nothing the change of
        // selection does can fill them again.
        chooseRow(ranges, 0);
        emptyEntry();
    }
    // Runs after a refused step as well, so the list and the buttons match the document in either
    // case.
    refresh(TotalsPart);
}

bool AnalysisTab::showField(int field, int index, int) {
    if (field != int(TextField::TotalRange)) {
        return false;
    }
    chooseRow(ranges, index);
    // Choosing a row that is already chosen gives no selection signal, so the boxes are filled by
    // a direct call. A half-typed entry is replaced by the stored range.
    rowChosen();
    text->setFocus();
    return true;
}

} // namespace quillet
