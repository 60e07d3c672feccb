// The results overview window, driven as a user would: a workbook opened,
// sorted, filtered, exported; and a large workbook read while the window
// keeps answering.
#include "itemfixtures.h"
#include "resultsfixtures.h"
#include "spreadsheetapps.h"

#include "core/appstate.h"
#include "core/pdfreport.h"
#include "results/frmresults.h"
#include "support/scriptedplatform.h"
#include "ui/savepdf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <set>

using namespace quillet;

namespace {

// The path is joined from adjacent literals at compile time, so QUILLET_FIXTURES has to be defined
// as a string literal by the build.
const QString StressCheck = QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr");

// The surroundings of one test: a temporary folder with the small workbook and its test file side
// by side, a scripted platform that answers the dialogs and records the messages, and the window
// itself. Each test makes its own, so filters, sorting and messages do not carry over from one to
// the next.
struct Fixture {
    Fixture() : app(platform) {
        app.applicationFolder = folder.path();
        workbook = folder.filePath(QStringLiteral("stress.exl"));
        // A QVERIFY here would merely leave the constructor and let the test go on with half a
        // fixture; qFatal ends the run instead.
        if (!WriteResultsWorkbook(workbook, QStringLiteral("Stress Check"), StressHeaders, StressRows()) ||
            !QFile::copy(StressCheck, folder.filePath(QStringLiteral("stress.qvr")))) {
            qFatal("cannot write the fixture");
        }
        window = std::make_unique<frmResults>(app);
        // Child widgets report isVisible() only when their window is shown, and several tests
        // check the progress bar and the cancel button that way.
        window->show();
    }
    // Looks a widget up by object name and type. A name that no child of type T carries gives
    // null, so the names used in the tests have to follow the window's object names.
    template <class T> T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Opens a workbook and runs the event loop until the load has ended, for at most five minutes.
    // True means that loadFinished came, not that the workbook could be read: a missing file gives
    // true as well, and the failure shows in the platform's messages.
    bool open(const QString& path) {
        // The spy has to exist before the load starts. wait() counts only signals that arrive
        // while it waits, so this relies on loadFinished coming later from the event loop and not
        // from within openWorkbook().
        QSignalSpy done(window.get(), &frmResults::loadFinished);
        window->openWorkbook(path);
        return done.wait(300000);
    }
    // Reads through the view's model, so row 0 is the first row as sorted and filtered, not the
    // first row of the workbook.
    QString cell(int row, int column) const {
        const QAbstractItemModel* model = find<QTableView>("tblResults")->model();
        return model->data(model->index(row, column)).toString();
    }
    // One line of figures as text: the column's name, then count, mean, standard deviation,
    // smallest and largest value, and one more count. A cell without an item gives an empty
    // string, so the list has as many entries as the table has columns.
    QStringList summaryRow(int row) const {
        auto* summary = find<QTableWidget>("tblSummary");
        QStringList cells;
        for (int c = 0; c < summary->columnCount(); ++c) {
            cells << (summary->item(row, c) ? summary->item(row, c)->text() : QString());
        }
        return cells;
    }

    // The order of these members matters. The app is built on the platform, and the window on the
    // app; destruction runs the other way, so the window goes first, while the app, the platform
    // and the folder it uses still exist.
    QTemporaryDir folder;
    ScriptedPlatform platform;
    AppState app;
    QString workbook;
    std::unique_ptr<frmResults> window;
};

} // namespace

// Each private slot is a test of its own, run by Qt Test in the order declared here; a slot ending
// in _data supplies the rows for the slot of the same name. The tests share nothing but the large
// workbook, which they only read.
class TestFrmResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void showsTheWorkbookWithItsTestsRanges();
    void sorts_data();
    void sorts();
    void filtersAndFiguresFollow();
    void exportsTheShownTableAsCsv();
    void savesTheChart();
    void failuresAreShown();
    void staysResponsiveWhileALargeWorkbookLoads();
    void closingWhileLoadingStopsTheRead();
    void aLaterWorkbookReplacesAnEarlierLoad();
    void cancelStopsTheLoad();
    void opensShowingAtLeast25Rows();
    void namesStayOnOneLine();
    void savedFilesNameTheirFilters();
    void saveReportAsPdf();
    void scaleAnalysisFollowsTheFilter();
    void answerColumnsInValues();
    void percentilesSortAndFollowTheFilter();
    void scaleAnalysisNotes_data();
    void scaleAnalysisNotes();

private:
    // A member rather than a local, so that the large workbook lasts as long as the test object
    // and is written once for the tests that load it.
    QTemporaryDir largeFolder;
    QString large;
};

// Qt Test runs this before the other slots and runs none of them if it fails, so no test has to
// check that the large workbook exists.
void TestFrmResults::initTestCase() {
    large = largeFolder.filePath(QStringLiteral("large.exl"));
    QVERIFY(WriteLargeResultsWorkbook(large, 100000));
}

