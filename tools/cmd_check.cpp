// quillet-tool check FILE...: every problem of a test file that the
// application passes over in silence, and the fatal ones, each pointing at
// the line and column of the file as written.
#include "toolcommands.h"

#include "document/testreader.h"

#include <algorithm>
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
                   "than 0 to 3, and bracket tags the format does not know (such as a\n"
                   "misspelt option tag). A malformed file is reported as an error.\n\n"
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

// Line and column (both from 1, columns in characters) of positions in the
// decoded file.
class LineMap {
public:
    explicit LineMap(QStringView decoded) : decoded_(decoded) {
        lineStarts_.push_back(0);
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            if (decoded[i] == u'\r') {
                if (i + 1 < decoded.size() && decoded[i + 1] == u'\n') {
                    ++i;
                }
                lineStarts_.push_back(i + 1);
            } else if (decoded[i] == u'\n') {
                lineStarts_.push_back(i + 1);
            }
        }
    }
    QString at(qsizetype index) const {
        const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), index);
        const qsizetype line = next - lineStarts_.begin();
        const qsizetype start = *(next - 1);
        qsizetype column = 1;
        for (qsizetype i = start; i < index && i < decoded_.size(); ++i) {
            if (!decoded_[i].isLowSurrogate()) {
                ++column;
            }
        }
        return QStringLiteral("%1:%2").arg(line).arg(column);
    }

private:
    QStringView decoded_;
    std::vector<qsizetype> lineStarts_;
};

// Checks one file; prints its findings and returns its exit status.
int checkFile(const QString& path) {
    QByteArray bytes;
    QString error;
    if (!ReadFileBytes(path, &bytes, &error)) {
        PrintErr(QStringLiteral("quillet-tool check: ") + error + u'\n');
        return ExitMalformed;
    }
    const QString decoded = DecodeTestFileBytes(bytes);
    std::vector<qsizetype> origins;
    TestDocument doc;
    doc.TestFileName = path;
    doc.TestFileText = JoinTestFileLines(decoded, &origins);

    Collector collector;
    try {
        ParseTest(doc, &collector);
    } catch (const FileFormatError& fatal) {
        collector.findings.push_back(Finding{fatal.position(), true, fatal.message()});
    }
    findUnknownTags(doc.TestFileText, collector.findings);
    std::stable_sort(collector.findings.begin(), collector.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.position < b.position; });

    const LineMap lines(decoded);
    int status = ExitOk;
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
    for (const QString& arg : args) {
        if (arg.startsWith(u'-')) {
            return UsageError(QStringLiteral("check"), QStringLiteral("unknown option \"%1\"").arg(arg),
                              checkUsage);
        }
    }
    if (args.isEmpty()) {
        return UsageError(QStringLiteral("check"), QStringLiteral("expects at least one FILE"), checkUsage);
    }
    int status = ExitOk;
    for (const QString& path : args) {
        status = std::max(status, checkFile(path));
    }
    return status;
}

} // namespace quillet::tool
