#include "session/reportoptionboxes.h"

#include "document/testdocument.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace quillet {

QString ReportOptionCaption(int i) {
    switch (i) {
    case 1:
        return QStringLiteral("Report Title");
    case 2:
        return QStringLiteral("Report Introduction");
    case 3:
        return QStringLiteral("Report Instructions");
    case 4:
        return QStringLiteral("Report Multichoice Answers");
    case 5:
        return QStringLiteral("Report Sub-scale Scores");
    case 6:
        return QStringLiteral("Report Total Score");
    case 7:
        return QStringLiteral("Report Number of Questions Completed");
    case 8:
        return QStringLiteral("Report Date and Time Completed");
    case 9:
        return QStringLiteral("Report Analysis");
    case 10:
        return QStringLiteral("Client's Name");
    case 11:
        return QStringLiteral("Tester's Name");
    case 12:
        return QStringLiteral("Report Short Answers");
    case 13:
        return QStringLiteral("Report Long Answers");
    case 14:
        return QStringLiteral("Report Question");
    case 23:
        return QStringLiteral("Append to File");
    case 24:
        return QStringLiteral("Open Report When Created");
    default:
        return QString();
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
        boxes.insert(i, check);
        layout->addWidget(check);
    }
    layout->addStretch();
    return group;
}

void EnableReportOptionBoxes(const TestDocument& doc, const QMap<int, QCheckBox*>& boxes,
                             QGroupBox* scoring) {
    auto enable = [&boxes](int i, bool on) {
        if (QCheckBox* box = boxes.value(i)) {
            box->setEnabled(on);
        }
    };
    scoring->setEnabled(doc.HasMultichoice);
    for (int i : {5, 6, 9, 4}) {
        enable(i, doc.HasMultichoice);
    }
    enable(12, doc.HasShortAnswer);
    enable(13, doc.HasLongAnswer);
    if (doc.SubscaleCount < 1) {
        enable(5, false);
    }
    enable(3, !doc.TestInstructions.isEmpty());
    enable(2, !doc.TestIntroduction.isEmpty());
    enable(1, !doc.TestTitle.isEmpty());
}

} // namespace quillet
