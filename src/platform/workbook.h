// The workbook engine: reading and writing results workbooks in-process.
#pragma once

namespace quillet {

// Numbers of the failures the workbook engine reports.
namespace WorkbookError {
constexpr int FileInUse = 462; // the workbook is open in a spreadsheet application
} // namespace WorkbookError

} // namespace quillet