void TestFrmResults::showsTheWorkbookWithItsTestsRanges() {
    Fixture f;
    QVERIFY(f.open(f.workbook));
    const QAbstractItemModel* model = f.find<QTableView>("tblResults")->model();
    QCOMPARE(model->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c) {
        headers << model->headerData(c, Qt::Horizontal).toString();
    }
    // The percentile ranks of the scores follow the workbook's columns.
    const QStringList withRanks =
        StressHeaders + QStringList{QStringLiteral("Total Score percentile"),
                                    QStringLiteral("Sleep percentile"), QStringLiteral("Tension percentile")};
    // The comparison covers order as well as names. Q.1 gets no percentile column, since it holds
    // answers and not a score.
    QCOMPARE(headers, withRanks);
    QCOMPARE(f.cell(2, 0), QStringLiteral("Cleo"));
    QCOMPARE(f.cell(2, 2), QStringLiteral("10"));
    QCOMPARE(f.find<QTableWidget>("tblSummary")->rowCount(), 4);
    // The totals 4, 7, 10 and 3 have the mean 6; their squared deviations 4 + 1 + 16 + 9 = 30,
    // divided by n - 1 = 3, give 10, whose root is 3.16.
    QCOMPARE(f.summaryRow(0), (QStringList{QStringLiteral("Total Score"), QStringLiteral("4"),
                                           QStringLiteral("6.00"), QStringLiteral("3.16"),
                                           QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("0")}));
    QCOMPARE(f.find<QLabel>("lblStatus")->text(), QStringLiteral("Showing 4 of 4 sessions"));
    QVERIFY(f.find<QLabel>("lblWorkbook")->text().startsWith(QStringLiteral("Stress Check")));

    // The test beside the workbook gives the ranges the histogram shades.
    QCOMPARE(f.window->testPath(), f.folder.filePath(QStringLiteral("stress.qvr")));
    auto* choice = f.find<QComboBox>("cboChartColumn");
    QCOMPARE(choice->currentText(), QStringLiteral("Total Score"));
    const HistogramChart& total = f.find<HistogramView>("picHistogram")->chart();
    QCOMPARE(total.bands.size(), 1);
    QCOMPARE(total.bands.at(0).text, QStringLiteral("low overall stress"));
    QCOMPARE(total.histogram.counts.size(), 11); // 0..10: the range 0..6 and the scores 3..10
    // The four totals differ from one another, so no bar is higher than 1.
    QCOMPARE(total.histogram.largestCount(), 1);
    choice->setCurrentIndex(choice->findText(QStringLiteral("Sleep")));
    const HistogramChart& sleep = f.find<HistogramView>("picHistogram")->chart();
    QCOMPARE(sleep.bands.size(), 1);
    QCOMPARE(sleep.bands.at(0).low, 2);
    QCOMPARE(sleep.bands.at(0).high, 5);
    // The header ends in a space and findText() matches the whole text, so the space has to be
    // given here too. An answer column has no ranges to shade.
    choice->setCurrentIndex(choice->findText(QStringLiteral("Q.1 ")));
    QVERIFY(f.find<HistogramView>("picHistogram")->chart().bands.isEmpty());
}

void TestFrmResults::sorts_data() {
    QTest::addColumn<int>("column");
    // The order travels as an int, which needs no metatype of its own, and is cast back to
    // Qt::SortOrder in sorts().
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("clients");
    QTest::newRow("total descending")
        << 2 << int(Qt::DescendingOrder) << QStringList{"Cleo", "Bob", "Ann", "Dan"};
    QTest::newRow("total ascending") << 2 << int(Qt::AscendingOrder)
                                     << QStringList{"Dan", "Ann", "Bob", "Cleo"};
    // Names and dates rise together in the fixture, so this row and the date row below expect the
    // same list.
    QTest::newRow("client descending")
        << 0 << int(Qt::DescendingOrder) << QStringList{"Dan", "Cleo", "Bob", "Ann"};
    QTest::newRow("date descending") << 1 << int(Qt::DescendingOrder)
                                     << QStringList{"Dan", "Cleo", "Bob", "Ann"};
    // Equal values keep the workbook's order.
    QTest::newRow("tension, ties stable")
        << 4 << int(Qt::AscendingOrder) << QStringList{"Ann", "Bob", "Dan", "Cleo"};
}

// Runs once for each row of sorts_data(), with a new window each time, so that no earlier sorting
// can influence the order of ties.
void TestFrmResults::sorts() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, clients);
    Fixture f;
    QVERIFY(f.open(f.workbook));
    f.find<QTableView>("tblResults")->sortByColumn(column, Qt::SortOrder(order));
    QStringList shown;
    for (int r = 0; r < 4; ++r) {
        shown << f.cell(r, 0);
    }
    QCOMPARE(shown, clients);
}

void TestFrmResults::filtersAndFiguresFollow() {
    Fixture f;
    QVERIFY(f.open(f.workbook));
    f.find<QTableView>("tblResults")->sortByColumn(2, Qt::DescendingOrder);
    // Typed key by key, as a user would. The letter is in Bob and Cleo, whose totals 7 and 10 give
    // the mean 8.50 and the deviation 2.12 expected below.
    QTest::keyClicks(f.find<QLineEdit>("txtClient"), QStringLiteral("o"));
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 2);
    QCOMPARE(f.cell(0, 0), QStringLiteral("Cleo")); // still sorted
    QCOMPARE(f.summaryRow(0), (QStringList{QStringLiteral("Total Score"), QStringLiteral("2"),
                                           QStringLiteral("8.50"), QStringLiteral("2.12"),
                                           QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("0")}));
    QCOMPARE(f.find<QLabel>("lblStatus")->text(),
             QStringLiteral("Showing 2 of 4 sessions (client contains \"o\")"));
    QCOMPARE(f.find<HistogramView>("picHistogram")->chart().caption,
             QStringLiteral("Total Score (2 sessions; client contains \"o\")"));

    f.find<QDateEdit>("dtpFrom")->setDate(QDate(2026, 3, 6));
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 2); // the box is not ticked yet
    f.find<QCheckBox>("chkFrom")->click();
    // Both filters apply together: Cleo and Dan are dated from 6 March on, and of these Cleo alone
    // contains the letter.
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 1);
    QCOMPARE(f.cell(0, 0), QStringLiteral("Cleo"));
    f.find<QLineEdit>("txtClient")->clear();
    // Without the client filter the date alone decides, which brings Dan back beside Cleo.
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 2);
    f.find<QDateEdit>("dtpTo")->setDate(QDate(2026, 3, 31));
    f.find<QCheckBox>("chkTo")->click();
    // Dan's session is of 2 April, so the end date leaves Cleo.
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 1);
    f.find<QCheckBox>("chkFrom")->click();
    // Only the end date is left: Ann, Bob and Cleo with totals 4, 7 and 10, so the mean is 7.00
    // and the deviation 3.00.
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 3);
    QCOMPARE(f.summaryRow(0).mid(1, 3),
             (QStringList{QStringLiteral("3"), QStringLiteral("7.00"), QStringLiteral("3.00")}));
}

