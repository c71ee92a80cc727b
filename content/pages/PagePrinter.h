#pragma once
// The printable sheets: every page on A4 landscape, as one vector PDF and as 300 dpi PNGs, and
// the 2000 x 1351 recognition targets. Failures (a folder or file that cannot be written) are
// logged and reported by the return value.

#include <string>

namespace bv::pages {

class PagePrinter {
public:
    // Printed page width on the sheet; the height follows the page's 2000:1351 aspect.
    static constexpr double PrintedWidthMm = 277.0;

    static bool writePdf(const std::string& path);
    static bool writePrintPng(int index, const std::string& path); // 3508 x 2480, A4 at 300 dpi
    static bool writeTarget(int index, const std::string& path);   // 2000 x 1351
};

} // namespace bv::pages
