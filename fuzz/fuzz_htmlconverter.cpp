// Feeds arbitrary bytes to the HTML converter as a template, over a test whose
// texts hold everything a script string must not hold raw. Besides crashes and
// sanitizer reports it traps on broken promises: a conversion either fails
// with the end tag it missed and an empty page, or its page is the header,
// the question blocks and the footer; and an escaped text reads back as
// itself and holds no raw line break, no "</", "<!--" or "<script" and no
// lone apostrophe.
#include "document/testreader.h"
#include "web/htmlconverter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const quillet::TestDocument& awkwardTest() {
    static const quillet::TestDocument doc = [] {
        quillet::TestDocument d;
        d.TestFileName = QStringLiteral("fuzz.qvr");
        d.TestFileText = quillet::JoinTestFileLines(QStringLiteral(
            "[TITLE]T's [EMAIL] \\[/TITLE][INSTRUCTIONS]a<P>b[/INSTRUCTIONS]"
            "[SUBSCALES][S]It's \\[SIG]0 to 3=low</script><P>x[/SIG][/S][S]B[/S][/SUBSCALES]"
            "[TOTAL][SIG]-2 to 9=it's[/SIG][/TOTAL][TEMPLATE][A]n[V=0][/A][A]y[V=-3][/A][/TEMPLATE]"
            "[Q]one's[SS=1][/Q][Q]two[A]x[V=2][/A][/Q][Q]three[QT]2[/QT][/Q][Q]four[QT]3[/QT][/Q]"));
        quillet::ParseTest(d);
        return d;
    }();
    return doc;
}

// Reads an escaped text back as a script string literal would.
QString unescaped(const QString& escaped) {
    QString out;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        if (c == u'\r' || c == u'\n' || (c == u'\'' && (i == 0 || escaped[i - 1] != u'\\')) ||
            (c == u'/' && i > 0 && escaped[i - 1] == u'<')) {
            std::abort();
        }
        const QStringView rest = QStringView(escaped).mid(i + 1);
        if (c == u'<' && (rest.startsWith(u"!--") || rest.startsWith(u"script", Qt::CaseInsensitive))) {
            std::abort();
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= escaped.size()) {
            std::abort();
        }
        const QChar next = escaped[i];
        if (next == u'x') {
            // "\xHH": a character by its code, two hexadecimal digits.
            bool ok = false;
            const int code = escaped.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || escaped.mid(i + 1, 2).size() != 2) {
                std::abort();
            }
            out += QChar(code);
            i += 2;
            continue;
        }
        out += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString decoded = quillet::DecodeTestFileBytes(bytes);
    const QString templateText = quillet::RebuildLines(decoded);
    if (!templateText.isEmpty() && !templateText.endsWith(quillet::LineBreak)) {
        std::abort();
    }

    quillet::HtmlConverterState state;
    state.HtmlPage = QStringLiteral("from before");
    try {
        quillet::ConvertTemplateText(awkwardTest(), templateText, {QStringLiteral("e'@x"), QString()}, state);
        if (!state.HtmlPage.startsWith(state.HeaderSection) ||
            !state.HtmlPage.endsWith(state.FooterSection)) {
            std::abort();
        }
    } catch (const quillet::FileFormatError& error) {
        if (!state.HtmlPage.isEmpty() || !error.message().startsWith(QStringLiteral("I can't find the [/"))) {
            std::abort();
        }
    }

    if (unescaped(quillet::EscapeQuotes(decoded)) != decoded) {
        std::abort();
    }
    return 0;
}
