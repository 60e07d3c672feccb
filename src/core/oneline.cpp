/*
 * Brings every kind of break to LF first, so that one replacement sets the mark.
 */
#include "core/oneline.h"

namespace quillet {

QString OneLine(const QString& text) {
    if (!text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'\t')) {
        return text;
    }
    QString line = text;
    // CR LF must go before the lone CR, or one break would give two marks.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(u'\r', u'\n');
    line.replace(QStringLiteral("\n"), QStringLiteral(" \u23ce "));
    line.replace(u'\t', u' ');
    return line;
}

} // namespace quillet
