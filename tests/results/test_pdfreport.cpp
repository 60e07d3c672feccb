// The PDF report: the chart's model (the scale of each bar, where bars
// start, the key of the bands) and the PDF's text layer as pdftotext reads
// it (letters as written, each text once, headers on every page they run
// onto, text in its own size on every page).
#include "core/pdfreport.h"
#include "core/reportnorms.h"

#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillet;
using namespace Qt::StringLiterals;

namespace {

// One question in short form, so that a data row can state a whole test in a line. With the
// defaults it is a choice question in sub-scale 1. The order of the options is kept and becomes
// their number, counted from 1.
struct Question {
    Number type = OwnChoice;
    Number subscale = 1;
    QList<QPair<QString, Number>> options; // text and value
};

// A test of the questions given, in sub-scales 1 and 2.
TestDocument DocumentOf(const QList<Question>& questions) {
    TestDocument doc;
    // Only sub-scales 1 and 2 exist here. A question may still name another one, such as 0 or 7,
    // and possibleScores uses that to build questions that belong to no sub-scale.
    doc.SubscaleCount = 2;
    doc.SubscaleName(1) = QStringLiteral("One");
    doc.SubscaleName(2) = QStringLiteral("Two");
    doc.QuestionCount = Number(questions.size());
    for (int q = 1; q <= questions.size(); ++q) {
        // The document counts questions and answers from 1 and the lists count from 0, so each
        // read takes one off: question 1 is questions.at(0) and its answer 1 is options.at(0).
        const Question& question = questions.at(q - 1);
        doc.QuestionText(q) = QStringLiteral("Question %1").arg(q);
        doc.QuestionType(q) = question.type;
        doc.QuestionSubscale(q) = question.subscale;
        doc.AnswerCount(q) = Number(question.options.size());
        for (int c = 1; c <= question.options.size(); ++c) {
            doc.AnswerText(q, c) = question.options.at(c - 1).first;
            doc.AnswerValue(q, c) = question.options.at(c - 1).second;
        }
    }
    return doc;
}

// Returns the optional rather than the bare span, because a QTest row accepts a value only if its
// type is exactly that of the column, and the columns hold std::optional<ScoreSpan>.
std::optional<ScoreSpan> Span(qint64 low, qint64 high) {
    return ScoreSpan{low, high};
}

// pdftotext's reading of the PDF at path, with the given options.
QString PdfToText(const QString& path, const QStringList& options = {}) {
    QProcess p;
    // The options come before the path, and the final "-" sends the text to standard output
    // instead of to a file beside the PDF.
    p.start(QStringLiteral("pdftotext"),
            options +
                QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A program that does not start, runs over 30 seconds, crashes or exits with an error gives an
    // empty string. Callers see that as a PDF without text, so their checks fail instead of
    // hanging.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each page's text (pdftotext -layout), runs of white space as one space.
QStringList PdfPages(const QString& path) {
    // Spaces and tabs only, not line ends: the tests match whole table rows with ^ and $, so the
    // lines of the page have to survive.
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    QStringList pages = PdfToText(path, {QStringLiteral("-layout")}).split(QLatin1Char('\f'));
    // pdftotext closes each page with a form feed, so the split leaves one empty part after the
    // last page. When the reading failed, that part is the only one and the list comes back empty.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    for (QString& page : pages) {
        QStringList lines = page.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            // With columns squeezed to one space and the ends trimmed, a table row reads as "Sleep
            // 3 3–6 1–3" wherever the layout put its cells.
            line = line.replace(spaces, QStringLiteral(" ")).trimmed();
        }
        page = lines.join(QLatin1Char('\n'));
    }
    return pages;
}

// A results table of the given columns; "" is an empty cell, any other
// text a number.
ResultsTable NormTable(const QStringList& headers, const QList<QStringList>& rows) {
    ResultsTable table;
    table.title = QStringLiteral("Stress Check");
    // A first column "Client" is put before the given headers, and each row gets a matching first
    // cell "Client 1", "Client 2" and so on. The rows passed in must therefore hold cells for the
    // given headers only.
    table.headers = QStringList{QStringLiteral("Client")} + headers;
    int n = 0;
    for (const QStringList& row : rows) {
        QList<CellValue> cells{CellValue::Text(QStringLiteral("Client %1").arg(++n))};
        for (const QString& cell : row) {
            // An empty string becomes a cell without a value, not the number 0. The tests need the
            // difference: a session with no score is left out of a comparison, while one that
            // scored 0 counts.
            cells.append(cell.isEmpty() ? CellValue() : CellValue::Number(cell.toDouble()));
        }
        table.appendRow(cells);
    }
    // Runs once all rows are in, so the columns are classified with their cells present. Calling
    // it before the loop would classify a table without rows.
    ClassifyColumns(table);
    return table;
}

// A session's scores: Sleep 3, Tension 1, Total Score 4.
PdfReportContent StressContent() {
    PdfReportContent content;
    content.title = QStringLiteral("Stress Check");
    content.client = QStringLiteral("Zoë");
    content.reportText = QStringLiteral("STRESS CHECK REPORT") + LineBreak;
    // Sleep 3 and the total 4 fall in the second band and Tension 1 in the first, so the table
    // rows expected further down show both 3–6 and 0–2. No percentile is set here;
    // AddNormPercentiles fills them in.
    const QList<ScoreBand> bands = {{0, 2, QStringLiteral("Low.")}, {3, 6, QStringLiteral("High.")}};
    content.scores = {{QStringLiteral("Sleep"), 3, bands, Span(1, 3), false, {}},
                      {QStringLiteral("Tension"), 1, bands, Span(1, 3), false, {}},
                      {QStringLiteral("Total Score"), 4, bands, Span(2, 6), true, {}}};
    return content;
}

// The whole text as one line of words.
QString Words(const QString& text) {
    // Unlike PdfPages this takes line ends too, so a sentence that the PDF wraps over two lines
    // can be found as one string. The copy is needed because replace changes the string it is
    // called on.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString(text).replace(space, QStringLiteral(" ")).trimmed();
}

// The tests that read the text layer call this and skip when the tool is missing, so the tests of
// the plain model still run on such a machine.
bool HavePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Saves content as an A4 PDF in dir; also into $QUILLET_SCREENSHOTS when set,
// to be looked at.
QString SavePdf(const QTemporaryDir& dir, const QString& name, const PdfReportContent& content) {
    const QString path = dir.filePath(name);
    const SaveResult saved = SavePdfReport(path, content, QPageSize(QPageSize::A4));
    // A failed save is reported as a warning and returned as an empty path. Callers have to check
    // the path before they read the file.
    if (!saved.ok) {
        qWarning("%s", qPrintable(saved.reason));
        return {};
    }
    if (const QString shots = qEnvironmentVariable("QUILLET_SCREENSHOTS"); !shots.isEmpty()) {
        // QFile::copy does not overwrite, so the file of an earlier run has to go first or the old
        // picture would stay. The results of both calls are ignored, as the copy is only for
        // looking at and no test depends on it.
        QFile::remove(shots + QLatin1Char('/') + name);
        QFile::copy(path, shots + QLatin1Char('/') + name);
    }
    return path;
}

// Words with ff, fi and ffi in them, the letter pairs that fonts like to join into one sign. The
// long report must give them back letter by letter.
const QString StudyWords = QStringLiteral("different approaches to find a quiet office");

// A study-skills test of 14 sub-scales (or more), two questions each valued
// 0 to 4, three ranges per sub-scale whose texts begin with the same words.
TestDocument StudyTest(int subscales) {
    TestDocument doc;
    doc.TestTitle = QStringLiteral("Study Habits");
    doc.TestIntroduction =
        QStringLiteral("This questionnaire looks at %1 and at how you work.").arg(StudyWords) + LineBreak;
    // Thirty paragraphs of about two lines each push the report over several pages, which the
    // tests of long reports rely on.
    for (int i = 0; i < 30; ++i) {
        doc.TestIntroduction +=
            QStringLiteral("Paragraph %1 of the introduction, long enough to run over the "
                           "width of the page and wrap onto a second line of its own.")
                .arg(i + 1) +
            LineBreak;
    }
    doc.TestInstructions = QStringLiteral("Answer every question.");
    for (int flag : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14}) {
        doc.ReportOptions(flag) = true;
    }
    doc.SubscaleCount = Number(subscales);
    // Sub-scale s owns questions 2s - 1 and 2s. StudyAnswers relies on the same numbering, so the
    // two have to change together.
    doc.QuestionCount = Number(subscales * 2);
    for (int s = 1; s <= subscales; ++s) {
        doc.SubscaleName(s) = QStringLiteral("Study area %1").arg(s);
        doc.SubscaleAnalysisCount(s) = 3;
        // The ranges cover 0 to 8 without a gap or an overlap. Two questions of 0 to 4 can reach
        // no other score, so each score has exactly one analysis text.
        const struct {
            Number low, high;
            const char* words;
        } ranges[] = {{0, 2, "need work"}, {3, 5, "are sound"}, {6, 8, "are a strength"}};
        for (int r = 1; r <= 3; ++r) {
            doc.SubscaleAnalysisLow(s, r) = ranges[r - 1].low;
            doc.SubscaleAnalysisHigh(s, r) = ranges[r - 1].high;
            // The area's number and the advice number make each text unique: area 2 with its first
            // range gives advice number 21. The tests count occurrences, so two equal texts would
            // spoil the counts.
            doc.SubscaleAnalysisText(s, r) =
                QStringLiteral("Your study skills in area %1 %2: advice number %3 for this area, in full.")
                    .arg(s)
                    .arg(QString::fromLatin1(ranges[r - 1].words))
                    .arg(s * 10 + r);
        }
        for (int k = 0; k < 2; ++k) {
            // For sub-scale 3 this gives questions 5 and 6.
            const int q = (s - 1) * 2 + k + 1;
            doc.QuestionText(q) = QStringLiteral("Question %1 of area %2").arg(k + 1).arg(s);
            doc.QuestionType(q) = OwnChoice;
            doc.QuestionSubscale(q) = Number(s);
            doc.AnswerCount(q) = 5;
            for (int c = 1; c <= 5; ++c) {
                doc.AnswerText(q, c) = QStringLiteral("Option %1").arg(c);
                // Option c is worth c - 1, so option 1 is worth 0 and option 5 is worth 4.
                doc.AnswerValue(q, c) = Number(c - 1);
            }
        }
    }
    doc.TotalAnalysisCount = 2;
    doc.TotalAnalysisLow(1) = 0;
    // The highest total is 8 for each sub-scale, and the two ranges meet in the middle. With 14
    // sub-scales they are 0–56 and 57–112, with 40 they are 0–160 and 161–320.
    doc.TotalAnalysisHigh(1) = Number(subscales * 4);
    doc.TotalAnalysisText(1) = QStringLiteral("Overall your study habits leave room to grow, total advice.");
    doc.TotalAnalysisLow(2) = Number(subscales * 4 + 1);
    doc.TotalAnalysisHigh(2) = Number(subscales * 8);
    doc.TotalAnalysisText(2) = QStringLiteral("Overall your study habits serve you well, total advice.");
    return doc;
}

