#pragma once
// The key-value preference store, on SQLite in private storage. Each write is committed at once,
// so a killed process loses nothing that was written. A store that cannot be opened or is corrupt
// is moved aside (with a log line) and a fresh one is used; reads then see the defaults.

#include <map>
#include <string>
#include <variant>

namespace bv {

class Prefs {
public:
    static int getInt(const std::string& key, int defaultValue = 0);
    static std::string getString(const std::string& key, const std::string& defaultValue = "");
    static bool hasKey(const std::string& key);
    static void setInt(const std::string& key, int value);
    static void setString(const std::string& key, const std::string& value);
    static void deleteKey(const std::string& key);
    static void deleteAll();

    using Entry = std::variant<int, std::string>;
    static std::map<std::string, Entry> all();
    // all keys and values as one JSON object
    static std::string toJson();

    // Opens the store file (closing any open one). Called at start-up and by tests.
    static void open(const std::string& path);
    static void close();
    static std::string path();
};

} // namespace bv