void TestFrmResults::exportsTheShownTableAsCsv() {
    Fixture f;
    QVERIFY(f.open(f.workbook));
    f.find<QTableView>("tblResults")->sortByColumn(2, Qt::AscendingOrder);
    // Ann and Dan contain the letter. With the rising order of totals set above, Dan (3) comes
    // before Ann (4), so the file has to follow both the sorting and the filter.
    QTest::keyClicks(f.find<QLineEdit>("txtClient"), QStringLiteral("n"));
    const QString csv = f.folder.filePath(QStringLiteral("table.csv"));
    // The scripted platform hands out these answers one per save dialog. With none left, a dialog
    // counts as cancelled, which the end of this test relies on.
    f.platform.saveAnswers = {csv};
    f.window->mnuExportCsv_Click();
    QCOMPARE(f.platform.saveRequests.size(), 1);
    QVERIFY(f.platform.saveRequests.at(0).overwritePrompt);
    QVERIFY(f.platform.messages.isEmpty());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The answer column in values (Ann's option 2 is worth 3), the
    // percentile ranks among the two sessions shown.
    const QByteArray header = "Client,Date,Total Score,Sleep,Tension,Q.1 ,Total Score percentile,Sleep "
                              "percentile,Tension percentile\r\n";
    // Of two sessions the lower score ranks (0 + 0.5) / 2 = 25 and the higher (1 + 0.5) / 2 = 75.
    // Dan has the lower total and sleep but the higher tension, hence 25, 25, 75.
    QCOMPARE(file.readAll(), header + "Dan,2026-04-02,3,1,2,1,25,25,75\r\n"
                                      "Ann,2026-03-01,4,3,1,3,75,75,25\r\n");
    // Closed so that the same QFile can be opened again after the second export; open() fails on a
    // file that is still open, and reopening reads from the start.
    file.close();
    // Switched back to the option numbers, as the workbook holds them.
    f.find<QCheckBox>("chkItemValues")->setChecked(false);
    f.platform.saveAnswers = {csv};
    f.window->mnuExportCsv_Click();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only Ann's answer differs from the first export, 2 instead of 3. Dan's option 1 is worth 1,
    // so his line is the same either way.
    QCOMPARE(file.readAll(), header + "Dan,2026-04-02,3,1,2,1,25,25,75\r\n"
                                      "Ann,2026-03-01,4,3,1,2,75,75,25\r\n");

    // A file that cannot be written says where and why.
    const QString bad = f.folder.filePath(QStringLiteral("no such folder/table.csv"));
    f.platform.saveAnswers = {bad};
    f.window->mnuExportCsv_Click();
    QCOMPARE(f.platform.messages.size(), 1);
    QVERIFY2(f.platform.messages.at(0).text.startsWith(QStringLiteral("The table could not be saved as ") +
                                                       bad + QStringLiteral(": ")),
             qPrintable(f.platform.messages.at(0).text));
    // Cancelled: nothing written, nothing said.
    f.window->mnuExportCsv_Click();
    QCOMPARE(f.platform.messages.size(), 1);
}

void TestFrmResults::savesTheChart() {
    Fixture f;
    QVERIFY(f.open(f.workbook));
    const QString png = f.folder.filePath(QStringLiteral("chart.png"));
    const QString pdf = f.folder.filePath(QStringLiteral("chart.pdf"));
    // Two answers for two saves: the ending of the chosen name decides whether an image or a PDF
    // is written.
    f.platform.saveAnswers = {png, pdf};
    f.window->mnuSaveChart_Click();
    f.window->mnuSaveChart_Click();
    QVERIFY(f.platform.messages.isEmpty());
    QVERIFY(!QImage(png).isNull());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    // With QUILLET_SCREENSHOTS naming a folder, the charts are kept there for looking at; the
    // test's own folder is deleted at the end. The old copies go first because QFile::copy() does
    // not overwrite.
    if (const QString shots = qEnvironmentVariable("QUILLET_SCREENSHOTS"); !shots.isEmpty()) {
        QFile::remove(shots + QStringLiteral("/chart.png"));
        QFile::remove(shots + QStringLiteral("/chart.pdf"));
        QFile::copy(png, shots + QStringLiteral("/chart.png"));
        QFile::copy(pdf, shots + QStringLiteral("/chart.pdf"));
    }
    // The folder does not exist, so writing fails whatever rights the user running the tests has.
    const QString bad = f.folder.filePath(QStringLiteral("missing/chart.png"));
    f.platform.saveAnswers = {bad};
    f.window->mnuSaveChart_Click();
    QCOMPARE(f.platform.messages.size(), 1);
    QVERIFY(
        f.platform.messages.at(0).text.startsWith(QStringLiteral("The chart could not be saved as ") + bad));
}

void TestFrmResults::failuresAreShown() {
    Fixture f;
    // Nothing open yet: nothing to export.
    f.window->mnuExportCsv_Click();
    f.window->mnuSaveChart_Click();
    QCOMPARE(f.platform.messageTexts(),
             (QStringList{QStringLiteral("There is no table to export: open a results workbook first."),
                          QStringLiteral("There is no chart to save: open a results workbook first.")}));
    // The check for an open workbook comes before the dialog: the user is not asked for a name
    // that could not be used.
    QVERIFY(f.platform.saveRequests.isEmpty());
    f.platform.messages.clear();

    const QString missing = f.folder.filePath(QStringLiteral("gone.exl"));
    // The load ends with loadFinished although the file does not exist; the failure itself is in
    // the message, repeated word for word in the status line.
    QVERIFY(f.open(missing));
    QCOMPARE(f.platform.messages.size(), 1);
    const QString text = f.platform.messages.at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("The workbook ") + missing + QStringLiteral(" cannot be read: ")),
             qPrintable(text));
    QCOMPARE(f.find<QLabel>("lblStatus")->text(), text);
    QVERIFY(!f.find<QProgressBar>("prgLoad")->isVisible());

    // A damaged workbook is a message naming the part and the cell, not an
    // empty table.
    const QString damaged = f.folder.filePath(QStringLiteral("damaged.xlsx"));
    // The opening tag alone, shared by both relationship parts below; each appends its own entry
    // and the closing tag.
    const QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // The package is complete enough to reach the sheet. The header in row 3 holds its text
    // inline, but A4 has t="s", an index into the shared strings, and the package has no such
    // part. Reading therefore gets past the header and fails at A4. chopped(1) drops the final
    // slash, which turns the prefix for the types into the namespace for r:id.
    QVERIFY(testing::WriteZip(
        damaged,
        {{QStringLiteral("_rels/.rels"), rels + "<Relationship Id=\"r1\" Type=\"" + type +
                                             "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {QStringLiteral("xl/workbook.xml"),
          "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + type.chopped(1) +
              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          rels + "<Relationship Id=\"r1\" Type=\"" + type +
              "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          "<worksheet xmlns=\"" + main +
              "\"><sheetData><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Client</t></is></c></row>"
              "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>3</v></c></row></sheetData></worksheet>"}}));
    f.platform.messages.clear();
    QVERIFY(f.open(damaged));
    QCOMPARE(f.platform.messages.size(), 1);
    QVERIFY2(f.platform.messages.at(0).text.contains(QStringLiteral("xl/worksheets/sheet1.xml, cell A4")),
             qPrintable(f.platform.messages.at(0).text));
    QCOMPARE(f.window->model().rowCount(), 0);
    f.platform.messages.clear();

    // A test chosen for the ranges that cannot be read.
    QVERIFY(f.open(f.workbook));
    // A failed choice returns false and leaves the test in use as it was, so the ranges found with
    // the workbook stay.
    QVERIFY(!f.window->useTest(f.folder.filePath(QStringLiteral("none.qvr"))));
    QCOMPARE(f.platform.messages.size(), 1);
    QVERIFY(f.platform.messages.at(0).text.contains(f.folder.filePath(QStringLiteral("none.qvr"))));
    QCOMPARE(f.window->testPath(), f.folder.filePath(QStringLiteral("stress.qvr")));
}

