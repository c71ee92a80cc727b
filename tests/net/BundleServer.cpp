/*
 * Serves one folder over loopback HTTP from its own thread, counts requests and misbehaves on
 * demand. The test thread changes modes and rate through the public methods; a request copies them
 * under the mutex when it arrives, so a change reaches later requests but not a body already being
 * sent. That body goes out piece by piece through a content provider, where stalling, dropping and
 * throttling happen. The destructor uses the same mutex and a condition variable to wake waiting
 * handlers before it joins the thread.
 */
#include "tests/net/BundleServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <httplib.h>

namespace bvtest {

// Fail answers with a status and no file. Stall and Drop both send half the body and then close;
// Stall first holds the connection open.
enum class Mode { Normal, Fail, Stall, Drop };

struct BundleServer::Impl {
    std::string folder;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards stopping, counts, modes and rate. The folder and port are set before the serving
    // thread starts and are only read afterwards, so they need no lock.
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<std::string, int> counts;
    // A file without an entry is served normally. The number is the HTTP status and matters only
    // for Fail.
    std::map<std::string, std::pair<Mode, int>> modes;
    long rate = 0;

    // Longest time a stalled request is held if nobody stops the server.
    static constexpr auto MaxStall = std::chrono::seconds(10);
};

BundleServer::BundleServer(std::string folder) : impl_(std::make_unique<Impl>()) {
    Impl* m = impl_.get();
    m->folder = std::move(folder);
    // One request per connection, so no connection lingers for reuse.
    m->server.set_keep_alive_max_count(1);
    // The pattern allows no slash, so only files directly in the folder are served, and other
    // paths are not counted.
    m->server.Get(
        R"(/([A-Za-z0-9_.\-]+))", [m](const httplib::Request& req, httplib::Response& res) {
            const std::string file = req.matches[1];
            Mode mode = Mode::Normal;
            int status = 404;
            long rate = 0;
            {
                std::lock_guard lock(m->mutex);
                // Counted before anything can go wrong, so failed requests and missing files count
                // too.
                ++m->counts[file];
                if (auto it = m->modes.find(file); it != m->modes.end()) {
                    mode = it->second.first;
                    status = it->second.second;
                }
                rate = m->rate;
            }
            std::ifstream in(m->folder + "/" + file, std::ios::binary);
            if (mode == Mode::Fail || !in) {
                res.status = mode == Mode::Fail ? status : 404;
                res.set_content("not here", "text/plain");
                return;
            }
            std::stringstream ss;
            ss << in.rdbuf();
            // Shared with the provider below, which runs after this handler has returned and needs
            // the bytes until the last piece is sent.
            auto body = std::make_shared<std::string>(ss.str());
            const size_t half = body->size() / 2;
            res.set_content_provider(
                body->size(), "application/octet-stream",
                [m, body, mode, rate, half](size_t offset, size_t length, httplib::DataSink& sink) {
                    if ((mode == Mode::Stall || mode == Mode::Drop) && offset >= half) {
                        if (mode == Mode::Stall) {
                            // Waiting releases the mutex, so other requests and the test can go on
                            // meanwhile.
                            std::unique_lock lock(m->mutex);
                            m->released.wait_for(lock, Impl::MaxStall, [m] { return m->stopping; });
                        }
                        return false; // the connection closes short of the length it announced
                    }
                    size_t n = std::min(length, size_t(16384));
                    // Stops exactly at the half. For 40000 bytes the pieces are 16384 and 3616;
                    // the next call comes at offset 20000 and ends in the branch above.
                    if (mode != Mode::Normal)
                        n = std::min(n, half - offset);
                    if (rate > 0) {
                        // One piece every 50 ms makes 20 a second: a rate of 20000 gives 1000
                        // bytes each. The minimum of 1 keeps rates below 20 from rounding down to
                        // empty pieces that never advance.
                        n = std::min(n, static_cast<size_t>(std::max(1L, rate / 20)));
                        std::unique_lock lock(m->mutex);
                        if (m->released.wait_for(lock, std::chrono::milliseconds(50),
                                                 [m] { return m->stopping; }))
                            return false;
                    }
                    return sink.write(body->data() + offset, n);
                });
        });
    // Binding first lets the system choose a free port, which is known before the thread starts.
    m->port = m->server.bind_to_any_port("127.0.0.1");
    m->thread = std::thread([m] { m->server.listen_after_bind(); });
    // The constructor returns only once the server is running, so a test can fetch straight away.
    while (!m->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BundleServer::~BundleServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the lock so that a handler between testing the flag and going to sleep can't
        // miss the wake-up.
        impl_->stopping = true;
    }
    impl_->released.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string BundleServer::url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

int BundleServer::requests(const std::string& file) const {
    std::lock_guard lock(impl_->mutex);
    // Looks up without inserting, so asking about a file that was never requested gives 0 and
    // changes nothing.
    auto it = impl_->counts.find(file);
    return it == impl_->counts.end() ? 0 : it->second;
}

int BundleServer::totalRequests() const {
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    for (auto& [file, count] : impl_->counts)
        n += count;
    return n;
}

void BundleServer::fail(const std::string& file, int status) {
    std::lock_guard lock(impl_->mutex);
    // A file has one mode at a time; the latest call replaces the earlier one.
    impl_->modes[file] = {Mode::Fail, status};
}

void BundleServer::stallHalfway(const std::string& file) {
    std::lock_guard lock(impl_->mutex);
    impl_->modes[file] = {Mode::Stall, 0};
}

void BundleServer::dropHalfway(const std::string& file) {
    std::lock_guard lock(impl_->mutex);
    impl_->modes[file] = {Mode::Drop, 0};
}

void BundleServer::throttle(long bytesPerSecond) {
    std::lock_guard lock(impl_->mutex);
    impl_->rate = bytesPerSecond;
}

void BundleServer::heal() {
    std::lock_guard lock(impl_->mutex);
    // Clears modes and rate but keeps the request counts, so a test can go on comparing them.
    impl_->modes.clear();
    impl_->rate = 0;
}

} // namespace bvtest