// Sub-scale s answered with options worth (s mod 5) and 2.
SessionAnswers StudyAnswers(const TestDocument& doc) {
    SessionAnswers answers(doc.QuestionCount);
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        // Option numbers are one above their values, hence the + 1. Sub-scale s scores (s mod 5) +
        // 2: 3 for s = 1, 6 for s = 4 and 2 for s = 5. The scores run from 2 to 6 and so reach all
        // three ranges.
        answers.ChosenOption[(s - 1) * 2 + 1] = Number(s % 5 + 1);
        answers.ChosenOption[(s - 1) * 2 + 2] = 3;
    }
    answers.FurthestAnswered = doc.QuestionCount;
    return answers;
}

// The client's name has an accent and an ffi in it. The report's own title block writes it in
// capitals and the PDF's heading as typed, which lets the tests tell the two apart.
PdfReportContent StudyReport(int subscales) {
    const TestDocument doc = StudyTest(subscales);
    return PdfReportForSession(doc, StudyAnswers(doc),
                               {QStringLiteral("Zoë Office"), QStringLiteral("Desk Five")}, ReportFormat{},
                               {QStringLiteral("9:26:53 AM"), QStringLiteral("3/14/26")});
}

} // namespace

// Makes the types known to Qt's meta-type system, through which QTest stores the data columns. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Question>)
Q_DECLARE_METATYPE(std::optional<ScoreSpan>)

class TestPdfReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs slots by name: the one ending in _data fills the table, then the one without
    // the ending runs once for each row. Renaming one of a pair without the other breaks the link.
    void possibleScores_data();
    void possibleScores();
    void chartScaleAndBars_data();
    void chartScaleAndBars();
    void bandLabels_data();
    void bandLabels();
    void headingLinesAreTheReports();
    void textLayerHoldsTheLettersAsWritten();
    void longReportSaysEachTextOnce();
    void headersHeadEveryPageTheyRunOnto();
    void textKeepsItsSizeOverPageBreaks();
    void normPercentiles_data();
    void normPercentiles();
    void percentileColumnOnlyWithANormGroup();
};

void TestPdfReport::possibleScores_data() {
    QTest::addColumn<QList<Question>>("questions");
    QTest::addColumn<std::optional<ScoreSpan>>("one");
    QTest::addColumn<std::optional<ScoreSpan>>("two");
    QTest::addColumn<std::optional<ScoreSpan>>("total");
    // The options are worth 1, 3, 0 and 5. A question with a and b can give 1 to 3, one with c and
    // d 0 to 5.
    const QPair<QString, Number> a{QStringLiteral("a"), 1}, b{QStringLiteral("b"), 3},
        c{QStringLiteral("c"), 0}, d{QStringLiteral("d"), 5};
    // Sub-scale 1 adds its two questions: at least 1 + 0 = 1 and at most 3 + 5 = 8. Sub-scale 2
    // has 1 to 3 from its single question, and the total adds both: 2 to 11.
    QTest::newRow("sums of the lowest and highest")
        << QList<Question>{{OwnChoice, 1, {a, b}}, {OwnChoice, 1, {c, d}}, {OwnChoice, 2, {a, b}}}
        << Span(1, 8) << Span(1, 3) << Span(2, 11);
    // Sub-scale 2 has no question here, and the answer to that is no span at all, not a span from
    // 0 to 0.
    QTest::newRow("negative values")
        << QList<Question>{{OwnChoice, 1, {{QStringLiteral("x"), -4}, {QStringLiteral("y"), 2}}}}
        << Span(-4, 2) << std::optional<ScoreSpan>() << Span(-4, 2);
    // If the option without text were counted, the upper end would be 99 instead of 3.
    QTest::newRow("an option without text is never offered")
        << QList<Question>{{OwnChoice, 1, {a, {QString(), 99}, b}}} << Span(1, 3)
        << std::optional<ScoreSpan>() << Span(1, 3);
    // Sub-scale 2 has questions, but none that can score, and that counts the same as having none.
    QTest::newRow("text questions add nothing")
        << QList<Question>{{ShortAnswer, 2, {}}, {LongAnswer, 2, {}}, {OwnChoice, 1, {a, b}}} << Span(1, 3)
        << std::optional<ScoreSpan>() << Span(1, 3);
    // Neither 0 nor 7 is a sub-scale of this document, yet both questions count towards the total:
    // 0 + 1 = 1 up to 5 + 3 = 8.
    QTest::newRow("no sub-scale: the total only")
        << QList<Question>{{OwnChoice, 0, {c, d}}, {OwnChoice, 7, {a, b}}} << std::optional<ScoreSpan>()
        << std::optional<ScoreSpan>() << Span(1, 8);
    QTest::newRow("no question") << QList<Question>{} << std::optional<ScoreSpan>()
                                 << std::optional<ScoreSpan>() << std::optional<ScoreSpan>();
}

void TestPdfReport::possibleScores() {
    QFETCH(QList<Question>, questions);
    QFETCH(std::optional<ScoreSpan>, one);
    QFETCH(std::optional<ScoreSpan>, two);
    QFETCH(std::optional<ScoreSpan>, total);
    const TestDocument doc = DocumentOf(questions);
    QCOMPARE(PossibleSubscaleScores(doc, 1), one);
    QCOMPARE(PossibleSubscaleScores(doc, 2), two);
    QCOMPARE(PossibleTotalScores(doc), total);
    // A number above the document's SubscaleCount gives no span, whatever the questions are.
    QCOMPARE(PossibleSubscaleScores(doc, 3), std::optional<ScoreSpan>());
}

