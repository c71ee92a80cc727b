/*
 * Converts a time_t to fixed-layout local time text and back, and supplies the present time.
 * nowSeconds prefers the value held by the setNowOverride slot and reads the system clock only
 * while that slot is empty; passing nullopt empties it again.
 */
#include "app/frame/DateTimeText.h"

#include <chrono>
#include <cstdio>

namespace brimvale {
namespace {
std::optional<std::time_t>& override() {
    static std::optional<std::time_t> t;
    return t;
}
} // namespace

std::time_t nowSeconds() {
    if (override())
        return *override();
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

void setNowOverride(std::optional<std::time_t> t) {
    override() = t;
}

std::string formatDateTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[80]; // room for any int in each field, so nothing is ever cut
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::time_t> parseDateTime(const std::string& text) {
    std::tm tm{};
    int y, mo, d, h, mi, s;
    char tail;
    // The final %c must find nothing. Six conversions mean the text ended at the seconds;
    // "2026-12-23T14:05:09x" gives seven and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // With -1, mktime works out for itself whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return t;
}

} // namespace brimvale
