// Which cell styles show a number as a day: the one judgement the export's
// engine and the results reader share.
#pragma once

#include <QtGlobal>

#include <string>

namespace quillet {

// A custom number format that shows a date: it holds a day, month or year
// part outside quotes and brackets in its first section. Times ("h:mm",
// "mm:ss") and durations ("[h]:mm") are not dates.
bool IsDateFormatCode(const std::string& code);

// The built-in number formats that show a date (with or without its time).
bool IsBuiltInDateFormat(qint64 id);

} // namespace quillet