void TestPdfReport::chartScaleAndBars_data() {
    QTest::addColumn<std::optional<ScoreSpan>>("possible");
    QTest::addColumn<QList<ScoreBand>>("bands");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<ScoreSpan>("scale");
    QTest::addColumn<double>("baseX"); // in a plot from 0 to 600
    QTest::addColumn<double>("scoreX");
    const QList<ScoreBand> studyBands = {
        {0, 2, QStringLiteral("a")}, {3, 5, QStringLiteral("b")}, {6, 8, QStringLiteral("c")}};
    // Positions follow (score - low) / (high - low) * 600. Here that is 4 / 8 * 600 = 300, and the
    // bar begins at the left edge, where zero is.
    QTest::newRow("the scores the test allows")
        << Span(0, 8) << studyBands << qint64(4) << ScoreSpan{0, 8} << 0.0 << 300.0;
    // The total is not its own scale: a total of 4 of 2..6 stands halfway.
    QTest::newRow("a total is not always full")
        << Span(2, 6) << QList<ScoreBand>{{0, 6, QStringLiteral("low")}} << qint64(4) << ScoreSpan{2, 6}
        << 0.0 << 300.0;
    // The second range ends at 999 while the test allows 12 at most. The scale stays 0 to 12, so 6
    // stands at 300, and the band has to be cut off at the plot's edge.
    QTest::newRow("a range beyond the scores allowed does not stretch it")
        << Span(0, 12) << QList<ScoreBand>{{0, 4, QStringLiteral("a")}, {5, 999, QStringLiteral("b")}}
        << qint64(6) << ScoreSpan{0, 12} << 0.0 << 300.0;
    // Without possible scores the scale runs from the lowest to the highest end of the ranges, 10
    // to 30. The score 25 stands at 15 / 20 * 600 = 450.
    QTest::newRow("unknown: the ranges' span")
        << std::optional<ScoreSpan>()
        << QList<ScoreBand>{{10, 20, QStringLiteral("a")}, {21, 30, QStringLiteral("b")}} << qint64(25)
        << ScoreSpan{10, 30} << 0.0 << 450.0;
    QTest::newRow("unknown, no ranges: zero to the score")
        << std::optional<ScoreSpan>() << QList<ScoreBand>{} << qint64(7) << ScoreSpan{0, 7} << 0.0 << 600.0;
    // Zero lies halfway along -10 to 10, at 300, and -5 lies at 5 / 20 * 600 = 150. The bar
    // therefore runs to the left of its start.
    QTest::newRow("bars start from zero inside the scale")
        << Span(-10, 10) << QList<ScoreBand>{} << qint64(-5) << ScoreSpan{-10, 10} << 300.0 << 150.0;
    // Zero is off the scale, so the bar starts at -2, the right edge, and runs left to (-5 + 8) /
    // 6 * 600 = 300.
    QTest::newRow("all negative: from the end nearest zero")
        << Span(-8, -2) << QList<ScoreBand>{} << qint64(-5) << ScoreSpan{-8, -2} << 600.0 << 300.0;
    // The score 1 lies below the allowed 2 to 6, so the low end moves down to 1. The score then
    // stands on the left edge, where the bar also starts, and the bar has no length.
    QTest::newRow("an unfinished session below the scale widens it")
        << Span(2, 6) << QList<ScoreBand>{} << qint64(1) << ScoreSpan{1, 6} << 0.0 << 0.0;
    // With equal ends the position would be a division by zero, so the scale is widened to 0 to 1.
    QTest::newRow("a scale of one score")
        << Span(0, 0) << QList<ScoreBand>{} << qint64(0) << ScoreSpan{0, 1} << 0.0 << 0.0;
}

void TestPdfReport::chartScaleAndBars() {
    QFETCH(std::optional<ScoreSpan>, possible);
    QFETCH(QList<ScoreBand>, bands);
    QFETCH(qint64, score);
    QFETCH(ScoreSpan, scale);
    QFETCH(double, baseX);
    QFETCH(double, scoreX);
    const ScoreLine line{QStringLiteral("S"), score, bands, possible, false, {}};
    QCOMPARE(ChartScale(line), scale);
    // The plot starts at 0 and is 600 wide, which the expected positions in the rows depend on.
    // The top of 5 and the height of 20 play no part in the checks.
    const QRectF plot(0, 5, 600, 20);
    const ScoreChartGeometry g = ComputeScoreChart(line, plot);
    QCOMPARE(g.scaleLow, double(scale.low));
    QCOMPARE(g.scaleHigh, double(scale.high));
    // QCOMPARE compares doubles by relative difference. Where the row expects 0 there is no
    // leeway, and only exactly 0 passes.
    QCOMPARE(g.baseX, baseX);
    QCOMPARE(g.scoreX, scoreX);
    // Every band within the plot; those that hold the score hold its mark.
    QCOMPARE(g.bands.size(), bands.size());
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const QRectF& band = g.bands.at(i);
        QVERIFY(band.left() >= plot.left() && band.right() <= plot.right());
        // Both sides have to agree for each band. With score 4 and bands 0–2, 3–5 and 6–8, the
        // mark must lie in the middle band and outside the other two. A band that holds the score
        // must also have some width.
        const bool holds = score >= bands.at(i).low && score <= bands.at(i).high;
        QCOMPARE(band.width() > 0 && g.scoreX >= band.left() && g.scoreX <= band.right(), holds);
    }
}

void TestPdfReport::bandLabels_data() {
    QTest::addColumn<QList<ScoreBand>>("bands");
    QTest::addColumn<QStringList>("labels");
    // The first label is unique after its fourth word, "need". The other two share "are" and need
    // a fifth word. The mark "…" appears only where words were left out, so "are good", the end of
    // its text, has none.
    QTest::newRow("same first words: as many more as tell them apart")
        << QList<ScoreBand>{{0, 4, QStringLiteral("Your study skills need work")},
                            {5, 9, QStringLiteral("Your study skills are good")},
                            {10, 12, QStringLiteral("Your study skills are excellent, keep going")}}
        << QStringList{QStringLiteral("0–4 Your study skills need…"),
                       QStringLiteral("5–9 Your study skills are good"),
                       QStringLiteral("10–12 Your study skills are excellent,…")};
    // The shorter text is shown whole and cannot grow any further, so the longer one takes a
    // fourth word to differ from it.
    QTest::newRow("one text the start of another")
        << QList<ScoreBand>{{0, 4, QStringLiteral("Your study skills")},
                            {5, 9, QStringLiteral("Your study skills need a second look")}}
        << QStringList{QStringLiteral("0–4 Your study skills"),
                       QStringLiteral("5–9 Your study skills need…")};
    // No number of words could separate these two, so the labels stay at the full text and differ
    // only by their numbers.
    QTest::newRow("the same text: the ranges tell them apart")
        << QList<ScoreBand>{{0, 4, QStringLiteral("Fine")}, {5, 9, QStringLiteral("Fine")}}
        << QStringList{QStringLiteral("0–4 Fine"), QStringLiteral("5–9 Fine")};
    // Three words are shown even where the first one would be enough. A text of only two words is
    // shown whole, without "…".
    QTest::newRow("short and distinct texts: three words")
        << QList<ScoreBand>{{2, 5, QStringLiteral("good sleep")},
                            {6, 9, QStringLiteral("Sleep is poor; see a doctor")}}
        << QStringList{QStringLiteral("2–5 good sleep"), QStringLiteral("6–9 Sleep is poor;…")};
    // Equal ends give a single number, and a negative end changes the dash to "to". A range given
    // as 9, 7 is put in order, and one without text shows only its numbers. Only the first line of
    // a text is used, with "…" to show that more follows.
    QTest::newRow("one score, negative, reversed, no text, second line")
        << QList<ScoreBand>{{3, 3, QStringLiteral("three")},
                            {-5, -1, QStringLiteral("below")},
                            {9, 7, QStringLiteral("high")},
                            {10, 11, QString()},
                            {12, 14, QStringLiteral("Fine\r\nNothing to do")},
                            {-2, 3, QStringLiteral("across zero")}}
        << QStringList{QStringLiteral("3 three"),     QStringLiteral("-5 to -1 below"),
                       QStringLiteral("7–9 high"),    QStringLiteral("10–11"),
                       QStringLiteral("12–14 Fine…"), QStringLiteral("-2 to 3 across zero")};
}

