#pragma once
// SHA-256 digests as lower-case hex, for the checksums of bundle files.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace bv {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, size_t size);
    // The digest of everything given so far; the object starts over afterwards.
    std::string hexDigest();

    static std::string of(std::string_view bytes);
    // False (why set) when the file cannot be read.
    static bool ofFile(const std::string& path, std::string& hex, std::string& why);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bv
