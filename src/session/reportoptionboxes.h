// The report option check boxes that the automatic report dialog and the test
// options dialog share: their captions, and which of them a test can use.
#pragma once

#include <QMap>
#include <QString>

#include <initializer_list>

class QCheckBox;
class QGroupBox;
class QWidget;

namespace quillet {

class TestDocument;

// The caption of report option box i (1..14, 23, 24).
QString ReportOptionCaption(int i);

// A check box named ChkReportOptions_i, ticked when the option is set.
QCheckBox* MakeReportOptionBox(const TestDocument& doc, int i, QWidget* parent);

// A titled group holding the boxes of `options`, top to bottom; each box is
// also entered in `boxes` under its option number.
QGroupBox* MakeReportOptionGroup(const TestDocument& doc, const QString& title,
                                 std::initializer_list<int> options, QMap<int, QCheckBox*>& boxes,
                                 QWidget* parent);

// Enables the boxes by what the test holds: the scoring group and boxes 4, 5,
// 6 and 9 need a multiple-choice question, 12 a short and 13 a long answer,
// 5 a sub-scale, 3 instructions, 2 an introduction, 1 a title. A disabled box
// keeps its tick.
void EnableReportOptionBoxes(const TestDocument& doc, const QMap<int, QCheckBox*>& boxes, QGroupBox* scoring);

} // namespace quillet
