// The session's window-free rules: where Back and Forward lead, which command
// buttons each screen shows, what completion starts by itself, and the
// designed layout, whose controls must lie inside the window and clear of
// each other for every test.
#include "core/sessionnavigation.h"
#include "document/testdocument.h"
#include "session/sessionlayout.h"

#include <QtTest>

using namespace quillet;

namespace {

// "1" shown, "0" hidden, "-" left as it was: Back, Forward, Report,
// Auto-Report, Export.
QString describe(const CommandButtonChanges& changes) {
    QString text;
    // The order of this list fixes what each position in the string means. A change set with Back
    // empty, Forward false and the rest true comes out as "-0111", so a new button needs a place
    // here and in every expected string below.
    for (const std::optional<bool>* change :
         {&changes.back, &changes.forward, &changes.report, &changes.autoReport, &changes.exportResults}) {
        // change points to an optional: *change asks whether there is a value at all, and **change
        // reads it. Testing emptiness first keeps "leave it alone" apart from "hide it", and
        // avoids reading an empty optional.
        text += !*change ? u'-' : **change ? u'1' : u'0';
    }
    return text;
}

// Shared edges count as inside, so a control may sit flush against the border of its area. A
// rectangle of zero size is judged by its position like any other, where QRectF::contains() would
// return false.
bool contains(const QRectF& outer, const QRectF& inner) {
    return inner.left() >= outer.left() && inner.top() >= outer.top() && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. Column names and
// types in the _data slot must match the QFETCH lines of its partner, or the test stops at run
// time.
class TestSessionRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backAndForward_data();
    void backAndForward();
    void questionButtons_data();
    void questionButtons();
    void completionButtons_data();
    void completionButtons();
    void completionSteps_data();
    void completionSteps();
    void layoutFitsEveryTest_data();
    void layoutFitsEveryTest();
    void optionsGrowForTheirCaptions_data();
    void optionsGrowForTheirCaptions();
};

void TestSessionRules::backAndForward_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("furthest");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("forward");
    QTest::newRow("middle, all answered") << 3 << 5 << 5 << 2 << 4;
    // Back wraps, but only as far as answering has got: from question 1 with 3 of 5 answered it
    // leads to 3, not to 5.
    QTest::newRow("from 1 Back goes to the furthest") << 1 << 3 << 5 << 3 << 2;
    QTest::newRow("Forward stops at the first unanswered") << 2 << 2 << 5 << 1 << 3;
    QTest::newRow("Forward never skips unanswered ones") << 1 << 1 << 5 << 1 << 2;
    // Forward may wrap only because question 5 is both the last and answered; the two rows above
    // stop at furthest + 1 instead.
    QTest::newRow("last, all answered: Forward wraps to 1") << 5 << 5 << 5 << 4 << 1;
    QTest::newRow("one question") << 1 << 1 << 1 << 1 << 1;
    // With nothing answered Back has nowhere to go and yields 0, which is no question number.
    // Forward yields furthest + 1, which is the question already shown.
    QTest::newRow("nothing answered, on 1") << 1 << 0 << 5 << 0 << 1;
    // A furthest of 9 among 5 questions is cut to 5 before use, so Back from 1 lands on 5 and not
    // on a question that does not exist.
    QTest::newRow("furthest beyond the count is held to it") << 1 << 9 << 5 << 5 << 2;
}

void TestSessionRules::backAndForward() {
    QFETCH(int, shown);
    QFETCH(int, furthest);
    QFETCH(int, count);
    QFETCH(int, back);
    QFETCH(int, forward);
    // Both sides are brought to int because QCOMPARE wants the same type on each, and the columns
    // hold plain int.
    QCOMPARE(int(BackTarget(Number(shown), Number(furthest), Number(count))), back);
    QCOMPARE(int(ForwardTarget(Number(shown), Number(furthest), Number(count))), forward);
}

