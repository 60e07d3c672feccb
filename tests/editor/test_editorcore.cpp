// The editor's rules and its document, without any window.
#include "core/testfiles.h"
#include "core/testwarnings.h"
#include "document/testreader.h"
#include "document/testwriter.h"
#include "editor/editordocument.h"
#include "editor/editorrules.h"
#include "editor/questionpage.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The questions as "text/type/sub-scale[answers]".
QString questions(const TestDocument& doc) {
    // A question "q" of type 1, without a sub-scale and with two answers, comes out as
    // q/1/0[a=1,c=1], and further questions follow after " | ". The number in the third place is 0
    // for a question that belongs to no sub-scale.
    QStringList out;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        QStringList answers;
        // AnswerCount gives a question's own answers, so one that uses the template shows empty
        // brackets here, however many answers the template has. content() below looks at the shown
        // options instead.
        for (int a = 1; a <= doc.AnswerCount(q); ++a) {
            answers << QStringLiteral("%1=%2").arg(doc.AnswerText(q, a)).arg(doc.AnswerValue(q, a));
        }
        out << QStringLiteral("%1/%2/%3[%4]")
                   .arg(doc.QuestionText(q))
                   .arg(doc.QuestionType(q))
                   .arg(doc.QuestionSubscale(q))
                   .arg(answers.join(u','));
    }
    return out.join(QStringLiteral(" | "));
}

// The ranges of a sub-scale stand in braces after its name, so a test sees at once which sub-scale
// they belong to: A{0 to 4 = low;5 to 9 = high} | B{} is a first sub-scale with two ranges and a
// second with none.
QString subscales(const TestDocument& doc) {
    QStringList out;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        out << doc.SubscaleName(s) + u'{' + SubscaleRangeRows(doc, s).join(u';') + u'}';
    }
    return out.join(QStringLiteral(" | "));
}

// Everything a file carries, as one text (the reader's template copies and
// derived facts included, since the editor keeps them in step).
QString content(const TestDocument& doc) {
    // The tests take two documents to be equal when these strings match. That shows that a refused
    // edit changed nothing, that undo and redo lead back to the same state, and that a written
    // file reads back. A field left out here can go wrong without these comparisons noticing, so a
    // new field of the document belongs in the list.
    QStringList out;
    out << doc.TestTitle << doc.TestIntroduction << doc.TestInstructions << doc.TestCompletionMessage;
    out << subscales(doc) << TotalRangeRows(doc).join(u';') << TemplateRows(doc).join(u';');
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        // A Multichoice question without answers is written, and read back, as
        // a template question.
        const Number type = (doc.QuestionType(q) == OwnChoice && doc.AnswerCount(q) == 0)
                                ? Number(TemplateChoice)
                                : doc.QuestionType(q);
        QStringList shown;
        // shownOptionCount also covers the template's answers that a template question offers.
        // Copies that went stale after an edit, an undo or a reading therefore make the strings
        // differ, even though the question has no answers of its own.
        for (int a = 1; a <= doc.shownOptionCount(q); ++a) {
            shown << QStringLiteral("%1=%2").arg(doc.AnswerText(q, a)).arg(doc.AnswerValue(q, a));
        }
        out << QStringLiteral("Q%1 %2/%3/%4/%5[%6]")
                   .arg(q)
                   .arg(doc.QuestionText(q))
                   .arg(type)
                   .arg(doc.QuestionSubscale(q))
                   .arg(doc.AnswerCount(q))
                   .arg(shown.join(u','));
    }
    QString flags;
    // One digit is added per option, the test options first and the report options after them in
    // the same string. Both lists count from 1.
    for (int i = 1; i <= TestOptionCount; ++i) {
        flags += doc.TestOptions(i) ? u'1' : u'0';
    }
    for (int i = 1; i <= ReportOptionCount; ++i) {
        flags += doc.ReportOptions(i) ? u'1' : u'0';
    }
    out << flags << doc.ReportDirectory << doc.ExcelDirectory << doc.ExcelFileName << doc.AutosaveFileName;
    // These values follow from the rest of the document. Comparing them too catches an edit that
    // changes the questions or answers but leaves the derived facts as they were.
    out << QStringLiteral("facts %1 %2 %3%4%5%6")
               .arg(doc.MaxAnswerLength)
               .arg(doc.MaxAnswerCount)
               .arg(doc.HasMultichoice)
               .arg(doc.HasShortAnswer)
               .arg(doc.HasLongAnswer)
               .arg(doc.LongAnswerDeclared);
    return out.join(u'\n');
}

// The sub-scales are numbered from 1 in the order of the names, and the document has no questions
// yet. The outcome of AddSubscale is not looked at, so a list longer than the capacity would give
// fewer sub-scales than names.
TestDocument withSubscales(const QStringList& names) {
    TestDocument doc;
    for (const QString& name : names) {
        AddSubscale(doc, name);
    }
    return doc;
}

} // namespace

// Qt Test calls every private slot as a test, and a slot with a _data partner runs once for each
// row that partner adds. The class has no members, and the tests build their documents, pages and
// editors as locals, so nothing passes from one test to the next and their order doesn't matter.
// Plain functions edit a TestDocument, a QuestionPage adds the chosen question, answer and type,
// and an EditorDocument puts undo and the modified state around such edits.
class TestEditorCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeNumbers_data();
    void wholeNumbers();
    void texts();
    void menuFileCaptions();
    void capacitiesRefuseAndKeepWhatIsStored_data();
    void capacitiesRefuseAndKeepWhatIsStored();
    void deleteNeedsAChosenRow_data();
    void deleteNeedsAChosenRow();
    void subscaleDeleteRenumbersQuestions_data();
    void subscaleDeleteRenumbersQuestions();
    void subscaleRanges();
    void subscaleRangeEntryCheck_data();
    void subscaleRangeEntryCheck();
    void totalRangeEntryCheck_data();
    void totalRangeEntryCheck();
    void rangeEditStopsAtABadBound();
    void unkeptParts_data();
    void unkeptParts();
    void templateEditing();
    void templateEntryCheck_data();
    void templateEntryCheck();
    void questionNavigation();
    void questionButtonsOfAnEmptyTest();
    void newQuestionSlotCarriesItsAnswers();
    void addFromAQuestionCopiesItsAnswers();
    void editQuestionByType_data();
    void editQuestionByType();
    void addingALongAnswerQuestion();
    void deleteQuestionShifts();
    void answerButtons();
    void answerValueTyping_data();
    void answerValueTyping();
    void answerGivenToATemplateQuestionMakesItMultichoice();
    void invalidAnswerValueStoresZero();
    void undoRedoAndModified();
    void typingMergesPerBox();
    void typingBackToTheSavedTextIsNotModified();
    void undoRestoresSubscaleRenumbering();
    void randomEditingKeepsInvariantsAndRoundTrips();
    void textsTheFileCannotHold_data();
    void textsTheFileCannotHold();
    void keepableTextsReadBackAsSaved();
    void entryProblems_data();
    void entryProblems();
    void oneLine();
    void undoNamesThePlaceOfItsChange();
    void testWarnings();
    void newTestOptions();
};

// The value column is compared for invalid texts as well, so these rows also fix that a text which
// is no number gives 0 and not some leftover.
void TestEditorCore::wholeNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("negative") << "-3" << true << -3;
    QTest::newRow("spaces") << " 7 " << true << 7;
    // Both fractions lie halfway between two whole numbers, and the even neighbour wins: 2.5 gives
    // 2 and 3.5 gives 4. Plain rounding up would pass the second row but give 3 in the first.
    QTest::newRow("half to even down") << "2.5" << true << 2;
    QTest::newRow("half to even up") << "3.5" << true << 4;
    // The two ends of the accepted range, -32768 to 32767, are themselves valid. They guard
    // against a check that is off by one, while 40000 below lies well outside.
    QTest::newRow("lowest") << "-32768" << true << -32768;
    QTest::newRow("highest") << "32767" << true << 32767;
    QTest::newRow("too large") << "40000" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestEditorCore::wholeNumbers() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const AnswerValue v = ToAnswerValue(text);
    QCOMPARE(v.valid, valid);
    QCOMPARE(int(v.value), value);
    // ToAnswerValue reports a bad text through its flag, WholeNumber through an empty optional.
    // Both must agree on which texts are numbers, or one entry box would accept what another
    // refuses.
    QCOMPARE(WholeNumber(text).has_value(), valid);
}

void TestEditorCore::texts() {
    // An empty path stands for a test that has no file yet, which gives "Untitled" here and the
    // longer text about no loaded test in EditorHomeText.
    QCOMPARE(EditorCaption(QString()), S("Quillet Editor - Untitled"));
    QCOMPARE(EditorCaption(S("/t/a.qvr")), S("Quillet Editor - /t/a.qvr"));
    QCOMPARE(
        EditorHomeText(QString()),
        S("Select 'tabs' above to edit test properties.\r\n\r\nThere is currently no test loaded.\r\n\r\n"
          "Edit this test as a new test, or choose 'Open' from the file menu."));
    QCOMPARE(EditorHomeText(S("/t/a.qvr")),
             S("Select 'tabs' above to edit test properties.\r\n\r\nThe current test is '/t/a.qvr'"));
    QCOMPARE(RangeRow(5, 10, S("Medium")), S("5 to 10 = Medium"));
    // An empty text still leaves the equals sign and the space after it, so the row keeps its
    // form.
    QCOMPARE(RangeRow(-2, 0, S("")), S("-2 to 0 = "));
    QCOMPARE(TemplateRow(S("Often"), 3), S("Often (v=3)"));
    const TestDocument doc = withSubscales({S("A"), S("B")});
    // The entry for no sub-scale comes first, so the position of an entry, counted from 0, equals
    // the sub-scale number a question stores: 0 for none, 1 for A, 2 for B.
    QCOMPARE(QuestionSubscaleEntries(doc, S("<none>")), QStringList({S("<none>"), S("A"), S("B")}));
}

