// quillet-tool serve on 127.0.0.1: the page behind its access code, the
// answers to every kind of submission, and many clients at once.
#include "resultsfilefixtures.h"
#include "workbook/workbookooxml.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>

using namespace quillet;

namespace {

// Holds one parsed answer. The head keeps the status line and the headers up to the blank line,
// and the body is all that follows it. A default-made Response has status 0, which is how a
// refused connection and a request that was not sent both show up in the tests.
struct Response {
    int status = 0; // 0: no answer
    QByteArray head;
    QByteArray body;
    // A body that is not a JSON object gives an empty object rather than an error, so a check on a
    // missing field sees the default passed to toBool or toString.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // A header's value; empty when it is not there.
    QByteArray header(const QByteArray& name) const {
        // Splitting at the newline leaves the carriage return on each line, and trimmed() takes it
        // off. The status line has no colon and is passed over. Names are compared without regard
        // to case, as HTTP requires, and the first match wins.
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
                return line.mid(colon + 1).trimmed();
            }
        }
        return {};
    }
};

// One request on a connection of its own, to 127.0.0.1 only, with a bounded wait.
Response Request(int port, const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                 const QByteArray& headers = {}) {
    Response response;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return response;
    }
    // The 60 seconds bound each single send or receive, not the request as a whole. A call that
    // runs out of time returns -1, which ends its loop below like a closed connection.
    timeval timeout{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection leaves status at 0. ctrlCKeepsEveryRowWhole counts on this to notice
    // that the server has gone.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return response;
    }
    // "Connection: close" matters here: the receive loop knows the end of the answer only by the
    // server closing, as it does not look at Content-Length. Extra headers are pasted in as they
    // are, so each must end with its own \r\n.
    QByteArray request =
        method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    // A POST states its length even when the body is empty, and so does another method that
    // carries a body. A GET or a preflight without one sends neither header.
    if (method == "POST" || !body.isEmpty()) {
        request +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    request += "\r\n" + body;
    // send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // turns a write to a closed connection into an error return; without it SIGPIPE would end the
    // whole test program.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(fd, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            break; // the server may refuse before reading it all
        }
        sent += n;
    }
    QByteArray received;
    char buffer[8192];
    // Zero means the server closed the connection, and a negative value is an error or a timeout.
    // Either way the bytes that did arrive are kept and parsed.
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        received.append(buffer, n);
    }
    ::close(fd);
    // The pattern needs 13 characters, as in "HTTP/1.1 200 ", so the first 20 bytes are enough and
    // a large body is not converted to text for it.
    const QRegularExpressionMatch status =
        QRegularExpression("^HTTP/1\\.1 (\\d{3}) ").match(QString::fromLatin1(received.left(20)));
    if (!status.hasMatch()) {
        return response;
    }
    response.status = status.captured(1).toInt();
    // The four bytes skipped are the blank line itself. If it never arrived, everything counts as
    // head and the body stays empty.
    const qsizetype end = received.indexOf("\r\n\r\n");
    response.head = end < 0 ? received : received.left(end);
    response.body = end < 0 ? QByteArray() : received.mid(end + 4);
    return response;
}

// The server for a test: started on a free port, stopped by SIGTERM.
class Server {
public:
    // Its output goes to a file: a pipe that nobody reads while the clients
    // run would fill up and hold the server.
    explicit Server(const QString& workbook, const QStringList& more = {}) : outputPath(workbook + ".out") {
        process.setStandardOutputFile(outputPath);
        // Port 0 lets the system pick a free port, so servers can run side by side. The real port
        // is then known only from the address the server prints, which is read back below.
        process.start(QStringLiteral(QUILLET_TOOL), QStringList{"serve", StudySkills, "--workbook", workbook,
                                                                "--bind", "127.0.0.1", "--port", "0"} +
                                                        more);
        // On failure port keeps its 0. A constructor cannot make a test fail by itself, so each
        // test checks port > 0 before it sends anything.
        if (!process.waitForStarted(10000)) {
            return;
        }
        QByteArray line;
        // Polls the output file for up to 400 x 50 ms = 20 seconds. Waiting for the newline keeps
        // a half-written address from being parsed.
        for (int wait = 0; wait < 400 && !line.contains('\n'); ++wait) {
            QThread::msleep(50);
            line = ReadBytes(outputPath);
        }
        address = QString::fromUtf8(line.left(line.indexOf('\n')));
        const QRegularExpressionMatch m =
            QRegularExpression("^http://127\\.0\\.0\\.1:(\\d+)/\\?access=([A-Za-z0-9]{8,})$").match(address);
        if (m.hasMatch()) {
            port = m.captured(1).toInt();
            code = m.captured(2).toLatin1();
        }
    }
    // Matters when a failed check leaves a test before stop() was called. The tests declare the
    // temporary directory before the server, so the process has ended by the time the directory is
    // removed.
    ~Server() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Stops it as Ctrl+C does; its exit status, -1 when it did not stop in time.
    int stop(int signal = SIGTERM) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
        // A process ended by the signal itself counts as a crash exit and gives -1 too. A result
        // of 0 therefore means that the server caught the signal and left in its own way.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }
    // The path with the right code in it. Tests that want a missing or wrong code write the path
    // out themselves.
    QByteArray results() const { return "/results?access=" + code; }
    QString output() const { return QString::fromUtf8(ReadBytes(outputPath)); }

