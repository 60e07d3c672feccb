// Writing the test document in the .qvr format.
//
// The writer produces the blocks of the format in their fixed order, each
// under its condition, every line ending in CR LF. The line breaks of every
// text become "<P>", which the reader reads back as line breaks; nothing else
// is converted.
#pragma once

#include "document/testdocument.h"

#include <QByteArray>
#include <QString>

namespace quillet {

// The file's text, CR LF line ends included.
QString TestFileContent(const TestDocument& doc);

// The file's bytes (UTF-8).
QByteArray TestFileBytes(const TestDocument& doc);

} // namespace quillet