// Twelve names go in and ten captions come out. The first nine carry an ampersand before their
// digit, which Qt turns into a keyboard shortcut in a menu; the tenth has the plain number 10,
// since a shortcut is a single key.
void TestEditorCore::menuFileCaptions() {
    QStringList names;
    for (int i = 1; i <= 12; ++i) {
        // The number is padded to two digits, so the names run from t01.qvr to t12.qvr.
        names << QStringLiteral("t%1.qvr").arg(i, 2, 10, QLatin1Char('0'));
    }
    const QStringList captions = MenuFileCaptions(names);
    QCOMPARE(captions.size(), 10);
    QCOMPARE(captions.first(), S("&1 t01.qvr"));
    QCOMPARE(captions[8], S("&9 t09.qvr"));
    QCOMPARE(captions[9], S("10 t10.qvr"));
    QVERIFY(MenuFileCaptions({}).isEmpty());
}

// The first column picks the branch of the test that fills the list, the second is the exact text
// of the refusal. A name that no branch knows would end up in the branch for the total ranges.
void TestEditorCore::capacitiesRefuseAndKeepWhatIsStored_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("message");
    QTest::newRow("questions") << "questions"
                               << "Only 500 questions are allowed!";
    QTest::newRow("answers") << "answers"
                             << "Only 10 answers are allowed in a question!";
    QTest::newRow("template") << "template"
                              << "Only 10 answer options are allowed!";
    QTest::newRow("sub-scales") << "subscales"
                                << "Only 50 sub-scales are allowed!";
    QTest::newRow("sub-scale ranges") << "ranges"
                                      << "Only 50 score ranges are allowed in a sub-scale!";
    QTest::newRow("total ranges") << "totals"
                                  << "Only 50 total score ranges are allowed!";
}

void TestEditorCore::capacitiesRefuseAndKeepWhatIsStored() {
    QFETCH(QString, list);
    QFETCH(QString, message);
    TestDocument doc;
    QuestionPage page;
    // Fill the list to its capacity, then add one more.
    std::function<Outcome(int)> add;
    // Each branch gives a function that adds item number i to one kind of list. The number goes
    // into the item's text, so an item that replaced another one shows up in the comparison
    // further down.
    if (list == u"questions") {
        add = [&](int i) { return page.AddQuestion(doc, QStringLiteral("q%1").arg(i), 0); };
    } else if (list == u"answers") {
        // The document has no question, so these answers collect in the page's slot for a new
        // question and not in the document. The type comes first because the page takes answers
        // while a multichoice question is being entered; answerButtons() shows the refusal for
        // another type.
        page.SelectQuestionType(doc, OwnChoice);
        add = [&](int i) { return page.AddAnswer(doc, QStringLiteral("a%1").arg(i), QString::number(i)); };
    } else if (list == u"template") {
        add = [&](int i) { return AddTemplateAnswer(doc, QStringLiteral("a%1").arg(i), QString::number(i)); };
    } else if (list == u"subscales") {
        add = [&](int i) { return AddSubscale(doc, QStringLiteral("s%1").arg(i)); };
    } else if (list == u"ranges") {
        // A range needs a sub-scale to belong to, so one is made first and all ranges go to number
        // 1.
        AddSubscale(doc, S("S"));
        add = [&](int i) {
            return AddSubscaleRange(doc, 1, QString::number(i), QString::number(i),
                                    QStringLiteral("r%1").arg(i));
        };
    } else {
        add = [&](int i) {
            return AddTotalRange(doc, QString::number(i), QString::number(i), QStringLiteral("r%1").arg(i));
        };
    }
    int capacity = 0;
    // The variable counts the items that were accepted. For answers, items 1 to 10 succeed and
    // bring it to 10; item 11 is refused and the loop ends there, so it holds the capacity.
    for (;; ++capacity) {
        const Outcome outcome = add(capacity + 1);
        if (!outcome.done) {
            QCOMPARE(outcome.message, message);
            break;
        }
        QVERIFY(outcome.message.isEmpty());
        // If an add is never refused, the test fails after a thousand items and doesn't run on
        // without end.
        QVERIFY(capacity < 1000);
    }
    // The page's slot is put into the string as well, by its size and its last text, because
    // answers to a new question are not part of the document and content() can't see them.
    const QString before =
        content(doc) + questions(doc) + QString::number(page.newQuestionAnswers().size()) +
        (page.newQuestionAnswers().isEmpty() ? QString() : page.newQuestionAnswers().last().text);
    // This second refused item has another text than the first, 12 against 11 for answers. A
    // refusal that wrote over the last stored item would therefore change the string taken before.
    QVERIFY(!add(capacity + 2).done);
    const QString after =
        content(doc) + questions(doc) + QString::number(page.newQuestionAnswers().size()) +
        (page.newQuestionAnswers().isEmpty() ? QString() : page.newQuestionAnswers().last().text);
    QCOMPARE(after, before);
    // The numbers are written out and not taken from the program's constants, so a changed
    // capacity fails here until it is changed in the test and in the message too.
    const QHash<QString, int> capacities = {{S("questions"), 500}, {S("answers"), 10}, {S("template"), 10},
                                            {S("subscales"), 50},  {S("ranges"), 50},  {S("totals"), 50}};
    QCOMPARE(capacity, capacities.value(list));
}

void TestEditorCore::deleteNeedsAChosenRow_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("sub-scale") << "subscale";
    QTest::newRow("range") << "range";
    QTest::newRow("total range") << "total";
    QTest::newRow("template") << "template";
}

// Row 0 means that no row is chosen. A delete with it must report that it did nothing and leave
// the whole document as it was; the same call with an existing row must then succeed.
void TestEditorCore::deleteNeedsAChosenRow() {
    QFETCH(QString, list);
    TestDocument doc = withSubscales({S("A"), S("B")});
    AddSubscaleRange(doc, 1, S("0"), S("4"), S("low"));
    AddSubscaleRange(doc, 1, S("5"), S("9"), S("high"));
    AddTotalRange(doc, S("0"), S("9"), S("all"));
    AddTemplateAnswer(doc, S("Never"), S("0"));
    const QString before = content(doc);
    Outcome none;
    Outcome chosen;
    if (list == u"subscale") {
        none = DeleteSubscale(doc, 0);
        QCOMPARE(content(doc), before);
        chosen = DeleteSubscale(doc, 2);
        // B was the last of two, so A and both of its ranges must come through untouched.
        QCOMPARE(subscales(doc), S("A{0 to 4 = low;5 to 9 = high}"));
    } else if (list == u"range") {
        none = DeleteSubscaleRange(doc, 1, 0);
        QCOMPARE(content(doc), before);
        chosen = DeleteSubscaleRange(doc, 1, 1);
        // The second range moves up into the place of the deleted one, and B beside it stays
        // empty.
        QCOMPARE(subscales(doc), S("A{5 to 9 = high} | B{}"));
    } else if (list == u"total") {
        none = DeleteTotalRange(doc, 0);
        QCOMPARE(content(doc), before);
        chosen = DeleteTotalRange(doc, 1);
        // The list held one row, so its count alone shows that the right row is gone.
        QCOMPARE(doc.TotalAnalysisCount, Number(0));
    } else {
        none = DeleteTemplateAnswer(doc, 0);
        QCOMPARE(content(doc), before);
        chosen = DeleteTemplateAnswer(doc, 1);
        QCOMPARE(doc.TemplateCount, Number(0));
    }
    QVERIFY(!none.done);
    QVERIFY(chosen.done);
}

// Questions of the deleted sub-scale drop to 0, those with a higher number go down by one, and
// lower numbers stay. Deleting 2 turns 1,2,3,0,3 into 1,0,2,0,2. Without this a question would
// point to the wrong sub-scale or past the end of the list.
void TestEditorCore::subscaleDeleteRenumbersQuestions_data() {
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("numbers");
    // Questions of sub-scales 1, 2, 3, 0 and 3.
    QTest::newRow("middle") << 2 << "A,C"
                            << "1,0,2,0,2";
    QTest::newRow("first") << 1 << "B,C"
                           << "0,1,2,0,2";
    QTest::newRow("last") << 3 << "A,B"
                          << "1,2,0,0,0";
}

void TestEditorCore::subscaleDeleteRenumbersQuestions() {
    QFETCH(int, deleted);
    QFETCH(QString, names);
    QFETCH(QString, numbers);
    TestDocument doc = withSubscales({S("A"), S("B"), S("C")});
    // Only C gets a range, so finding it at number 2 after the delete proves that the ranges moved
    // together with the name.
    AddSubscaleRange(doc, 3, S("1"), S("2"), S("of C"));
    const int subs[] = {1, 2, 3, 0, 3};
    // The questions are written straight into the document, without a QuestionPage, so that
    // DeleteSubscale is the one step that changes their numbers.
    doc.QuestionCount = 5;
    for (int q = 1; q <= 5; ++q) {
        doc.QuestionText(q) = QStringLiteral("q%1").arg(q);
        doc.QuestionSubscale(q) = Number(subs[q - 1]);
    }
    QVERIFY(DeleteSubscale(doc, deleted).done);
    QCOMPARE(SubscaleNames(doc).join(u','), names);
    QStringList got;
    for (int q = 1; q <= 5; ++q) {
        got << QString::number(doc.QuestionSubscale(q));
    }
    QCOMPARE(got.join(u','), numbers);
    // C's ranges move with it.
    if (deleted != 3) {
        QCOMPARE(SubscaleRangeRows(doc, 2), QStringList{S("1 to 2 = of C")});
    }
}

