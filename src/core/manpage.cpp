/*
 * Builds a man page as one string of roff source. RenderManPage writes the title line and the
 * fixed sections first, then the page's own sections in their order, handing running text to
 * appendParagraphs and preformatted text to appendVerbatim. Page text goes through RoffEscape on
 * the way, while the macros themselves are added unescaped.
 */
#include "core/manpage.h"

namespace quillet {

namespace {

// Running text: its lines are joined by man, an empty line starts a new paragraph.
void appendParagraphs(QString& out, const QString& text) {
    // Skipping empty parts keeps extra empty lines from producing empty paragraphs; with three
    // line breaks in a row the leftover one is trimmed off below.
    const QStringList paragraphs = text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    for (const QString& paragraph : paragraphs) {
        out += QStringLiteral(".PP\n") + RoffEscape(paragraph.trimmed()) + u'\n';
    }
}

void appendVerbatim(QString& out, const QString& text) {
    out += QStringLiteral(".PP\n.nf\n");
    QString body = text;
    // Trailing line breaks would otherwise show as blank lines before .fi.
    while (body.endsWith(u'\n')) {
        body.chop(1);
    }
    for (const QString& line : body.split(u'\n')) {
        // An empty line inside .nf is kept as it is; roff warns about none.
        out += (line.isEmpty() ? QString() : RoffEscape(line)) + u'\n';
    }
    out += QStringLiteral(".fi\n");
}

QString quoted(const QString& text) {
    QString escaped = RoffEscape(text);
    // Quotes are replaced after RoffEscape, since the other way round the backslash of \(dq would
    // itself be escaped to \e.
    escaped.replace(u'"', QStringLiteral("\\(dq"));
    return u'"' + escaped + u'"';
}

} // namespace

QString RoffEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    bool lineStart = true;
    for (const QChar c : text) {
        // Only the first character of a line is guarded: ".nf" becomes "\&.nf", while the dot in
        // "a.b" stays as it is.
        if (lineStart && (c == u'.' || c == u'\'')) {
            out += QStringLiteral("\\&");
        }
        if (c == u'\\') {
            out += QStringLiteral("\\e");
        } else if (c == u'-') {
            out += QStringLiteral("\\-");
        } else {
            out += c;
        }
        lineStart = c == u'\n';
    }
    return out;
}

QString RenderManPage(const ManPage& page) {
    QString out;
    // The four values go into one arg call, so a "%2" inside a name is not taken for a
    // placeholder. The empty third field of .TH is the date.
    out +=
        QStringLiteral(".TH %1 %2 \"\" %3 %4\n")
            .arg(quoted(page.name.toUpper()), quoted(page.section), quoted(page.source), quoted(page.manual));
    out += QStringLiteral(".SH NAME\n") + RoffEscape(page.name) + QStringLiteral(" \\- ") +
           RoffEscape(page.summary) + u'\n';
    out += QStringLiteral(".SH SYNOPSIS\n.nf\n");
    for (const QString& line : page.synopsis) {
        out += RoffEscape(line) + u'\n';
    }
    out += QStringLiteral(".fi\n");
    out += QStringLiteral(".SH DESCRIPTION\n");
    appendParagraphs(out, page.description);
    for (const ManPage::Section& section : page.sections) {
        out += QStringLiteral(".SH ") + RoffEscape(section.heading) + u'\n';
        appendParagraphs(out, section.text);
        for (const ManPage::Entry& entry : section.entries) {
            if (section.subsections) {
                out += QStringLiteral(".SS ") + RoffEscape(entry.term) + u'\n';
                appendParagraphs(out, entry.text);
            } else {
                out += QStringLiteral(".TP\n.B ") + RoffEscape(entry.term) + u'\n' + RoffEscape(entry.text) +
                       u'\n';
            }
            if (!entry.verbatim.isEmpty()) {
                appendVerbatim(out, entry.verbatim);
            }
        }
    }
    return out;
}

} // namespace quillet
