// What to tell the user about a file that is not a workbook the program can
// read: an old binary workbook or a password-protected one (both OLE compound
// files), or a workbook with a part larger than the program unpacks or
// reads whole.
#pragma once

#include "platform/workbook.h"

#include <QByteArray>
#include <QString>

namespace quillet {

// The first bytes of every OLE compound file.
bool IsOleContainer(const QByteArray& head);

// The failure for a file that is not a zip package: for an OLE container
// what it probably is and what to do; otherwise "not a workbook that can be
// read" with zipReason. head holds the file's first bytes (up to a megabyte
// tells an encrypted workbook from an old one).
WorkbookFailure NotAZipFailure(const QString& path, const QByteArray& head, const QString& zipReason);
// The same, reading the head from the file itself.
WorkbookFailure NotAZipFailure(const QString& path, const QString& zipReason);

// The failure for a valid part that unpacks to more than limit bytes.
WorkbookFailure TooLargeFailure(const QString& path, const QString& part, quint64 size, quint64 limit);
// The failure for a part that has to be read whole, as a document, which
// would take about `memory` bytes, more than limit.
WorkbookFailure TooLargeToReadWholeFailure(const QString& path, const QString& part, quint64 memory,
                                           quint64 limit);
// The failure for a shared-strings part, read whole as a document, that
// would take about `memory` bytes, more than limit.
WorkbookFailure TooLargeSharedStringsFailure(const QString& path, const QString& part, quint64 memory,
                                             quint64 limit);

} // namespace quillet