void TestEditorCore::subscaleRanges() {
    TestDocument doc = withSubscales({S("Rest")});
    // A range from 10 to 5 is refused as a whole, so the first row stored is the one from the next
    // line.
    QVERIFY(!AddSubscaleRange(doc, 1, S("10"), S("5"), S("x")).done);
    QVERIFY(AddSubscaleRange(doc, 1, S("5"), S("10"), S("Medium")).done);
    QVERIFY(AddSubscaleRange(doc, 1, S("0"), S("4"), S("Low")).done);
    // Ranges keep the order in which they were added and are not sorted by their bounds: 5 to 10
    // stays before 0 to 4. Row numbers given to an edit or a delete rest on this order.
    QCOMPARE(SubscaleRangeRows(doc, 1), QStringList({S("5 to 10 = Medium"), S("0 to 4 = Low")}));
    QVERIFY(EditSubscaleRange(doc, 1, 2, S("-1"), S("4"), S("Lower")).done);
    QCOMPARE(SubscaleRangeRows(doc, 1).last(), S("-1 to 4 = Lower"));
    QVERIFY(EditSubscale(doc, 1, S("Sleep")).done);
    QCOMPARE(SubscaleNames(doc), QStringList{S("Sleep")});
    QVERIFY(!EditSubscale(doc, 0, S("x")).done);
    // No sub-scale chosen: a range has nowhere to go.
    QVERIFY(!AddSubscaleRange(doc, 0, S("1"), S("2"), S("x")).done);
    // Asking for the rows of sub-scale 0 gives an empty list, so a caller can show the ranges of
    // the chosen sub-scale even when none is chosen.
    QVERIFY(SubscaleRangeRows(doc, 0).isEmpty());
}

// An entry may be added when a sub-scale is chosen, both bounds are whole numbers in range, the
// low one is not above the high one, and there is a text. Each refused row breaks one of these
// conditions and keeps the others.
void TestEditorCore::subscaleRangeEntryCheck_data() {
    QTest::addColumn<int>("sel");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("add");
    QTest::newRow("complete") << 1 << "5"
                              << "10"
                              << "Medium" << true;
    QTest::newRow("equal bounds") << 1 << "5"
                                  << "5"
                                  << "x" << true;
    QTest::newRow("low above high") << 1 << "10"
                                    << "5"
                                    << "x" << false;
    QTest::newRow("no text") << 1 << "1"
                             << "2"
                             << "" << false;
    QTest::newRow("low not a number") << 1 << "x"
                                      << "2"
                                      << "t" << false;
    QTest::newRow("high too large") << 1 << "1"
                                    << "40000"
                                    << "t" << false;
    QTest::newRow("no sub-scale chosen") << 0 << "1"
                                         << "2"
                                         << "t" << false;
}

void TestEditorCore::subscaleRangeEntryCheck() {
    QFETCH(int, sel);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, text);
    QFETCH(bool, add);
    // The check sees the contents of the boxes but no document. It can tell whether a sub-scale is
    // chosen, not whether that number exists.
    QCOMPARE(CheckSubscaleRangeEntry(sel, low, high, text), add);
}

// The last column holds one digit each for add, edit and delete. Add asks for a complete entry,
// edit for that and a chosen row, delete for the chosen row alone, so row 2 with "x" as its low
// bound gives 001.
void TestEditorCore::totalRangeEntryCheck_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buttons"); // add, edit, delete
    QTest::newRow("no row, complete") << 0 << "0"
                                      << "10"
                                      << "t"
                                      << "100";
    QTest::newRow("no row, empty text") << 0 << "0"
                                        << "10"
                                        << ""
                                        << "000";
    QTest::newRow("row, complete") << 2 << "0"
                                   << "10"
                                   << "t"
                                   << "111";
    QTest::newRow("row, low x") << 2 << "x"
                                << "10"
                                << "t"
                                << "001";
    QTest::newRow("row, reversed") << 2 << "11"
                                   << "10"
                                   << "t"
                                   << "001";
}

void TestEditorCore::totalRangeEntryCheck() {
    QFETCH(int, k);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, text);
    QFETCH(QString, buttons);
    const TotalRangeButtons b = CheckTotalRangeEntry(k, low, high, text);
    // The three flags are joined into one string, so a failure shows all of them at once.
    QCOMPARE(QString(QChar(b.add ? u'1' : u'0')) + QChar(b.edit ? u'1' : u'0') + QChar(b.del ? u'1' : u'0'),
             buttons);
}

// An edit stores its fields one after another and stops at the first bound that is no number; what
// was stored before that stays. The two kinds of list store their fields in a different order, so
// the same sort of mistake leaves different parts changed.
void TestEditorCore::rangeEditStopsAtABadBound() {
    TestDocument doc = withSubscales({S("A")});
    AddSubscaleRange(doc, 1, S("1"), S("2"), S("old"));
    AddTotalRange(doc, S("1"), S("2"), S("old"));
    // Low before high before text: a bad high keeps the new low only.
    EditSubscaleRange(doc, 1, 1, S("0"), S("x"), S("new"));
    // The low bound 0 was stored, then "x" stopped the edit, so the high bound 2 and the old text
    // remain.
    QCOMPARE(SubscaleRangeRows(doc, 1), QStringList{S("0 to 2 = old")});
    // Text before low before high for the total list.
    EditTotalRange(doc, 1, S("x"), S("9"), S("new"));
    // Here the text goes first and is kept, while "x" as the low bound stops the edit before
    // either number changes.
    QCOMPARE(TotalRangeRows(doc), QStringList{S("1 to 2 = new")});
    // Adding differs from editing: one bad bound and no row is made at all, as the unchanged count
    // shows.
    QVERIFY(!AddTotalRange(doc, S("x"), S("9"), S("t")).done);
    QCOMPARE(doc.TotalAnalysisCount, Number(1));
}

// The last column is what UnkeptPart names as the first thing that would not read back from a
// file, or an empty text when the file keeps everything.
void TestEditorCore::unkeptParts_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::newRow("plain texts") << "question"
                                 << "Rate it from 1 to 5"
                                 << "";
    QTest::newRow("empty title") << "title"
                                 << ""
                                 << "";
    QTest::newRow("line breaks and <P>") << "range"
                                         << "a\r\nb"
                                         << "";
    QTest::newRow("bracket in a question") << "question"
                                           << "Rate [1-5]"
                                           << "question 1";
    // The reader would take the tag inside the text for the end of the introduction and cut the
    // text off there.
    QTest::newRow("end tag in the introduction") << "introduction"
                                                 << "a[/INTRODUCTION]b"
                                                 << "the introduction";
    QTest::newRow("end tag in a range") << "range"
                                        << "x[/SIG]y"
                                        << "sub-scale 1";
    QTest::newRow("bracket in a sub-scale name") << "subscale"
                                                 << "A [B]"
                                                 << "sub-scale 1";
    QTest::newRow("option tag in a folder") << "folder"
                                            << "/r/[REPORT TITLE]"
                                            << "the options";
    // Here no single part can be named. The reader takes [A] for the start of an answer, finds no
    // end for it and gives up, so its own message stands in the result.
    QTest::newRow("answer block in a question") << "question"
                                                << "x[A]y"
                                                << "the whole test (I can't find the [/A]tag)";
}

void TestEditorCore::unkeptParts() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, part);
    // Everything set up here is something a file can hold, as the row with plain texts shows. Any
    // part that is named must therefore come from the one field replaced below.
    TestDocument doc = withSubscales({S("Rest")});
    doc.TestTitle = S("T");
    AddSubscaleRange(doc, 1, S("0"), S("4"), S("ok"));
    doc.QuestionCount = 1;
    doc.QuestionText(1) = S("q");
    if (field == u"question") {
        doc.QuestionText(1) = text;
    } else if (field == u"title") {
        doc.TestTitle = text;
    } else if (field == u"introduction") {
        doc.TestIntroduction = text;
    } else if (field == u"range") {
        doc.SubscaleAnalysisText(1, 1) = text;
    } else if (field == u"subscale") {
        doc.SubscaleName(1) = text;
    } else {
        // The remaining name, "folder", lands here and is tried on the report folder.
        doc.ReportDirectory = text;
    }
    QCOMPARE(UnkeptPart(doc), part);
}

