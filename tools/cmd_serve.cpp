// quillet-tool serve TEST.qvr --workbook PATH: serves the test's web page to
// the devices of a room or network and imports the results the page sends,
// each as `quillet-tool import` does.
#include "toolcommands.h"

#include "core/applicationfolder.h"
#include "core/resultsimport.h"
#include "web/htmlconverter.h"
#include "web/webpage.h"
#include "workbook/workbookooxml.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>

#include <httplib.h>

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

namespace quillet::tool {

namespace {

// Serves one test as a web page and writes the answers it sends back into a workbook. RunServe
// reads the arguments and the test, draws an access code, builds the page once, registers the
// handlers and then blocks in the server until SignalStopper stops it. A submission is parsed,
// checked for the code, imported under a mutex and answered in JSON. The handlers hold references
// to RunServe's local variables, so those must outlive the listening. The order at the end
// matters: signals are blocked before the server starts its threads, and the address is printed
// after binding.
const QString serveUsage =
    QStringLiteral("usage: quillet-tool serve TEST.qvr --workbook PATH [--template FILE.qvm]\n"
                   "                          [--bind ADDR] [--port N]\n\n"
                   "Serves the test's web page, built as \"quillet-tool html\" builds it, and imports\n"
                   "the results the page sends back into the workbook at PATH, each as\n"
                   "\"quillet-tool import\" does (scored again with the test, never twice the same\n"
                   "submission). The first line of output is the page's address with this run's\n"
                   "access code, which the page's address and every submission must carry: a\n"
                   "request without it is refused and writes nothing. One line follows per\n"
                   "submission. A page opened from disk or put elsewhere can send here too when\n"
                   "made with \"quillet-tool html --results-url\n"
                   "http://ADDR:PORT/results?access=CODE\". Ctrl+C (or SIGTERM) stops the server\n"
                   "once the submissions under way are written. The page and the answers travel\n"
                   "unencrypted: serve only on a network you trust.\n\n"
                   "  --workbook PATH    the workbook (an .exl or .xlsx file; made when missing)\n"
                   "  --template FILE    the HTML template (default: the shipped \"HTML Template.qvm\")\n"
                   "  --bind ADDR        the address to listen on (default: 127.0.0.1, this computer\n"
                   "                     only; give the computer's network address, or 0.0.0.0, for\n"
                   "                     other devices)\n"
                   "  --port N           the port (default: 8080; 0 picks a free one)\n\n"
                   "exit status: 0 stopped by a signal, 1 the template cannot be read or the port\n"
                   "cannot be had, 2 a malformed test or bad arguments\n");

constexpr int DefaultPort = 8080;
constexpr int AccessCodeLength = 16;

// A fresh access code from the system's random source.
QString NewAccessCode() {
    // I, O, l, 0 and 1 are left out as easily mistaken for one another when the code is typed by
    // hand. The letters and digits that remain need no escaping in an address.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // Less one for the terminating zero byte, which sizeof counts; bounded(size) then yields 0 to
    // 56.
    constexpr quint32 size = sizeof(alphabet) - 1;
    QString code;
    for (int i = 0; i < AccessCodeLength; ++i) {
        code += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    }
    return code;
}

// Compares without stopping at the first difference.
bool SameCode(const std::string& given, const std::string& code) {
    if (given.size() != code.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // Collects differing bits from all positions; one differing byte leaves a bit set that
        // later bytes cannot clear.
        difference |= static_cast<unsigned char>(given[i] ^ code[i]);
    }
    return difference == 0;
}

// Fills in the JSON answer shared by the handlers: ok and message, with submission added only when
// it is not empty. The HTTP status is set apart from ok, so the caller has to keep the two in
// step.
void Answer(httplib::Response& response, int status, bool ok, const QString& message,
            const QString& submission = QString()) {
    QJsonObject object{{QStringLiteral("ok"), ok}, {QStringLiteral("message"), message}};
    if (!submission.isEmpty()) {
        object.insert(QStringLiteral("submission"), submission);
    }
    response.status = status;
    response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json; charset=utf-8");
}

const QString NoAccessMessage =
    QStringLiteral("The access code is missing or wrong: open the page from the address you were given.");

int StatusOf(ResultsProblem problem) {
    // There is no default, so a compiler that warns about unhandled enumerators points here when
    // one is added. NotWritten leaves the switch for 500, since the fault lies on this side and
    // not in the submission.
    switch (problem) {
    case ResultsProblem::None:
        return 200;
    case ResultsProblem::Malformed:
        return 400;
    case ResultsProblem::TooLarge:
        return 413;
    case ResultsProblem::AnotherTest:
    case ResultsProblem::CannotHold:
        return 422;
    case ResultsProblem::AlreadyImported:
        return 409;
    case ResultsProblem::NotWritten:
        break;
    }
    return 500;
}

struct ServeArguments {
    QString test;
    QString workbook;
    QString templatePath;
    QString bind = QStringLiteral("127.0.0.1");
    int port = DefaultPort;
};

// Fills out and returns true, or returns false with *status set to the exit status the command
// ends with.
bool ReadServeArguments(const QStringList& args, ServeArguments& out, int* status) {
    CommandLine line(QStringLiteral("serve"), serveUsage);
    for (const char* name : {"workbook", "template", "bind", "port"}) {
        const QString option = QString::fromLatin1(name);
        line.addValueOption(option, QStringLiteral("--%1 needs a value").arg(option));
    }
    if (!line.parse(args)) {
        *status = ExitUsage;
        return false;
    }
    // The last value wins when an option is repeated. An option not given yields nullopt, but one
    // given empty yields an empty string, which is why --workbook is tested for both.
    const auto last = [&](const char* name) {
        const QStringList values = line.parser.values(QString::fromLatin1(name));
        return values.isEmpty() ? std::optional<QString>() : std::optional<QString>(values.last());
    };
    const QStringList tests = line.parser.positionalArguments();
    if (tests.size() != 1) {
        *status = line.usageError(QStringLiteral("expects exactly one TEST.qvr"));
        return false;
    }
    out.test = tests.first();
    const std::optional<QString> workbook = last("workbook");
    if (!workbook || workbook->isEmpty()) {
        *status = line.usageError(QStringLiteral("--workbook PATH is required"));
        return false;
    }
    out.workbook = *workbook;
    out.templatePath = last("template")
                           .value_or(ShippedDataDirectory(QCoreApplication::applicationDirPath()) +
                                     QStringLiteral("/samples/HTML Template.qvm"));
    out.bind = last("bind").value_or(out.bind);
    if (const std::optional<QString> port = last("port")) {
        bool ok = false;
        out.port = port->toInt(&ok);
        // toInt clears ok for text that is no number, such as 80a; 70000 converts and is caught by
        // the range. 0 passes, as the request for a free port.
        if (!ok || out.port < 0 || out.port > 65535) {
            *status = line.usageError(QStringLiteral("--port takes a number from 0 to 65535: ") + *port);
            return false;
        }
    }
    return true;
}

// Ends the server on SIGINT, SIGTERM or SIGHUP: the signals are taken by this
// thread alone (every other thread has them blocked), so nothing is
// interrupted in the middle of a write; the server then stops taking
// requests and finishes those under way.
class SignalStopper {
public:
    // Blocks the signals in the constructing thread before starting its own; threads started later
    // inherit the mask, so construct it before the server begins listening. SIGUSR1 is in the set
    // as the destructor's private wake-up.
    explicit SignalStopper(httplib::Server& server) : server(server) {
        sigemptyset(&set);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
            sigaddset(&set, signal);
        }
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        thread = std::thread([this] { run(); });
    }
    // finished is set before the wake-up, so run() sees it and returns without taking SIGUSR1 for
    // a request to stop. The signal is blocked in that thread and stays pending if sigwait has not
    // been reached yet, so the join does not hang.
    ~SignalStopper() {
        finished = true;
        pthread_kill(thread.native_handle(), SIGUSR1);
        thread.join();
    }
    SignalStopper(const SignalStopper&) = delete;
    SignalStopper& operator=(const SignalStopper&) = delete;

