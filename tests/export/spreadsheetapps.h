// Real spreadsheet readers for end-to-end checks: LibreOffice Calc, headless,
// and Python's openpyxl. Each answers nothing when it is not installed, so
// that the caller can skip with a reason.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quillet::testing {

// The soffice program, or "" when LibreOffice is not installed.
QString LibreOfficeProgram();
// A python3 that can import openpyxl, or "".
QString PythonWithOpenpyxl();

// Converts source with LibreOffice into format ("csv", "xlsx") inside
// outFolder; answers the converted file's path, or "" with *error set.
QString ConvertWithLibreOffice(const QString& source, const QString& format, const QString& outFolder,
                               QString* error);

// Runs a python script (argv[1] = path); answers its standard output, or
// nothing with *error set.
QString RunPython(const QString& script, const QString& path, QString* error);

// The entries of a zip package by name, uncompressed.
QMap<QString, QByteArray> ZipEntries(const QString& path);
// Writes a zip package with these entries; false when it could not.
bool WriteZip(const QString& path, const QMap<QString, QByteArray>& entries);
// Writes a zip of `parts` parts that each unpack to partSize zero bytes,
// without holding them in memory (a crafted, tiny, huge workbook).
bool WriteZipOfZeros(const QString& path, int parts, unsigned long long partSize);
// A part made of repeats, unpacked as it is packed: head, then `count` times
// `unit`, then tail.
struct RepeatedPart {
    QByteArray head;
    QByteArray unit;
    unsigned long long count = 0;
    QByteArray tail;
    unsigned long long size() const { return head.size() + unit.size() * count + tail.size(); }
};
// Writes a zip package with these entries and, packed without being held in
// memory, the part `name` (a crafted, small, huge workbook).
bool WriteZipWithRepeatedPart(const QString& path, const QMap<QString, QByteArray>& entries,
                              const QString& name, const RepeatedPart& part);

} // namespace quillet::testing
