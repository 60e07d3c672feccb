// quillet-tool html, run as a test author runs it.
#include "support/processes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using quillet::ProcessRun;
using quillet::RunProcess;

namespace {

using Run = ProcessRun;

Run tool(const QStringList& args, const QString& folder) {
    return RunProcess(QStringLiteral(QUILLET_TOOL), args, folder, QProcessEnvironment::systemEnvironment(),
                      30000);
}

// WriteOnly empties an existing file first, which is how init() undoes a case that wrote over
// page.html. A short write counts as a failure. qFatal ends the whole run, because a case started
// without its files would report something misleading.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write");
    }
}

// A file that can't be opened reads as "<missing>" and not as empty bytes, so a comparison tells
// an absent file from an empty one and shows which it was.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Expected only in front of pages written with -o; the page on stdout begins directly with
// newPageStart.
const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
// The title is the one init() puts into t.qvr, with é as its two UTF-8 bytes, and the lang
// attribute is the value given to --lang.
const QByteArray newPageStart =
    "<html lang='en-GB'><head><title>Caf\xC3\xA9</title></head><body bgcolor='#FFFFFF' text='#000080'>";
const QByteArray credit = "<p align='center'>Test Created By <a href='https://quillet.example.org/'>Quillet "
                          "Creator</a></p></body></html>";

} // namespace

// The folder is shared by all cases. Qt Test calls init() before each data row, so every row
// starts from the same four files even after an earlier row has written into page.html. Files that
// init() doesn't write, such as out.html, stay until the object goes.
class TestToolHtml : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void init();
    void page_data();
    void page();
    void failures_data();
    void failures();
    void resultsUrlAndFingerprint();
};

void TestToolHtml::init() {
    QVERIFY(dir.isValid());
    // One question is enough: "Why?" has to turn up where the template says [QUESTION TEXT].
    writeFile(dir.filePath(u"t.qvr"_s), "[TITLE]Caf\xC3\xA9[/TITLE][Q]Why?[QT]2[/QT][/Q]");
    // The two placeholders of the header are filled from --email and --next-page, the section
    // below it from the question. The line break between the two sections isn't part of either and
    // doesn't reach the page.
    writeFile(dir.filePath(u"t.qvm"_s), "[HEADER]<b>[EMAIL] [NEXT PAGE]</b>[/HEADER]\n"
                                        "[SHORT ANSWER]<i>[QUESTION TEXT]</i>[/SHORT ANSWER]");
    // The header is opened but not closed, for the row "section without its end tag".
    writeFile(dir.filePath(u"broken.qvm"_s), "[HEADER]x\n[SHORT ANSWER]y");
    // The line ends are mixed and the end tag appears twice in different case. The rows can thus
    // show that line ends come out as CRLF, that case is ignored in the search and that the first
    // match is taken.
    writeFile(dir.filePath(u"page.html"_s), "<html>\r\n<body>\n<p>mine</p>\n</BODY>\n</body></html>");
}

