/*
 * Parses the caption JSON into two flat tables and accepts it only as a whole. loadDinoTables
 * reads the file and hands its text to parseDinoTables, which fills a local DinoTables through
 * fillTables and readTexts. The first fault found travels back up as a line of text, gains the
 * source name on the way, and leaves the caller's tables untouched.
 */
#include "content/dinos/DinoContent.h"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"

namespace brimvale {
namespace {

using nlohmann::json;

// Copies one list of 20 texts into the flat table at the block's base; the error names the list.
bool readTexts(const json& block, const char* key, int blockNumber, std::vector<std::string>& table,
               std::string& fault) {
    auto it = block.find(key);
    if (it == block.end() || !it->is_array()) {
        fault = "block " + std::to_string(blockNumber) + " has no \"" + key + "\" list";
        return false;
    }
    if (it->size() != static_cast<size_t>(DinoSpeciesCount)) {
        fault = "block " + std::to_string(blockNumber) + " has " + std::to_string(it->size()) +
                " " + key + ", expected " + std::to_string(DinoSpeciesCount);
        return false;
    }
    for (int dino = 0; dino < DinoSpeciesCount; ++dino) {
        const json& text = (*it)[dino];
        if (!text.is_string()) {
            fault = "block " + std::to_string(blockNumber) + " " + key + " entry " +
                    std::to_string(dino) + " is not a text";
            return false;
        }
        // Blocks may come in any order in the file, since the position follows the block's own
        // number: block 3, dino 5 lands at 3 * 20 + 5 = 65. The table must already have its full
        // size.
        table[blockNumber * DinoSpeciesCount + dino] = text.get<std::string>();
    }
    return true;
}

// Returns the fault, or nullopt when the tables are complete.
std::optional<std::string> fillTables(const json& root, DinoTables& tables) {
    if (!root.is_object() || !root.contains("blocks") || !root["blocks"].is_array())
        return "no \"blocks\" list";
    const json& blocks = root["blocks"];
    if (blocks.size() != static_cast<size_t>(DinoTextBlockCount))
        return "has " + std::to_string(blocks.size()) + " blocks, expected " +
               std::to_string(DinoTextBlockCount);

    // The block count is already known to be right, so with numbers in range and none repeated, no
    // block can be missing.
    std::array<bool, DinoTextBlockCount> seen{};
    for (size_t i = 0; i < blocks.size(); ++i) {
        const json& block = blocks[i];
        if (!block.is_object() || !block.contains("block") || !block["block"].is_number_integer())
            return "block entry " + std::to_string(i) + " has no block number";
        const long long number = block["block"].get<long long>();
        // Has to come before the number is used as an index into seen and narrowed to int.
        if (number < 0 || number >= DinoTextBlockCount)
            return "block number " + std::to_string(number) + " is out of range 0 to " +
                   std::to_string(DinoTextBlockCount - 1);
        if (seen[number])
            return "block " + std::to_string(number) + " is given twice";
        seen[number] = true;

        std::string fault;
        const int blockNumber = static_cast<int>(number);
        // The || stops at the first failing list, so fault describes that one.
        if (!readTexts(block, "names", blockNumber, tables.names, fault) ||
            !readTexts(block, "explanations", blockNumber, tables.explanations, fault))
            return fault;
    }
    return std::nullopt;
}

} // namespace

bool parseDinoTables(std::string_view jsonText, const std::string& source, DinoTables& out,
                     std::string& error) {
    // The false argument turns exceptions off; broken JSON comes back as a discarded value
    // instead.
    const json root = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (root.is_discarded()) {
        error = "Dino texts " + source + ": not valid JSON";
        return false;
    }
    DinoTables tables;
    // Sized up front because readTexts assigns by index and does not append.
    tables.names.resize(DinoTableSize);
    tables.explanations.resize(DinoTableSize);
    if (auto fault = fillTables(root, tables)) {
        error = "Dino texts " + source + ": " + *fault;
        return false;
    }
    // Reached only after all checks have passed, which is what keeps out unchanged on failure.
    out = std::move(tables);
    return true;
}

bool loadDinoTables(const std::string& jsonPath, DinoTables& out, std::string& error) {
    std::string text, why;
    if (!bv::readTextFileLimited(jsonPath, bv::MaxContentFileBytes, text, why)) {
        error = "Dino texts " + jsonPath + ": cannot be read (" + why + ")";
        return false;
    }
    return parseDinoTables(text, jsonPath, out, error);
}

} // namespace brimvale