void TestPdfReport::bandLabels() {
    QFETCH(QList<ScoreBand>, bands);
    QFETCH(QStringList, labels);
    // The bands go in as one list because each label depends on the others: how many words it
    // needs is decided by its neighbours.
    QCOMPARE(ChartBandLabels(bands), labels);
}

void TestPdfReport::headingLinesAreTheReports() {
    // The lines the PDF's heading stands for are the report's own lines.
    const TestDocument doc = StudyTest(2);
    const PdfReportContent content =
        PdfReportForSession(doc, StudyAnswers(doc), {QStringLiteral("Ann"), QStringLiteral("Desk")},
                            ReportFormat{}, {QStringLiteral("09:26:53"), QStringLiteral("14/03/2026")});
    // The comparison is exact, down to the space before FOR and the three spaces between time and
    // date. These lines have to equal lines of the report text letter for letter.
    QCOMPARE(content.headingLines,
             (QStringList{QStringLiteral("STUDY HABITS REPORT"), QStringLiteral(" FOR ANN"),
                          QStringLiteral("Test administered by Desk"),
                          QStringLiteral("TEST COMPLETED: 09:26:53   14/03/2026")}));
    const QStringList lines = content.reportText.split(LineBreak);
    for (const QString& line : content.headingLines) {
        // Compares whole lines, not parts of lines. Each heading line has to be there exactly
        // once, so that it can be matched to a single line of the report.
        QCOMPARE(lines.count(line), 1);
    }
}

void TestPdfReport::textLayerHoldsTheLettersAsWritten() {
    if (!HavePoppler()) {
        QSKIP("pdftotext is not installed (poppler-utils)");
    }
    const QString arabic = QStringLiteral("مرحبا بالعالم");
    const QString latin = QStringLiteral("different find office affluent fluffy");
    // Four lines: the Latin words, the Arabic alone, Arabic between Latin words, and a name with a
    // separate accent. The Arabic appears twice, which the count near the end expects.
    const QString text = latin + LineBreak + arabic + LineBreak + QStringLiteral("Zoë ") + arabic +
                         QStringLiteral(" office") + LineBreak +
                         // A letter and its accent typed apart read as the one letter.
                         QStringLiteral("Zoe\u0308") + LineBreak;
    QTemporaryDir dir;
    const QString path =
        SavePdf(dir, QStringLiteral("letters.pdf"), PdfReportForText(QStringLiteral("Offices"), text));
    QVERIFY(!path.isEmpty());
    const QString read = PdfToText(path);
    QVERIFY(!read.isEmpty());
    // These code points are the ready-made Latin ligatures such as the single sign for ffi. If one
    // were in the text layer, a search for "office" would miss the word.
    static const QRegularExpression ligatures(QStringLiteral("[\\x{FB00}-\\x{FB06}]"));
    QVERIFY2(!read.contains(ligatures), qPrintable(read));
    for (const QString& word : latin.split(QLatin1Char(' ')) + QStringList{QStringLiteral("Offices")}) {
        QVERIFY2(read.contains(word), qPrintable(word));
    }
    // The line end matters: the mixed line also has "Zoë", but with a space after it. Only the
    // last line, where e and accent were separate characters, can match here.
    QVERIFY2(read.contains(QStringLiteral("Zoë\n")), qPrintable(read));
    // Comes after the Latin checks, so those have already been made on a machine without an Arabic
    // font.
    if (QFontDatabase::families(QFontDatabase::Arabic).isEmpty()) {
        QSKIP("no font for Arabic is installed");
    }
    // Arabic stays shaped: its letters are drawn in their joining forms,
    // which read back as the letters written.
    static const QRegularExpression joiningForms(QStringLiteral("[\\x{FE70}-\\x{FEFF}]"));
    QVERIFY2(read.contains(joiningForms), qPrintable(read));
    static const QRegularExpression bidiMarks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    // Compatibility normalisation turns the joining forms back into the plain letters. Direction
    // marks are taken out because they could stand between letters and words and break the
    // comparison with the text as written.
    const QString letters = read.normalized(QString::NormalizationForm_KC).remove(bidiMarks);
    QCOMPARE(letters.count(arabic), 2);
    QVERIFY2(letters.contains(QStringLiteral("Zoë ")), qPrintable(letters));
}