void TestFrmResults::staysResponsiveWhileALargeWorkbookLoads() {
    Fixture f;
    auto* progress = f.find<QProgressBar>("prgLoad");
    // A set, so that its size tells how many different values the bar has shown; the same value
    // reported twice would not count as movement.
    std::set<int> values;
    connect(progress, &QProgressBar::valueChanged, this, [&](int v) { values.insert(v); });
    int ticks = 0;
    int paints = 0;
    // Counts the paint events that reach the progress bar while a load is running. eventFilter()
    // returns false so that the events go on to the bar; returning true would swallow them and the
    // bar would not be drawn.
    struct PaintCounter : QObject {
        int* count;
        frmResults* window;
        PaintCounter(int* count, frmResults* window) : count(count), window(window) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && window->loading()) {
                ++*count;
            }
            return false;
        }
    } counter(&paints, f.window.get());
    progress->installEventFilter(&counter);
    QTimer timer;
    // The timer can fire only when the window's thread gets back to its event loop. Ticks during
    // the load therefore show that reading does not block that thread.
    connect(&timer, &QTimer::timeout, this, [&] {
        if (f.window->loading()) {
            ++ticks;
        }
    });
    timer.start(5);
    QSignalSpy done(f.window.get(), &frmResults::loadFinished);
    f.window->openWorkbook(large);
    // openWorkbook() has to return with the load still running. If it read the file itself,
    // loading() would be false by now and the test would measure nothing.
    QVERIFY(f.window->loading());
    QVERIFY(progress->isVisible());
    QVERIFY(done.wait(300000));
    timer.stop();
    QVERIFY(!f.window->loading());
    // The event loop ran, the progress bar was drawn and moved on while the rows were read.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QVERIFY2(paints >= 1, qPrintable(QString::number(paints)));
    // The sheet streams in a fraction of a second: the bar moved at least once.
    QVERIFY2(values.size() >= 2, qPrintable(QString::number(values.size())));
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 100000);
    QCOMPARE(f.summaryRow(0).mid(0, 2),
             (QStringList{QStringLiteral("Total Score"), QStringLiteral("100000")}));
    QVERIFY(!progress->isVisible());
}

void TestFrmResults::closingWhileLoadingStopsTheRead() {
    Fixture f;
    f.window->openWorkbook(large);
    QVERIFY(f.window->loading());
    // Gives the worker time to get into the file, so that the window is closed in the middle of
    // the read and not before it.
    QTest::qWait(50);
    f.window.reset(); // waits for the worker, which stops at its next step
    // Handles what may still be queued from the load. Nothing of it may reach the platform as a
    // message once the window is gone.
    QCoreApplication::processEvents();
    QVERIFY2(f.platform.messages.isEmpty(), qPrintable(f.platform.messageTexts().join(u'|')));
}

void TestFrmResults::aLaterWorkbookReplacesAnEarlierLoad() {
    Fixture f;
    // A single spy watches both loads, so that count() below can tell whether the replaced load
    // reported an end of its own.
    QSignalSpy done(f.window.get(), &frmResults::loadFinished);
    f.window->openWorkbook(large);
    QTest::qWait(20);
    f.window->openWorkbook(f.workbook);
    QVERIFY(done.wait(60000));
    QTest::qWait(200); // whatever the first load still had to say has arrived
    // The replaced load ends without loadFinished: whoever waits for the signal hears only of the
    // workbook that is shown.
    QCOMPARE(done.count(), 1);
    QVERIFY(!f.window->loading());
    QCOMPARE(f.window->workbookPath(), f.workbook);
    QCOMPARE(f.window->model().rowCount(), 4);
    QCOMPARE(f.find<QLabel>("lblStatus")->text(), QStringLiteral("Showing 4 of 4 sessions"));
}