void TestEditorCore::templateEditing() {
    TestDocument doc;
    doc.QuestionCount = 1;
    doc.QuestionText(1) = S("q");
    QVERIFY(AddTemplateAnswer(doc, S("Often"), S("3")).done);
    QVERIFY(AddTemplateAnswer(doc, S("Never"), S("0")).done);
    QCOMPARE(TemplateRows(doc), QStringList({S("Often (v=3)"), S("Never (v=0)")}));
    QVERIFY(EditTemplateAnswer(doc, 1, S("Always"), S("4")).done);
    QCOMPARE(TemplateRows(doc).first(), S("Always (v=4)"));
    QVERIFY(DeleteTemplateAnswer(doc, 1).done);
    // The second answer has moved up to row 1 after the delete, so row numbers held from before no
    // longer fit.
    QCOMPARE(TemplateRows(doc), QStringList{S("Never (v=0)")});
    // The template question shows the template as it now stands.
    RefreshDerived(doc);
    // Question 1 has no answers and no type set, so it uses the template. After RefreshDerived it
    // offers exactly the one answer that is left, and AnswerText gives the text of that copy.
    QCOMPARE(doc.shownOptionCount(1), 1);
    QCOMPARE(doc.AnswerText(1, 1), S("Never"));
    // The template refuses an answer whose value is no number. A question's own answer is treated
    // otherwise: invalidAnswerValueStoresZero() shows it stored with the value 0 and a message.
    QVERIFY(!AddTemplateAnswer(doc, S("x"), S("abc")).done);
}

// Both buttons need a text and a valid value, and edit needs a chosen row as well. An empty value
// counts as invalid, not as 0.
void TestEditorCore::templateEntryCheck_data() {
    QTest::addColumn<int>("sel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("edit");
    QTest::newRow("new answer") << 0 << "Often"
                                << "3" << true << false;
    QTest::newRow("row chosen") << 2 << "Often"
                                << "3" << true << true;
    QTest::newRow("row chosen, text emptied") << 2 << ""
                                              << "3" << false << false;
    QTest::newRow("value not a number") << 2 << "Often"
                                        << "x" << false << false;
    QTest::newRow("value empty") << 0 << "Often"
                                 << "" << false << false;
}

void TestEditorCore::templateEntryCheck() {
    QFETCH(int, sel);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(bool, add);
    QFETCH(bool, edit);
    // The outer parentheses are needed because the preprocessor would otherwise split the
    // arguments of QCOMPARE at the comma inside the braces.
    QCOMPARE(CheckTemplateEntry(sel, text, value), (TemplateButtons{add, edit}));
}

// Question 0 is the slot for a new question. Going forward from the last question leads to that
// slot and going back from it leads to the last question, but going back from question 1 goes
// straight to the last one and passes the slot by.
void TestEditorCore::questionNavigation() {
    TestDocument doc;
    QuestionPage page;
    for (int i = 1; i <= 3; ++i) {
        page.AddQuestion(doc, QStringLiteral("q%1").arg(i), 0);
    }
    // Adding a question leaves the page on it, so after three additions the third is shown.
    QCOMPARE(page.CurrentQuestion, 3);
    QCOMPARE(page.questionView(doc).caption, S("Question 3 of 3"));
    page.QuestionForward(doc);
    QCOMPARE(page.CurrentQuestion, 0);
    QuestionView view = page.questionView(doc);
    QCOMPARE(view.caption, S("New Question (Total = 3)"));
    // In the new-question slot there is no stored question to change or remove, so edit and delete
    // are off while the add button is set in bold.
    QVERIFY(view.buttons.addBold);
    QVERIFY(!view.buttons.del);
    QVERIFY(!view.buttons.edit);
    page.QuestionBack(doc);
    QCOMPARE(page.CurrentQuestion, 3);
    page.ShowQuestion(doc, 1);
    page.QuestionBack(doc);
    QCOMPARE(page.CurrentQuestion, 3);
    // A number beyond the questions shows the last one.
    page.ShowQuestion(doc, 9);
    QCOMPARE(page.CurrentQuestion, 3);
}

// With no questions the page can show nothing but the slot for a new one. A question without a
// text is refused, and so are edit and delete, even when they are called directly and not through
// their buttons.
void TestEditorCore::questionButtonsOfAnEmptyTest() {
    TestDocument doc;
    QuestionPage page;
    const QuestionView view = page.ShowQuestion(doc, 0);
    QCOMPARE(view.caption, S("New Question (Total = 0)"));
    // The flags are given by position, so changing the order of the members in QuestionButtons
    // also changes the meaning of this line.
    QCOMPARE(view.buttons, (QuestionButtons{false, true, false, false, false, false}));
    // QuestionTextChanged needs no page: it takes the buttons as shown and the text now in the
    // box, and gives the buttons that fit it. Nothing is stored while the user types.
    QVERIFY(QuestionPage::QuestionTextChanged(view.buttons, S("x")).add);
    QVERIFY(!QuestionPage::QuestionTextChanged(view.buttons, S("")).add);
    QVERIFY(!page.AddQuestion(doc, QString(), 0).done);
    QVERIFY(!page.EditQuestion(doc, S("x"), 0).done);
    QVERIFY(!page.DeleteQuestion(doc).done);
}

// Answers entered in the new-question slot are held by the page and copied into each question
// added from it. They stay there afterwards, so two questions in a row can share Yes=2 and No=0
// until QuestionClear empties the slot.
void TestEditorCore::newQuestionSlotCarriesItsAnswers() {
    TestDocument doc;
    QuestionPage page;
    page.ShowQuestion(doc, 0);
    page.SelectQuestionType(doc, OwnChoice);
    QCOMPARE(page.answerView(doc).caption, S("New Answer (Total = 0)"));
    page.AddAnswer(doc, S("Yes"), S("2"));
    page.AddAnswer(doc, S("No"), S("0"));
    QCOMPARE(page.answerView(doc).caption, S("Answer 2 of 2"));
    // The slot's answers are not the document's.
    QCOMPARE(doc.QuestionCount, Number(0));
    page.AddQuestion(doc, S("Do you nap?"), 0);
    // The page went to the added question, so one step forward is needed to come back to the slot
    // and its answers.
    page.QuestionForward(doc);
    page.SelectQuestionType(doc, OwnChoice);
    page.AddQuestion(doc, S("Do you snore?"), 0);
    QCOMPARE(questions(doc), S("Do you nap?/1/0[Yes=2,No=0] | Do you snore?/1/0[Yes=2,No=0]"));
    page.QuestionClear(doc);
    // Clearing drops the answers kept in the slot. The questions already in the document have
    // their own copies.
    QVERIFY(page.newQuestionAnswers().isEmpty());
    page.SelectQuestionType(doc, OwnChoice);
    QCOMPARE(page.answerView(doc).caption, S("New Answer (Total = 0)"));
}

// Adding while a question is shown uses that question as the pattern: its type and answers are
// copied, and with -1 as the sub-scale its sub-scale too. So "third" becomes a copy of "first",
// with type 1, sub-scale 2 and three answers.
void TestEditorCore::addFromAQuestionCopiesItsAnswers() {
    TestDocument doc = withSubscales({S("A"), S("B")});
    QuestionPage page;
    page.SelectQuestionType(doc, OwnChoice);
    for (const char* a : {"x", "y", "z"}) {
        page.AddAnswer(doc, S(a), S("1"));
    }
    page.AddQuestion(doc, S("first"), 2);
    // Without this, "second" would be added from the shown first question and take over its type
    // and answers.
    page.QuestionClear(doc);
    page.AddQuestion(doc, S("second"), 0);
    page.ShowQuestion(doc, 1);
    // No entry chosen in QuestionSS: the shown question's sub-scale.
    page.AddQuestion(doc, S("third"), -1);
    QCOMPARE(questions(doc), S("first/1/2[x=1,y=1,z=1] | second/0/0[] | third/1/2[x=1,y=1,z=1]"));
}

// The starting question is of type 1 in sub-scale 2 with two answers. Types 0 and 1 keep the
// sub-scale and only type 1 keeps the answers; the two written kinds, 2 and 3, lose both, because
// they are not scored.
void TestEditorCore::editQuestionByType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("result");
    QTest::newRow("template") << 0 << "new/0/2[]";
    QTest::newRow("multichoice") << 1 << "new/1/2[a=1,b=2]";
    QTest::newRow("short answer") << 2 << "new/2/0[]";
    QTest::newRow("long answer") << 3 << "new/3/0[]";
}

void TestEditorCore::editQuestionByType() {
    QFETCH(int, type);
    QFETCH(QString, result);
    TestDocument doc = withSubscales({S("A"), S("B")});
    QuestionPage page;
    page.SelectQuestionType(doc, OwnChoice);
    page.AddAnswer(doc, S("a"), S("1"));
    page.AddAnswer(doc, S("b"), S("2"));
    page.AddQuestion(doc, S("old"), 2);
    page.SelectQuestionType(doc, Number(type));
    // The -1 means that no sub-scale was chosen in the list, so the question keeps its 2 wherever
    // the new type allows one.
    QVERIFY(page.EditQuestion(doc, S("new"), -1).done);
    QCOMPARE(questions(doc), result);
}

// Sub-scale 2 is passed for the second question too, yet 0 is stored, since a long answer can't
// belong to a sub-scale. Choosing the type while "first" is shown leaves that question as type 0;
// the choice goes into the question being added.
void TestEditorCore::addingALongAnswerQuestion() {
    TestDocument doc = withSubscales({S("A"), S("B")});
    QuestionPage page;
    page.AddQuestion(doc, S("first"), 2);
    page.SelectQuestionType(doc, LongAnswer);
    page.AddQuestion(doc, S("second"), 2);
    QCOMPARE(questions(doc), S("first/0/2[] | second/3/0[]"));
}

