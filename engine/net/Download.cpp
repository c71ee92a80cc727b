/*
 * Runs one blocking libcurl transfer and turns the ways it can end into an error text. onData
 * hands the body to the sink, while onProgress watches for cancellation and stalls and reports
 * progress; both work on a Context that lives on the stack of run. A callback can stop curl only
 * through its return value, so it first notes the reason in a flag, which run reads before curl's
 * own result code. A mutex guards the default limits, since workers read them.
 */
#include "engine/net/Download.h"

#include <chrono>
#include <mutex>

#include <curl/curl.h>

#include "engine/net/Transfers.h"

namespace bv {
namespace {

std::mutex g_defaultsMutex;
DownloadLimits g_defaults;

void initCurlOnce() {
    static std::once_flag once;
    // Global setup must be complete before the first handle is made; call_once makes workers that
    // start together wait for the one call.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Context {
    const Download::Sink* sink;
    TransferState* state;
    const DownloadLimits* limits;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool stalled = false;
    // No byte count is -1, so the first progress call counts as a change and starts the stall
    // clock.
    curl_off_t lastNow = -1;
    std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<Context*>(user);
    size_t n = size * count;
    // Tested before the sink sees the piece, so it never gets more than maxBytes. With a limit of
    // 1000 and 900 received, a piece of 200 is refused and one of 100 still fits. Returning 0 for
    // a piece with data makes curl stop with a write error.
    if (c->received + n > c->limits->maxBytes) {
        c->tooLarge = true;
        return 0;
    }
    c->received += n;
    if (!(*c->sink)(data, n)) {
        c->sinkFailed = true;
        return 0;
    }
    return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* c = static_cast<Context*>(user);
    // curl also calls this while no data arrives, so a silent server does not hold up a cancel. A
    // non-zero return aborts the transfer.
    if (c->state->cancelled())
        return 1;
    // curl's own low-speed check is coarse while nothing at all arrives; this one is not
    auto t = std::chrono::steady_clock::now();
    if (now != c->lastNow) {
        c->lastNow = now;
        c->lastChange = t;
    } else if (t - c->lastChange > std::chrono::seconds(c->limits->stallSeconds)) {
        c->stalled = true;
        return 1;
    }
    // total is 0 while the size is unknown, and progress then stays put until the end. With a
    // share of 0 to 0.9, half the body gives 0.45.
    if (total > 0) {
        float f = static_cast<float>(static_cast<double>(now) / static_cast<double>(total));
        if (f > 1)
            f = 1;
        const DownloadLimits& l = *c->limits;
        c->state->setProgress(l.progressFrom + (l.progressTo - l.progressFrom) * f);
    }
    return 0;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

bool Download::isSupported(const std::string& location) {
    return startsWith(location, "http://") || startsWith(location, "https://") ||
           startsWith(location, "file://");
}

DownloadLimits Download::defaults() {
    std::lock_guard lock(g_defaultsMutex);
    // A copy, so a later setDefaults does not change a transfer already running.
    return g_defaults;
}

void Download::setDefaults(const DownloadLimits& limits) {
    std::lock_guard lock(g_defaultsMutex);
    g_defaults = limits;
}

std::string Download::run(const std::string& location, const Sink& sink, TransferState& state,
                          const DownloadLimits& limits) {
    if (!isSupported(location))
        return "Cannot fetch " + location +
               ": only file://, http:// and https:// locations are read";
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return "Cannot fetch " + location + ": the transfer library did not start";
    Context ctx{&sink, &state, &limits};
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, location.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // a server may send the client on, but never from the web to a local file
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which do not go together with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Turns a status of 400 or more into an error, so the server's error page is not stored as the
    // body.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "brimvale");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);
    // Without this curl does not call onProgress at all, and cancelling would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status belongs to the handle and has to be read before the cleanup.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) {
        state.setProgress(limits.progressTo);
        return {};
    }
    // The flags come before the result code: a stall and a cancel both end as
    // CURLE_ABORTED_BY_CALLBACK, and only ctx.stalled tells them apart.
    if (ctx.tooLarge)
        return "Cannot fetch " + location + ": larger than " + std::to_string(limits.maxBytes) +
               " bytes";
    if (ctx.sinkFailed)
        return "Cannot fetch " + location + ": the data could not be stored";
    if (ctx.stalled)
        return "Cannot fetch " + location + ": no data came for " +
               std::to_string(limits.stallSeconds) + " seconds";
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return "Fetch of " + location + " was cancelled";
    if (rc == CURLE_HTTP_RETURNED_ERROR)
        return "Cannot fetch " + location + ": the server answered HTTP " + std::to_string(status);
    // errorText stays empty when curl has no details to give; its general text for the code is
    // used then.
    std::string why = errorText[0] ? errorText : curl_easy_strerror(rc);
    return "Cannot fetch " + location + ": " + why;
}

} // namespace bv