    int signal() const { return received; }

private:
    void run() {
        int signal = 0;
        sigwait(&set, &signal);
        if (finished) {
            return;
        }
        received = signal;
        // The server may not be listening yet: stop it once it is.
        while (!finished) {
            // Goes on every 20 ms, also after the server has stopped, until the destructor sets
            // finished; the join there waits for about one such pause at most.
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    httplib::Server& server;
    sigset_t set{};
    std::atomic<bool> finished{false};
    std::atomic<int> received{0};
    std::thread thread;
};

} // namespace

int RunServe(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(serveUsage);
        return ExitOk;
    }
    ServeArguments arguments;
    int status = ExitOk;
    if (!ReadServeArguments(args, arguments, &status)) {
        return status;
    }
    const QString command = QStringLiteral("serve");
    TestDocument doc;
    if (status = ReadTestForCommand(command, arguments.test, doc); status != ExitOk) {
        return status;
    }
    const QString code = NewAccessCode();
    const std::string codeBytes = code.toStdString();

    // The page is built once, as `quillet-tool html` builds it; it sends its
    // results back to the address it came from.
    const ProgramSettings settings = UserSettings();
    HtmlPageValues values;
    values.email = settings.DefaultEmail;
    values.nextPage = settings.DefaultNextPage;
    // A relative address: the page posts to whatever host and port it was loaded from, so --bind
    // need not be known to it.
    values.resultsUrl = QStringLiteral("/results?access=") + code;
    values.fingerprint = TestFingerprint(doc);
    PageRequest request;
    request.language = QLocale::system().bcp47Name();
    QString message;
    const std::optional<QString> content =
        MakePageContent(doc, arguments.templatePath, QString(), values, request, &message);
    if (!content) {
        PrintErr(QStringLiteral("quillet-tool serve: ") + message + u'\n');
        return ExitFailure;
    }
    const std::string page = (*content + LineBreak).toStdString();

