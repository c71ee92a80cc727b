#pragma once
// The key-value preference store, on SQLite in private storage. Each write is committed at once,
// so a killed process loses nothing that was written; close() folds the write-ahead log back into
// the store file.
//
// A store that SQLite reports as corrupt is moved aside under a name that no other copy has
// (prefs.sqlite.corrupt-<seconds>[-n]) and a fresh one is used. A store that only cannot be
// written now (a full disk, a folder without write access, a journal that cannot be opened) is
// kept as it is: its values are read into memory, writes stay there, and the log says so.

#include <map>
#include <string>
#include <variant>

namespace bv {

class Prefs {
public:
    static int getInt(const std::string& key, int defaultValue = 0);
    static std::string getString(const std::string& key, const std::string& defaultValue = "");
    static bool hasKey(const std::string& key);
    // True when the value reached the store file; false when it was kept in memory only.
    static bool setInt(const std::string& key, int value);
    static bool setString(const std::string& key, const std::string& value);
    static void deleteKey(const std::string& key);
    static void deleteAll();

    using Entry = std::variant<int, std::string>;
    static std::map<std::string, Entry> all();
    // all keys and values as one JSON object
    static std::string toJson();

    // Opens the store file (closing any open one). Called at start-up and by tests.
    static void open(const std::string& path);
    static void close();
    // Closes for the process's exit (from any thread); nothing reopens the store afterwards.
    static void closeForExit();
    static std::string path();

    // The store file could not be used and the settings live in memory for this run.
    static bool inMemoryOnly();
    // Writes so far that did not reach the store file.
    static long long unsavedWrites();
    // Changes with every open and close, so that a cache of stored values knows it is stale.
    static unsigned long long generation();
};

} // namespace bv
