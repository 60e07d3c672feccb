// quillet-tool summary --items: the reliability table of a workbook and its
// test, as CSV and as text, the test found beside the workbook, the failures.
#include "itemfixtures.h"
#include "results/resultsfixtures.h"
#include "support/processes.h"

#include "core/resultstable.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace quillet;

namespace {

// LC_ALL overrides the other locale settings, so the printed text and its encoding don't follow
// the machine the tests run on.
ProcessRun Tool(const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return RunProcess(QStringLiteral(QUILLET_TOOL), args, QString(), environment, 60000);
}

} // namespace

// The test and its workbook are written once and only read by the cases after that. failures()
// works in subfolders of the same temporary folder and leaves both alone.
class TestToolItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void csvIsTheReliabilityTable();
    void plainTable();
    void filtersChooseTheSessions();
    void failures_data();
    void failures();

private:
    QTemporaryDir dir;
    QString workbook;
    QString test;
};

void TestToolItems::initTestCase() {
    QVERIFY(dir.isValid());
    // The test beside the workbook, found by its title.
    workbook = dir.filePath(QStringLiteral("tiny results.exl"));
    test = dir.filePath(QStringLiteral("tiny.qvr"));
    // The workbook carries the title "Tiny", and the test has to have the same one for the tool to
    // pair them without --test.
    QVERIFY(WriteText(test, TinyTestText));
    QVERIFY(WriteResultsWorkbook(workbook, QStringLiteral("Tiny"), TinyHeaders, TinyRows()));
}

// The output is compared field by field and not as a whole, because the last digits of a
// calculated figure may differ while its value is right.
void TestToolItems::csvIsTheReliabilityTable() {
    const ProcessRun run =
        Tool({QStringLiteral("summary"), workbook, QStringLiteral("--items"), QStringLiteral("--csv")});
    QCOMPARE(QString::fromUtf8(run.err), QString());
    QCOMPARE(run.status, 0);
    // The figures worked by hand in the item analysis's tests, at full precision.
    const QString expected = QStringLiteral("scale,item,n,alpha,r_drop,alpha_if_deleted\r\n"
                                            "Mood,,5,%1,,\r\n"
                                            "Mood,Q.1 ,5,,%2,%3\r\n"
                                            "Mood,Q.2 ,5,,%4,%5\r\n"
                                            "Mood,Q.3 ,5,,%6,%7\r\n")
                                 .arg(ShortestNumber(35.0 / 38))
                                 .arg(QString::number(1.25 / std::sqrt(2.2), 'g', 12))
                                 .arg(QString::number(10.0 / 11, 'g', 12))
                                 .arg(QString::number(1 / std::sqrt(1.6), 'g', 12))
                                 .arg(QString::number(15.0 / 16, 'g', 12))
                                 .arg(QString::number(1.25 / std::sqrt(1.75), 'g', 12))
                                 .arg(QString::number(0.8, 'g', 12));
    // Both texts end in a line end, so each list has an empty last entry and the sizes still
    // agree.
    const QStringList got = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"));
    const QStringList want = expected.split(QStringLiteral("\r\n"));
    QCOMPARE(got.size(), want.size());
    for (int line = 0; line < want.size(); ++line) {
        const QStringList a = got.at(line).split(u',');
        const QStringList b = want.at(line).split(u',');
        QCOMPARE(a.size(), b.size());
        // The first three fields are scale, item and n and must match exactly, with the space
        // after "Q.1 " included. An empty field doesn't read as a number and is compared as text
        // too, so a figure in a column that should be blank fails.
        for (int f = 0; f < a.size(); ++f) {
            bool isNumber = false;
            const double expectedFigure = b.at(f).toDouble(&isNumber);
            if (isNumber && f >= 3) {
                // Full precision: the shortest text that reads back exactly.
                QVERIFY2(std::abs(a.at(f).toDouble() - expectedFigure) < 1e-11, qPrintable(got.at(line)));
                // A rounded figure would be shorter than ten characters. 4/5 and 15/16 are exempt
                // because 0.8 and 0.9375 are already their complete decimal forms.
                QVERIFY(a.at(f).size() >= 10 || a.at(f) == QStringLiteral("0.8") ||
                        a.at(f) == QStringLiteral("0.9375"));
            } else {
                QCOMPARE(a.at(f), b.at(f));
            }
        }
    }
    // The test named on the command line gives the same table.
    const ProcessRun named = Tool({QStringLiteral("summary"), workbook, QStringLiteral("--items"),
                                   QStringLiteral("--test"), test, QStringLiteral("--csv")});
    QCOMPARE(named.status, 0);
    // Finding the test by its title and naming it must lead to the same bytes.
    QCOMPARE(named.out, run.out);
}