// Every row uses the same test, template and options, so only the destination and the surroundings
// of the generated text differ.
void TestToolHtml::page_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("written"); // the file to look at, or "" for stdout
    QTest::addColumn<QByteArray>("expected");
    const QStringList base = {u"html"_s, u"t.qvr"_s,       u"--template"_s, u"t.qvm"_s,  u"--email"_s,
                              u"e@x"_s,  u"--next-page"_s, u"n.html"_s,     u"--lang"_s, u"en-GB"_s};
    // The header's text with e@x and n.html filled in, then the question, then two line ends. This
    // stretch is the same in a new page and in an inserted one.
    const QByteArray generated = "<b>e@x n.html</b><i>Why?</i>\r\n\r\n";
    // The parts follow one another as page start, generated text and credit, with one last line
    // end and no byte order mark.
    QTest::newRow("new page on stdout") << base << QString() << newPageStart + generated + credit + "\r\n";
    QTest::newRow("new page written") << base + QStringList{u"-o"_s, u"out.html"_s} << u"out.html"_s
                                      << bom + newPageStart + generated + credit + "\r\n";
    // The search text </body> matches </BODY>, which stands first, and the tag keeps its own
    // capitals. The lone line feeds become CRLF, and two line ends follow the last line although
    // page.html ends without one. No credit is added to a page that isn't new.
    QTest::newRow("inserted before the first end tag, any case")
        << base + QStringList{u"--insert-into"_s, u"page.html"_s, u"--before"_s,
                              u"</body>"_s,       u"-o"_s,        u"o.html"_s}
        << u"o.html"_s
        << bom + "<html>\r\n<body>\r\n<p>mine</p>\r\n" + generated + "</BODY>\r\n</body></html>\r\n\r\n";
    // Input and output are the same file, so the tool must have read the page before it starts to
    // write. The generated text goes directly behind the tag, ahead of the line end that followed
    // it.
    QTest::newRow("inserted after, into the page itself")
        << base + QStringList{u"--insert-into"_s, u"page.html"_s, u"--after"_s,
                              u"<BODY>"_s,        u"-o"_s,        u"page.html"_s}
        << u"page.html"_s
        << bom + "<html>\r\n<body>" + generated + "\r\n<p>mine</p>\r\n</BODY>\r\n</body></html>\r\n\r\n";
}

void TestToolHtml::page() {
    QFETCH(QStringList, args);
    QFETCH(QString, written);
    QFETCH(QByteArray, expected);
    const Run run = tool(args, dir.path());
    // Checked before the status, so that a failing run shows the tool's own message and not just a
    // number.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // An empty name selects stdout. Otherwise the name is looked up in the folder the tool ran in.
    QCOMPARE(written.isEmpty() ? run.out : readFile(dir.filePath(written)), expected);
}

// Status 2 goes with a command line that is wrong in itself, status 1 with a well-formed one whose
// work fails on a file or its content.
void TestToolHtml::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstErrorLine");
    const QStringList base = {u"html"_s, u"t.qvr"_s};
    // The output is a page that already exists, so failures() can see whether a failed run touched
    // it.
    const QStringList out = {u"-o"_s, u"page.html"_s};
    QTest::newRow("missing template") << base + QStringList{u"--template"_s, u"none.qvm"_s} + out << 1
                                      << u"quillet-tool html: Error loading HTML template file: none.qvm"_s;
    QTest::newRow("no template given")
        << base + out << 2 << u"quillet-tool html: --template FILE.qvm is required"_s;
    // This message gives the full path although the command line said broken.qvm, so the expected
    // text is built from the folder.
    QTest::newRow("section without its end tag")
        << base + QStringList{u"--template"_s, u"broken.qvm"_s} + out << 1
        << u"quillet-tool html: I can't find the [/HEADER]tag in the file: "_s +
               dir.filePath(u"broken.qvm"_s);
    QTest::newRow("insertion without a text")
        << base + QStringList{u"--template"_s, u"t.qvm"_s, u"--insert-into"_s, u"page.html"_s} + out << 2
        << u"quillet-tool html: Please enter some text to use as an insertion point (--before TEXT or --after TEXT)"_s;
    // An empty text is answered just like a missing one; an empty string would otherwise match at
    // any place in the page.
    QTest::newRow("insertion text empty")
        << base + QStringList{u"--template"_s, u"t.qvm"_s,   u"--insert-into"_s,
                              u"page.html"_s,  u"--after"_s, QString()} +
               out
        << 2
        << u"quillet-tool html: Please enter some text to use as an insertion point (--before TEXT or --after TEXT)"_s;
    QTest::newRow("insertion text not found")
        << base + QStringList{u"--template"_s, u"t.qvm"_s,    u"--insert-into"_s,
                              u"page.html"_s,  u"--before"_s, u"</head>"_s} +
               out
        << 1 << u"quillet-tool html: Text For Insertion Not Found"_s;
    QTest::newRow("results address given twice")
        << base + QStringList{u"--template"_s, u"t.qvm"_s,         u"--results-url"_s,
                              u"http://a/"_s,  u"--results-url"_s, u"http://b/"_s} +
               out
        << 2 << u"quillet-tool html: --results-url is given twice"_s;
    QTest::newRow("insert-into file missing")
        << base + QStringList{u"--template"_s, u"t.qvm"_s,    u"--insert-into"_s,
                              u"gone.html"_s,  u"--before"_s, u"</body>"_s} +
               out
        << 1 << u"quillet-tool html: The file gone.html cannot be read: the file does not exist"_s;
    // The expected line ends in a colon and a space, which tells failures() to compare only the
    // beginning. The reason that follows comes from the system and isn't fixed here. This row
    // leaves out the usual -o.
    QTest::newRow("output folder missing")
        << base + QStringList{u"--template"_s, u"t.qvm"_s, u"-o"_s, u"no/such/page.html"_s} << 1
        << u"quillet-tool html: cannot write no/such/page.html: "_s;
}