void TestSessionRules::questionButtons_data() {
    QTest::addColumn<QList<int>>("reportOptions");
    QTest::addColumn<QList<int>>("testOptions");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("furthest");
    QTest::addColumn<bool>("spreadsheet");
    QTest::addColumn<QString>("changes");
    using namespace ReportOption;
    using namespace TestOption;
    QTest::newRow("navigation off leaves Back and Forward")
        << QList<int>{} << QList<int>{} << 2 << 1 << true << "--111";
    QTest::newRow("no spreadsheet engine: no Export")
        << QList<int>{} << QList<int>{} << 2 << 1 << false << "--110";
    // Back is left as it was here, not hidden, while Forward is hidden because question 1 is still
    // unanswered.
    QTest::newRow("navigation on question 1")
        << QList<int>{} << QList<int>{NavigationButtons} << 1 << 0 << true << "-0111";
    QTest::newRow("navigation on an answered question")
        << QList<int>{} << QList<int>{NavigationButtons} << 2 << 3 << true << "11111";
    // Question 4 lies one past the furthest answered, 3, so Forward is hidden and Back stays
    // available.
    QTest::newRow("navigation on the first unanswered")
        << QList<int>{} << QList<int>{NavigationButtons} << 4 << 3 << true << "10111";
    // Either option, here or in the next row, hides all three result buttons. The spreadsheet flag
    // is true in both, so Export is hidden by the option and not by a missing engine.
    QTest::newRow("report only when done")
        << QList<int>{} << QList<int>{ReportOnlyWhenDone} << 2 << 1 << true << "--000";
    QTest::newRow("disable all options")
        << QList<int>{DisableAllOptions} << QList<int>{} << 2 << 1 << true << "--000";
}

void TestSessionRules::questionButtons() {
    QFETCH(QList<int>, reportOptions);
    QFETCH(QList<int>, testOptions);
    QFETCH(int, n);
    QFETCH(int, furthest);
    QFETCH(bool, spreadsheet);
    QFETCH(QString, changes);
    // A new document for each row keeps the options of one row from reaching the next. The rows
    // list only what to switch on, so they rely on the other options being off at the start.
    TestDocument doc;
    for (int i : reportOptions) {
        doc.ReportOptions(i) = true;
    }
    for (int i : testOptions) {
        doc.TestOptions(i) = true;
    }
    QCOMPARE(describe(QuestionButtons(doc, Number(n), Number(furthest), spreadsheet)), changes);
}

void TestSessionRules::completionButtons_data() {
    QTest::addColumn<bool>("disableAll");
    QTest::addColumn<bool>("spreadsheet");
    QTest::addColumn<QString>("changes");
    QTest::newRow("all") << false << true << "1-111";
    QTest::newRow("no spreadsheet engine") << false << false << "1-110";
    // Unlike on the question screens, this option still shows Report after completion, and it
    // leaves Auto-Report and Export untouched instead of hiding them.
    QTest::newRow("disable all options") << true << true << "1-1--";
}

void TestSessionRules::completionButtons() {
    QFETCH(bool, disableAll);
    QFETCH(bool, spreadsheet);
    QFETCH(QString, changes);
    TestDocument doc;
    doc.ReportOptions(ReportOption::DisableAllOptions) = disableAll;
    QCOMPARE(describe(CompletionButtons(doc, spreadsheet)), changes);
}

void TestSessionRules::completionSteps_data() {
    QTest::addColumn<QList<int>>("options");
    QTest::addColumn<QString>("workbook");
    QTest::addColumn<bool>("exports");
    QTest::addColumn<bool>("reports");
    using namespace ReportOption;
    QTest::newRow("nothing") << QList<int>{} << QString() << false << false;
    // A workbook name is enough to start an export, with no option set.
    QTest::newRow("a workbook name") << QList<int>{} << "results" << true << false;
    QTest::newRow("20") << QList<int>{AutosaveExcelDirectoryAsClient} << QString() << true << false;
    QTest::newRow("21") << QList<int>{AutosaveExcelReportAsClient} << QString() << true << false;
    QTest::newRow("25") << QList<int>{ExcelMultichoiceAnswers} << QString() << true << false;
    QTest::newRow("31") << QList<int>{ExcelTotalScore} << QString() << true << false;
    // Opening a workbook afterwards does not ask for one to be made, so this option on its own
    // starts no export. The last row holds the same rule for reports.
    QTest::newRow("22 alone exports nothing")
        << QList<int>{OpenExcelWhenCompleted} << QString() << false << false;
    QTest::newRow("18") << QList<int>{AutosaveReportAsClient} << QString() << false << true;
    QTest::newRow("19") << QList<int>{AutosaveReportDirectoryAsClient} << QString() << false << true;
    QTest::newRow("23") << QList<int>{AppendToReportFile} << QString() << false << true;
    QTest::newRow("24 alone reports nothing")
        << QList<int>{OpenReportWhenCompleted} << QString() << false << false;
}

