#include "session/reportoptionboxes.h"

#include "document/testdocument.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace quillet {

using namespace ReportOption;

QString ReportOptionCaption(int i) {
    switch (i) {
    case Title:
        return QStringLiteral("Report Title");
    case Introduction:
        return QStringLiteral("Report Introduction");
    case Instructions:
        return QStringLiteral("Report Instructions");
    case MultichoiceAnswers:
        return QStringLiteral("Report Multichoice Answers");
    case Subscales:
        return QStringLiteral("Report Sub-scale Scores");
    case TotalScore:
        return QStringLiteral("Report Total Score");
    case QuestionsCompleted:
        return QStringLiteral("Report Number of Questions Completed");
    case DateTimeCompleted:
        return QStringLiteral("Report Date and Time Completed");
    case Analysis:
        return QStringLiteral("Report Analysis");
    case PromptClientName:
        return QStringLiteral("Client's Name");
    case PromptTesterName:
        return QStringLiteral("Tester's Name");
    case ShortAnswers:
        return QStringLiteral("Report Short Answers");
    case LongAnswers:
        return QStringLiteral("Report Long Answers");
    case Questions:
        return QStringLiteral("Report Question");
    case AppendToReportFile:
        return QStringLiteral("Append to File");
    case OpenReportWhenCompleted:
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
    for (int i : {Subscales, TotalScore, Analysis, MultichoiceAnswers}) {
        enable(i, doc.HasMultichoice);
    }
    enable(ShortAnswers, doc.HasShortAnswer);
    enable(LongAnswers, doc.HasLongAnswer);
    if (doc.SubscaleCount < 1) {
        enable(Subscales, false);
    }
    enable(Instructions, !doc.TestInstructions.isEmpty());
    enable(Introduction, !doc.TestIntroduction.isEmpty());
    enable(Title, !doc.TestTitle.isEmpty());
}

} // namespace quillet