void TestFrmResults::cancelStopsTheLoad() {
    Fixture f;
    // A workbook is shown first, so that there is something the stopped load could wrongly clear
    // or rename.
    QVERIFY(f.open(f.workbook));
    auto* cancel = f.find<QPushButton>("btnCancelLoad");
    QVERIFY(!cancel->isVisible());
    QSignalSpy done(f.window.get(), &frmResults::loadFinished);
    f.window->openWorkbook(large);
    QVERIFY(f.window->loading());
    QVERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // A stopped load also ends with loadFinished, so waiting code does not hang after a cancel.
    QVERIFY(done.wait(60000));
    QVERIFY(!f.window->loading());
    QVERIFY(!cancel->isVisible());
    QVERIFY(!f.find<QProgressBar>("prgLoad")->isVisible());
    QCOMPARE(f.find<QLabel>("lblStatus")->text(), QStringLiteral("Reading %1 was stopped.").arg(large));
    // The table shown before stays, under its own name; nothing is said.
    QCOMPARE(f.window->model().rowCount(), 4);
    QCOMPARE(f.window->workbookPath(), f.workbook);
    QVERIFY(f.find<QLabel>("lblWorkbook")->text().endsWith(QStringLiteral("stress.exl")));
    QVERIFY(f.platform.messages.isEmpty());

    // Esc stops a load as well; the next load runs to its end.
    f.window->openWorkbook(large);
    // The key goes to the table and not to the button, so Esc has to work wherever the focus is in
    // the window, here in the list of sessions.
    QTest::keyClick(f.find<QTableView>("tblResults"), Qt::Key_Escape);
    QVERIFY(done.wait(60000));
    QCOMPARE(f.window->model().rowCount(), 4);
    // Two loads were stopped before this one; a stop request that outlived its load would end this
    // one early as well.
    QVERIFY(f.open(large));
    QCOMPARE(f.window->model().rowCount(), 100000);
}

void TestFrmResults::opensShowingAtLeast25Rows() {
    Fixture f;
    // A 1280 x 800 screen with a panel.
    f.window->resize(frmResults::OpeningSize(QRect(0, 0, 1280, 768)));
    QVERIFY(f.open(large));
    // Lets pending layout and resize events run, so that the heights measured below are the final
    // ones.
    QCoreApplication::processEvents();
    auto* table = f.find<QTableView>("tblResults");
    // Whole rows only: the integer division drops a row that is cut off at the bottom. Row 0
    // stands for the height of the others.
    const int rows = table->viewport()->height() / table->rowHeight(0);
    QVERIFY2(rows >= 25, qPrintable(QString::number(rows)));
    QVERIFY(f.window->width() <= 1280 && f.window->height() <= 768);
    if (const QString shots = qEnvironmentVariable("QUILLET_SCREENSHOTS"); !shots.isEmpty()) {
        f.window->grab().save(shots + QStringLiteral("/results-overview.png"));
    }
}

