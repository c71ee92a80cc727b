#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace bv {
namespace {

struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::string path;
    bool opened = false;
};

Store& store() {
    static Store s;
    return s;
}

bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    return rc == SQLITE_OK;
}

// true when the file is a healthy store (or is new)
bool openDb(const std::string& path, sqlite3** out, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    std::string check;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            check = t ? reinterpret_cast<const char*>(t) : "";
        } else {
            check = sqlite3_errmsg(db);
        }
    } else {
        check = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    if (check != "ok") {
        why = check;
        sqlite3_close(db);
        return false;
    }
    if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=FULL") ||
        !exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                  "ivalue INTEGER, svalue TEXT)")) {
        why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    *out = db;
    return true;
}

void moveAside(const std::string& path) {
    namespace fs = std::filesystem;
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::string aside = path + ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    fs::rename(path, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::rename(path + suffix, aside + suffix, ec);
    }
    Log::info("Preference store " + path + " could not be read; moved it aside to " + aside +
              " and started a fresh one");
}

void ensureOpen(Store& s) {
    if (s.opened) return;
    s.opened = true;
    if (s.path.empty()) s.path = Paths::join(Paths::privateDir(), "prefs.sqlite");
    std::string why;
    if (openDb(s.path, &s.db, why)) return;
    moveAside(s.path);
    if (!openDb(s.path, &s.db, why)) {
        Log::info("Preference store " + s.path + " cannot be created (" + why +
                  "); settings are kept in memory only");
        s.db = nullptr;
        if (sqlite3_open(":memory:", &s.db) == SQLITE_OK)
            exec(s.db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, ivalue INTEGER, svalue TEXT)");
    }
}

void write(const std::string& key, const int* iv, const std::string* sv) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs (key, ivalue, svalue) VALUES (?, ?, ?)",
                           -1, &st, nullptr) != SQLITE_OK) {
        Log::info("Preference " + key + " not stored: " + sqlite3_errmsg(s.db));
        return;
    }
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (iv) sqlite3_bind_int(st, 2, *iv); else sqlite3_bind_null(st, 2);
    if (sv) sqlite3_bind_text(st, 3, sv->c_str(), static_cast<int>(sv->size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, 3);
    if (sqlite3_step(st) != SQLITE_DONE)
        Log::info("Preference " + key + " not stored: " + sqlite3_errmsg(s.db));
    sqlite3_finalize(st);
}

// row of key: found, integer (if any), text (if any)
bool read(const std::string& key, bool& hasInt, int& iv, bool& hasText, std::string& sv) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT ivalue, svalue FROM prefs WHERE key = ?", -1, &st,
                           nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        hasInt = sqlite3_column_type(st, 0) != SQLITE_NULL;
        iv = sqlite3_column_int(st, 0);
        hasText = sqlite3_column_type(st, 1) != SQLITE_NULL;
        if (hasText) {
            const unsigned char* t = sqlite3_column_text(st, 1);
            sv.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, 1));
        }
    }
    sqlite3_finalize(st);
    return found;
}

} // namespace

int Prefs::getInt(const std::string& key, int defaultValue) {
    bool hi = false, ht = false;
    int iv = 0;
    std::string sv;
    if (!read(key, hi, iv, ht, sv) || !hi) return defaultValue;
    return iv;
}

std::string Prefs::getString(const std::string& key, const std::string& defaultValue) {
    bool hi = false, ht = false;
    int iv = 0;
    std::string sv;
    if (!read(key, hi, iv, ht, sv) || !ht) return defaultValue;
    return sv;
}

bool Prefs::hasKey(const std::string& key) {
    bool hi = false, ht = false;
    int iv = 0;
    std::string sv;
    return read(key, hi, iv, ht, sv);
}

void Prefs::setInt(const std::string& key, int value) { write(key, &value, nullptr); }
void Prefs::setString(const std::string& key, const std::string& value) {
    write(key, nullptr, &value);
}

void Prefs::deleteKey(const std::string& key) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

void Prefs::deleteAll() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (s.db) exec(s.db, "DELETE FROM prefs");
}

std::map<std::string, Prefs::Entry> Prefs::all() {
    std::map<std::string, Entry> out;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT key, ivalue, svalue FROM prefs ORDER BY key", -1, &st,
                           nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (sqlite3_column_type(st, 1) != SQLITE_NULL)
            out[key] = sqlite3_column_int(st, 1);
        else if (sqlite3_column_type(st, 2) != SQLITE_NULL)
            out[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                   sqlite3_column_bytes(st, 2));
    }
    sqlite3_finalize(st);
    return out;
}

std::string Prefs::toJson() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [k, v] : all()) {
        if (auto* i = std::get_if<int>(&v)) j[k] = *i;
        else j[k] = std::get<std::string>(v);
    }
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Prefs::open(const std::string& path) {
    close();
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.path = path;
    ensureOpen(s);
}

void Prefs::close() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.opened = false;
    s.path.clear();
}

std::string Prefs::path() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.path;
}

} // namespace bv
