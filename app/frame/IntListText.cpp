/*
 * Turns integer lists into bar-joined text and back, with the preferences as the store.
 * writeIntList saves what formatIntList builds; readIntList splits the saved text and gives each
 * piece to parseInt32, so one bad piece costs only its own entry.
 */
#include "app/frame/IntListText.h"

#include <climits>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace brimvale {

std::string formatIntList(const std::vector<int32_t>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += '|';
        out += std::to_string(list[i]);
    }
    return out;
}

bool writeIntList(const std::string& key, const std::vector<int32_t>& list) {
    if (list.empty())
        return false;
    bv::Prefs::setString(key, formatIntList(list));
    // Reading the text back and comparing it is how a failed store is noticed.
    return bv::Prefs::getString(key, "") == formatIntList(list);
}

bool parseInt32(const std::string& piece, int32_t& out) {
    // Eleven characters fit the longest 32-bit value, -2147483648, and keep the sum below far from
    // overflowing a long long.
    if (piece.empty() || piece.size() > 11)
        return false;
    size_t i = 0;
    bool negative = piece[0] == '-';
    if (negative)
        i = 1;
    if (i >= piece.size())
        return false;
    long long v = 0;
    for (; i < piece.size(); ++i) {
        char c = piece[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    // Checked after the sign is applied, because -2147483648 fits while 2147483648 does not.
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

std::vector<int32_t> readIntList(const std::string& key, int32_t defaultValue, int defaultLength) {
    std::vector<int32_t> out(static_cast<size_t>(defaultLength), defaultValue);
    if (!bv::Prefs::hasKey(key))
        return out;
    std::string text = bv::Prefs::getString(key, "");
    std::vector<std::string> pieces;
    size_t start = 0;
    // Empty pieces are kept: "4||7" gives three pieces, and the empty middle one fails to parse
    // and leaves its default.
    for (;;) {
        size_t bar = text.find('|', start);
        pieces.push_back(
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    bool malformed = pieces.size() != out.size();
    for (size_t i = 0; i < pieces.size() && i < out.size(); ++i) {
        int32_t v = 0;
        if (parseInt32(pieces[i], v))
            out[i] = v;
        else
            malformed = true;
    }
    if (malformed)
        bv::Log::info("Stored list " + key + " is not " + std::to_string(defaultLength) +
                      " decimal integers (\"" + text.substr(0, 200) +
                      "\"); missing or unreadable entries read " + std::to_string(defaultValue));
    return out;
}

} // namespace brimvale