void TestSessionRules::completionSteps() {
    QFETCH(QList<int>, options);
    QFETCH(QString, workbook);
    QFETCH(bool, exports);
    QFETCH(bool, reports);
    TestDocument doc;
    for (int i : options) {
        doc.ReportOptions(i) = true;
    }
    doc.ExcelFileName = workbook;
    // Both answers are checked in every row, so an export option that also started a report, or
    // the reverse, would fail.
    QCOMPARE(CompletionExports(doc), exports);
    QCOMPARE(CompletionReports(doc), reports);
}

// Every combination of option length, option count and answer kinds: each
// frame, answer button, answer box and OK button lies inside the answer area
// above the button row; the command buttons lie inside the window and, of
// those shown together, clear of each other.
void TestSessionRules::layoutFitsEveryTest_data() {
    QTest::addColumn<int>("maxLength");
    QTest::newRow("short options") << 10;
    QTest::newRow("40") << 40;
    QTest::newRow("80") << 80;
    QTest::newRow("180") << 180;
    QTest::newRow("405") << 405;
    QTest::newRow("very long options") << 2000;
}

void TestSessionRules::layoutFitsEveryTest() {
    QFETCH(int, maxLength);
    for (int count = 0; count <= OptionCapacity; ++count) {
        // The three low bits choose the answer kinds: 1 multichoice, 2 short, 4 long. A value of 5
        // gives multichoice with a long answer, and 0 gives a test with none.
        for (int kinds = 0; kinds < 8; ++kinds) {
            TestDocument doc;
            doc.MaxAnswerLength = Number(maxLength);
            doc.MaxAnswerCount = Number(count);
            doc.HasMultichoice = kinds & 1;
            doc.HasShortAnswer = kinds & 2;
            doc.HasLongAnswer = doc.LongAnswerDeclared = kinds & 4;
            const SessionLayout layout = LayoutSession(doc);
            // Only the length is a data row; the count and the kinds come from the loops. The
            // message must therefore carry them, or a failure would not tell which combination
            // broke.
            const QString what =
                QStringLiteral("length %1, %2 options, kinds %3").arg(maxLength).arg(count).arg(kinds);
            // Both areas start at the same origin and share a width. The answer area is the upper
            // part of the window, and the button row takes what is left below it.
            const QRectF answerArea(0, 0, SessionLayout::InnerWidth, layout.answerAreaHeight);
            const QRectF inner(0, 0, SessionLayout::InnerWidth, layout.innerHeight());
            QVERIFY2(contains(answerArea, layout.questionText(SessionLayout::QuestionTextHeight)),
                     qPrintable(what));
            // The question text is tried at two heights, since the same place also holds the
            // information text with a height of its own.
            QVERIFY2(contains(answerArea, layout.questionText(layout.informationTextHeight())),
                     qPrintable(what));
            QVERIFY2(contains(answerArea, layout.caption()), qPrintable(what));
            QVERIFY2(layout.caption().bottom() <=
                         layout.questionText(SessionLayout::QuestionTextHeight).top(),
                     qPrintable(what));
            // Frame numbers are 0 for multichoice, 1 for short and 2 for long answers. Multichoice
            // without options is left out, as there is no option to place.
            std::vector<int> frames;
            if (doc.HasMultichoice && count > 0) {
                frames.push_back(0);
            }
            if (doc.HasShortAnswer) {
                frames.push_back(1);
            }
            if (doc.HasLongAnswer) {
                frames.push_back(2);
            }
            for (int f : frames) {
                const QRectF frame = layout.frame(f, count);
                QVERIFY2(contains(answerArea, frame), qPrintable(what + QStringLiteral(": frame %1").arg(f)));
                QVERIFY2(frame.top() >= layout.questionText(SessionLayout::QuestionTextHeight).bottom(),
                         qPrintable(what));
                const QRectF inside(0, 0, frame.width(), frame.height());
                if (f == 0) {
                    for (int i = 1; i <= count; ++i) {
                        // The frame is asked for again with i options, so a question with fewer
                        // options than the test's maximum must still hold its last one. Options
                        // are placed relative to their frame, hence the shift of the frame to the
                        // origin.
                        QVERIFY2(contains(layout.frame(0, i).translated(-frame.topLeft()), layout.option(i)),
                                 qPrintable(what + QStringLiteral(": option %1").arg(i)));
                        if (i > 1) {
                            // Strictly greater: neighbouring options need a gap and may not even
                            // touch.
                            QVERIFY2(layout.option(i).top() > layout.option(i - 1).bottom(),
                                     qPrintable(what));
                        }
                    }
                } else {
                    // Boxes and OK buttons exist only for the two typed kinds and count from 0, so
                    // frame 1 uses index 0 and frame 2 uses index 1.
                    const QRectF box = layout.answerBox(f - 1);
                    const QRectF ok = layout.okButton(f - 1);
                    QVERIFY2(contains(inside, box) && contains(inside, ok), qPrintable(what));
                    QVERIFY2(!box.intersects(ok), qPrintable(what));
                }
            }
            for (CommandButton a : CommandButtons) {
                const QRectF button = layout.commandButton(a);
                QVERIFY2(contains(inner, button) && button.top() >= answerArea.bottom(), qPrintable(what));
                for (CommandButton b : CommandButtons) {
                    // "Begin Test" takes the place of Back and Forward: they
                    // never show together.
                    const bool together =
                        a != b && !((a == CommandButton::Begin || b == CommandButton::Begin) &&
                                    (a == CommandButton::Back || a == CommandButton::Forward ||
                                     b == CommandButton::Back || b == CommandButton::Forward));
                    if (together) {
                        QVERIFY2(!button.intersects(layout.commandButton(b)), qPrintable(what));
                    }
                }
            }
        }
    }
}

