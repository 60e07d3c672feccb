#include "workbook/sheetscanner.h"

#include <pugixml.hpp>

namespace quillet {

SheetScanner::SheetScanner(SheetLayout& layout)
    : layout(layout), rowCheck(std::make_unique<pugi::xml_document>()) {}
SheetScanner::~SheetScanner() = default;

bool SheetScanner::rowParses() {
    constexpr unsigned ParseOptions =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    return rowCheck->load_buffer(rowBytes.data(), rowBytes.size(), ParseOptions) &&
           rowCheck->document_element();
}

} // namespace quillet