// The three questions have one, none and two answers, so a delete that moved the texts but not the
// answers would show: "two" would then carry the answer of "one".
void TestEditorCore::deleteQuestionShifts() {
    TestDocument doc;
    QuestionPage page;
    page.SelectQuestionType(doc, OwnChoice);
    page.AddAnswer(doc, S("a"), S("1"));
    page.AddQuestion(doc, S("one"), 0);
    page.QuestionClear(doc);
    page.AddQuestion(doc, S("two"), 0);
    page.QuestionClear(doc);
    page.SelectQuestionType(doc, OwnChoice);
    page.AddAnswer(doc, S("c"), S("3"));
    page.AddAnswer(doc, S("d"), S("4"));
    page.AddQuestion(doc, S("three"), 0);
    page.ShowQuestion(doc, 1);
    QVERIFY(page.DeleteQuestion(doc).done);
    QCOMPARE(questions(doc), S("two/0/0[] | three/1/0[c=3,d=4]"));
    // The page keeps its number when a question in front goes, and so shows the one that moved
    // into its place. When the last question is deleted, the page goes to the new last one
    // instead.
    QCOMPARE(page.CurrentQuestion, 1);
    page.ShowQuestion(doc, 2);
    QVERIFY(page.DeleteQuestion(doc).done);
    QCOMPARE(page.CurrentQuestion, 1);
    QCOMPARE(questions(doc), S("two/0/0[]"));
}

// Follows one multichoice question through deleting, stepping, editing and a change of type.
// Answer 0 is the slot for a new answer, as question 0 is for questions.
void TestEditorCore::answerButtons() {
    TestDocument doc;
    QuestionPage page;
    page.SelectQuestionType(doc, OwnChoice);
    for (const char* a : {"a", "b", "c"}) {
        page.AddAnswer(doc, S(a), S("1"));
    }
    page.AddQuestion(doc, S("q"), 0);
    page.ShowAnswer(doc, 2);
    QVERIFY(page.DeleteAnswer(doc).done);
    AnswerView view = page.answerView(doc);
    // Answer 2 of three was deleted, so c moved from place 3 to 2, and the page still shows place
    // 2.
    QCOMPARE(view.caption, S("Answer 2 of 2"));
    QCOMPARE(view.text, S("c"));
    QCOMPARE(questions(doc), S("q/1/0[a=1,c=1]"));
    // Deleting the last answer shows the new-answer slot, where Delete is off.
    QVERIFY(page.DeleteAnswer(doc).done);
    view = page.answerView(doc);
    // Deleting the last answer ends in the new-answer slot. This differs from questions, where the
    // page goes to the new last one.
    QCOMPARE(view.caption, S("New Answer (Total = 1)"));
    QVERIFY(!view.buttons.del);
    QVERIFY(!view.buttons.edit);
    QVERIFY(!page.DeleteAnswer(doc).done);
    // With one answer left, going back runs 0, 1, 0, 1. Unlike the questions, the answers pass
    // through the slot in both directions.
    page.AnswerBack(doc);
    QCOMPARE(page.CurrentAnswer, 1);
    page.AnswerBack(doc);
    QCOMPARE(page.CurrentAnswer, 0);
    page.AnswerBack(doc);
    QCOMPARE(page.CurrentAnswer, 1);
    page.AnswerForward(doc);
    QCOMPARE(page.CurrentAnswer, 0);
    page.ShowAnswer(doc, 1);
    QVERIFY(page.EditAnswer(doc, S("A"), S("-3")).done);
    QCOMPARE(questions(doc), S("q/1/0[A=-3]"));
    // Choosing another type hides and locks the answer entry.
    page.SelectQuestionType(doc, ShortAnswer);
    view = page.answerView(doc);
    QVERIFY(!view.shown);
    // A default AnswerButtons has nothing switched on. The page also refuses the call itself on
    // the next line, so the rule doesn't rest on the buttons alone.
    QCOMPARE(view.buttons, AnswerButtons{});
    QVERIFY(!page.AddAnswer(doc, S("x"), S("1")).done);
}

void TestEditorCore::answerValueTyping_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("40000") << "40000" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("-3") << "-3" << true;
    QTest::newRow("empty") << "" << false;
}

// Typing in the value box decides about add and edit, which both need a valid number. Delete
// concerns the stored answer and keeps the state it had when the answer was shown.
void TestEditorCore::answerValueTyping() {
    QFETCH(QString, value);
    QFETCH(bool, enabled);
    TestDocument doc;
    QuestionPage page;
    page.SelectQuestionType(doc, OwnChoice);
    page.AddAnswer(doc, S("a"), S("1"));
    const AnswerButtons shown = page.answerView(doc).buttons;
    // Both buttons must be on at the start, or the rows that expect them to be off would prove
    // nothing.
    QVERIFY(shown.add && shown.edit);
    const AnswerButtons typed = page.AnswerValueChanged(shown, value);
    QCOMPARE(typed.add, enabled);
    QCOMPARE(typed.edit, enabled);
    QCOMPARE(typed.del, shown.del);
}

// Once the type is set to multichoice, the template's answers no longer count, so the total is 0.
// The first answer added then writes the new type into the document as well, without a call to
// EditQuestion.
void TestEditorCore::answerGivenToATemplateQuestionMakesItMultichoice() {
    TestDocument doc;
    QuestionPage page;
    AddTemplateAnswer(doc, S("Never"), S("0"));
    page.AddQuestion(doc, S("q"), 0);
    page.SelectQuestionType(doc, OwnChoice);
    QCOMPARE(page.answerView(doc).caption, S("New Answer (Total = 0)"));
    page.AddAnswer(doc, S("Yes"), S("1"));
    QCOMPARE(questions(doc), S("q/1/0[Yes=1]"));
}

// A bad value doesn't stop the answer from being added. The outcome is done and carries a message
// at the same time, so a caller has to show the message even after a success.
void TestEditorCore::invalidAnswerValueStoresZero() {
    TestDocument doc;
    QuestionPage page;
    page.SelectQuestionType(doc, OwnChoice);
    const Outcome outcome = page.AddAnswer(doc, S("a"), S(""));
    QVERIFY(outcome.done);
    QCOMPARE(outcome.message, S("Not a valid value"));
    QCOMPARE(page.newQuestionAnswers(), (QList<AnswerEntry>{{S("a"), 0}}));
}

// The modified state tells whether the document differs from the last saved point, not whether
// something was done. Undoing back to that point clears it, and undoing past a later save sets it
// again.
void TestEditorCore::undoRedoAndModified() {
    TestDocument doc;
    EditorDocument editor(doc);
    QSignalSpy modified(&editor, &EditorDocument::modifiedChanged);
    QVERIFY(!editor.isModified());
    // The edit runs but leaves the document as it was, so change returns false and the test does
    // not count as modified.
    QVERIFY(!editor.change(S("nothing"), AllParts, [](TestDocument&) {}));
    QVERIFY(!editor.isModified());
    QVERIFY(
        editor.change(S("Add Sub-scale"), SubscalesPart, [](TestDocument& d) { AddSubscale(d, S("A")); }));
    QVERIFY(editor.isModified());
    QCOMPARE(modified.size(), 1);
    editor.undoStack()->undo();
    QCOMPARE(doc.SubscaleCount, Number(0));
    QVERIFY(!editor.isModified());
    editor.undoStack()->redo();
    QCOMPARE(SubscaleNames(doc), QStringList{S("A")});
    // From here on, the document with sub-scale A counts as saved, so the undo that follows leads
    // away from the saved state.
    editor.markSaved();
    QVERIFY(!editor.isModified());
    editor.undoStack()->undo();
    QVERIFY(editor.isModified()); // differs from what was saved
    // Resetting forgets the history and takes the document as it now stands for unmodified, as is
    // needed after opening or starting a test.
    editor.reset();
    QVERIFY(!editor.isModified());
    QVERIFY(!editor.undoStack()->canUndo());
}

void TestEditorCore::typingMergesPerBox() {
    TestDocument doc;
    EditorDocument editor(doc);
    // The box number is handed to change as its last argument. Edits that follow one another with
    // the same number become one undo step.
    auto type = [&](int box, const QString& text) {
        editor.change(
            S("Typing"), TextsPart,
            [&](TestDocument& d) { (box == 1 ? d.TestTitle : d.TestIntroduction) = text; }, box);
    };
    type(1, S("S"));
    type(1, S("Sl"));
    type(1, S("Sleep"));
    type(2, S("I"));
    type(2, S("In"));
    type(1, S("Sleep!"));
    // Six edits leave three steps: "Sleep", then "In", then "Sleep!". The last is a step of its
    // own although it is in box 1 again, because typing in box 2 came between.
    QCOMPARE(editor.undoStack()->count(), 3);
    editor.undoStack()->undo();
    QCOMPARE(doc.TestTitle, S("Sleep"));
    editor.undoStack()->undo();
    QCOMPARE(doc.TestIntroduction, S(""));
    editor.undoStack()->undo();
    QCOMPARE(doc.TestTitle, S(""));
    QVERIFY(!editor.isModified());
}

void TestEditorCore::typingBackToTheSavedTextIsNotModified() {
    TestDocument doc;
    // The title is set before the EditorDocument is made, so it belongs to the state that counts
    // as saved.
    doc.TestTitle = S("Sleep");
    EditorDocument editor(doc);
    auto type = [&](const QString& text) {
        editor.change(
            S("Typing"), TextsPart, [&](TestDocument& d) { d.TestTitle = text; }, 1);
    };
    type(S("Slee"));
    QVERIFY(editor.isModified());
    type(S("Sleep"));
    QVERIFY(!editor.isModified());
    // The second edit merges with the first, and together they change nothing. The step is
    // dropped, so the user has no undo that does nothing visible.
    QCOMPARE(editor.undoStack()->count(), 0);
}

