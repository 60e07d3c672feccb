/*
 * Turns a converted test into the text and the bytes of a web page. MakePageContent leads: for an
 * insertion it reads and decodes the target page first, picks a test name that page does not use,
 * has the template converted, and then either wraps the result in a new page or puts it into the
 * one read. The work in between is done on decoded text. WritePageFile encodes the result as
 * UTF-8, which is why the encoding declarations of an existing page are rewritten on the way.
 */
#include "web/webpage.h"
#include "core/resultsfile.h"

#include "document/testdocument.h"
#include "document/testreader.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace quillet {

namespace {

// Where the credit line's link leads: the product's web address.
const QString CreditAddress = QStringLiteral("https://quillet.example.org/");

// A language tag as an attribute may hold it: letters, digits and hyphens.
QString languageTag(const QString& language) {
    // Other characters are dropped, not replaced, so "en_GB" gives "enGB". No quote or angle
    // bracket gets through to end the attribute that NewPageContent writes the tag into.
    QString tag;
    for (const QChar c : language) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-') {
            tag += c;
        }
    }
    return tag;
}

// Where the page's body starts ("<body" in any letter case), or the end of the
// text when it has none: the declarations of the encoding stand before it.
qsizetype bodyStart(QStringView page) {
    const qsizetype at = page.indexOf(u"<body", 0, Qt::CaseInsensitive);
    return at < 0 ? page.size() : at;
}

bool isUtf8Label(QStringView label) {
    return label.compare(u"utf-8", Qt::CaseInsensitive) == 0 ||
           label.compare(u"utf8", Qt::CaseInsensitive) == 0;
}