    // Lies beside the workbook as its name plus ".out", so it also appears when the last test
    // lists the directory.
    const QString outputPath;
    QProcess process;
    QString address;
    // Stays 0 until the address line has been read and understood.
    int port = 0;
    QByteArray code;
};

// Counts the submissions in the workbook, whose rows start at row 4: with one taken, the first
// empty row is 5 and 5 - 4 = 1. A workbook that cannot be opened also counts as 0. Call it after
// the server has stopped, so that the file is no longer being written.
int Rows(const QString& workbook) {
    OoxmlWorkbookEngine engine;
    return engine.open(workbook).failed() ? 0 : engine.firstEmptyRow(4) - 4;
}

} // namespace

// Each slot makes its own temporary directory and server, so no test depends on rows or codes left
// by another.
class TestToolServe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersEachKindOfRequest();
    void accessCodeDiffersPerRun();
    void answersCrossOriginPages();
    void pageSendsItsResultsBack();
    void manyClientsAtOnce();
    void ctrlCKeepsEveryRowWhole();
};

// The order of the steps matters. All refusals come first, while the absence of the workbook can
// still prove that they wrote nothing. Then one submission is taken and repeated, and the workbook
// is read only once the server has stopped.
void TestToolServe::answersEachKindOfRequest() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    Server server(workbook);
    QVERIFY2(server.port > 0, qPrintable(server.address));
    const int port = server.port;

    // The page, only with the code.
    const Response page = Request(port, "GET", "/?access=" + server.code);
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("Study Skills Inventory"));
    QVERIFY(page.body.contains("I keep a written plan of what I will study each week."));
    QCOMPARE(Request(port, "GET", "/").status, 403);
    // A correct beginning of the code is not enough. This holds only for codes longer than eight
    // characters, because left(8) of a shorter one would be the whole code.
    QCOMPARE(Request(port, "GET", "/?access=" + server.code.left(8)).status, 403);
    QCOMPARE(Request(port, "GET", "/?access=" + server.code.toLower() + "x").status, 403);
    // Only the page's own paths exist.
    QCOMPARE(Request(port, "GET", "/results?access=" + server.code).status, 404);
    QCOMPARE(Request(port, "GET", "/favicon.ico").status, 404);
    // The code is right in these requests, so it is the path or the method that is refused. A
    // known path with the wrong method gets 404 as well, not 405.
    QCOMPARE(Request(port, "POST", "/?access=" + server.code, "{}").status, 404);
    QCOMPARE(Request(port, "GET", "/../etc/passwd?access=" + server.code).status, 404);
    QCOMPARE(Request(port, "PUT", "/results?access=" + server.code, "{}").status, 404);
    QCOMPARE(Request(port, "DELETE", "/?access=" + server.code).status, 404);

    // In the answer string the first digit is the option chosen for question 1, here 5. The map
    // holds typed answers by question number, here "Maths" for question 10.
    const QByteArray good = WriteResults(StudyResults(1, "Smith", "54010000000", {{10, "Maths"}}));
    // No code, a wrong one (in the address or in the results): refused before anything is read.
    QCOMPARE(Request(port, "POST", "/results", good).status, 403);
    QCOMPARE(Request(port, "POST", "/results?access=wrongcode1", good).status, 403);
    // The address carries the right code and the results a wrong one. A good code in one place
    // does not make up for a bad one in the other.
    ResultsSubmission wrong = StudyResults(1, "Smith", "54010000000");
    wrong.access = QStringLiteral("wrongcode1");
    QCOMPARE(Request(port, "POST", server.results(), WriteResults(wrong)).status, 403);
    QCOMPARE(Request(port, "POST", "/results", "not json").status, 403);
    QVERIFY(!QFile::exists(workbook));

    // The body is 2,097,152 bytes of spaces. The server may answer before it has read them all,
    // which is why Request goes on to receive after a failed send.
    QCOMPARE(Request(port, "POST", server.results(), QByteArray(2 * 1024 * 1024, ' ')).status, 413);
    // The typed answer is 70,000 one-byte characters, over the limit of 65,536 for one answer. The
    // message names the question, which tells this limit apart from the one on the whole request.
    const Response longText =
        Request(port, "POST", server.results(),
                WriteResults(StudyResults(5, "Long", "00000000000", {{10, QString(70000, u'x')}})));
    QCOMPARE(longText.status, 413);
    QCOMPARE(longText.json().value("message").toString(),
             "Your answers could not be read: its typed answer to question 10 is larger than 65536 bytes.");
    // The first 40 bytes break off inside the JSON. The code in the address is right, so the
    // request gets past the access check and fails on its content.
    const Response malformed = Request(port, "POST", server.results(), good.left(40));
    QCOMPARE(malformed.status, 400);
    // The default of true makes a missing "ok" fail the check, since it would then not equal
    // false.
    QCOMPARE(malformed.json().value("ok").toBool(true), false);
    QVERIFY2(malformed.json().value("message").toString().startsWith(
                 "Your answers could not be read: it is not valid JSON"),
             malformed.body.constData());
    // From here the results are well formed but do not fit the test being served: first the
    // fingerprint of another test, then option 7 for question 1. Both get 422 rather than 400.
    ResultsSubmission other = StudyResults(2, "Brown", "00000000000");
    other.fingerprint = TestFingerprint(LoadTest(SleepHabits));
    QCOMPARE(Request(port, "POST", server.results(), WriteResults(other)).status, 422);
    const Response cannot =
        Request(port, "POST", server.results(), WriteResults(StudyResults(3, "Green", "70000000000")));
    QCOMPARE(cannot.status, 422);
    QCOMPARE(cannot.json().value("message").toString(),
             "Your answers were not taken: question 1 has no option 7.");
    QVERIFY(!QFile::exists(workbook));

    // The code in the results alone, as the page sends it.
    ResultsSubmission inResults = StudyResults(1, "Smith", "54010000000", {{10, "Maths"}});
    inResults.access = QString::fromLatin1(server.code);
    const Response taken = Request(port, "POST", "/results", WriteResults(inResults));
    QCOMPARE(taken.status, 200);
    QCOMPARE(taken.json().value("ok").toBool(), true);
    QCOMPARE(taken.json().value("message").toString(), "Thank you: your answers have arrived.");
    QCOMPARE(taken.json().value("submission").toString(), SubmissionId(1));
    // Same submission as the one just taken, though this time the code is in the address. The
    // server knows it again by its id, not by how it was sent.
    const Response repeat = Request(port, "POST", server.results(), good);
    QCOMPARE(repeat.status, 409);
    QCOMPARE(repeat.json().value("ok").toBool(true), false);
    QCOMPARE(repeat.json().value("message").toString(),
             "These answers have arrived already; they are kept once.");

    // Stopping first means that the workbook is finished and the output is complete before either
    // is read.
    QCOMPARE(server.stop(), 0);
    QCOMPARE(Rows(workbook), 1);
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(workbook).number, 0);
    QCOMPARE(engine.cell(4, 1), CellValue::Text("Smith"));
    QCOMPARE(engine.cell(4, 3), CellValue::Number(1));
    QCOMPARE(engine.cell(4, 7), CellValue::Number(5));
    const QString out = server.output();
    QVERIFY2(out.contains("imported " + SubmissionId(1) + ": Smith 2026-03-14T23:30:00-05:00\n"),
             qPrintable(out));
    // Standard error is not sent to the file, so it is read from the process, which still holds it
    // after the exit.
    QVERIFY(
        QString::fromUtf8(server.process.readAllStandardError()).endsWith("quillet-tool serve: stopped\n"));
}