void TestEditorCore::undoRestoresSubscaleRenumbering() {
    TestDocument doc = withSubscales({S("A"), S("B"), S("C")});
    doc.QuestionCount = 2;
    doc.QuestionSubscale(1) = 2;
    doc.QuestionSubscale(2) = 3;
    EditorDocument editor(doc);
    QSignalSpy restored(&editor, &EditorDocument::restored);
    // Both parts are named because DeleteSubscale also rewrites the sub-scale numbers of the
    // questions. The signal restored passes the same parts on after an undo, so whoever listens
    // knows what to show again.
    editor.change(S("Delete Sub-scale"), SubscalesPart | QuestionsPart,
                  [](TestDocument& d) { DeleteSubscale(d, 2); });
    QCOMPARE(doc.QuestionSubscale(1), Number(0));
    QCOMPARE(doc.QuestionSubscale(2), Number(2));
    editor.undoStack()->undo();
    QCOMPARE(SubscaleNames(doc).join(u','), S("A,B,C"));
    QCOMPARE(doc.QuestionSubscale(1), Number(2));
    QCOMPARE(doc.QuestionSubscale(2), Number(3));
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored.first().first().toUInt(), unsigned(SubscalesPart | QuestionsPart));
}

namespace {

// Random editing as a user could do it through the pages.
class RandomEditor {
public:
    // The same seed gives the same draws, so a failing run can be repeated from its number. The
    // document belongs to the caller and has to outlive this object, whose editor works on it too.
    RandomEditor(quint32 seed, TestDocument& doc) : random(seed), doc(doc), editor(doc) {}

    // A random document as a file could hold it, within every capacity;
    // every other seed starts from an empty one.
    void fill() {
        if (between(0, 1) == 0) {
            return;
        }
        doc.TestTitle = text();
        doc.TestIntroduction = text();
        // With a capacity of 50 this gives at most 10 sub-scales, which leaves room for the steps
        // to add more.
        doc.SubscaleCount = Number(between(0, SubscaleCapacity / 5));
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            doc.SubscaleName(s) = text();
            doc.SubscaleAnalysisCount(s) = Number(between(0, 4));
            for (int r = 1; r <= doc.SubscaleAnalysisCount(s); ++r) {
                // The low bound is at most 5 and the high one at least 5, so no range made here is
                // reversed; 5 to 5 is the closest case.
                doc.SubscaleAnalysisLow(s, r) = Number(between(-5, 5));
                doc.SubscaleAnalysisHigh(s, r) = Number(between(5, 30));
                doc.SubscaleAnalysisText(s, r) = text();
            }
        }
        doc.TotalAnalysisCount = Number(between(0, 5));
        for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
            doc.TotalAnalysisLow(k) = Number(between(-5, 5));
            doc.TotalAnalysisHigh(k) = Number(between(5, 30));
            doc.TotalAnalysisText(k) = text();
        }
        // The template may start out full, so some runs meet the refusal of an eleventh answer at
        // once.
        doc.TemplateCount = Number(between(0, OptionCapacity));
        for (int k = 1; k <= doc.TemplateCount; ++k) {
            doc.TemplateAnswerText(k) = text();
            doc.TemplateAnswerValue(k) = Number(between(-3, 9));
        }
        doc.QuestionCount = Number(between(0, 30));
        for (int q = 1; q <= doc.QuestionCount; ++q) {
            doc.QuestionText(q) = text();
            // The type has to be drawn before the sub-scale and the answers, which depend on it.
            // The written kinds get sub-scale 0, and only multichoice gets answers, at least one;
            // these are the same rules invariantBroken() checks later.
            doc.QuestionType(q) = Number(between(0, 3));
            doc.QuestionSubscale(q) =
                doc.QuestionType(q) < ShortAnswer ? Number(between(0, doc.SubscaleCount)) : 0;
            doc.AnswerCount(q) = doc.QuestionType(q) == OwnChoice ? Number(between(1, OptionCapacity)) : 0;
            for (int a = 1; a <= doc.AnswerCount(q); ++a) {
                doc.AnswerText(q, a) = text();
                doc.AnswerValue(q, a) = Number(between(-3, 9));
            }
        }
        for (int i = 1; i <= ReportOptionCount; ++i) {
            doc.ReportOptions(i) = between(0, 1) == 1;
        }
        doc.ExcelDirectory = text();
        // This must come last, because the template's copies and the derived facts follow from the
        // fields filled above, and content() compares them too.
        RefreshDerived(doc);
    }

    // Both ends are included: bounded leaves out its upper limit, hence the added 1. The low end
    // must not lie above the high one.
    int between(int low, int high) { return int(random.bounded(low, high + 1)); }
    QString number() {
        // Of six equal chances, one gives a text that is no number and one a number that may lie
        // outside the accepted range, such as 35000. The other four give small numbers, so most
        // edits go through and the lists do grow.
        switch (between(0, 5)) {
        case 0:
            return S("x");
        case 1:
            return QString::number(between(-40000, 40000));
        default:
            return QString::number(between(-5, 20));
        }
    }
    QString text() {
        // The pieces include what a range row is built from, "to", "=" and a digit, and also
        // spaces, a line break and a letter outside ASCII. Square brackets and <P> are left out on
        // purpose: a file does not keep every such text, and the comparison after reading back
        // would fail for that reason alone.
        static const QStringList pieces = {S("a"), S(" "), S("to"), S("="), S("é"), S("\r\n"), S("7")};
        QString out;
        // Zero pieces are possible, so empty texts are tried as well.
        const int n = between(0, 6);
        for (int i = 0; i < n; ++i) {
            out += pieces[between(0, int(pieces.size()) - 1)];
        }
        return out;
    }

    void step() {
        // The choice runs from 0, for nothing chosen, to one past the last sub-scale. Both ends
        // must be refused without harm to the document.
        const int sel = between(0, doc.SubscaleCount + 1);
        // One edit in four passes the number 7, so neighbouring edits of quite different kinds may
        // merge into one undo step. The merged step must still undo and redo to the right states.
        auto run = [&](unsigned parts, const std::function<void(TestDocument&)>& edit) {
            editor.change(S("step"), parts, edit, between(0, 3) == 0 ? 7 : -1);
        };
        // There are 25 equal chances; 0 to 22 edit the test or move about the page, 23 is undo,
        // and 24 falls to the default, which is redo. An edit made after an undo also makes the
        // stack drop the steps that could have been redone.
        switch (between(0, 24)) {
        case 0:
            run(SubscalesPart, [&](TestDocument& d) { AddSubscale(d, text()); });
            break;
        case 1:
            run(SubscalesPart, [&](TestDocument& d) { EditSubscale(d, sel, text()); });
            break;
        case 2:
            run(SubscalesPart | QuestionsPart, [&](TestDocument& d) { DeleteSubscale(d, sel); });
            break;
        case 3:
            run(SubscalesPart,
                [&](TestDocument& d) { AddSubscaleRange(d, sel, number(), number(), text()); });
            break;
        case 4:
            run(SubscalesPart, [&](TestDocument& d) {
                EditSubscaleRange(d, sel, between(0, 3), number(), number(), text());
            });
            break;
        case 5:
            run(SubscalesPart, [&](TestDocument& d) { DeleteSubscaleRange(d, sel, between(0, 3)); });
            break;
        case 6:
            run(TotalsPart, [&](TestDocument& d) { AddTotalRange(d, number(), number(), text()); });
            break;
        case 7:
            run(TotalsPart,
                [&](TestDocument& d) { EditTotalRange(d, between(0, 3), number(), number(), text()); });
            break;
        case 8:
            run(TotalsPart, [&](TestDocument& d) { DeleteTotalRange(d, between(0, 3)); });
            break;
        case 9:
            run(TemplatePart, [&](TestDocument& d) { AddTemplateAnswer(d, text(), number()); });
            break;
        case 10:
            run(TemplatePart,
                [&](TestDocument& d) { EditTemplateAnswer(d, between(0, 11), text(), number()); });
            break;
        case 11:
            run(TemplatePart, [&](TestDocument& d) { DeleteTemplateAnswer(d, between(0, 11)); });
            break;
        case 12:
            run(QuestionsPart,
                [&](TestDocument& d) { page.AddQuestion(d, text(), between(-1, doc.SubscaleCount + 1)); });
            break;
        case 13:
            run(QuestionsPart,
                [&](TestDocument& d) { page.EditQuestion(d, text(), between(-1, doc.SubscaleCount + 1)); });
            break;
        case 14:
            run(QuestionsPart, [&](TestDocument& d) { page.DeleteQuestion(d); });
            break;
        case 15:
            // Choosing a type changes the page and not the document, as do the two cases that show
            // another question or answer, so these run outside the undo history.
            page.SelectQuestionType(doc, Number(between(0, 3)));
            break;
        case 16:
            run(QuestionsPart, [&](TestDocument& d) { page.AddAnswer(d, text(), number()); });
            break;
        case 17:
            run(QuestionsPart, [&](TestDocument& d) { page.EditAnswer(d, text(), number()); });
            break;
        case 18:
            run(QuestionsPart, [&](TestDocument& d) { page.DeleteAnswer(d); });
            break;
        case 19:
            page.ShowQuestion(doc, between(0, doc.QuestionCount + 1));
            break;
        case 20:
            page.ShowAnswer(doc, between(0, 11));
            break;
        case 21:
            run(TextsPart, [&](TestDocument& d) {
                // Pointers to the eight texts let a single draw pick the one to replace. They
                // point into the document passed to the edit and are used within it.
                QString* fields[] = {
                    &d.TestTitle,       &d.TestIntroduction, &d.TestInstructions, &d.TestCompletionMessage,
                    &d.ReportDirectory, &d.ExcelDirectory,   &d.ExcelFileName,    &d.AutosaveFileName};
                *fields[between(0, 7)] = text();
            });
            break;
        case 22:
            run(OptionsPart, [&](TestDocument& d) {
                // One number covers both lists of options, the test options first. When it equals
                // TestOptionCount it means report option 1, and its highest value means the last
                // report option.
                const int i = between(0, ReportOptionCount + TestOptionCount - 1);
                bool& flag =
                    i < TestOptionCount ? d.TestOptions(i + 1) : d.ReportOptions(i - TestOptionCount + 1);
                flag = !flag;
            });
            break;
        case 23:
            if (editor.undoStack()->canUndo()) {
                editor.undoStack()->undo();
            }
            break;
        default:
            if (editor.undoStack()->canRedo()) {
                editor.undoStack()->redo();
            }
            break;
        }
        // What the window does after every step: show the current question again.
        page.ShowQuestion(doc, page.CurrentQuestion);
    }

    QRandomGenerator random;
    TestDocument& doc;
    // Holds the undo history of the steps. fill() writes to the document directly, so the start of
    // this history is the filled document.
    EditorDocument editor;
    // The chosen question and answer live here and are not undone with the document. After an undo
    // they may point past its end, which is why each step finishes by showing the current question
    // again.
    QuestionPage page;
};