void TestPdfReport::longReportSaysEachTextOnce() {
    if (!HavePoppler()) {
        QSKIP("pdftotext is not installed (poppler-utils)");
    }
    const PdfReportContent content = StudyReport(14);
    QTemporaryDir dir;
    const QString path = SavePdf(dir, QStringLiteral("study14.pdf"), content);
    QVERIFY(!path.isEmpty());
    const QStringList pages = PdfPages(path);
    // Makes sure that the report really is long. On one or two pages the checks below would prove
    // little about page breaks.
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    const QString all = Words(pages.join(QLatin1Char('\n')));

    // The heading once; the report's own title block not again.
    QCOMPARE(all.count(QStringLiteral("Client: Zoë Office")), 1);
    QCOMPARE(all.count(QStringLiteral("Administrator: Desk Five")), 1);
    QCOMPARE(all.count(QStringLiteral("Completed: 9:26:53 AM 3/14/26")), 1);
    // The comparison is case-sensitive: the title block of the report text is in capitals, while
    // the heading checked above is not, so only a repeated title block can match.
    QVERIFY(!all.contains(QStringLiteral("STUDY HABITS REPORT")));
    QVERIFY(!all.contains(QStringLiteral("FOR ZOË OFFICE")));
    QVERIFY(!all.contains(QStringLiteral("TEST COMPLETED")));
    QVERIFY(all.contains(StudyWords));
    // Each analysis text the report gives, once; the chart's key names every
    // band by its range and its first words, each once per sub-scale.
    const TestDocument doc = StudyTest(14);
    for (int s = 1; s <= 14; ++s) {
        for (int r = 1; r <= 3; ++r) {
            const QString analysis = doc.SubscaleAnalysisText(s, r);
            // The scores are in sub-scale order with the total last, so sub-scale s is at s - 1.
            // Sub-scale 1 scores 3, and of its three texts only the one for 3–5 may be in the PDF.
            const qint64 score = content.scores.at(s - 1).score;
            const bool given =
                score >= doc.SubscaleAnalysisLow(s, r) && score <= doc.SubscaleAnalysisHigh(s, r);
            QCOMPARE(all.count(analysis), given ? 1 : 0);
        }
        // The word after the number keeps the counts apart: "area 1 need" does not match inside
        // "area 11 need". These labels are expected for all three ranges, whether or not the score
        // lies in them.
        QCOMPARE(all.count(QStringLiteral("0–2 Your study skills in area %1 need…").arg(s)), 1);
        QCOMPARE(all.count(QStringLiteral("3–5 Your study skills in area %1 are sound:…").arg(s)), 1);
        QCOMPARE(all.count(QStringLiteral("6–8 Your study skills in area %1 are a…").arg(s)), 1);
        // The table: name, score, the range that holds it, the scores allowed.
        const QString row = QStringLiteral("Study area %1 %2 ").arg(s).arg(content.scores.at(s - 1).score);
        QVERIFY2(all.contains(row), qPrintable(row));
    }
    // The chart fits one page: it stands there whole, under its heading.
    const QStringList charts = pages.filter(QStringLiteral("Scores against their ranges"));
    QCOMPARE(charts.size(), 1);
    QVERIFY(!charts.first().contains(QStringLiteral("(continued)")));
    for (int s = 1; s <= 14; ++s) {
        QVERIFY(
            Words(charts.first()).contains(QStringLiteral("6–8 Your study skills in area %1 are a…").arg(s)));
    }
    QVERIFY(Words(charts.first()).contains(QStringLiteral("57–112 Overall your study habits serve…")));
    // The total: 30 from the first questions, 28 from the second ones.
    QCOMPARE(content.scores.last().score, 58);
    // The total 58 is just above 56, the end of the first range, so only the second text may
    // appear. The 30 comes from s mod 5 over 14 sub-scales: 10 + 10 + 1 + 2 + 3 + 4.
    QCOMPARE(all.count(QStringLiteral("Overall your study habits serve you well, total advice.")), 1);
    QCOMPARE(all.count(QStringLiteral("Overall your study habits leave room to grow, total advice.")), 0);
    QVERIFY(all.contains(QStringLiteral("Total Score 58 57–112 0–112")));
}

void TestPdfReport::headersHeadEveryPageTheyRunOnto() {
    if (!HavePoppler()) {
        QSKIP("pdftotext is not installed (poppler-utils)");
    }
    // Forty sub-scales: the table and the chart each run over a page break.
    const PdfReportContent content = StudyReport(40);
    QTemporaryDir dir;
    const QString path = SavePdf(dir, QStringLiteral("study40.pdf"), content);
    QVERIFY(!path.isEmpty());
    const QStringList pages = PdfPages(path);
    const QString header = QStringLiteral("Scale Score Range Possible scores");
    // Matches one whole line each: name, score, range and possible scores. The multiline option
    // lets ^ and $ work per line, and it depends on PdfPages having trimmed them. The total allows
    // 0 to 320, which is 40 times 8.
    static const QRegularExpression tableRow(
        QStringLiteral("^(Study area [0-9]+ [0-9]+ [0-9–]+ 0–8|Total Score [0-9]+ [0-9–]+ 0–320)$"),
        QRegularExpression::MultilineOption);
    // Finds the label of the first range, which each sub-scale has once, so one match stands for
    // one sub-scale. The total's first label starts with 0–160 and does not match.
    static const QRegularExpression keyLine(QStringLiteral("^0–2 Your study skills"),
                                            QRegularExpression::MultilineOption);
    int tablePages = 0;
    int chartPages = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QString& page = pages.at(p);
        if (const QRegularExpressionMatch row = tableRow.match(page); row.hasMatch()) {
            ++tablePages;
            const qsizetype at = page.indexOf(header);
            // The first row on the page is the one compared, so the header has to stand above all
            // rows of that page. The next check makes sure that it is not repeated there.
            QVERIFY2(at >= 0 && at < row.capturedStart(), qPrintable(QStringLiteral("page %1").arg(p + 1)));
            QCOMPARE(page.count(header), 1);
        }
        if (const QRegularExpressionMatch key = keyLine.match(page); key.hasMatch()) {
            ++chartPages;
            // The line end belongs to the search: without it, the plain heading would also be
            // found in the one that says "(continued)".
            const QString heading = chartPages == 1
                                        ? QStringLiteral("Scores against their ranges\n")
                                        : QStringLiteral("Scores against their ranges (continued)\n");
            const qsizetype at = page.indexOf(heading);
            QVERIFY2(at >= 0 && at < key.capturedStart(), qPrintable(QStringLiteral("page %1").arg(p + 1)));
        }
    }
    // Without these two checks the loop could pass without having seen a page break, or even a
    // single row.
    QVERIFY2(tablePages >= 2, qPrintable(QString::number(tablePages)));
    QVERIFY2(chartPages >= 2, qPrintable(QString::number(chartPages)));
    // Every row of the table, and every scale's key, once.
    const QString all = pages.join(QLatin1Char('\n'));
    for (int s = 1; s <= 40; ++s) {
        const QRegularExpression row(QStringLiteral("^Study area %1 [0-9]+ [0-9–]+ 0–8$").arg(s),
                                     QRegularExpression::MultilineOption);
        // A row lost at a page break would count 0, and one drawn on both pages would count 2.
        QCOMPARE(int(all.count(row)), 1);
    }
    QCOMPARE(int(all.count(keyLine)), 40);
}

