#pragma once
// The species' names and explanations in the eleven caption languages, read from the text data.
// The data holds eleven blocks of 20 entries; the tables are flat, entry = block * 20 + dino index,
// so a caption is found as block base + dino index.

#include <string>
#include <string_view>
#include <vector>

#include "content/art/dinos/Species.h"

namespace brimvale {

inline constexpr int DinoSpeciesCount = bv::art::SpeciesCount;
inline constexpr int DinoTextBlockCount = 11;
inline constexpr int DinoTableSize = DinoSpeciesCount * DinoTextBlockCount;

struct DinoTables {
    std::vector<std::string> names;        // DinoTableSize entries
    std::vector<std::string> explanations; // DinoTableSize entries
};

// Reads the text data file. On a missing or unreadable file, broken JSON, a block missing or given
// twice, or a block without exactly 20 names and 20 explanation texts, returns false with one
// plain line in error naming the file and the fault; out is left unchanged.
bool loadDinoTables(const std::string& jsonPath, DinoTables& out, std::string& error);

// The same from the file's text; source names the text in error lines.
bool parseDinoTables(std::string_view jsonText, const std::string& source, DinoTables& out,
                     std::string& error);

} // namespace brimvale