void TestFrmResults::namesStayOnOneLine() {
    Fixture f;
    // Copies of the shared rows and headers, so that the line breaks stay within this test.
    QList<QList<CellValue>> rows = StressRows();
    rows[0][0] = CellValue::Text(QStringLiteral("Line one\nLine two"));
    QStringList headers = StressHeaders;
    headers[3] = QStringLiteral("Sleep\r\nquality");
    const QString path = f.folder.filePath(QStringLiteral("lines.exl"));
    QVERIFY(WriteResultsWorkbook(path, QStringLiteral("Stress Check"), headers, rows));
    QVERIFY(f.open(path));
    const QAbstractItemModel* model = f.find<QTableView>("tblResults")->model();
    // A line break is shown as one sign with a space on either side, while the tooltip keeps the
    // text as it was entered. For the header, "\r\n" counts as a single break and not as two.
    QCOMPARE(f.cell(0, 0), QStringLiteral("Line one \u23ce Line two"));
    QCOMPARE(model->data(model->index(0, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("Line one\nLine two"));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Sleep \u23ce quality"));
    QCOMPARE(f.summaryRow(1).at(0), QStringLiteral("Sleep \u23ce quality"));
}

void TestFrmResults::savedFilesNameTheirFilters() {
    Fixture f;
    QVERIFY(f.open(f.workbook));
    // The slash is typed and taken back, so the filter passes through "o/" and ends at "o". The
    // captions and names below must show the final text.
    QTest::keyClicks(f.find<QLineEdit>("txtClient"), QStringLiteral("o/"));
    f.find<QLineEdit>("txtClient")->backspace();
    f.find<QDateEdit>("dtpFrom")->setDate(QDate(2026, 3, 6));
    f.find<QCheckBox>("chkFrom")->click();
    QCOMPARE(f.window->model().rowCount(), 1);
    const HistogramChart& chart = f.find<HistogramView>("picHistogram")->chart();
    QCOMPARE(chart.caption,
             QStringLiteral("Total Score (1 session; client contains \"o\", from 2026-03-06)"));
    // No answers are scripted, so both dialogs are cancelled. The requests are recorded all the
    // same, and with them the proposed names.
    f.window->mnuExportCsv_Click();
    f.window->mnuSaveChart_Click();
    QCOMPARE(f.platform.saveRequests.size(), 2);
    // The proposed name says "client o" where the caption says client contains "o": quotation
    // marks are not allowed in file names everywhere.
    QCOMPARE(f.platform.saveRequests.at(0).fileName,
             QStringLiteral("stress (client o, from 2026-03-06).csv"));
    QCOMPARE(f.platform.saveRequests.at(1).fileName,
             QStringLiteral("stress chart (client o, from 2026-03-06).png"));
    // No filter, no words.
    f.find<QCheckBox>("chkFrom")->click();
    f.find<QLineEdit>("txtClient")->clear();
    f.window->mnuExportCsv_Click();
    // The third request, after the two with filters; the list keeps growing through the test.
    QCOMPARE(f.platform.saveRequests.at(2).fileName, QStringLiteral("stress.csv"));
    QCOMPARE(f.find<QLabel>("lblStatus")->text(), QStringLiteral("Showing 4 of 4 sessions"));
}

void TestFrmResults::saveReportAsPdf() {
    // No results window is needed here: the function under test takes the app, a parent, which may
    // be null, and the content.
    ScriptedPlatform platform;
    AppState app(platform);
    QTemporaryDir dir;
    app.settings.DefaultDirectory = dir.path();
    PdfReportContent content = PdfReportForText(QStringLiteral("Stress Check"), QStringLiteral("A line\r\n"));
    // Each slash becomes an underscore, so "../Ann/B" turns into ".._Ann_B". The dots may stay
    // because the title stands before them.
    content.client = QStringLiteral("../Ann/B");
    // One file name: no separator survives, and no name climbs out with "..".
    QCOMPARE(ProposedPdfName(content), QStringLiteral("Stress Check .._Ann_B.pdf"));
    PdfReportContent untitled;
    untitled.client = QStringLiteral("../x");
    // Without a title the client's text would begin the name, so the leading dots are replaced as
    // well: two for "..", one for the slash, then the x.
    QCOMPARE(ProposedPdfName(untitled), QStringLiteral("___x.pdf"));
    QCOMPARE(ProposedPdfName(PdfReportContent{}), QStringLiteral("Report.pdf"));

    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    platform.saveAnswers = {path};
    // The result is the path written. An empty string stands for both failure and cancelling, told
    // apart by whether there is a message, as the last checks of this test show.
    QCOMPARE(SaveReportAsPdf(app, nullptr, content), path);
    QCOMPARE(platform.saveRequests.size(), 1);
    // The dialog starts in the default directory from the settings.
    QCOMPARE(platform.saveRequests.at(0).folder, dir.path());
    QCOMPARE(platform.saveRequests.at(0).defaultExtension, QStringLiteral("pdf"));
    QVERIFY(platform.saveRequests.at(0).overwritePrompt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    QVERIFY(platform.messages.isEmpty());

    const QString bad = dir.filePath(QStringLiteral("gone/report.pdf"));
    platform.saveAnswers = {bad};
    QCOMPARE(SaveReportAsPdf(app, nullptr, content), QString());
    QCOMPARE(platform.messages.size(), 1);
    QVERIFY2(platform.messages.at(0).text.startsWith(QStringLiteral("The PDF could not be saved as ") + bad +
                                                     QStringLiteral(": ")),
             qPrintable(platform.messages.at(0).text));
    QCOMPARE(SaveReportAsPdf(app, nullptr, content), QString()); // cancelled
    QCOMPARE(platform.messages.size(), 1);
}

namespace {

// The tiny test's workbook with the test beside it.
struct TinyFixture : Fixture {
    // The base constructor has already made the folder and opened the window, so two workbooks and
    // two tests lie side by side. The tests thereby also check that the window picks the test
    // belonging to the workbook.
    TinyFixture() {
        tiny = folder.filePath(QStringLiteral("tiny results.exl"));
        if (!WriteResultsWorkbook(tiny, QStringLiteral("Tiny"), TinyHeaders, TinyRows()) ||
            !WriteText(folder.filePath(QStringLiteral("tiny.qvr")), TinyTestText)) {
            qFatal("cannot write the fixture");
        }
    }
    QTableWidget* scales() const { return find<QTableWidget>("tblScales"); }
    QString scaleCell(int row, int column) const {
        const QTableWidgetItem* item = scales()->item(row, column);
        return item ? item->text() : QString();
    }
    // A figure counts as marked when it is both bold and on a filled background. A missing item
    // counts as unmarked.
    bool marked(int row, int column) const {
        const QTableWidgetItem* item = scales()->item(row, column);
        return item && item->font().bold() && item->background().style() != Qt::NoBrush;
    }
    // Finds a column of the sessions table by its exact header. -1 means that there is none, which
    // a test also uses to show that a column is absent.
    int column(const QString& header) const {
        const QAbstractItemModel* model = find<QTableView>("tblResults")->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == header) {
                return c;
            }
        }
        return -1;
    }
    QString tiny;
};

} // namespace

void TestFrmResults::scaleAnalysisFollowsTheFilter() {
    TinyFixture f;
    QVERIFY(f.open(f.tiny));
    QCOMPARE(f.find<QStackedWidget>("stkScales")->currentWidget(), f.scales());
    // Mood and its three questions; Sleep has a single question.
    QCOMPARE(f.scales()->rowCount(), 4);
    // Five of the six sessions count, since Eve left a question out. The item variances 1 + 0.5 +
    // 0.7 = 2.2 against 5.7 for the sums give 1.5 (1 - 2.2 / 5.7) = 0.921.
    QCOMPARE(f.scaleCell(0, 0), QStringLiteral("Mood"));
    QCOMPARE(f.scaleCell(0, 1), QStringLiteral("5"));
    QCOMPARE(f.scaleCell(0, 2), QStringLiteral("0.921"));
    QVERIFY(!f.marked(0, 2));
    QVERIFY(f.scales()->item(0, 1)->toolTip().contains(QStringLiteral("1 session left out")));
    QCOMPARE(f.scaleCell(2, 0).trimmed(), QStringLiteral("Q.2"));
    // Column 5 correlates a question with the sum of the others in its scale. For question 2 the
    // products of deviations add up to 4, and 4 / sqrt(2 x 12.8) = 0.791.
    QCOMPARE(f.scaleCell(2, 5), QStringLiteral("0.791"));
    // Deleting question 2 would raise alpha to 0.938: marked, and said why.
    QCOMPARE(f.scaleCell(2, 6), QStringLiteral("0.938"));
    QVERIFY(f.marked(2, 6));
    QVERIFY(f.scales()->item(2, 6)->toolTip().contains(QStringLiteral("more consistent without")));
    QVERIFY(!f.marked(1, 6));
    for (int c = 0; c < f.scales()->columnCount(); ++c) {
        QVERIFY(!f.scales()->horizontalHeaderItem(c)->toolTip().isEmpty());
    }
    QVERIFY(f.scales()->horizontalHeaderItem(2)->toolTip().contains(QStringLiteral("consistently")));

    // Ann, Dan and Finn: alpha 1.5 (1 - 2 / (13/3)).
    QTest::keyClicks(f.find<QLineEdit>("txtClient"), QStringLiteral("n"));
    QCOMPARE(f.scaleCell(0, 1), QStringLiteral("3"));
    QCOMPARE(f.scaleCell(0, 2), FixedFigure(1.5 * (1 - 2.0 / (13.0 / 3)), 3));
    QCOMPARE(f.window->scaleAnalysis().scales.first().n, qsizetype(3));
    // Cleo alone (Eve left a question out): nothing can be worked out.
    f.find<QLineEdit>("txtClient")->setText(QStringLiteral("e"));
    QCOMPARE(f.scaleCell(0, 1), QStringLiteral("1"));
    QCOMPARE(f.scaleCell(0, 2), QStringLiteral("n/a"));
    QVERIFY(f.scales()->item(0, 2)->toolTip().startsWith(QStringLiteral("Undefined")));
    QVERIFY(!f.marked(0, 2));
}

void TestFrmResults::answerColumnsInValues() {
    TinyFixture f;
    QVERIFY(f.open(f.tiny));
    auto* values = f.find<QCheckBox>("chkItemValues");
    QVERIFY(values->isEnabled());
    QVERIFY(values->isChecked());
    const int q3 = f.column(QStringLiteral("Q.3 "));
    // Four columns (client, total, Mood, Sleep) come before the questions, so question 2 is column
    // 5 and question 3 is column 6.
    QCOMPARE(q3, 6);
    // Question 3 is reverse-keyed: Ann chose option 3, worth 1.
    QCOMPARE(f.cell(0, q3), QStringLiteral("1"));
    // Eve left question 2 unanswered: no value.
    QCOMPARE(f.cell(4, 5), QString());
    // Finds a row of the figures by its column name. An empty list means that the column has no
    // figures, which is what the percentile check below expects.
    auto summaryOf = [&](const QString& header) {
        auto* summary = f.find<QTableWidget>("tblSummary");
        for (int r = 0; r < summary->rowCount(); ++r) {
            if (summary->item(r, 0)->text() == header) {
                return f.summaryRow(r);
            }
        }
        return QStringList();
    };
    // Values 1, 2, 3, 2, 3, 1 of question 3; the percentile columns have no figures.
    QCOMPARE(summaryOf(QStringLiteral("Q.3 ")).mid(1, 3),
             (QStringList{QStringLiteral("6"), QStringLiteral("2.00"), QStringLiteral("0.89")}));
    QVERIFY(summaryOf(QStringLiteral("Mood percentile")).isEmpty());
    auto* chart = f.find<QComboBox>("cboChartColumn");
    QCOMPARE(chart->findText(QStringLiteral("Mood percentile")), -1);
    // Question 1's values are 0 to 2, its options 1 to 3.
    chart->setCurrentIndex(chart->findText(QStringLiteral("Q.1 ")));
    // The histogram begins at the lowest value of the answers, 0 here, and at 1 once the option
    // numbers are shown.
    QCOMPARE(f.find<HistogramView>("picHistogram")->chart().histogram.first, 0.0);
    QCOMPARE(summaryOf(QStringLiteral("Q.1 ")).mid(1, 2),
             (QStringList{QStringLiteral("6"), QStringLiteral("1.00")}));

    values->setChecked(false);
    QCOMPARE(f.cell(0, q3), QStringLiteral("3"));
    // In option numbers an unanswered question is the 0 held in the workbook, where the view in
    // values leaves the cell empty.
    QCOMPARE(f.cell(4, 5), QStringLiteral("0"));
    // Options 3, 2, 1, 2, 1, 3.
    QCOMPARE(summaryOf(QStringLiteral("Q.3 ")).mid(1, 3),
             (QStringList{QStringLiteral("6"), QStringLiteral("2.00"), QStringLiteral("0.89")}));
    QCOMPARE(summaryOf(QStringLiteral("Q.1 ")).mid(1, 2),
             (QStringList{QStringLiteral("6"), QStringLiteral("2.00")}));
    // The histogram stays on its column, now in option numbers.
    QCOMPARE(chart->currentText(), QStringLiteral("Q.1 "));
    QCOMPARE(f.find<HistogramView>("picHistogram")->chart().histogram.first, 1.0);
    values->setChecked(true);
    QCOMPARE(summaryOf(QStringLiteral("Q.1 ")).mid(1, 2),
             (QStringList{QStringLiteral("6"), QStringLiteral("1.00")}));
    // The reliability is the same either way: it is worked from the values.
    QCOMPARE(f.scaleCell(0, 2), QStringLiteral("0.921"));
}

void TestFrmResults::percentilesSortAndFollowTheFilter() {
    TinyFixture f;
    QVERIFY(f.open(f.tiny));
    const int total = f.column(QStringLiteral("Total Score percentile"));
    const int mood = f.column(QStringLiteral("Mood percentile"));
    QVERIFY(total > 0 && mood > 0);
    // Two spaces: the header "Q.1 " ends in one and " percentile" begins with another. With a
    // single space the lookup would give -1 even if the column existed.
    QCOMPARE(f.column(QStringLiteral("Q.1  percentile")), -1);
    // Totals 3, 7, 10, 7, 6, 4 (Mood + Sleep), worked by hand:
    // 3: 0.5/6, 4: 1.5/6, 6: 2.5/6, 7: (3 + 2/2)/6, 10: 5.5/6.
    QCOMPARE(f.cell(0, total), QStringLiteral("8.3"));
    // Bob and Dan share the total 7. Three sessions lie below, and each of the two counts half: (3
    // + 1) / 6 = 66.7 for both.
    QCOMPARE(f.cell(1, total), QStringLiteral("66.7"));
    QCOMPARE(f.cell(2, total), QStringLiteral("91.7"));
    QCOMPARE(f.cell(3, total), QStringLiteral("66.7"));
    f.find<QTableView>("tblResults")->sortByColumn(total, Qt::DescendingOrder);
    QCOMPARE(f.cell(0, 0), QStringLiteral("Cleo"));
    QCOMPARE(f.cell(5, 0), QStringLiteral("Ann"));
    // Among Ann, Dan and Finn only (totals 3, 7, 4).
    QTest::keyClicks(f.find<QLineEdit>("txtClient"), QStringLiteral("n"));
    QCOMPARE(f.find<QTableView>("tblResults")->model()->rowCount(), 3);
    // The sorting survives the filter while the ranks are worked out anew among three sessions:
    // Dan 2.5 / 3 = 83.3, Ann 0.5 / 3 = 16.7, with Finn between them.
    QCOMPARE(f.cell(0, 0), QStringLiteral("Dan"));
    QCOMPARE(f.cell(0, total), QStringLiteral("83.3"));
    QCOMPARE(f.cell(2, total), QStringLiteral("16.7"));
}

void TestFrmResults::scaleAnalysisNotes_data() {
    // The kind selects the files that scaleAnalysisNotes() prepares; the note is a part of the
    // text that must then stand in place of the table.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("note");
    QTest::newRow("no answer columns") << "plain"
                                       << "\"Multichoice Answers\"";
    QTest::newRow("no test") << "lonely"
                             << "without the test of these results";
    QTest::newRow("one question per scale") << "stress"
                                            << "No sub-scale of the test has two or more";
}

void TestFrmResults::scaleAnalysisNotes() {
    QFETCH(QString, kind);
    QFETCH(QString, note);
    TinyFixture f;
    // The "stress" kind keeps this path: its workbook has an answer column and its test is found,
    // but no scale has enough questions.
    QString path = f.workbook;
    if (kind == QStringLiteral("plain")) {
        QVERIFY(QFile::remove(f.tiny));
        // Four headers are written but the rows keep their nine cells, so the answers stand in
        // columns without a name and do not count as answer columns.
        QVERIFY(WriteResultsWorkbook(f.tiny, QStringLiteral("Tiny"), TinyHeaders.mid(0, 4), TinyRows()));
        path = f.tiny;
    } else if (kind == QStringLiteral("lonely")) {
        // Another test still lies in the folder. The window must not take it for the test of these
        // results.
        QVERIFY(QFile::remove(f.folder.filePath(QStringLiteral("tiny.qvr"))));
        path = f.tiny;
    }
    QVERIFY(f.open(path));
    auto* label = f.find<QLabel>("lblScaleNote");
    QCOMPARE(f.find<QStackedWidget>("stkScales")->currentWidget(), label);
    QVERIFY2(label->text().contains(note), qPrintable(label->text()));
    QCOMPARE(f.scales()->rowCount(), 0);
    // Showing values takes both an answer column and the test that values the options. "plain"
    // lacks the first and "lonely" the second.
    QCOMPARE(f.find<QCheckBox>("chkItemValues")->isEnabled(), kind == QStringLiteral("stress"));
    if (kind == QStringLiteral("lonely")) {
        // Chosen afterwards, the test brings the analysis; this one forgot
        // to value question 3 the other way round.
        QByteArray forgot = TinyTestText;
        // The pattern of values 3, 2, 1 occurs in question 3 alone, so the other questions keep
        // their values.
        forgot.replace("[A]a[v=3][/A][A]b[v=2][/A][A]c[v=1][/A]", "[A]a[v=1][/A][A]b[v=2][/A][A]c[v=3][/A]");
        QVERIFY(WriteText(f.folder.filePath(QStringLiteral("t2.qvr")), forgot));
        f.platform.openAnswers = {f.folder.filePath(QStringLiteral("t2.qvr"))};
        // The test comes from the scripted open dialog and is applied to the workbook already
        // shown, without loading it again.
        f.window->mnuChooseTest_Click();
        QCOMPARE(f.find<QStackedWidget>("stkScales")->currentWidget(), f.scales());
        QVERIFY(f.find<QCheckBox>("chkItemValues")->isEnabled());
        // Question 3 now runs against the other two. The sums 4, 5, 6, 6, 5 have the variance 0.7,
        // below the 2.2 of the items together, so alpha is 1.5 (1 - 2.2 / 0.7) = -3.21.
        QVERIFY(f.scaleCell(0, 2).startsWith(u'-'));
        QVERIFY(f.marked(0, 2));
        // Row 3 is question 3, the scale itself being row 0. Its products of deviations with the
        // sum of the other two add up to -5, which makes the correlation negative.
        QVERIFY(f.scaleCell(3, 5).startsWith(u'-'));
        QVERIFY(f.marked(3, 5));
        QVERIFY(f.scales()->item(3, 5)->toolTip().contains(QStringLiteral("other way round")));
    }
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestFrmResults)
#include "test_frmresults.moc"
