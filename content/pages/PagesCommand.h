#pragma once
// `brimvale pages --out DIR [--targets-only] [--page N]`: writes the coloring pages.
//   DIR/NN_Name.png                 the 2000 x 1351 recognition target of each page
//   DIR/Brimvale_Pages_A4.pdf       all pages, one per A4 landscape sheet (unless --targets-only)
//   DIR/print/NN_Name_A4_300dpi.png each sheet at print resolution (unless --targets-only)
// `args` are the words after the subcommand (a leading "pages" is skipped). Returns 0 on
// success, 1 when a file could not be written, 2 on a usage error.

#include <string>
#include <vector>

namespace bv::pages {

int runPagesCommand(const std::vector<std::string>& args);

} // namespace bv::pages

using bv::pages::runPagesCommand;
