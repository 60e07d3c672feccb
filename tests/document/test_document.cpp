#include "document/testreader.h"
#include "document/testwriter.h"

#include <QTest>

using namespace quillet;

class TestDocumentReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExample();
};

void TestDocumentReader::workedExample() {
    const QStringList lines = {
        "[TITLE]Sleep habits[/TITLE]", "",
        "[INTRODUCTION]This short test asks about your sleep.<P>It takes two minutes.[/INTRODUCTION]", "",
        "[SUBSCALES]", "[S]Rest", "[SIG]0 to 4 =You rest well.[/SIG]", "[SIG]5 to 10 =You may need more rest.[/SIG]",
        "[/S]", "[/SUBSCALES]", "", "[TOTAL]", "[SIG]0 to 10 =See the sub-scale results.[/SIG]", "[/TOTAL]", "",
        "[TEMPLATE]", "[A]Never[v=0][/A]", "[A]Sometimes[v=1][/A]", "[A]Often[v=2][/A]", "[/TEMPLATE]", "",
        "[Q]How often do you wake at night?", "[SS=1]", "[/Q]", "[Q]Do you nap?", "[A]Yes[v=2][/A]", "[A]No[v=0][/A]",
        "[SS=1]", "[/Q]", "[Q]Anything else?", "[QT]3[/QT]", "[/Q]", "[REPORT TITLE]", "[REPORT TOTAL SCORE]"};
    TestDocument doc;
    doc.TestFileText = JoinTestFileLines(lines.join("\r\n"));
    ParseTest(doc);
    QCOMPARE(doc.TestTitle, QString("Sleep habits"));
    QCOMPARE(doc.QuestionCount, Number(3));
    QCOMPARE(doc.MaxAnswerLength, Number(14));
}

QTEST_GUILESS_MAIN(TestDocumentReader)
#include "test_document.moc"