const QRegularExpression& metaTag() {
    static const QRegularExpression re(QStringLiteral("<meta\\b[^>]*>"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& charsetValue() {
    static const QRegularExpression re(QStringLiteral("(charset\\s*=\\s*[\"']?)([A-Za-z0-9._:\\-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The text with the declarations that start before `limit` saying UTF-8.
QString declareUtf8Before(const QString& text, qsizetype limit) {
    QString out;
    out.reserve(text.size() + 16);
    // How far the text has been taken over into out. Each replacement appends the text up to the
    // old label, then the new label, and moves this past the old one.
    qsizetype copied = 0;
    static const QRegularExpression xmlDeclaration(QStringLiteral("^\\s*<\\?xml\\b[^>]*\\?>"));
    static const QRegularExpression xmlEncoding(QStringLiteral("(encoding\\s*=\\s*[\"'])([^\"']*)"));
    if (const QRegularExpressionMatch xml = xmlDeclaration.match(text); xml.hasMatch()) {
        const QRegularExpressionMatch encoding = xmlEncoding.match(xml.captured(0));
        if (encoding.hasMatch() && !isUtf8Label(encoding.capturedView(2))) {
            // The label was matched within the declaration alone, so its place there is added to
            // the declaration's own place in the text.
            const qsizetype at = xml.capturedStart(0) + encoding.capturedStart(2);
            out += QStringView(text).left(at);
            out += QStringLiteral("UTF-8");
            copied = at + encoding.capturedLength(2);
        }
    }
    QRegularExpressionMatchIterator tags = metaTag().globalMatch(text, copied);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        // Tags come in the order of the text, so the first one at or past the limit ends the
        // search. A limit below zero, which InsertIntoPage can pass, leaves every tag as it is.
        if (tag.capturedStart(0) >= limit) {
            break;
        }
        const QRegularExpressionMatch charset = charsetValue().match(tag.captured(0));
        if (!charset.hasMatch() || isUtf8Label(charset.capturedView(2))) {
            continue;
        }
        // With a tag at 100 that reads <meta charset="windows-1252">, the label stands at 15 in
        // the tag: at is 115 and copied becomes 127.
        const qsizetype at = tag.capturedStart(0) + charset.capturedStart(2);
        out += QStringView(text).mid(copied, at - copied);
        out += QStringLiteral("utf-8");
        copied = at + charset.capturedLength(2);
    }
    out += QStringView(text).mid(copied);
    return out;
}

// The encoding a page that is not UTF-8 declares in its markup, or "" when it
// declares none.
QString declaredEncoding(const QByteArray& bytes) {
    // Latin-1 gives one character for each byte and cannot fail, so ASCII markup can be searched
    // before the encoding is known. Only the first 8192 bytes are looked at.
    const QString head = QString::fromLatin1(bytes.left(8192));
    const qsizetype limit = bodyStart(head);
    QRegularExpressionMatchIterator tags = metaTag().globalMatch(head);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        if (tag.capturedStart(0) >= limit) {
            break;
        }
        const QRegularExpressionMatch charset = charsetValue().match(tag.captured(0));
        if (charset.hasMatch()) {
            return charset.captured(2);
        }
    }
    return {};
}

// Labels that browsers read as Windows-1252, which the test reader decodes
// itself.
bool isWindows1252Label(const QString& label) {
    static const QSet<QString> labels = {
        QStringLiteral("windows-1252"), QStringLiteral("cp1252"),      QStringLiteral("x-cp1252"),
        QStringLiteral("iso-8859-1"),   QStringLiteral("latin1"),      QStringLiteral("l1"),
        QStringLiteral("iso8859-1"),    QStringLiteral("ascii"),       QStringLiteral("us-ascii"),
        QStringLiteral("iso_8859-1"),   QStringLiteral("cp819"),       QStringLiteral("ibm819"),
        QStringLiteral("iso-ir-100"),   QStringLiteral("csisolatin1"),
    };
    return labels.contains(label.toLower());
}

QString decodePage(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The result is named as a QString because decode returns a lazy object: the bytes are
    // decoded, and hasError can tell something, only once it is converted. Stateless makes a
    // sequence cut off at the end an error too.
    [[maybe_unused]] const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return DecodeTestFileBytes(bytes);
    }
    const QString label = declaredEncoding(bytes);
    // The bytes have just failed as UTF-8, so a page that claims UTF-8 goes to the fallback below,
    // as does one without a label.
    if (!label.isEmpty() && !isWindows1252Label(label) && !isUtf8Label(label)) {
        QStringDecoder declared(qPrintable(label), QStringDecoder::Flag::Stateless);
        if (declared.isValid()) {
            QString text = declared.decode(bytes);
            if (!declared.hasError()) {
                return text;
            }
        }
    }
    return DecodeTestFileBytes(bytes);
}

std::optional<QString> compose(const QString& testTitle, const QString& htmlPage, const PageRequest& request,
                               const QString& source, QString* message) {
    if (!request.insert) {
        return NewPageContent(testTitle, htmlPage, request.language);
    }
    return InsertIntoPage(source, request.insertionText, request.place, htmlPage, message);
}

} // namespace

// The markup declares no encoding of its own; the byte order mark that PageFileBytes puts in front
// does that.
QString NewPageContent(const QString& testTitle, const QString& htmlPage, const QString& language) {
    const QString tag = languageTag(language);
    return (tag.isEmpty() ? QStringLiteral("<html>")
                          : QStringLiteral("<html lang='") + tag + QStringLiteral("'>")) +
           QStringLiteral("<head><title>") + testTitle +
           QStringLiteral("</title></head><body bgcolor='#FFFFFF' text='#000080'>") + htmlPage +
           QStringLiteral("<p align='center'>Test Created By <a href='") + CreditAddress +
           QStringLiteral("'>Quillet Creator</a></p></body></html>");
}

QString DeclareUtf8(const QString& page) {
    return declareUtf8Before(page, bodyStart(page));
}

std::optional<QString> InsertIntoPage(const QString& source, const QString& insertionText,
                                      InsertionPlace place, const QString& htmlPage, QString* message) {
    if (insertionText.isEmpty()) {
        *message = NoInsertionTextMessage;
        return std::nullopt;
    }
    const qsizetype at = source.indexOf(insertionText, 0, Qt::CaseInsensitive);
    if (at < 0) {
        *message = InsertionNotFoundMessage;
        return std::nullopt;
    }
    // In "<p>Here</p>" the text "here" is found at 3, so the split is at 3 for Before and at 7 for
    // After.
    const qsizetype split = place == InsertionPlace::Before ? at : at + insertionText.size();
    // The declarations are rewritten in the two parts apart, so that the
    // insertion point is the one found in the page as it was read.
    const qsizetype body = bodyStart(source);
    // The body's place counts from the start of the source, so the second part needs it less the
    // split: body 200 and split 150 leave a limit of 50. The converted text goes in between
    // untouched.
    return declareUtf8Before(source.left(split), body) + htmlPage +
           declareUtf8Before(source.mid(split), body - split);
}

QString FreeTestId(const QString& page) {
    // "QC3" counts as used, while "myqc1" and "qc1_2" do not, being parts of longer words.
    static const QRegularExpression used(QStringLiteral("(?<![A-Za-z0-9_])qc([0-9]+)(?![A-Za-z0-9_])"),
                                         QRegularExpression::CaseInsensitiveOption);
    QSet<qint64> numbers;
    QRegularExpressionMatchIterator found = used.globalMatch(page);
    while (found.hasNext()) {
        // A number too large for qint64 is read as 0, which blocks nothing because the search
        // below starts at 1.
        numbers.insert(found.next().capturedView(1).toLongLong());
    }
    // A page holding qc1 and qc3 gives "qc2"; an empty page gives "qc1".
    qint64 n = 1;
    while (numbers.contains(n)) {
        ++n;
    }
    return QStringLiteral("qc") + QString::number(n);
}

bool ReadPageSource(const QString& path, QString* text, QString* message) {
    QByteArray bytes;
    QString reason;
    if (!ReadWholeFile(path, &bytes, &reason)) {
        *message = QStringLiteral("The file %1 cannot be read: %2").arg(path, reason);
        return false;
    }
    *text = RebuildLines(decodePage(bytes));
    return true;
}

std::optional<QString> MakePageContent(const TestDocument& doc, const QString& templatePath,
                                       const QString& folder, HtmlPageValues values,
                                       const PageRequest& request, QString* message) {
    QString source;
    if (request.insert) {
        // InsertIntoPage makes the same check, but here it comes before the page is read and the
        // template converted.
        if (request.insertionText.isEmpty()) {
            *message = NoInsertionTextMessage;
            return std::nullopt;
        }
        if (!ReadPageSource(request.sourcePath, &source, message)) {
            return std::nullopt;
        }
    }
    // The name must be chosen before the conversion, which receives it in values. A new page has
    // an empty source and so gets "qc1".
    values.testId = FreeTestId(source);
    if (values.fingerprint.isEmpty()) {
        values.fingerprint = TestFingerprint(doc);
    }
    HtmlConverterState converted;
    if (!BuildHtmlPage(doc, templatePath, folder, values, converted, message)) {
        return std::nullopt;
    }
    return compose(doc.TestTitle, converted.HtmlPage, request, source, message);
}

QByteArray PageFileBytes(const QString& content) {
    return QByteArrayLiteral("\xEF\xBB\xBF") + (content + LineBreak).toUtf8();
}

bool WritePageFile(const QString& path, const QString& content, QString* error) {
    // The error text is written only on failure, so the caller's string stays as it was after a
    // good save.
    const SaveResult saved = SaveFileAtomically(path, PageFileBytes(content));
    if (!saved) {
        *error = saved.reason;
    }
    return saved.ok;
}

} // namespace quillet
