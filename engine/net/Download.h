#pragma once
// One transfer of a location through libcurl (file://, http://, https://), on the calling thread.
// Meant for workers: it checks the TransferState for cancellation and reports progress into it.
// A stalled transfer ends after `stallSeconds` without a byte, a refused or dropped connection and
// an HTTP status of 400 or more end it with an error text.

#include <cstdint>
#include <functional>
#include <string>

namespace bv {

class TransferState;

struct DownloadLimits {
    long connectSeconds = 15;
    long stallSeconds = 20;                 // no byte for this long: the server is given up
    std::uint64_t maxBytes = 1ull << 30;    // a larger body is refused
    float progressFrom = 0, progressTo = 1; // the part of the operation's progress it fills
};

class Download {
public:
    // sink receives the body in pieces; returning false stops the transfer with sinkError.
    using Sink = std::function<bool(const char* data, size_t size)>;

    // Empty on success, else a plain error text naming the location.
    static std::string run(const std::string& location, const Sink& sink, TransferState& state,
                           const DownloadLimits& limits = {});

    // The locations this reader takes.
    static bool isSupported(const std::string& location);

    // Limits applied when a caller passes none (tests shorten the stall time).
    static DownloadLimits defaults();
    static void setDefaults(const DownloadLimits& limits);
};

} // namespace bv
