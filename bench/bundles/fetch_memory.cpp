// Peak resident memory of fetching the six mode bundles, without the rest of the program:
//   fetch_memory URL CACHE_DIR        (URL as given to brimvale --bundles)
// Prints the peak before and after, cold or cached as the cache folder is.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/ProcessMemory.h"
#include "engine/core/Paths.h"
#include "engine/net/BundleFetch.h"
#include "engine/net/Transfers.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fetch_memory URL CACHE_DIR\n");
        return 2;
    }
    bv::Paths::setCacheDir(argv[2]);
    double before = bv::bench::processMemory().peakMB;
    auto t0 = std::chrono::steady_clock::now();
    int cached = 0;
    for (const char* name : {"main", "ar", "world", "loading", "gametest", "stage"}) {
        auto op = bv::BundleFetch::start(std::string(argv[1]) + "/" + name + ".bundle", 1);
        bv::Transfers::waitFor(op);
        if (!op->error().empty()) {
            std::fprintf(stderr, "%s\n", op->error().c_str());
            return 1;
        }
        cached += op->fromCache();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "six bundles (%d from the cache) in %.3f s; peak resident %.1f MB before, %.1f MB after\n",
        cached, seconds, before, bv::bench::processMemory().peakMB);
    return 0;
}
