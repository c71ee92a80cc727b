#pragma once
// The web-request reader for streaming assets: reads one location into memory off the main
// thread. Locations: a plain path, file://, http:// or https:// (through libcurl), and
// "jar:file://ARCHIVE!/ENTRY" for a file inside a zip archive, as a phone package's streaming
// assets are addressed when they sit in its expansion file. Done, the error text and the
// progress are updated once per frame; bytes() holds what was read when there is no error.

#include <memory>
#include <string>

#include "engine/core/AsyncOperation.h"

namespace bv {

class WebRequest : public AsyncOperation {
public:
    static std::shared_ptr<WebRequest> get(const std::string& location);

    const std::string& url() const { return url_; }
    const std::string& bytes() const { return bytes_; }

    // Where the streaming assets are read from: inside the expansion file when the data path
    // names one (".obb": "jar:file://DATA!/assets"), the streaming assets folder otherwise.
    static std::string streamingAssetsLocation();
    static bool runsFromExpansionFile();

    static constexpr std::size_t MaxBytes = std::size_t(512) << 20;

private:
    std::string url_;
    std::string bytes_;
};

} // namespace bv
