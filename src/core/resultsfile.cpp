/*
 * Turns a results file, or a mail that carries one, into answers that a session of the test could
 * have given. Data passes through two stages. ReadResultsText finds the JSON, directly or through
 * ExtractResultsBlock, and ParseResults checks its form without knowing any test; CheckAgainstTest
 * then compares the outcome with one test and builds the SessionAnswers. Both stages stop at the
 * first fault and return a ResultsProblem with a reason, so the optional value is filled only on
 * success. WriteResults goes the other way and writes what ParseResults reads.
 */
#include "core/resultsfile.h"

#include "document/testdocument.h"
#include "document/testwriter.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

namespace quillet {

// CheckAgainstTest compares this text exactly, so the prefix and the lowercase digits that toHex
// gives must stay in step with the pattern ParseResults applies to a file's fingerprint.
QString TestFingerprint(const TestDocument& doc) {
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(TestFileBytes(doc), QCryptographicHash::Sha256).toHex());
}

namespace {

// Leaves results empty, which is what callers test; a refusal therefore never carries a half-read
// submission.
ResultsReading refusal(ResultsProblem problem, const QString& reason) {
    ResultsReading reading;
    reading.problem = problem;
    reading.reason = reason;
    return reading;
}

// The counterpart of refusal() for the second stage: answers stays empty.
ResultsCheck checkRefusal(ResultsProblem problem, const QString& reason) {
    ResultsCheck check;
    check.problem = problem;
    check.reason = reason;
    return check;
}

// The fixed 4 and the [89ab] are the version and variant digits of a random UUID. Uppercase hex is
// refused because ids are later compared as plain text, where another spelling of one id would
// count as a new submission.
bool isSubmissionId(const QString& id) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return uuid.match(id).hasMatch();
}

