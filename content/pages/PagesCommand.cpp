/*
 * Checks the command words first, then writes the chosen page, or all of them, below one output
 * directory. A usage error returns 2 before anything is created on disk. Once the output directory
 * exists, a failed file only clears a flag: the remaining files are still tried, and the result is
 * 3 instead of 0.
 */
#include "content/pages/PagesCommand.h"

#include "content/art/dinos/DinoShapes.h"
#include "content/pages/PagePrinter.h"
#include "engine/core/Log.h"

#include <filesystem>
#include <system_error>

namespace bv::pages {

namespace {

constexpr const char* Usage = "usage: brimvale pages --out DIR [--targets-only] [--page N]";

bool makeDir(const std::filesystem::path& dir) {
    std::error_code ec;
    // Success is judged by ec, not by the return value, which is also false when the directory
    // already exists.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        Log::info("pages: cannot create " + dir.string() + ": " + ec.message());
        return false;
    }
    return true;
}

} // namespace

int runPagesCommand(const std::vector<std::string>& args) {
    std::string out;
    bool targetsOnly = false;
    int only = -1;
    size_t i = !args.empty() && args[0] == "pages" ? 1 : 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option given as the last word, without its value, falls through to the
        // unexpected-argument branch.
        if (a == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (a == "--targets-only") {
            targetsOnly = true;
        } else if (a == "--page" && i + 1 < args.size()) {
            const std::string& n = args[++i];
            // Digits only and at most two of them, so std::stoi cannot throw: "7" gives 7, while
            // "-1", "abc" and "100" become -1 and are refused below.
            bool digits = !n.empty() && n.size() <= 2 &&
                          n.find_first_not_of("0123456789") == std::string::npos;
            only = digits ? std::stoi(n) : -1;
            if (only < 0 || only >= art::SpeciesCount) {
                Log::info("pages: --page takes a dino index from 0 to 19, got \"" + n + "\"");
                return 2;
            }
        } else {
            Log::info(std::string("pages: unexpected argument \"") + a + "\"");
            Log::info(Usage);
            return 2;
        }
    }
    if (out.empty()) {
        Log::info(Usage);
        return 2;
    }
    std::filesystem::path dir(out);
    if (!makeDir(dir))
        return 3; // the exit rule: the work could not be kept

    bool ok = true;
    for (int index = 0; index < art::SpeciesCount; ++index) {
        if (only >= 0 && index != only)
            continue;
        // The write stands left of &&, so it runs even when an earlier page has failed.
        ok = PagePrinter::writeTarget(index,
                                      (dir / (art::speciesFileStem(index) + ".png")).string()) &&
             ok;
    }
    if (!targetsOnly) {
        std::filesystem::path print = dir / "print";
        ok = makeDir(print) && ok;
        for (int index = 0; index < art::SpeciesCount; ++index) {
            if (only >= 0 && index != only)
                continue;
            ok = PagePrinter::writePrintPng(
                     index, (print / (art::speciesFileStem(index) + "_A4_300dpi.png")).string()) &&
                 ok;
        }
        // The PDF is written only when no single page was picked.
        if (only < 0)
            ok = PagePrinter::writePdf((dir / "Brimvale_Pages_A4.pdf").string()) && ok;
    }
    if (ok)
        Log::info("pages: written to " + dir.string());
    return ok ? 0 : 3;
}

} // namespace bv::pages
