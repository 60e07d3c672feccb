/*
 * Builds check boxes ticked from a test's option flags and greys out those the test has nothing
 * for. The group builder records its boxes in a map by option number, and the enabling step finds
 * them again through that map.
 */
#include "session/reportoptionboxes.h"

#include "core/optioncaptions.h"
#include "document/testdocument.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace quillet {

using namespace ReportOption;

QString ReportOptionCaption(int i) {
    // The report's own options read as in the editor; the two file options
    // are worded for this dialog.
    switch (i) {
    case AppendToReportFile:
        return QStringLiteral("Append to File");
    case OpenReportWhenCompleted:
        return QStringLiteral("Open Report When Created");
    default:
        return i <= Questions ? ReportOptionBoxCaption(i) : QString();
    }
}

QCheckBox* MakeReportOptionBox(const TestDocument& doc, int i, QWidget* parent) {
    auto* box = new QCheckBox(ReportOptionCaption(i), parent);
    box->setObjectName(QStringLiteral("ChkReportOptions_%1").arg(i));
    box->setChecked(doc.ReportOptions(i));
    return box;
}

QGroupBox* MakeReportOptionGroup(const TestDocument& doc, const QString& title,
                                 std::initializer_list<int> options, QMap<int, QCheckBox*>& boxes,
                                 QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    for (int i : options) {
        QCheckBox* check = MakeReportOptionBox(doc, i, group);
        // The group owns the box as its Qt parent; the map only points to it, so its entries are
        // good only while the group lives.
        boxes.insert(i, check);
        layout->addWidget(check);
    }
    layout->addStretch();
    return group;
}

void EnableReportOptionBoxes(const TestDocument& doc, const QMap<int, QCheckBox*>& boxes,
                             QGroupBox* scoring) {
    // value() gives null for a number not in the map, so a caller may hold only some of the boxes.
    auto enable = [&boxes](int i, bool on) {
        if (QCheckBox* box = boxes.value(i)) {
            box->setEnabled(on);
        }
    };
    scoring->setEnabled(doc.HasMultichoice);
    for (int i : {Subscales, TotalScore, Analysis, MultichoiceAnswers}) {
        enable(i, doc.HasMultichoice);
    }
    enable(ShortAnswers, doc.HasShortAnswer);
    enable(LongAnswers, doc.HasLongAnswer);
    // This only switches off, so it must follow the loop: with multiple choice but no sub-scales
    // the box goes on, then off.
    if (doc.SubscaleCount < 1) {
        enable(Subscales, false);
    }
    enable(Instructions, !doc.TestInstructions.isEmpty());
    enable(Introduction, !doc.TestIntroduction.isEmpty());
    enable(Title, !doc.TestTitle.isEmpty());
}

} // namespace quillet