// Both servers run at the same time, so the ports have to differ, and the code of one can be tried
// against the other.
void TestToolServe::accessCodeDiffersPerRun() {
    QTemporaryDir dir;
    Server first(dir.filePath("a.exl"));
    Server second(dir.filePath("b.exl"));
    QVERIFY(first.port > 0 && second.port > 0);
    QVERIFY(first.port != second.port);
    QVERIFY(first.code != second.code);
    QCOMPARE(Request(second.port, "GET", "/?access=" + first.code).status, 403);
    QCOMPARE(first.stop(), 0);
    QCOMPARE(second.stop(), 0);
}

// A page opened from disk or hosted elsewhere posts across origins: the
// browser asks first (a preflight, without the access code), which writes
// nothing; the POST itself still needs the code, and its answer may be read.
void TestToolServe::answersCrossOriginPages() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    Server server(workbook);
    QVERIFY2(server.port > 0, qPrintable(server.address));
    const int port = server.port;
    const QByteArray asked = "Origin: null\r\nAccess-Control-Request-Method: POST\r\n"
                             "Access-Control-Request-Headers: content-type\r\n"
                             "Access-Control-Request-Private-Network: true\r\n";
    // The right code, none and a wrong one must all give the same answer, because a preflight is
    // settled by its path alone.
    for (const QByteArray& target :
         {server.results(), QByteArray("/results"), QByteArray("/results?access=x")}) {
        const Response preflight = Request(port, "OPTIONS", target, {}, asked);
        QCOMPARE(preflight.status, 204);
        QCOMPARE(preflight.header("Access-Control-Allow-Origin"), "*");
        QCOMPARE(preflight.header("Access-Control-Allow-Methods"), "POST");
        QCOMPARE(preflight.header("Access-Control-Allow-Headers"), "Content-Type");
        QCOMPARE(preflight.header("Access-Control-Allow-Private-Network"), "true");
        // A missing header or one that is not a number converts to 0 and fails here.
        QVERIFY(preflight.header("Access-Control-Max-Age").toInt() > 0);
        QVERIFY(preflight.body.isEmpty());
    }
    // Only the results' path answers a preflight.
    for (const QByteArray& target : {QByteArray("/?access=") + server.code, QByteArray("/result"),
                                     QByteArray("/results/x"), QByteArray("/favicon.ico")}) {
        // The first target carries the right code, which shows that the code does not open the
        // page's path to preflights.
        const Response other = Request(port, "OPTIONS", target, {}, asked);
        QCOMPARE(other.status, 404);
        QVERIFY(other.header("Access-Control-Allow-Origin").isEmpty());
    }
    QVERIFY(!QFile::exists(workbook));

    // Every answer to a POST may be read by the page, refusals too.
    const QByteArray good = WriteResults(StudyResults(1, "Smith", "54010000000", {{10, "Maths"}}));
    // A browser hides an answer without this header from the page's script, so a refusal lacking
    // it could not be shown to the person answering.
    const Response noCode = Request(port, "POST", "/results", good, "Origin: null\r\n");
    QCOMPARE(noCode.status, 403);
    QCOMPARE(noCode.header("Access-Control-Allow-Origin"), "*");
    const Response tooLarge =
        Request(port, "POST", server.results(), QByteArray(2 * 1024 * 1024, ' '), "Origin: null\r\n");
    QCOMPARE(tooLarge.status, 413);
    QCOMPARE(tooLarge.header("Access-Control-Allow-Origin"), "*");
    QVERIFY(!QFile::exists(workbook));
    // The same results were refused above for want of a code. They are new to the server all the
    // same, so this is 200, and only the next copy is 409.
    const Response taken = Request(port, "POST", server.results(), good, "Origin: null\r\n");
    QCOMPARE(taken.status, 200);
    QCOMPARE(taken.header("Access-Control-Allow-Origin"), "*");
    QCOMPARE(Request(port, "POST", server.results(), good, "Origin: null\r\n").status, 409);
    // The page itself is not offered to other origins.
    QVERIFY(Request(port, "GET", "/?access=" + server.code).header("Access-Control-Allow-Origin").isEmpty());
    QCOMPARE(server.stop(), 0);
    QCOMPARE(Rows(workbook), 1);
}

