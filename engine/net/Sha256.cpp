/*
 * Wraps OpenSSL's digest context and writes the result as hex. The context is started in the
 * constructor and again after each digest, so an object can take data at any time; of and ofFile
 * each use a fresh one.
 */
#include "engine/net/Sha256.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include <openssl/evp.h>

namespace bv {

struct Sha256::Impl {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    impl_->ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(impl_->ctx);
}

void Sha256::update(const void* data, size_t size) {
    // An empty view may carry a null pointer, which is not passed on.
    if (size)
        EVP_DigestUpdate(impl_->ctx, data, size);
}

std::string Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(impl_->ctx, digest, &n);
    // A finished context takes no more data until it is started again.
    EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned int i = 0; i < n; ++i) {
        // High half first: the byte 0x9f becomes "9f", and 32 bytes give 64 digits.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string Sha256::of(std::string_view bytes) {
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.hexDigest();
}

bool Sha256::ofFile(const std::string& path, std::string& hex, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read " + path;
        return false;
    }
    Sha256 h;
    std::vector<char> buf(1 << 16);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The last read is usually short and ends the loop; gcount still counts its bytes.
        h.update(buf.data(), static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        why = "read error in " + path;
        return false;
    }
    hex = h.hexDigest();
    return true;
}

} // namespace bv
