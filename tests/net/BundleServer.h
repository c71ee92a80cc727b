#pragma once
// A real HTTP server on 127.0.0.1 for the fetch tests: serves the files of one folder and can be
// told to fail, stall, drop or throttle a path. It counts the requests per path. Every wait in it
// is bounded, so a test that forgets to release it still ends.

#include <map>
#include <memory>
#include <string>

namespace bvtest {

class BundleServer {
public:
    explicit BundleServer(std::string folder);
    ~BundleServer();
    BundleServer(const BundleServer&) = delete;
    BundleServer& operator=(const BundleServer&) = delete;

    std::string url() const;                     // "http://127.0.0.1:PORT"
    int requests(const std::string& file) const; // e.g. requests("main.bundle")
    int totalRequests() const;

    void fail(const std::string& file, int status = 404);
    void stallHalfway(const std::string& file); // half the body, then nothing
    void dropHalfway(const std::string& file);  // half the body, then the connection closes
    void throttle(long bytesPerSecond);         // every file at this rate (0: full speed)
    void heal();                                // everything served normally again

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bvtest
