#pragma once
// The date-and-time text stored under "LastTime": local time as ISO 8601
// ("2026-12-23T14:05:09"), which reads back the same whatever the device's locale.

#include <ctime>
#include <optional>
#include <string>

namespace brimvale {

std::string formatDateTime(std::time_t t);
std::optional<std::time_t> parseDateTime(const std::string& text);

// The wall clock (settings are about real dates); tests set it.
std::time_t nowSeconds();
void setNowOverride(std::optional<std::time_t> t);

} // namespace brimvale
