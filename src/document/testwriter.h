// Writing the test document in the .qvr format.
//
// The writer produces the blocks of the format in their fixed order, each
// under its condition, every line ending in CR LF. Only the introduction, the
// instructions and the completion message are converted (their line breaks
// become "<P>"); every other text is written as it stands.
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
