#pragma once
// This process's resident memory from /proc/self/status, for the memory benchmarks.

#include <cstdio>

namespace bv::bench {

struct ProcessMemory {
    double residentMB = 0; // VmRSS: now
    double peakMB = 0;     // VmHWM: the most so far
};

// Zeros when /proc is not there.
inline ProcessMemory processMemory() {
    ProcessMemory m;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return m;
    char line[256];
    long rss = 0, hwm = 0;
    while (std::fgets(line, sizeof line, f)) {
        std::sscanf(line, "VmRSS: %ld", &rss);
        std::sscanf(line, "VmHWM: %ld", &hwm);
    }
    std::fclose(f);
    m.residentMB = rss / 1024.0;
    m.peakMB = hwm / 1024.0;
    return m;
}

} // namespace bv::bench