// The page is built from the template given, as `quillet-tool html` builds
// it, and told where its results go and which test it is.
void TestToolServe::pageSendsItsResultsBack() {
    QTemporaryDir dir;
    QByteArray shipped = ReadBytes(QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/HTML Template.qvm"));
    // Checked first because replace() does nothing when the mark is absent, and the later failure
    // would then not point to the template.
    QVERIFY(shipped.contains("[HEADER]"));
    const QString templatePath = dir.filePath("own.qvm");
    QVERIFY(WriteBytes(templatePath, shipped.replace("[HEADER]", "[HEADER]<p data-results=\"[RESULTS URL]\" "
                                                                 "data-test=\"[TEST FINGERPRINT]\"></p>")));
    Server server(dir.filePath("study.exl"), {"--template", templatePath});
    QVERIFY2(server.port > 0, qPrintable(server.address));
    const Response page = Request(server.port, "GET", "/?access=" + server.code);
    QCOMPARE(page.status, 200);
    // The results address is a path without host or port, with the code already filled in. The
    // fingerprint is worked out here from the same test file that the server was given.
    const QByteArray expected = "<p data-results=\"/results?access=" + server.code + "\" data-test=\"" +
                                TestFingerprint(LoadTest(StudySkills)).toLatin1() + "\"></p>";
    QVERIFY2(page.body.contains(expected), page.body.left(400).constData());
    QCOMPARE(server.stop(), 0);

    // A template that cannot be read: nothing is served.
    QProcess missing;
    // Exit code 1 with nothing on standard output means that no address was printed, so nobody
    // could have been sent to a page that is not there.
    missing.start(QStringLiteral(QUILLET_TOOL), {"serve", StudySkills, "--workbook", dir.filePath("x.exl"),
                                                 "--template", dir.filePath("none.qvm"), "--port", "0"});
    QVERIFY(missing.waitForFinished(30000));
    QCOMPARE(missing.exitCode(), 1);
    QVERIFY(missing.readAllStandardOutput().isEmpty());
}

// 20 clients send 1,000 submissions in all: a tenth with a wrong code, a
// tenth malformed, the others twice each (at the same time from two
// clients). Each submission lands one row; every answer says which.
void TestToolServe::manyClientsAtOnce() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    Server server(workbook);
    QVERIFY2(server.port > 0, qPrintable(server.address));
    constexpr int Clients = 20;
    constexpr int Total = 1000;
    // One slot for each request. The vector has its full size before the threads start and each
    // slot is written by one thread, so no lock is needed; the main thread reads the slots after
    // the joins.
    struct Sent {
        int kind = 0; // 0 wrong code, 1 malformed, 2 a submission
        QString id;
        Response response;
    };
    std::vector<Sent> sent(Total);
    for (int i = 0; i < Total; ++i) {
        // Of every ten requests one has a wrong code, one is malformed and eight are four
        // submissions sent twice. For i = 36 and 37 the number is 3 * 4 + 2 = 14 both times. The
        // last, i = 999, gives 399, so the numbers run from 0 to 399.
        const int k = i % 10;
        sent[i].kind = k == 0 ? 0 : k == 1 ? 1 : 2;
        if (sent[i].kind == 2) {
            sent[i].id = SubmissionId(i / 10 * 4 + (k - 2) / 2);
        }
    }
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c) {
        clients.emplace_back([&, c] {
            // Client c sends i = c, c + 20, ...: the two copies of a
            // submission (i and i + 1) go out from two clients at once.
            for (int i = c; i < Total; i += Clients) {
                Sent& s = sent[i];
                if (s.kind == 0) {
                    // Numbers from 90000 up lie outside 0 to 399, so a row written for one of
                    // these would push the counts below past 400.
                    s.response = Request(server.port, "POST", "/results?access=x" + server.code.mid(1),
                                         WriteResults(StudyResults(90000 + i, "Nobody", "00000000000")));
                } else if (s.kind == 1) {
                    s.response =
                        Request(server.port, "POST", server.results(), "{\"format\":\"quillet-results\"");
                } else {
                    // Gets the number back from the id, whose last twelve characters must read as
                    // a decimal number. For 14 the name is "Client 14" and the first answer 14 % 5
                    // + 1 = 5, so both copies carry the same content.
                    const int n = s.id.right(12).toInt();
                    s.response =
                        Request(server.port, "POST", server.results(),
                                WriteResults(StudyResults(n, QStringLiteral("Client %1").arg(n),
                                                          QString::number(n % 5 + 1) + "0000000000")));
                }
            }
        });
    }
    // The checks wait until all threads are joined. A failed check returns from the test at once,
    // and destroying a thread that is still joinable ends the program.
    for (std::thread& t : clients) {
        t.join();
    }
    QMap<QString, int> taken;
    QMap<QString, int> repeated;
    for (const Sent& s : sent) {
        const QJsonObject json = s.response.json();
        if (s.kind == 0) {
            QCOMPARE(s.response.status, 403);
        } else if (s.kind == 1) {
            QCOMPARE(s.response.status, 400);
        } else {
            // Which of the two copies arrives first is left to chance, so either status is right
            // for one request alone. The maps settle whether each pair got one of each.
            QVERIFY2(s.response.status == 200 || s.response.status == 409, s.response.body.constData());
            QCOMPARE(json.value("submission").toString(), s.id);
            (s.response.status == 200 ? taken : repeated)[s.id] += 1;
        }
        QCOMPARE(json.value("ok").toBool(), s.response.status == 200);
    }
    // There are 800 answers for 400 ids. With all 400 ids in both maps, and each counted once as
    // taken, the other copy of each was a repeat.
    QCOMPARE(taken.size(), 400);
    QCOMPARE(repeated.size(), 400);
    for (const int count : taken) {
        QCOMPARE(count, 1);
    }
    QCOMPARE(server.stop(), 0);
    QCOMPARE(Rows(workbook), 400);
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(workbook).number, 0);
    QSet<QString> clientsInRows;
    // Rows 4 to 403 must hold 400 different names. A row written twice or overwritten by another
    // client would make the set smaller, even with the row count right.
    for (int r = 4; r < 404; ++r) {
        clientsInRows.insert(engine.cell(r, 1).toString());
    }
    QCOMPARE(clientsInRows.size(), 400);
    // The record of what was taken lies beside the workbook, with one line for each submission and
    // none for repeats.
    QCOMPARE(ReadBytes(dir.filePath(".study.exl.imported")).count('\n'), 400);
}

