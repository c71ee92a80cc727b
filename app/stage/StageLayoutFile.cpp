/*
 * Turns layout text into StageLayoutData and refuses it at the first problem, with an error that
 * names the spot, such as "coins/3: expected numbers". loadStageLayout reads the file under a size
 * limit and hands the text to parseStageLayout, which checks the JSON piece by piece through the
 * small readers. The place functions give latitude and longitude their meaning as directions from
 * the centre, and the chest spacing check relies on the same mapping.
 */
#include "app/stage/StageLayoutFile.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"

namespace brimvale {
namespace {

using json = nlohmann::json;

// The count must match exactly, so a height given for a plain coin is refused, not dropped.
// Element types are checked before any value is stored, which keeps get() from throwing. `out` may
// already be written when a range check fails.
bool readPlace(const json& j, StagePlace& out, bool withHeight, const std::string& where,
               std::string& error) {
    size_t n = withHeight ? 3 : 2;
    if (!j.is_array() || j.size() != n) {
        error = where + ": expected [latitude, longitude" + (withHeight ? ", height]" : "]");
        return false;
    }
    for (const json& v : j)
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            error = where + ": expected numbers";
            return false;
        }
    out.latitude = j[0].get<float>();
    out.longitude = j[1].get<float>();
    out.height = withHeight ? j[2].get<float>() : 0;
    if (out.latitude < -90 || out.latitude > 90 || out.longitude < -360 || out.longitude > 360) {
        error = where + ": latitude must be -90..90 and longitude -360..360";
        return false;
    }
    if (withHeight && (out.height < 0 || out.height > 20)) {
        error = where + ": height must be 0..20";
        return false;
    }
    return true;
}

bool readLetter(const json& j, int& out, const std::string& where, std::string& error) {
    // The length test comes first so that [0] has a character to read; "C" gives 2, while "c" and
    // "AB" fail.
    if (!j.is_string() || j.get<std::string>().size() != 1 || j.get<std::string>()[0] < 'A' ||
        j.get<std::string>()[0] > 'Z') {
        error = where + ": expected one capital letter A-Z";
        return false;
    }
    out = j.get<std::string>()[0] - 'A';
    return true;
}

bool readPlaces(const json& doc, const char* key, bool withHeight, std::vector<StagePlace>& out,
                std::string& error) {
    auto it = doc.find(key);
    // An absent key is accepted and adds nothing, just like an empty list.
    if (it == doc.end())
        return true;
    if (!it->is_array() || it->size() > size_t(MaxItems)) {
        error = std::string(key) + ": expected a list of at most " + std::to_string(MaxItems);
        return false;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        StagePlace p;
        if (!readPlace((*it)[i], p, withHeight, std::string(key) + "/" + std::to_string(i), error))
            return false;
        out.push_back(p);
    }
    return true;
}

} // namespace

// Latitude 0, longitude 0 is (0, 0, -1); longitude 90 on the equator is (-1, 0, 0), and latitude
// 90 is (0, 1, 0) whatever the longitude, each up to rounding.
bv::Vec3 placeDirection(const StagePlace& place) {
    constexpr float toRad = 3.14159265358979f / 180.0f;
    float lat = place.latitude * toRad, lon = place.longitude * toRad;
    return {-std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon)};
}

bv::Quat placeRotation(const StagePlace& place) {
    return bv::Quat::fromToRotation(bv::Vec3::up(), placeDirection(place));
}

float placeArc(const StagePlace& a, const StagePlace& b) {
    float d = bv::dot(placeDirection(a), placeDirection(b));
    // Rounding can push the dot product of two equal directions just past 1, where acos gives NaN;
    // a NaN arc would then slip through the chest spacing check.
    d = d > 1 ? 1 : d < -1 ? -1 : d;
    return std::acos(d) * 180.0f / 3.14159265358979f;
}

bool parseStageLayout(const std::string& text, StageLayoutData& out, std::string& error) {
    // Clears what an earlier parse left, since the lists below are appended to.
    out = {};
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        error = std::string("not valid JSON (") + e.what() + ")";
        return false;
    }
    if (!doc.is_object()) {
        error = "expected an object";
        return false;
    }
    if (!doc.contains("stage") || !readLetter(doc["stage"], out.stage, "stage", error)) {
        // readLetter explains a bad letter itself; an empty error means the key was absent, so
        // callers must pass `error` in empty.
        if (error.empty())
            error = "stage: missing";
        return false;
    }
    if (!doc.contains("start")) {
        error = "start: missing";
        return false;
    }
    if (!readPlace(doc["start"], out.start, false, "start", error))
        return false;
    auto chests = doc.find("chests");
    if (chests == doc.end() || !chests->is_array() || chests->empty()) {
        error = "chests: no chest, so the stage could never be cleared";
        return false;
    }
    if (chests->size() > size_t(MaxItems)) {
        error = "chests: more than " + std::to_string(MaxItems);
        return false;
    }
    for (size_t i = 0; i < chests->size(); ++i) {
        const json& c = (*chests)[i];
        std::string where = "chests/" + std::to_string(i);
        StageChestPlace chest;
        if (!c.is_object() || !c.contains("letter") || !c.contains("at")) {
            error = where + ": expected {\"letter\": ..., \"at\": [latitude, longitude]}";
            return false;
        }
        if (!readLetter(c["letter"], chest.letter, where + "/letter", error))
            return false;
        if (!readPlace(c["at"], chest.at, false, where + "/at", error))
            return false;
        // Each new chest is measured against all accepted ones along the sphere, so longitudes 359
        // and 0 on the equator count as 1 degree apart. An arc equal to the minimum passes.
        for (size_t k = 0; k < out.chests.size(); ++k)
            if (placeArc(out.chests[k].at, chest.at) < MinChestSpacingDegrees) {
                error = where + ": too close to chests/" + std::to_string(k);
                return false;
            }
        out.chests.push_back(chest);
    }
    // Stops at the first list that fails, so `error` describes that one and the lists after it
    // stay empty.
    return readPlaces(doc, "coins", false, out.coins, error) &&
           readPlaces(doc, "fallingCoins", true, out.fallingCoins, error) &&
           readPlaces(doc, "traps", false, out.traps, error) &&
           readPlaces(doc, "gasLeaks", false, out.gasLeaks, error);
}

bool loadStageLayout(const std::string& path, StageLayoutData& out, std::string& error) {
    std::string text, why;
    if (!bv::readTextFileLimited(path, bv::MaxContentFileBytes, text, why)) {
        error = "cannot be read (" + why + ")";
        return false;
    }
    return parseStageLayout(text, out, error);
}

} // namespace brimvale