// Gives a description of the first broken rule, or an empty text when all hold. The counts come
// first because the loops below use them as limits, and a count beyond its capacity would lead
// them outside the lists.
QString invariantBroken(const TestDocument& doc) {
    if (doc.QuestionCount < 0 || doc.QuestionCount > QuestionCapacity || doc.TemplateCount < 0 ||
        doc.TemplateCount > OptionCapacity || doc.SubscaleCount < 0 || doc.SubscaleCount > SubscaleCapacity ||
        doc.TotalAnalysisCount < 0 || doc.TotalAnalysisCount > RangeCapacity) {
        return S("a count beyond its capacity");
    }
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        if (doc.SubscaleAnalysisCount(s) < 0 || doc.SubscaleAnalysisCount(s) > RangeCapacity) {
            return QStringLiteral("sub-scale %1 has %2 ranges").arg(s).arg(doc.SubscaleAnalysisCount(s));
        }
    }
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        const Number type = doc.QuestionType(q);
        if (type < 0 || type > 3 || doc.AnswerCount(q) < 0 || doc.AnswerCount(q) > OptionCapacity) {
            return QStringLiteral("question %1: type %2, %3 answers")
                .arg(q)
                .arg(type)
                .arg(doc.AnswerCount(q));
        }
        // 0 means no sub-scale, so it is allowed. A number above the count would be left behind by
        // a delete that forgot to renumber the questions.
        if (doc.QuestionSubscale(q) < 0 || doc.QuestionSubscale(q) > doc.SubscaleCount) {
            return QStringLiteral("question %1 has sub-scale %2").arg(q).arg(doc.QuestionSubscale(q));
        }
        // Answers left over from an earlier type would come to light here, for instance after a
        // multichoice question was edited into a short answer.
        if (type != OwnChoice && doc.AnswerCount(q) != 0) {
            return QStringLiteral("question %1 of type %2 has answers").arg(q).arg(type);
        }
        if (type >= ShortAnswer && doc.QuestionSubscale(q) != 0) {
            return QStringLiteral("question %1 of type %2 has a sub-scale").arg(q).arg(type);
        }
    }
    return {};
}

} // namespace

// Each seed makes a document, edits it in up to 400 steps and checks the rules after each one.
// Then the whole history is run back and forth, and last the result is written to a file and read
// again.
void TestEditorCore::randomEditingKeepsInvariantsAndRoundTrips() {
    QTemporaryDir dir;
    const QString path = dir.filePath(S("edited.qvr"));
    for (quint32 seed = 1; seed <= 150; ++seed) {
        TestDocument doc;
        RandomEditor random(seed, doc);
        random.fill();
        const QString initial = content(doc);
        const int steps = random.between(0, 400);
        for (int i = 0; i < steps; ++i) {
            random.step();
            const QString broken = invariantBroken(doc);
            if (!broken.isEmpty()) {
                // The seed, the step and the broken rule are printed first, because QVERIFY would
                // name just the expression and leaves the test at once.
                qInfo("seed %u, step %d: %s", seed, i, qPrintable(broken));
            }
            QVERIFY(broken.isEmpty());
        }
        // Undoing everything gives the test it started from, redoing it the edited one.
        const QString edited = content(doc);
        QUndoStack& history = *random.editor.undoStack();
        // The last steps may have been undos, so the present position need not be the end of the
        // history. Going to the end would redo steps that are not part of the edited state.
        const int index = history.index();
        history.setIndex(0);
        QCOMPARE(content(doc), initial);
        history.setIndex(index);
        QCOMPARE(content(doc), edited);

        // The title is changed after the undo checks, since this edit bypasses the history.
        if (doc.TestTitle.isEmpty()) {
            doc.TestTitle = S("T"); // an empty title reads back as "Untitled"
        }
        QVERIFY(WriteTestFile(doc, path));
        // A fresh document is used for reading, so nothing from the edited one can hide a field
        // the file failed to carry. LoadTestFile brings in the text of the file and ParseTest
        // turns it into the fields.
        TestDocument back;
        QVERIFY(LoadTestFile(back, path));
        ParseTest(back);
        // Line breaks are turned into visible signs in both strings, so a difference between \r\n
        // and \n can be seen in the message of a failure.
        const QString expected =
            content(doc).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
        const QString actual =
            content(back).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
        if (actual != expected) {
            qInfo("seed %u", seed);
        }
        QCOMPARE(actual, expected);
    }
}

// Each text is checked where it stands: a tag in it that the reader would
// take for part of the file is found, prose in brackets that reads back is not.
void TestEditorCore::textsTheFileCannotHold_data() {
    // The field travels as a plain number and is cast back in the test, so the enum needn't be
    // made known to Qt's type system for the data table.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");
    const auto f = [](TextField field) { return int(field); };
    QTest::newRow("completion message injecting a question")
        << f(TextField::Completion) << S("[/COMPLETION MESSAGE] [TITLE]x[/TITLE][Q]Injected question[/Q]")
        << false;
    QTest::newRow("sub-scale name in brackets") << f(TextField::SubscaleName) << S("Mood [core]") << false;
    QTest::newRow("range text cut") << f(TextField::SubscaleRange) << S("High[/SIG] rest") << false;
    QTest::newRow("template answer with a value")
        << f(TextField::TemplateAnswer) << S("Often [V=9]") << false;
    QTest::newRow("question end tag") << f(TextField::Question) << S("Is this [/Q] safe?") << false;
    QTest::newRow("answer end tag") << f(TextField::Answer) << S("Yes[/A]") << false;
    QTest::newRow("total range") << f(TextField::TotalRange) << S("x[/SIG]") << false;
    // The mark typed as text is refused although a real line break is kept, as the unkeptParts()
    // rows show. A less-than sign by itself, in the last row, does no harm.
    QTest::newRow("paragraph mark") << f(TextField::Introduction) << S("a<P>b") << false;
    QTest::newRow("option tag in a folder")
        << f(TextField::ReportDirectory) << S("/r/[REPORT TITLE]") << false;
    QTest::newRow("plain text") << f(TextField::Question) << S("How often, (if ever)?") << true;
    QTest::newRow("empty") << f(TextField::Title) << QString() << true;
    QTest::newRow("a lone less-than") << f(TextField::Introduction) << S("a < b") << true;
}

void TestEditorCore::textsTheFileCannotHold() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, kept);
    QCOMPARE(FileKeeps(TextField(field), text), kept);
    // The reason shown to the user must be empty exactly when the text is kept, or the editor
    // would refuse a text without saying why.
    QCOMPARE(UnkeptReason(TextField(field), text).isEmpty(), kept);
    // The kept form always reads back.
    QVERIFY(FileKeeps(TextField(field), KeepableText(TextField(field), text)));
}

