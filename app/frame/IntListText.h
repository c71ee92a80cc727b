#pragma once
// The stored form of an integer list: decimal integers joined by "|" ("0|0|1|...").

#include <cstdint>
#include <string>
#include <vector>

namespace brimvale {

std::string formatIntList(const std::vector<int32_t>& list);

// Stores the list under key; false when the list is empty or the store fails.
bool writeIntList(const std::string& key, const std::vector<int32_t>& list);

// Reads key as a list of exactly defaultLength entries (defaultValue each when absent).
// The app never writes a list of another length or with pieces that are not decimal integers;
// such a stored text still yields defaultLength entries (missing ones defaultValue, extra pieces
// ignored, bad pieces defaultValue) and one log line naming the key, so no index reads past it.
std::vector<int32_t> readIntList(const std::string& key, int32_t defaultValue, int defaultLength);

// Parses one piece strictly: optional '-', decimal digits, within 32 bits.
bool parseInt32(const std::string& piece, int32_t& out);

} // namespace brimvale
