/*
 * Turns a cell's value into text by its kind: numbers in the shortest digits that read back the
 * same, dates in ISO form, empty cells as nothing.
 */
#include "platform/workbook.h"

namespace quillet {

QString CellValue::toString() const {
    // Boolean reads its value from number, where any nonzero value gives TRUE; an Error gives its
    // code, which is held in text.
    switch (kind) {
    case Kind::Empty:
        return {};
    case Kind::Text:
    case Kind::Error:
        return text;
    case Kind::Number:
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    case Kind::Boolean:
        return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Date:
        return date.toString(Qt::ISODate);
    }
    return {};
}

} // namespace quillet