void TestToolHtml::failures() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, firstErrorLine);
    // Taken after init() has rewritten the page and before the tool runs, so it is the state that
    // must survive.
    const QByteArray before = readFile(dir.filePath(u"page.html"_s));
    const Run run = tool(args, dir.path());
    QCOMPARE(run.status, status);
    // Only the first line is compared; whatever the tool prints after it is left open.
    const QString firstLine = QString::fromUtf8(run.err).section(u'\n', 0, 0);
    // For an open-ended row the line must start with the text and also be longer, so a message
    // that stops at the colon without a reason fails.
    if (firstErrorLine.endsWith(u": "_s)) {
        QVERIFY2(firstLine.startsWith(firstErrorLine) && firstLine.size() > firstErrorLine.size(),
                 qPrintable(firstLine));
    } else {
        QCOMPARE(firstLine, firstErrorLine);
    }
    QCOMPARE(run.out, QByteArray());
    // Nothing is written when the page cannot be made.
    QCOMPARE(readFile(dir.filePath(u"page.html"_s)), before);
}

// The page names the test by the SHA-256 of the test as it is saved, and
// takes the results address as an attribute can hold it.
void TestToolHtml::resultsUrlAndFingerprint() {
    // One placeholder stands inside a quoted attribute and the other in plain text, so the
    // escaping of the address can be seen next to the bare fingerprint.
    writeFile(dir.filePath(u"r.qvm"_s),
              "[HEADER]<p data-url=\"[RESULTS URL]\">[TEST FINGERPRINT]</p>[/HEADER]");
    // The format command writes the test in its saved form. The expected fingerprint is worked out
    // here from those bytes, independently of the tool's own figure.
    const Run saved = tool({u"format"_s, u"t.qvr"_s, u"-o"_s, u"saved.qvr"_s}, dir.path());
    QCOMPARE(saved.status, 0);
    const QByteArray fingerprint =
        "sha256:" +
        QCryptographicHash::hash(readFile(dir.filePath(u"saved.qvr"_s)), QCryptographicHash::Sha256).toHex();
    // Both files must give the same fingerprint, so it depends on the test as saved and not on the
    // bytes of the file that was named.
    for (const QString& test : {u"t.qvr"_s, u"saved.qvr"_s}) {
        // The address has a space at each end and an ampersand. The page must hold it without the
        // spaces and with the ampersand as &amp;.
        const Run run = tool({u"html"_s, test, u"--template"_s, u"r.qvm"_s, u"--results-url"_s,
                              u" http://127.0.0.1:8/r?a=1&b=2 "_s, u"--lang"_s, u"en-GB"_s},
                             dir.path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("<p data-url=\"http://127.0.0.1:8/r?a=1&amp;b=2\">" + fingerprint + "</p>"),
                 run.out.constData());
    }
}

QTEST_GUILESS_MAIN(TestToolHtml)
#include "test_toolhtml.moc"
