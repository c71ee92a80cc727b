#pragma once
// Reading and writing the two files of a page dataset. Internal to engine/ar: PageDataset is the
// public face. Readers never trust their input: every count and length is checked against the
// bytes that are really there before it is used.

#include "engine/ar/PageDataset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bv::dataset {

inline constexpr size_t MaxTargets = 4096;
inline constexpr size_t MaxNameBytes = 256;

// What the .xml says about one target.
struct XmlTarget {
    std::string name;
    float width = 0.0f;
    float height = 0.0f;
};

// On failure `error` holds what is wrong, for a log line that adds the file name.
bool parseXml(const std::string& text, std::vector<XmlTarget>& targets, std::string& error);
std::string writeXml(const std::vector<PageTarget>& targets);

bool parseDat(const std::vector<uint8_t>& bytes, std::vector<PageTarget>& targets,
              std::string& error);
std::vector<uint8_t> writeDat(const std::vector<PageTarget>& targets);

uint32_t crc32(const uint8_t* data, size_t size);

} // namespace bv::dataset
