// quillet-tool check FILE...: every problem of a test file that the
// application passes over in silence, and the fatal ones, each pointing at
// the line and column of the file as written.
#include "toolcommands.h"

#include "core/testwarnings.h"
#include "document/testreader.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quillet::tool {

namespace {

const QString checkUsage =
    QStringLiteral("usage: quillet-tool check FILE...\n\n"
                   "Reads each FILE as the application does and reports, as\n"
                   "FILE:LINE:COLUMN: message, what the application would pass over without a\n"
                   "word: number fields that are not whole numbers from -32768 to 32767, score\n"
                   "ranges without \"to\", value tags without their \"]\", entries beyond a\n"
                   "capacity, sub-scale numbers that name no sub-scale, question types other\n"
                   "than 0 to 3, bracket tags the format does not know (such as a\n"
                   "misspelt option tag), and question tags written inside the title or\n"
                   "the long texts. It also warns when the test would report nothing at all\n"
                   "(no report option gives the report anything to say) and when a\n"
                   "multiple-choice question has no sub-scale while the test has sub-scales.\n"
                   "A malformed file is reported as an error.\n\n"
                   "exit status: 0 clean, 1 warnings only, 2 an error (a malformed or\n"
                   "unreadable file) or bad arguments\n");

struct Finding {
    qsizetype position; // in the joined text
    bool fatal;
    QString message;
};

class Collector : public ReadObserver {
public:
    void problem(const ReadProblem& problem) override {
        findings.push_back(Finding{problem.position, false, problem.message});
    }
    bool continueAfterFailure() const override { return true; }
    // The fatal block that the application stops at ends this reading too;
    // one it never reaches does not hide the problems behind it.
    bool passOverFatal(const FileFormatError& fatal) override {
        if (refusedAt && *refusedAt == fatal.position()) {
            return false;
        }
        findings.push_back(Finding{fatal.position(), false, notSeen(fatal)});
        return true;
    }
    static QString notSeen(const FileFormatError& fatal) {
        return fatal.message() +
               QStringLiteral(" (not seen by the application, which stops reading this list at "
                              "an earlier problem)");
    }
    std::optional<qsizetype> refusedAt;
    std::vector<Finding> findings;
};

// Names of the blocks and flags of the format, in capitals and without brackets.
QStringList knownTagNames() {
    QStringList names;
    const QStringList blocks = {
        QStringLiteral("TITLE"),
        QStringLiteral("INTRODUCTION"),
        QStringLiteral("INSTRUCTIONS"),
        QStringLiteral("COMPLETION MESSAGE"),
        QStringLiteral("SUBSCALES"),
        QStringLiteral("S"),
        QStringLiteral("SIG"),
        QStringLiteral("TOTAL"),
        QStringLiteral("TEMPLATE"),
        QStringLiteral("A"),
        QStringLiteral("Q"),
        QStringLiteral("QT"),
        QStringLiteral("REPORT DIR"),
        QStringLiteral("EXCEL DIR"),
        QStringLiteral("EXCEL FILE NAME"),
        QStringLiteral("AUTOSAVE FILENAME"),
    };
    for (const QString& block : blocks) {
        names << block << u'/' + block;
    }
    auto inner = [](const QString& tag) { return tag.mid(1, tag.size() - 2); };
    for (int i = 1; i <= TestOptionCount; ++i) {
        names << inner(TestOptionTag(i));
    }
    for (int i = 1; i <= ReportOptionCount; ++i) {
        names << inner(ReportOptionTag(i));
    }
    return names;
}

bool looksLikeTag(QStringView inner) {
    if (inner.isEmpty()) {
        return false;
    }
    return std::all_of(inner.begin(), inner.end(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u' ' || c == u'-' || c == u'/';
    });
}

// "[...]" whose inner text could only be meant as a tag, but is none of the
// format's. Prose in brackets (with punctuation, "=", and so on) is left alone.
void findUnknownTags(const QString& text, std::vector<Finding>& findings) {
    static const QStringList known = knownTagNames();
    qsizetype open = text.indexOf(u'[');
    while (open >= 0) {
        qsizetype i = open + 1;
        while (i < text.size() && text[i] != u'[' && text[i] != u']') {
            ++i;
        }
        if (i >= text.size()) {
            return;
        }
        if (text[i] == u'[') {
            open = i;
            continue;
        }
        const QStringView inner = QStringView(text).mid(open + 1, i - open - 1);
        if (looksLikeTag(inner) && !known.contains(inner.toString().toUpper())) {
            findings.push_back(Finding{
                open, false,
                QStringLiteral("unknown tag \"[%1]\": the application ignores it").arg(inner.toString())});
        }
        open = text.indexOf(u'[', i + 1);
    }
}

// A "[Q]" written inside the title or one of the long texts still counts as
// a question (the reader counts every question start tag), which is seldom
// what the author meant.
void findQuestionTagsInTexts(const QString& text, std::vector<Finding>& findings) {
    const struct {
        const char16_t* block;
        const char* name;
    } texts[] = {{u"TITLE", "title"},
                 {u"INTRODUCTION", "introduction"},
                 {u"INSTRUCTIONS", "instructions"},
                 {u"COMPLETION MESSAGE", "completion message"}};
    for (const auto& t : texts) {
        TagContent block;
        try {
            block = ExtractTag(QStringView(t.block), text);
        } catch (const FileFormatError&) {
            continue; // reported as the file's error already
        }
        for (qsizetype at = block.content.indexOf(u"[Q]", 0, Qt::CaseInsensitive); at >= 0;
             at = block.content.indexOf(u"[Q]", at + 3, Qt::CaseInsensitive)) {
            findings.push_back(
                Finding{block.start - 1 + at, false,
                        QStringLiteral("\"%1\" inside the %2 is read as the start of a question")
                            .arg(block.content.mid(at, 3), QLatin1String(t.name))});
        }
    }
}

// What makes the test fall short in use although the file reads: each at
// its question's start tag, or at the start of the file.
void findTestWarnings(const TestDocument& read, const QString& text, std::vector<Finding>& findings) {
    const QList<TestWarning> warnings = TestWarningsOf(read);
    if (warnings.isEmpty()) {
        return;
    }
    std::vector<qsizetype> starts;
    for (qsizetype at = text.indexOf(u"[Q]", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(u"[Q]", at + 3, Qt::CaseInsensitive)) {
        starts.push_back(at);
    }
    for (const TestWarning& warning : warnings) {
        const std::size_t q = std::size_t(warning.question);
        const qsizetype at = (q >= 1 && q <= starts.size()) ? starts[q - 1] : 0;
        findings.push_back(Finding{at, false, warning.message});
    }
}

// Line and column (both from 1, columns in characters) of positions in the
// decoded file, asked for in increasing order: each character is walked once.
class LineCursor {
public:
    explicit LineCursor(QStringView decoded) : decoded_(decoded) {}
    QString at(qsizetype index) {
        index = std::min(index, decoded_.size());
        for (; next_ < index; ++next_) {
            const QChar c = decoded_[next_];
            if (c == u'\n' ||
                (c == u'\r' && (next_ + 1 >= decoded_.size() || decoded_[next_ + 1] != u'\n'))) {
                ++line_;
                column_ = 1;
            } else if (c != u'\r' && !c.isLowSurrogate()) {
                ++column_;
            }
        }
        return QStringLiteral("%1:%2").arg(line_).arg(column_);
    }

private:
    QStringView decoded_;
    qsizetype next_ = 0;
    qsizetype line_ = 1;
    qsizetype column_ = 1;
};

// Checks one file; prints its findings and returns its exit status.
int checkFile(const QString& path) {
    QByteArray bytes;
    QString error;
    if (!ReadFileBytes(path, &bytes, &error)) {
        PrintErr(QStringLiteral("quillet-tool check: ") + error + u'\n');
        return ExitMalformed;
    }
    // The application reads any file; what it would read is checked, with a
    // warning first when the file cannot be a test at all.
    const QString notText = NotTextReason(bytes);
    if (!notText.isEmpty()) {
        PrintOut(QStringLiteral("%1:1:1: warning: this is not a test file: %2\n").arg(path, notText));
    }
    const QString decoded = DecodeTestFileBytes(bytes);
    std::vector<qsizetype> origins;
    TestDocument doc;
    doc.TestFileName = path;
    doc.TestFileText = JoinTestFileLines(decoded, &origins);

    // The application's own reading decides whether the file is refused.
    // Reading on past every silent failure then finds the other problems; a
    // fatal block that only this second reading reaches is one the
    // application passes over (it stops reading that list earlier).
    std::optional<FileFormatError> refused;
    TestDocument application = doc;
    try {
        ParseTest(application);
    } catch (const FileFormatError& fatal) {
        refused = fatal;
    }
    Collector collector;
    if (refused) {
        collector.refusedAt = refused->position();
    }
    try {
        ParseTest(doc, &collector);
    } catch (const FileFormatError& fatal) {
        if (!refused || refused->position() != fatal.position()) {
            collector.findings.push_back(Finding{fatal.position(), false, Collector::notSeen(fatal)});
        }
    }
    if (refused) {
        collector.findings.push_back(Finding{refused->position(), true, refused->message()});
    }
    findUnknownTags(doc.TestFileText, collector.findings);
    findQuestionTagsInTexts(doc.TestFileText, collector.findings);
    if (!refused && notText.isEmpty()) {
        findTestWarnings(application, doc.TestFileText, collector.findings);
    }
    std::stable_sort(collector.findings.begin(), collector.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.position < b.position; });

    LineCursor lines(decoded);
    int status = notText.isEmpty() ? ExitOk : ExitFailure;
    QString out;
    for (const Finding& finding : collector.findings) {
        const qsizetype index = finding.position >= 0 && finding.position < qsizetype(origins.size())
                                    ? origins[std::size_t(finding.position)]
                                    : decoded.size();
        out += QStringLiteral("%1:%2: %3: %4\n")
                   .arg(path, lines.at(index),
                        finding.fatal ? QStringLiteral("error") : QStringLiteral("warning"), finding.message);
        status = std::max(status, finding.fatal ? ExitMalformed : ExitFailure);
    }
    PrintOut(out);
    return status;
}

} // namespace

int RunCheck(const QStringList& args) {
    if (WantsHelp(args)) {
        PrintOut(checkUsage);
        return ExitOk;
    }
    CommandLine line(QStringLiteral("check"), checkUsage);
    if (!line.parse(args)) {
        return ExitUsage;
    }
    const QStringList files = line.parser.positionalArguments();
    if (files.isEmpty()) {
        return line.usageError(QStringLiteral("expects at least one FILE"));
    }
    int status = ExitOk;
    for (const QString& path : files) {
        status = std::max(status, checkFile(path));
    }
    return status;
}

} // namespace quillet::tool