// ISO 8601 with seconds and an offset ("Z" or +HH:MM); fractions allowed.
std::optional<QDateTime> finishedTime(const QString& text) {
    // The form is checked before Qt parses, because Qt would also take a time without an offset
    // and read it as local time.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,9})?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    QString canonical = text;
    // Qt reads at most milliseconds.
    static const QRegularExpression fraction(QStringLiteral("\\.(\\d{1,3})\\d*"));
    // Keeps up to three digits of the fraction and drops the rest: "10:20:30.123456Z" becomes
    // "10:20:30.123Z", while ".5" stays as it is. The digits are cut, not rounded, so the second
    // never changes.
    canonical.replace(fraction, QStringLiteral(".\\1"));
    const QDateTime time = QDateTime::fromString(canonical, Qt::ISODateWithMs);
    // The pattern checks digits, not the calendar: month 13 matches it and is refused here.
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

// An empty text passes. Whether the length is right depends on the test, so CheckAgainstTest
// decides that.
bool isChoicesText(const QString& choices) {
    return std::all_of(choices.cbegin(), choices.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
}

// Expects a character that isChoicesText accepted: '0' to '9' give 0 to 9 and 'a' to 'z' give 10
// to 35. One comparison is enough because the digits come before the letters in Unicode.
int choiceNumber(QChar c) {
    return c <= u'9' ? c.unicode() - u'0' : c.unicode() - u'a' + 10;
}

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

} // namespace

ResultsReading ParseResults(const QByteArray& json) {
    // The size is checked before parsing, so an oversized input costs no parsing work. Input of
    // exactly the limit passes.
    if (json.size() > MaxResultsFileBytes) {
        return refusal(ResultsProblem::TooLarge,
                       QStringLiteral("it is larger than %1 bytes").arg(MaxResultsFileBytes));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        return refusal(ResultsProblem::Malformed, QStringLiteral("it is not valid JSON (%1 at byte %2)")
                                                      .arg(error.errorString())
                                                      .arg(error.offset));
    }
    if (!document.isObject()) {
        return refusal(ResultsProblem::Malformed, QStringLiteral("it is not a JSON object"));
    }
    const QJsonObject object = document.object();
    // toString gives an empty text for a missing or non-text value, so this one comparison covers
    // those cases too.
    if (object.value(u"format").toString() != QStringLiteral("quillet-results")) {
        return refusal(ResultsProblem::Malformed,
                       QStringLiteral("it is not a results file (no \"format\": \"quillet-results\")"));
    }
    const QJsonValue version = object.value(u"version");
    // toInt falls back to 0 when the number is not whole or does not fit an int. So 1.5 and 1e10
    // differ from their toInt and are refused here, while 0 and negative numbers fail the last
    // condition.
    if (!version.isDouble() || version.toDouble() != static_cast<double>(version.toInt()) ||
        version.toInt() < 1) {
        return refusal(ResultsProblem::Malformed,
                       QStringLiteral("its \"version\" is not a whole number from 1"));
    }
    // Tested before the other fields, so that a file of a later version is reported as such and
    // not as one with a missing or odd field.
    if (version.toInt() > ResultsFormatVersion) {
        return refusal(ResultsProblem::Malformed,
                       QStringLiteral("it is a results file of version %1; this program reads version %2")
                           .arg(version.toInt())
                           .arg(ResultsFormatVersion));
    }
    // Writes *out only when the value is a text. An absent key and a value of another type both
    // give false; an empty text is accepted.
    const auto text = [&](const QJsonObject& from, QStringView key, QString* out) {
        const QJsonValue value = from.value(key);
        if (!value.isString()) {
            return false;
        }
        *out = value.toString();
        return true;
    };
    const auto missing = [](const QString& field) {
        return refusal(ResultsProblem::Malformed,
                       QStringLiteral("its \"%1\" is missing or not a text").arg(field));
    };
    // Filled field by field and handed over only at the end, so a return in between drops what was
    // read so far.
    ResultsSubmission results;
    if (!text(object, u"submission", &results.submission)) {
        return missing(QStringLiteral("submission"));
    }
    if (!isSubmissionId(results.submission)) {
        return refusal(ResultsProblem::Malformed,
                       QStringLiteral("its submission id %1 is not a lowercase UUID v4")
                           .arg(quoted(results.submission)));
    }
    const QJsonValue test = object.value(u"test");
    if (!test.isObject()) {
        return refusal(ResultsProblem::Malformed, QStringLiteral("its \"test\" is missing or not an object"));
    }
    if (!text(test.toObject(), u"title", &results.title)) {
        return missing(QStringLiteral("test.title"));
    }
    if (!text(test.toObject(), u"fingerprint", &results.fingerprint)) {
        return missing(QStringLiteral("test.fingerprint"));
    }
    // The shape is checked here so that a garbled fingerprint is reported as Malformed;
    // CheckAgainstTest would otherwise call it the results of another test.
    static const QRegularExpression fingerprint(QStringLiteral("^sha256:[0-9a-f]{64}$"));
    if (!fingerprint.match(results.fingerprint).hasMatch()) {
        return refusal(
            ResultsProblem::Malformed,
            QStringLiteral("its test fingerprint %1 is not \"sha256:\" and 64 lowercase hex digits")
                .arg(quoted(results.fingerprint)));
    }
    if (!text(object, u"finished", &results.finishedText)) {
        return missing(QStringLiteral("finished"));
    }
    const std::optional<QDateTime> finished = finishedTime(results.finishedText);
    if (!finished) {
        return refusal(ResultsProblem::Malformed,
                       QStringLiteral("its finishing time %1 is not an ISO 8601 time with an offset")
                           .arg(quoted(results.finishedText)));
    }
    results.finished = *finished;
    // These three may be absent and then stay nullopt, which differs from an empty text. A JSON
    // null is not absent: it is refused as not being a text.
    for (const auto& [key, out] :
         {std::pair{u"client", &results.client}, std::pair{u"tester", &results.tester},
          std::pair{u"access", &results.access}}) {
        const QJsonValue value = object.value(QStringView(key));
        if (value.isUndefined()) {
            continue;
        }
        if (!value.isString()) {
            return refusal(ResultsProblem::Malformed,
                           QStringLiteral("its \"%1\" is not a text").arg(QStringView(key).toString()));
        }
        *out = value.toString();
    }
    if (!text(object, u"choices", &results.choices)) {
        return missing(QStringLiteral("choices"));
    }
    if (!isChoicesText(results.choices)) {
        return refusal(ResultsProblem::Malformed,
                       QStringLiteral("its \"choices\" holds a character other than 0-9 and a-z"));
    }
    // Without "texts" the map stays empty, just as with an empty object.
    const QJsonValue texts = object.value(u"texts");
    if (!texts.isUndefined()) {
        if (!texts.isObject()) {
            return refusal(ResultsProblem::Malformed, QStringLiteral("its \"texts\" is not an object"));
        }
        // A leading zero does not match, so "01" cannot stand beside "1" for the same question,
        // and at most six digits keep the later toInt within range. Question numbers therefore
        // start at 1.
        static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,5}$"));
        const QJsonObject typed = texts.toObject();
        for (auto it = typed.begin(); it != typed.end(); ++it) {
            if (!number.match(it.key()).hasMatch()) {
                return refusal(ResultsProblem::Malformed,
                               QStringLiteral("its \"texts\" has the key %1, which is no question number")
                                   .arg(quoted(it.key())));
            }
            if (!it.value().isString()) {
                return refusal(ResultsProblem::Malformed,
                               QStringLiteral("its typed answer to question %1 is not a text").arg(it.key()));
            }
            const QString value = it.value().toString();
            // The limit counts UTF-8 bytes, not QString units: a text of 40000 times "é" has 40000
            // units but 80000 bytes and is refused.
            if (value.toUtf8().size() > MaxResultsTextBytes) {
                return refusal(ResultsProblem::TooLarge,
                               QStringLiteral("its typed answer to question %1 is larger than %2 bytes")
                                   .arg(it.key())
                                   .arg(MaxResultsTextBytes));
            }
            // Whether the test has this question, and whether it takes a typed answer, is left to
            // CheckAgainstTest.
            results.texts.insert(it.key().toInt(), value);
        }
    }
    ResultsReading reading;
    reading.results = std::move(results);
    return reading;
}

