// Texts in memory break lines with CR LF; Qt's widgets break them with LF
// alone. Every text crosses between the two through these functions.
#pragma once

#include "document/testdocument.h"

#include <QString>

namespace quillet {

// A text from memory as a widget shows it.
inline QString ToWidgetText(const QString& text) {
    return QString(text).replace(LineBreak, QStringLiteral("\n"));
}

// A widget's text as memory holds it.
inline QString FromWidgetText(const QString& text) {
    return ToWidgetText(text).replace(QLatin1Char('\n'), LineBreak);
}

} // namespace quillet