void TestPdfReport::textKeepsItsSizeOverPageBreaks() {
    if (!HavePoppler()) {
        QSKIP("pdftotext is not installed (poppler-utils)");
    }
    // 150 lines run over several pages; each word's box is as tall on every
    // page, and not as small as the page's foot.
    QString text;
    for (int i = 1; i <= 150; ++i) {
        text += QStringLiteral("Line %1 of a long report").arg(i) + LineBreak;
    }
    QTemporaryDir dir;
    const QString path =
        SavePdf(dir, QStringLiteral("long.pdf"), PdfReportForText(QStringLiteral("Long"), text));
    QVERIFY(!path.isEmpty());
    // With this option pdftotext writes a page tag for each page and, inside it, a word tag with
    // the corners of the box around each word.
    const QString boxes = PdfToText(path, {QStringLiteral("-bbox")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QMap<QString, QList<double>> heights; // by word
    int page = 0;
    QMap<int, int> linesOnPage;
    // The first part is what stands before the first page tag, so the counter is 0 there and
    // equals the page number from then on.
    for (const QString& part : boxes.split(QStringLiteral("<page "))) {
        for (auto it = word.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The height is yMax less yMin, the fourth and second captures. The fifth is the word
            // itself.
            const double h = m.captured(4).toDouble() - m.captured(2).toDouble();
            heights[m.captured(5)].append(h);
            if (m.captured(5) == QStringLiteral("report")) {
                // Each line of the text has the word "report" once, so this counts lines. A page
                // gets an entry only if it has such a line, which makes the size of the map the
                // number of pages the text runs over.
                ++linesOnPage[page];
            }
        }
        ++page;
    }
    QVERIFY2(linesOnPage.size() >= 3, qPrintable(QString::number(linesOnPage.size())));
    const QList<double> body = heights.value(QStringLiteral("report"));
    // One box for each of the 150 lines. It also makes sure that the list is not empty before
    // first() is called on it below.
    QCOMPARE(body.size(), 150);
    // Takes the word "Page" from the foot as the measure. If it is not found the value is 0 and
    // the next check fails.
    const double footer = heights.value(QStringLiteral("Page")).value(0);
    QVERIFY(footer > 0);
    for (double h : body) {
        QVERIFY2(std::fabs(h - body.first()) < 0.01, qPrintable(QString::number(h)));
    }
    QVERIFY2(body.first() > footer * 1.2, qPrintable(QStringLiteral("%1 %2").arg(body.first()).arg(footer)));
}

void TestPdfReport::normPercentiles_data() {
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("percentiles"); // Sleep 3, Tension 1, Total Score 4
    QTest::addColumn<QStringList>("reasons");     // the note's lines after the first two
    // The columns stand in another order than the scores, which are Sleep, Tension, Total Score.
    // The right results can come only from matching by heading, not by position.
    const QStringList all = {QStringLiteral("Total Score"), QStringLiteral("Sleep"),
                             QStringLiteral("Tension")};
    // Sleep 3 against 1, 3, 3, 5 has one below and two equal: (1 + 2 / 2) / 4 = 50. Tension 1
    // against 1, 1, 2, 4 has none below and two equal: 1 / 4 = 25.
    QTest::newRow("ties count half") << all
                                     << QList<QStringList>{{u"2"_s, u"1"_s, u"1"_s},
                                                           {u"4"_s, u"3"_s, u"1"_s},
                                                           {u"4"_s, u"3"_s, u"2"_s},
                                                           {u"6"_s, u"5"_s, u"4"_s}}
                                     << QStringList{u"50.0"_s, u"25.0"_s, u"50.0"_s} << QStringList{};
    // With no ties the ends of the scale can be reached: nobody below gives 0, and everybody below
    // gives 100.
    QTest::newRow("above and below everyone")
        << all
        << QList<QStringList>{{u"1"_s, u"7"_s, u"4"_s}, {u"2"_s, u"9"_s, u"2"_s}, {u"3"_s, u"8"_s, u"5"_s}}
        << QStringList{u"0.0"_s, u"0.0"_s, u"100.0"_s} << QStringList{};
    // The heading " Sleep " has spaces around it and is still matched. Sleep 3 has one of the
    // three sessions, the one with 2, below it: 33.3.
    QTest::newRow("a missing column")
        << QStringList{QStringLiteral("Total Score"), QStringLiteral(" Sleep ")}
        << QList<QStringList>{{u"3"_s, u"2"_s}, {u"5"_s, u"4"_s}, {u"9"_s, u"6"_s}}
        << QStringList{u"33.3"_s, u"n/a"_s, u"33.3"_s}
        << QStringList{QStringLiteral(
               "Tension: n/a, 'norms.exl' has no column of scores headed \u201cTension\u201d.")};
    // Sleep is compared with 1, 5 and 3 only: (1 + 1 / 2) / 3 = 50. Tension has a single score,
    // which is too few for a percentile. The 0 there is a real score, unlike the empty cells.
    QTest::newRow("sessions without a score are left out")
        << all
        << QList<QStringList>{{u"1"_s, u"1"_s, u""_s},
                              {u"5"_s, u""_s, u""_s},
                              {u"8"_s, u"5"_s, u"0"_s},
                              {u"9"_s, u"3"_s, u""_s}}
        << QStringList{u"50.0"_s, u"n/a"_s, u"25.0"_s}
        << QStringList{QStringLiteral("Sleep: against the 3 sessions with a score for it."),
                       QStringLiteral("Tension: n/a, only 1 session of 'norms.exl' has a score for it.")};
    // A heading whose cells are all empty is treated like a missing column. The other two show
    // that two sessions are enough for a percentile.
    QTest::newRow("a column without any score")
        << all << QList<QStringList>{{u"1"_s, u"1"_s, u""_s}, {u"5"_s, u"4"_s, u""_s}}
        << QStringList{u"50.0"_s, u"n/a"_s, u"50.0"_s}
        << QStringList{QStringLiteral(
               "Tension: n/a, 'norms.exl' has no column of scores headed \u201cTension\u201d.")};
}

void TestPdfReport::normPercentiles() {
    QFETCH(QStringList, headers);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, percentiles);
    QFETCH(QStringList, reasons);
    PdfReportContent content = StressContent();
    AddNormPercentiles(content, NormTable(headers, rows), QStringLiteral("norms.exl"));
    QStringList shown;
    for (const ScoreLine& line : content.scores) {
        shown.append(PercentileText(line.percentile));
    }
    QCOMPARE(shown, percentiles);
    // value(0) gives an empty string if there is no note, so the comparison fails cleanly where
    // at(0) would stop the program. The number counts all sessions of the group, also those
    // without some of the scores.
    QCOMPARE(content.normNote.value(0),
             QStringLiteral("Percentiles against %1 sessions of 'norms.exl'.").arg(rows.size()));
    // Skips the line with the number of sessions and the one that explains a percentile. What
    // remains are the notes on single scores, and there must be none where all went well.
    QCOMPARE(content.normNote.mid(2), reasons);
}

void TestPdfReport::percentileColumnOnlyWithANormGroup() {
    // An empty group gives no number at all, and says why.
    PdfReportContent empty = StressContent();
    AddNormPercentiles(empty, NormTable({QStringLiteral("Total Score")}, {}), QStringLiteral("none.exl"));
    for (const ScoreLine& line : empty.scores) {
        QVERIFY(!line.percentile.has_value());
    }
    QCOMPARE(empty.normNote,
             QStringList{QStringLiteral("No percentiles: the norm group 'none.exl' holds no sessions.")});
    // A text without scores has no table to hold percentiles.
    PdfReportContent text = PdfReportForText(QStringLiteral("Notes"), QStringLiteral("Line") + LineBreak);
    // The group has two sessions, so it is the lack of scores in the report that keeps the note
    // empty here, not the group.
    AddNormPercentiles(text, NormTable({QStringLiteral("Total Score")}, {{u"1"_s}, {u"2"_s}}),
                       QStringLiteral("n.exl"));
    QVERIFY(text.normNote.isEmpty());

    // Percentiles set on the lines show only with the note: without a norm
    // group the PDF is the one it always was.
    PdfReportContent plain = StressContent();
    PdfReportContent unnoted = StressContent();
    unnoted.scores[0].percentile = 12.5;
    QString error;
    // The creation date is written into the PDF and can differ between two runs of the same
    // content, so it is cut out before the bytes are compared.
    static const QRegularExpression dates(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    auto render = [&](const PdfReportContent& content) {
        // Latin-1 turns each byte into exactly one character, so binary parts of the PDF are kept
        // and compared as well.
        QString bytes = QString::fromLatin1(RenderPdfReport(content, QPageSize(QPageSize::A4), &error));
        return bytes.replace(dates, QString());
    };
    const QString plainBytes = render(plain);
    // Has to come before the comparisons: two failed renderings would both be empty and would
    // count as equal.
    QVERIFY2(!plainBytes.isEmpty(), qPrintable(error));
    QCOMPARE(render(unnoted), plainBytes);

    PdfReportContent normed = StressContent();
    // There is no column for Tension, so this one report shows both percentiles and an n/a with
    // its reason.
    const ResultsTable group =
        NormTable({QStringLiteral("Total Score"), QStringLiteral("Sleep")},
                  {{u"2"_s, u"1"_s}, {u"4"_s, u"3"_s}, {u"4"_s, u"3"_s}, {u"6"_s, u"5"_s}});
    AddNormPercentiles(normed, group, QStringLiteral("Clinic 2026.exl"));
    QVERIFY(render(normed) != plainBytes);
    // The comparisons of bytes above need no outside tool and have already been made when this
    // skips.
    if (!HavePoppler()) {
        QSKIP("pdftotext (poppler-utils) is not installed");
    }
    QTemporaryDir dir;
    const QString withNorms = SavePdf(dir, QStringLiteral("norms.pdf"), normed);
    const QString without = SavePdf(dir, QStringLiteral("no-norms.pdf"), plain);
    QVERIFY(!withNorms.isEmpty() && !without.isEmpty());
    const QStringList pages = PdfPages(withNorms);
    QCOMPARE(pages.size(), 1);
    const QStringList lines = pages.first().split(QLatin1Char('\n'));
    // Each of these has to be a whole line of the page, so an extra or missing cell is noticed.
    for (const QString& wanted :
         {QStringLiteral("Scale Score Range Possible scores Percentile"),
          QStringLiteral("Sleep 3 3–6 1–3 50.0"), QStringLiteral("Tension 1 0–2 1–3 n/a"),
          QStringLiteral("Total Score 4 3–6 2–6 50.0")}) {
        QVERIFY2(lines.contains(wanted), qPrintable(pages.first()));
    }
    const QString words = Words(pages.first());
    // The note's sentences may wrap, so they are looked for in the joined words rather than in
    // single lines.
    for (const QString& wanted :
         {QStringLiteral("Percentiles against 4 sessions of 'Clinic 2026.exl'."),
          QStringLiteral("A percentile is the share of those sessions that scored lower, plus half the share "
                         "that scored the same."),
          QStringLiteral(
              "Tension: n/a, 'Clinic 2026.exl' has no column of scores headed \u201cTension\u201d.")}) {
        QVERIFY2(words.contains(wanted), qPrintable(words));
    }
    // The note stands under the table, before the chart.
    QVERIFY(words.indexOf(QStringLiteral("Percentiles against")) >
            words.indexOf(QStringLiteral("Total Score 4")));
    QVERIFY(words.indexOf(QStringLiteral("Percentiles against")) <
            words.indexOf(QStringLiteral("Scores against their ranges")));
    const QString plainWords = Words(PdfPages(without).join(QLatin1Char(' ')));
    // The first row follows straight after "Possible scores", so no further column heading can
    // stand between them.
    QVERIFY(plainWords.contains(QStringLiteral("Scale Score Range Possible scores Sleep 3")));
    // Without its first letter the word is found both as "Percentile" and as "percentile".
    QVERIFY(!plainWords.contains(QStringLiteral("ercentile")));
}

// The main function made here creates the application object that Qt needs before fonts can be
// used. The moc output is included after it because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestPdfReport)
#include "test_pdfreport.moc"