namespace {

// Takes both letter cases, since some mail programs write "=3d" for "=3D". The -1 tells the
// decoder that the '=' begins no escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Decodes in one pass and never fails: what is not a valid escape is copied. The output cannot be
// longer than the input, so the reserved size is enough.
QByteArray decodeQuotedPrintable(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            i += 1; // soft line break
            continue;
        }
        // The same soft line break in a text with CRLF line ends. The loop's own ++i steps past
        // the last character consumed, so i moves by one less than the sequence is long.
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        // Near the end of the text the missing digits count as -1, which keeps the reads in range.
        // With both digits present "=3D" gives 3 * 16 + 13 = 61, the code of '='.
        const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c; // not an escape: kept as it stands
        }
    }
    return out;
}

} // namespace

// reason must not be null: it is written on each failure, and left alone on success.
std::optional<QByteArray> ExtractResultsBlock(const QByteArray& text, QString* reason) {
    const QByteArray begin = ResultsBlockBegin.toLatin1();
    const QByteArray end = ResultsBlockEnd.toLatin1();
    // On success *from is the position just behind the begin marker and *to that of the end
    // marker, so the body is the text between them without either.
    const auto locate = [&](const QByteArray& in, qsizetype* from, qsizetype* to) {
        const qsizetype first = in.indexOf(begin);
        if (first < 0) {
            *reason = QStringLiteral(
                "it holds no results (neither a results file nor a mail with a results block)");
            return false;
        }
        // A second begin marker refuses the text even when it stands after the first block's end,
        // as in a mail that quotes another; there is no rule for which block would count.
        if (in.indexOf(begin, first + begin.size()) >= 0) {
            *reason = QStringLiteral("it holds more than one results block");
            return false;
        }
        // The search starts behind the begin marker, so an end marker further up in the text does
        // not count.
        const qsizetype last = in.indexOf(end, first + begin.size());
        if (last < 0) {
            *reason = QStringLiteral("its results block has no end line (%1)").arg(ResultsBlockEnd);
            return false;
        }
        *from = first + begin.size();
        *to = last;
        return true;
    };
    qsizetype from = 0;
    qsizetype to = 0;
    if (!locate(text, &from, &to)) {
        return std::nullopt;
    }
    QByteArray block = text.mid(from, to - from);
    static const QRegularExpression declared(QStringLiteral("content-transfer-encoding:\\s*quoted-printable"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The header may stand anywhere before the block. When a mail was pasted without its headers,
    // the body itself must show the encoding: a '=' at a line end is a soft break, and "=3D" is an
    // encoded '='.
    const bool encoded = declared.match(QString::fromLatin1(text.left(from))).hasMatch() ||
                         block.contains("=\n") || block.contains("=\r\n") || block.contains("=3D") ||
                         block.contains("=3d");
    if (encoded) {
        block = decodeQuotedPrintable(block);
    }
    // Mail programs wrap the long line of JSON; dropping the breaks joins it again. Valid JSON
    // strings hold line breaks only as escapes, so no content is lost. This must follow the
    // decoding: without its line break, a soft break before "ab" would read as the escape "=ab".
    block.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return block;
}

ResultsReading ReadResultsText(const QByteArray& bytes) {
    if (bytes.size() > MaxResultsFileBytes) {
        return refusal(ResultsProblem::TooLarge,
                       QStringLiteral("it is larger than %1 bytes").arg(MaxResultsFileBytes));
    }
    // The trimmed copy serves only to look at the first character. ParseResults gets the untrimmed
    // bytes, so that the byte offset in its error message fits the file. A leading '[' goes there
    // as well and is refused as not being an object, which says more than that no block was found.
    const QByteArray trimmed = bytes.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        return ParseResults(bytes);
    }
    QString reason;
    const std::optional<QByteArray> block = ExtractResultsBlock(bytes, &reason);
    if (!block) {
        return refusal(ResultsProblem::Malformed, reason);
    }
    return ParseResults(*block);
}

QByteArray WriteResults(const ResultsSubmission& results) {
    // QJsonObject sorts its keys; the documented order is kept by hand.
    const auto value = [](const QJsonValue& v) {
        // QJsonDocument holds an object or an array, not a bare text, so the value is wrapped in
        // an array for Qt to escape it, and the two brackets are cut off again: ["a"] becomes "a".
        QJsonArray array{v};
        QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
        return text.mid(1, text.size() - 2);
    };
    const auto str = [&](const QString& text) { return value(QJsonValue(text)); };
    QByteArray out =
        "{\"format\":\"quillet-results\",\"version\":" + QByteArray::number(ResultsFormatVersion);
    out += ",\"submission\":" + str(results.submission);
    out +=
        ",\"test\":{\"title\":" + str(results.title) + ",\"fingerprint\":" + str(results.fingerprint) + "}";
    // The time goes out as the text it was read from; the parsed finished field is not used, so
    // the two must agree in results made by hand.
    out += ",\"finished\":" + str(results.finishedText);
    if (results.client) {
        out += ",\"client\":" + str(*results.client);
    }
    if (results.tester) {
        out += ",\"tester\":" + str(*results.tester);
    }
    out += ",\"choices\":" + str(results.choices);
    // The key is left out when there are no typed answers. QMap runs in number order, so question
    // 2 comes before 10, which an order by text would reverse.
    if (!results.texts.isEmpty()) {
        QByteArray texts;
        for (auto it = results.texts.cbegin(); it != results.texts.cend(); ++it) {
            texts += (texts.isEmpty() ? "" : ",") + str(QString::number(it.key())) + ":" + str(it.value());
        }
        out += ",\"texts\":{" + texts + "}";
    }
    if (results.access) {
        out += ",\"access\":" + str(*results.access);
    }
    return out + "}";
}

ResultsCheck CheckAgainstTest(const ResultsSubmission& results, const TestDocument& doc) {
    // This comes first because the later messages about questions and options make sense only for
    // the right test.
    if (results.fingerprint != TestFingerprint(doc)) {
        return checkRefusal(
            ResultsProblem::AnotherTest,
            QStringLiteral("the results are of another test (\"%1\", or another version of it)")
                .arg(results.title));
    }
    const int count = doc.QuestionCount;
    // Makes results.choices[q - 1] valid in the loop below, and refuses an empty choices text
    // unless the test has no questions.
    if (results.choices.size() != count) {
        return checkRefusal(ResultsProblem::CannotHold,
                            QStringLiteral("the results hold choices for %1 questions; the test has %2")
                                .arg(results.choices.size())
                                .arg(count));
    }
    ResultsCheck check;
    SessionAnswers answers(count);
    for (int q = 1; q <= count; ++q) {
        // Questions count from 1 and characters from 0. With choices "0b2", question 1 has no
        // choice, question 2 has option 11 and question 3 has option 2. A 0 is accepted for every
        // type of question, since a typed one has no option to name.
        const int option = choiceNumber(results.choices[q - 1]);
        if (option == 0) {
            continue;
        }
        const Number type = doc.QuestionType(q);
        if (type != TemplateChoice && type != OwnChoice) {
            return checkRefusal(
                ResultsProblem::CannotHold,
                QStringLiteral("question %1 takes a typed answer, not the choice %2").arg(q).arg(option));
        }
        // The session shows only the options that have a text.
        if (option > doc.shownOptionCount(q) || doc.AnswerText(q, option).isEmpty()) {
            return checkRefusal(ResultsProblem::CannotHold,
                                QStringLiteral("question %1 has no option %2").arg(q).arg(option));
        }
        answers.ChosenOption[q] = Number(option);
        // Becomes the highest question with a choice or a typed text. Both loops raise it through
        // max, because a typed answer may lie before or after the last choice.
        answers.FurthestAnswered = std::max<Number>(answers.FurthestAnswered, Number(q));
    }
    for (auto it = results.texts.cbegin(); it != results.texts.cend(); ++it) {
        const int q = it.key();
        // ParseResults accepts keys up to 999999 without knowing the test, so the range is checked
        // here before q is used as an index.
        if (q < 1 || q > count) {
            return checkRefusal(ResultsProblem::CannotHold,
                                QStringLiteral("the test has no question %1 (it has %2)").arg(q).arg(count));
        }
        const Number type = doc.QuestionType(q);
        if (type != ShortAnswer && type != LongAnswer) {
            return checkRefusal(
                ResultsProblem::CannotHold,
                QStringLiteral("question %1 is a multiple-choice question, not one for a typed answer")
                    .arg(q));
        }
        QString typed = it.value();
        // CRLF pairs are folded first; otherwise each would leave its CR standing in front of the
        // LineBreak.
        typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', LineBreak);
        answers.TypedAnswer[q] = typed;
        answers.FurthestAnswered = std::max<Number>(answers.FurthestAnswered, Number(q));
    }
    answers.CompletedAt = results.finished;
    // Set only after both loops have passed, so a refusal never returns part of the answers.
    check.answers = std::move(answers);
    return check;
}

} // namespace quillet