// Every unkept text is listed in the order of the pages; made keepable, the
// test is written and read back with nothing gained, lost or changed.
void TestEditorCore::keepableTextsReadBackAsSaved() {
    // Five texts with tags are spread over the document, with plain ones such as "Sleep", "Never"
    // and "Fine?" between them. The positions in the list below can thus be told apart from a mere
    // count.
    TestDocument doc = withSubscales({S("Mood [core]"), S("Sleep")});
    doc.TestTitle = S("T");
    doc.TestCompletionMessage = S("[/COMPLETION MESSAGE] [TITLE]Other[/TITLE][Q]Injected question[/Q]");
    AddSubscaleRange(doc, 2, S("0"), S("4"), S("ok"));
    AddSubscaleRange(doc, 2, S("5"), S("9"), S("High[/SIG] cut"));
    AddTemplateAnswer(doc, S("Never"), S("0"));
    // The value -7 differs from the 9 in the text, so reading back shows whether the tag in the
    // text was taken for the value.
    AddTemplateAnswer(doc, S("Often [V=9]"), S("-7"));
    doc.QuestionCount = 2;
    doc.QuestionText(1) = S("Fine?");
    doc.QuestionSubscale(1) = 1;
    doc.QuestionText(2) = S("Is this [/Q] safe?");
    doc.QuestionType(2) = ShortAnswer;
    RefreshDerived(doc);
    const QList<UnkeptText> unkept = UnkeptTexts(doc);
    // The two numbers say where the text stands. A range needs both, its sub-scale and its own
    // place; a name, answer or question needs the first, and the completion message neither.
    QCOMPARE(unkept, QList<UnkeptText>({{TextField::Completion, 0, 0},
                                        {TextField::SubscaleName, 1, 0},
                                        {TextField::SubscaleRange, 2, 2},
                                        {TextField::TemplateAnswer, 2, 0},
                                        {TextField::Question, 2, 0}}));
    QStringList described;
    for (const UnkeptText& t : unkept) {
        described << DescribeUnkept(t);
        // Pages count from 0 in the order About Test, Sub-Scales, Template, Questions. The name of
        // a sub-scale and the text of a range share page 1.
        QCOMPARE(PageOfField(t.field), t.field == TextField::Completion       ? 0
                                       : t.field == TextField::TemplateAnswer ? 2
                                       : t.field == TextField::Question       ? 3
                                                                              : 1);
    }
    QCOMPARE(described,
             QStringList({S("About Test: the completion message"), S("Sub-Scales: the name of sub-scale 1"),
                          S("Sub-Scales: the text of range 2 of sub-scale 2"), S("Template: answer 2"),
                          S("Questions: the text of question 2")}));
    const QString message = UnkeptTextsMessage(unkept);
    for (const QString& d : described) {
        QVERIFY(message.contains(S("- ") + d + LineBreak));
    }
    QVERIFY(!UnkeptPart(doc).isEmpty());
    // A long list is cut to a screenful.
    const QList<UnkeptText> many(25, UnkeptText{TextField::Question, 1, 0});
    // Of 25 entries 20 are listed, and one more line gives the remaining 5 as a number.
    QCOMPARE(UnkeptTextsMessage(many).count(S("- Questions: the text of question 1\r\n")), 20);
    QVERIFY(UnkeptTextsMessage(many).contains(S("- and 5 more\r\n")));
    // The list found earlier tells which texts to change. Afterwards neither the check of the
    // single texts nor the one that reads the whole test back may find anything.
    MakeKeepable(doc, unkept);
    QVERIFY(UnkeptTexts(doc).isEmpty());
    QCOMPARE(UnkeptPart(doc), QString());
    TestDocument back;
    // The lines of the file are joined and parsed in memory, so this test needs no folder on the
    // disk.
    back.TestFileText = JoinTestFileLines(TestFileContent(doc));
    ParseTest(back);
    // Two questions and the title "T" prove that the [Q] and [TITLE] in the completion message
    // were read as text and did not become a third question or another title.
    QCOMPARE(back.QuestionCount, Number(2));
    QCOMPARE(back.TestTitle, S("T"));
    // Square brackets become round ones, so the words stay readable and nothing is removed.
    QCOMPARE(back.TestCompletionMessage,
             S("(/COMPLETION MESSAGE) (TITLE)Other(/TITLE)(Q)Injected question(/Q)"));
    QCOMPARE(back.SubscaleName(1), S("Mood (core)"));
    QCOMPARE(back.SubscaleAnalysisText(2, 2), S("High(/SIG) cut"));
    QCOMPARE(back.TemplateAnswerValue(2), Number(-7));
    QCOMPARE(back.QuestionText(2), S("Is this (/Q) safe?"));
}

void TestEditorCore::entryProblems_data() {
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fine") << S("0") << S("10") << QString();
    QTest::newRow("equal") << S("5") << S("5") << QString();
    // Empty boxes name no problem, although such an entry can't be added either; a user who has
    // not typed yet should not be told of a mistake.
    QTest::newRow("empty boxes say nothing") << QString() << QString() << QString();
    QTest::newRow("reversed") << S("10") << S("0")
                              << S("The range is reversed: its low end 10 is above its high end 0.");
    QTest::newRow("a word") << S("low") << S("3") << S("The low end \"low\" is not a whole number.");
    QTest::newRow("too big") << S("1") << S("99999")
                             << S("The high end 99999 is out of range: it must lie from -32768 to 32767.");
    // 2.5 is rounded to 2 before the comparison, which gives the valid range 2 to 3.
    QTest::newRow("a fraction is rounded") << S("2.5") << S("3") << QString();
}

void TestEditorCore::entryProblems() {
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, problem);
    QCOMPARE(RangeProblem(low, high), problem);
    // Add may be pressed exactly when no problem is named (and the boxes are filled).
    if (!low.isEmpty()) {
        QCOMPARE(CheckSubscaleRangeEntry(1, low, high, S("t")), problem.isEmpty());
    }
}

void TestEditorCore::oneLine() {
    // A \r\n pair counts as one break and gives one sign with a space on each side, the same as a
    // single \n.
    QCOMPARE(OneLine(S("a\r\nb\nc")), S("a \u23ce b \u23ce c"));
    QCOMPARE(OneLine(S("plain")), S("plain"));
    TestDocument doc;
    AddTemplateAnswer(doc, S("Most\r\nnights"), S("2"));
    QCOMPARE(TemplateRows(doc), QStringList{S("Most\r\nnights (v=2)")}); // the list shows it on one row
}

// Each step remembers the place that was set when its change was made. Undo and redo report that
// place and not the present one, so the window can go to where the change is seen.
void TestEditorCore::undoNamesThePlaceOfItsChange() {
    TestDocument doc;
    EditorDocument editor(doc);
    QSignalSpy restored(&editor, &EditorDocument::restored);
    QSignalSpy changed(&editor, &EditorDocument::changed);
    editor.setPlace(1);
    editor.change(S("Add"), SubscalesPart, [](TestDocument& d) { AddSubscale(d, S("A")); });
    editor.setPlace(4);
    editor.change(S("Add"), TotalsPart, [](TestDocument& d) { AddTotalRange(d, S("0"), S("1"), S("x")); });
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toUInt(), unsigned(TotalsPart));
    editor.setPlace(0);
    editor.undoStack()->undo();
    editor.undoStack()->undo();
    editor.undoStack()->redo();
    QCOMPARE(restored.size(), 3);
    // The place was 0 by then. The totals made at place 4 are undone first, then the sub-scale
    // made at place 1, and the redo brings that sub-scale back, which gives 4, 1, 1.
    QCOMPARE(restored.at(0).at(1).toInt(), 4);
    QCOMPARE(restored.at(1).at(1).toInt(), 1);
    QCOMPARE(restored.at(2).at(1).toInt(), 1);
}

void TestEditorCore::testWarnings() {
    TestDocument doc;
    doc.QuestionCount = 1;
    doc.QuestionText(1) = S("q");
    // No report option is set, so the single warning is that the test would report nothing; it
    // goes away below once the total score is reported.
    QCOMPARE(TestWarnings(doc).size(), 1);
    QVERIFY(ReportsNothing(doc));
    doc.ReportOptions(ReportOption::Subscales) = true; // no sub-scales: still nothing
    QVERIFY(ReportsNothing(doc));
    doc.ReportOptions(ReportOption::TotalScore) = true;
    QVERIFY(!ReportsNothing(doc));
    QVERIFY(TestWarnings(doc).isEmpty());
    // Assigning a new document also clears the options set above, so Title has to be set again to
    // keep the warning about an empty report out of the list.
    doc = withSubscales({S("A")});
    doc.ReportOptions(ReportOption::Title) = true;
    doc.QuestionCount = 3;
    doc.QuestionType(1) = TemplateChoice;
    doc.QuestionSubscale(1) = 1;
    doc.QuestionType(2) = OwnChoice;
    doc.QuestionType(3) = LongAnswer; // no sub-scale is right for it
    const QList<TestWarning> warnings = TestWarningsOf(doc);
    QCOMPARE(warnings.size(), 1);
    // Question 2 is multichoice and has no sub-scale while the document has one. Question 1 is
    // assigned to it, and the long answer is not expected to be.
    QCOMPARE(warnings.first().question, 2);
}

void TestEditorCore::newTestOptions() {
    TestDocument doc;
    // Two options that a new test does not have are switched on first. They must be off
    // afterwards, so SetNewTestOptions has to set the whole list and not just add its own.
    doc.ReportOptions(ReportOption::Introduction) = true;
    doc.TestOptions(2) = true;
    SetNewTestOptions(doc);
    QString tags;
    for (int i = 1; i <= ReportOptionCount; ++i) {
        // The tags are gathered in the order of the option numbers, so the expected text fixes
        // both which options are on and that none besides them is.
        if (doc.ReportOptions(i)) {
            tags += ReportOptionTag(i);
        }
    }
    QCOMPARE(tags,
             S("[REPORT TITLE][REPORT SUBSCALES][REPORT TOTAL SCORE][REPORT ANALYSIS][PROMPT CLIENT NAME]"
               "[INCLUDE CLIENT NAME IN EXCEL FILE][INCLUDE DATE IN EXCEL FILE]"
               "[INCLUDE SUB-SCALES IN EXCEL FILE][INCLUDE TOTAL SCORE IN EXCEL FILE]"));
    QVERIFY(!doc.TestOptions(1) && !doc.TestOptions(2));
}

// The guiless form makes a QCoreApplication, so the tests run without a display. The include after
// it is needed because a class with Q_OBJECT in a source file gets its generated code from there.
QTEST_GUILESS_MAIN(TestEditorCore)
#include "test_editorcore.moc"