void TestToolItems::plainTable() {
    const ProcessRun run = Tool({QStringLiteral("summary"), workbook, QStringLiteral("--items")});
    QCOMPARE(run.status, 0);
    const QString text = QString::fromUtf8(run.out);
    // The heading counts all six sessions of the workbook, while n in the table below is 5. The
    // path shows which test was found.
    QVERIFY2(
        text.startsWith(QStringLiteral("Tiny\n6 sessions; values from ") + test + QStringLiteral("\n\n")),
        qPrintable(text));
    // The scale's line has just n and alpha, and the other columns belong to the item lines. The
    // spacing is part of what is checked.
    QVERIFY2(
        text.contains(QStringLiteral("Scale / item  n  Alpha   Mean     SD  r.drop  Alpha if deleted\n"
                                     "Mood          5  0.921\n"
                                     "  Q.1         5         1.000  1.000   0.843             0.909\n")),
        qPrintable(text));
    // Alpha needs at least two items, since its formula divides by their number less one. Such a
    // scale is named in a note.
    QVERIFY2(text.contains(QStringLiteral("A scale of one question has no reliability: Sleep")),
             qPrintable(text));
    // Without --items the figures of the score columns, as before.
    const ProcessRun plain = Tool({QStringLiteral("summary"), workbook});
    QCOMPARE(plain.status, 0);
    QVERIFY(plain.out.contains("Column"));
    QVERIFY(!plain.out.contains("Alpha"));
}

void TestToolItems::filtersChooseTheSessions() {
    // The text is searched anywhere in the client's name, so a single letter is enough to choose
    // three sessions.
    const ProcessRun run = Tool({QStringLiteral("summary"), workbook, QStringLiteral("--items"),
                                 QStringLiteral("--csv"), QStringLiteral("--client"), QStringLiteral("n")});
    QCOMPARE(run.status, 0);
    // Ann, Dan, Finn hold an "n": (0,1,1) (2,2,2) (0,2,1).
    const QStringList lines = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"));
    // With three items alpha is 3/2 times one less the share of the item variances in the variance
    // of the sums. The item variances add up to 2, so it is 1.5 * (1 - 6/13), about 0.808.
    QVERIFY2(lines.value(1).startsWith(QStringLiteral("Mood,,3,")), qPrintable(lines.value(1)));
    // Variances 4/3, 1/3, 1/3; the sums 2, 6, 3 have variance 13/3.
    QCOMPARE(lines.value(1).split(u',').value(3).toDouble(), 1.5 * (1 - 2.0 / (13.0 / 3)));
}

// An @ stands for the temporary folder, whose path isn't known when the rows are written;
// failures() puts it in. The setup names both the subfolder and the kind of workbook in it.
void TestToolItems::failures_data() {
    QTest::addColumn<QString>("setup"); // what the folder holds besides the test
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // tiny.qvr lies one folder up from the workbook, so this also shows that the search stays in
    // the workbook's own folder.
    QTest::newRow("no test beside")
        << "lonely" << QStringList{"--items"} << 1
        << "quillet-tool summary: no test found beside @/lonely/w.exl: looked in "
           "@/lonely for a test file (*.qvr) titled \"Tiny\"; name one with --test "
           "TEST.qvr\n";
    QTest::newRow("named test missing")
        << "lonely" << QStringList{"--items", "--test", "@/none.qvr"} << 1 << "@/none.qvr";
    // The test is found and readable here; what is lacking is the answer columns, which failures()
    // cuts from the header for this setup.
    QTest::newRow("no item columns")
        << "plain" << QStringList{"--items", "--test", "@/tiny.qvr"} << 1
        << "quillet-tool summary: @/plain/w.exl has no answer columns of the "
           "multiple-choice questions of @/tiny.qvr; the export writes them when "
           "the test's \"Multichoice Answers\" option (Include In Export) is on\n";
    // An option that has no effect without another is refused as a wrong command line, with status
    // 2, and isn't silently ignored.
    QTest::newRow("--test without --items")
        << "lonely" << QStringList{"--test", "@/tiny.qvr"} << 2 << "--test goes with --items";
    QTest::newRow("--test without a file")
        << "lonely" << QStringList{"--items", "--test"} << 2 << "--test needs";
}

void TestToolItems::failures() {
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString folder = dir.filePath(setup);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/w.exl");
    // The first four headers are kept for "plain", which leaves the answers without a column to
    // name them.
    const QStringList headers = setup == QStringLiteral("plain") ? TinyHeaders.mid(0, 4) : TinyHeaders;
    // Several rows use the folder "lonely", so the workbook of the row before is removed and each
    // row starts with a new one.
    QFile::remove(path);
    QVERIFY(WriteResultsWorkbook(path, QStringLiteral("Tiny"), headers, TinyRows()));
    // QFETCH made local copies, so the replacement changes this row's arguments and not the table
    // of rows.
    for (QString& argument : arguments) {
        argument.replace(u'@', dir.path());
    }
    message.replace(u'@', dir.path());
    const ProcessRun run = Tool(QStringList{QStringLiteral("summary"), path} + arguments);
    QCOMPARE(run.status, status);
    // Some rows give just a part of the message, so it is looked for anywhere in the error text.
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QCOMPARE(run.out, QByteArray());
}

QTEST_GUILESS_MAIN(TestToolItems)
#include "test_toolitems.moc"
