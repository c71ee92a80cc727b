#pragma once
// Internal to engine_image: the format decoders, which report why they failed instead of logging
// so that the public calls write exactly one line (with the file name when there is one).

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/image/Image.h"

namespace bv::detail {

// Any PNG: our reader for the common layouts, libspng for the rest.
bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error);
// Any PNG through libspng alone (the reference the reader is checked against).
bool decodePngSpng(const uint8_t* data, size_t size, Image& out, std::string& error);
bool decodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error);

// Shared size guard: empty string when the dimensions are acceptable.
std::string checkImageSize(uint64_t width, uint64_t height);

} // namespace bv::detail