void TestSessionRules::optionsGrowForTheirCaptions_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("caption");
    QTest::addColumn<int>("buttonHeight");
    QTest::addColumn<int>("areaHeight");
    QTest::newRow("caption fits") << 6 << 400.0 << 500 << 497 * 6 + 1975;
    QTest::newRow("just fits") << 6 << 467.0 << 500 << 497 * 6 + 1975;
    QTest::newRow("one twip more") << 6 << 467.5 << 501 << 498 * 6 + 1975;
    QTest::newRow("three lines") << 10 << 900.0 << 933 << 930 * 10 + 1975;
    // One option would need only 930 + 1975 = 2905, so the minimum of 4840 decides. In the other
    // rows the options need more than that.
    QTest::newRow("one option stays above the long answer's minimum") << 1 << 900.0 << 933 << 4840;
}

void TestSessionRules::optionsGrowForTheirCaptions() {
    QFETCH(int, count);
    QFETCH(double, caption);
    QFETCH(int, buttonHeight);
    QFETCH(int, areaHeight);
    TestDocument doc;
    doc.MaxAnswerLength = 10;
    doc.MaxAnswerCount = Number(count);
    doc.HasMultichoice = true;
    // The long answer brings in the minimum height that the last row depends on.
    doc.HasLongAnswer = doc.LongAnswerDeclared = true;
    SessionLayout layout = LayoutSession(doc);
    // This changes the layout in place, so the heights are read only after it.
    layout.fitOptionText(caption);
    QCOMPARE(layout.optionButtonHeight, buttonHeight);
    QCOMPARE(layout.answerAreaHeight, areaHeight);
    QVERIFY(layout.option(1).height() >= caption);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc output
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSessionRules)
#include "test_sessionrules.moc"
