// A text of several lines shown where one line fits (a list row, a table
// cell, a header): every line break becomes a visible mark.
#pragma once

#include <QString>

namespace quillet {

// Line breaks (CR LF, LF or a lone CR) become " ⏎ ", tabs a space; a text of
// one line comes back as it is. The whole text belongs in the tooltip.
QString OneLine(const QString& text);

} // namespace quillet