    httplib::Server server;
    // Submissions are imported one at a time; the workbook's lock keeps other
    // programs' exports out as well.
    std::mutex importing;
    const auto hasCode = [&](const httplib::Request& request) {
        return request.has_param("access") && SameCode(request.get_param_value("access"), codeBytes);
    };
    // The library itself refuses a larger body with 413, and the error handler below words the
    // answer.
    server.set_payload_max_length(static_cast<std::size_t>(MaxResultsFileBytes));
    // Seconds and microseconds: a read or write that stalls gives up after ten seconds, so it
    // cannot occupy a worker thread for good.
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.Get("/", [&](const httplib::Request& request, httplib::Response& response) {
        if (!hasCode(request)) {
            Answer(response, 403, false, NoAccessMessage);
            return;
        }
        // The page contains the access code, which changes with each run; a stored copy would post
        // with an old one.
        response.set_header("Cache-Control", "no-store");
        response.set_content(page, "text/html; charset=utf-8");
    });
    // A page opened from disk or hosted elsewhere posts here across origins:
    // its JSON POST is preceded by a preflight, answered for /results alone.
    // The preflight writes nothing and needs no access code (browsers send
    // none with it); every POST is still refused without the code. The POST's
    // answers may be read by such a page too.
    server.Options("/results", [](const httplib::Request&, httplib::Response& response) {
        response.status = 204;
        response.set_header("Access-Control-Allow-Origin", "*");
        response.set_header("Access-Control-Allow-Methods", "POST");
        response.set_header("Access-Control-Allow-Headers", "Content-Type");
        response.set_header("Access-Control-Allow-Private-Network", "true");
        response.set_header("Access-Control-Max-Age", "600");
    });
    server.Post("/results", [&](const httplib::Request& request, httplib::Response& response) {
        // Set before any return, so a page from another origin can read refusals as well as
        // thanks.
        response.set_header("Access-Control-Allow-Origin", "*");
        // The code is in the address the page posts to, in the results, or in
        // both; whichever is there must be this run's.
        const QByteArray body = QByteArray::fromStdString(request.body);
        // Parsing has to precede the check, because the code may be inside the results. A failed
        // parse still goes through the check first, so without a right code in the address the
        // sender gets 403 and not the parse error.
        const ResultsReading reading = ParseResults(body);
        const bool inAddress = request.has_param("access");
        const bool inResults = reading.results && reading.results->access;
        // A right code in the address with none in the results passes; a right one in the address
        // beside a wrong one in the results does not.
        if ((!inAddress && !inResults) || (inAddress && !hasCode(request)) ||
            (inResults && !SameCode(reading.results->access->toStdString(), codeBytes))) {
            Answer(response, 403, false, NoAccessMessage);
            return;
        }
        if (!reading.results) {
            Answer(response, StatusOf(reading.problem), false,
                   QStringLiteral("Your answers could not be read: ") + reading.reason + u'.');
            PrintOut(QStringLiteral("refused a submission: %1\n").arg(reading.reason));
            return;
        }
        const ResultsSubmission& results = *reading.results;
        ImportOutcome outcome;
        {
            // Held for the import alone: printing and answering come after it, so a slow client
            // does not delay the next submission.
            const std::lock_guard<std::mutex> one(importing);
            OoxmlWorkbookEngine engine;
            outcome = ImportResults(engine, doc, settings, arguments.workbook, results);
        }
        if (outcome.imported()) {
            PrintOut(QStringLiteral("imported %1: %2 %3\n")
                         .arg(results.submission, outcome.client, outcome.finished));
            if (!outcome.recordWarning.isEmpty()) {
                PrintErr(QStringLiteral("quillet-tool serve: ") + outcome.recordWarning + u'\n');
            }
            Answer(response, 200, true, QStringLiteral("Thank you: your answers have arrived."),
                   results.submission);
            return;
        }
        // The reason is shown in full here; for NotWritten the sender gets a general text without
        // it.
        PrintOut(QStringLiteral("refused %1: %2\n").arg(results.submission, outcome.reason));
        switch (outcome.problem) {
        case ResultsProblem::AlreadyImported:
            Answer(response, 409, false,
                   QStringLiteral("These answers have arrived already; they are kept once."),
                   results.submission);
            break;
        case ResultsProblem::NotWritten:
            Answer(
                response, 500, false,
                QStringLiteral("Your answers could not be kept here; please save them and give them to the "
                               "person who gave you the test."),
                results.submission);
            break;
        default:
            Answer(response, StatusOf(outcome.problem), false,
                   QStringLiteral("Your answers were not taken: ") + outcome.reason + u'.',
                   results.submission);
            break;
        }
    });
    // Everything else does not exist; a body too large is refused before it is read.
    const auto nothingHere = [](const httplib::Request&, httplib::Response& response) {
        Answer(response, 404, false, QStringLiteral("There is nothing here."));
    };
    server.Put(".*", nothingHere);
    server.Patch(".*", nothingHere);
    server.Delete(".*", nothingHere);
    // Registered after the /results handler and reached only by other paths, since the library
    // tries patterns in the order of registration.
    server.Options(".*", nothingHere);
    // The answers the server makes itself (a path that does not exist, a
    // body too large, a request it cannot read) say so in the same form; the
    // handlers' own answers stay as they are.
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty()) {
            return;
        }
        if (request.method == "POST" && request.path == "/results") {
            // For an answer such as 413 the POST handler has not run, so the header it would set
            // is added here.
            response.set_header("Access-Control-Allow-Origin", "*");
        }
        if (response.status == 404 || response.status == 405) {
            Answer(response, 404, false, QStringLiteral("There is nothing here."));
        } else if (response.status == 413) {
            Answer(response, 413, false,
                   QStringLiteral("Your answers are larger than %1 bytes and were not taken.")
                       .arg(MaxResultsFileBytes));
        } else {
            Answer(response, response.status, false, QStringLiteral("The request could not be read."));
        }
    });

    // Declared after server, so it is destroyed first and its thread never uses a dead server;
    // this holds for the early return below too.
    const SignalStopper stopper(server);
    const std::string host = arguments.bind.toStdString();
    int port = arguments.port;
    if (port == 0) {
        // Returns the port that was picked, which the printed address needs, or -1 on failure; the
        // other branch maps its own failure to the same value.
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        PrintErr(QStringLiteral("quillet-tool serve: cannot listen on %1 port %2\n")
                     .arg(arguments.bind)
                     .arg(arguments.port));
        return ExitFailure;
    }
    // A colon marks an IPv6 address, which needs brackets to keep it apart from the port: ::1 is
    // shown as [::1].
    const QString shownHost = arguments.bind.contains(u':') ? u'[' + arguments.bind + u']' : arguments.bind;
    // The port is already bound, so a browser that follows this line at once is kept waiting
    // instead of refused.
    PrintOut(QStringLiteral("http://%1:%2/?access=%3\n").arg(shownHost).arg(port).arg(code));
    // Blocks until SignalStopper stops the server and returns after the worker threads are done,
    // so the locals the handlers use can then be destroyed.
    server.listen_after_bind();
    PrintErr(QStringLiteral("quillet-tool serve: stopped\n"));
    return ExitOk;
}

} // namespace quillet::tool