// Ctrl+C while clients send: the server stops taking requests, finishes
// those under way, and every submission it said it took has its row and its
// record, no other.
void TestToolServe::ctrlCKeepsEveryRowWhole() {
    QTemporaryDir dir;
    const QString workbook = dir.filePath("study.exl");
    Server server(workbook);
    QVERIFY2(server.port > 0, qPrintable(server.address));
    constexpr int Clients = 10;
    constexpr int Each = 40;
    // Client c fills the slots from c * 40 on, so client 3 uses 120 to 159 and no two threads
    // share one. Slots that are never reached keep status 0, the same as a request without an
    // answer.
    std::vector<Response> responses(Clients * Each);
    // Raised by all clients while the main thread reads it, hence atomic.
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c) {
        clients.emplace_back([&, c] {
            for (int k = 0; k < Each; ++k) {
                const int n = c * Each + k;
                responses[n] =
                    Request(server.port, "POST", server.results(),
                            WriteResults(StudyResults(n, QStringLiteral("Client %1").arg(n), "10000000000")));
                if (responses[n].status == 0) {
                    return; // the server has stopped
                }
                ++answered;
            }
        });
    }
    // Waits up to 600 x 10 ms = 6 seconds for 40 of the 400 answers, so that the signal comes
    // after some work is done and normally while more is under way.
    for (int wait = 0; wait < 600 && answered < 40; ++wait) {
        QThread::msleep(10);
    }
    // The status is kept and compared only after the joins, for a failed check before them would
    // leave running threads behind. The clients end by themselves once their requests go
    // unanswered.
    const int status = server.stop(SIGINT);
    for (std::thread& t : clients) {
        t.join();
    }
    QCOMPARE(status, 0);
    QSet<QString> taken;
    for (int n = 0; n < Clients * Each; ++n) {
        if (responses[n].status == 200) {
            taken.insert(SubmissionId(n));
        } else {
            QCOMPARE(responses[n].status, 0); // no answer: nothing said, nothing taken
        }
    }
    // At least 40 answers had come before the signal, and anything but 200 or silence has failed
    // above. This also fails if the wait ran out first, when the test would prove little.
    QVERIFY(taken.size() >= 40);
    QCOMPARE(Rows(workbook), taken.size());
    // The record ends with a newline, so the split leaves an empty last piece, which is skipped
    // below.
    const QList<QByteArray> recorded = ReadBytes(dir.filePath(".study.exl.imported")).split('\n');
    QSet<QString> record;
    for (const QByteArray& id : recorded) {
        if (!id.isEmpty()) {
            record.insert(QString::fromLatin1(id));
        }
    }
    // Compares the ids themselves, not just their number: a submission recorded without an answer
    // to its client fails here, as does one answered but not recorded.
    QCOMPARE(record, taken);
    // No temporary file of a save is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({".study.exl.imported", "study.exl", "study.exl.out"}));
}

// Runs the tests without a GUI application, so no display is needed. The .moc file is included
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestToolServe)
#include "test_toolserve.moc"
