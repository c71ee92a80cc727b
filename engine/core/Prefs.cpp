/*
 * Stores integer and text settings in one SQLite table behind a process-wide Store. Calls that
 * touch the settings lock its mutex and run ensureOpen(), which opens the file on first use and
 * settles on the file itself, a fresh file after a corrupt one is moved aside, or a database in
 * memory. The public getters and setters then go through read() and write(), which prepare a
 * statement, bind the key and step it. close() lets the next access open the default path again,
 * whereas closeForExit() blocks that until open() is called.
 */
#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace bv {
namespace {

// The mutex guards every field. A null db after an attempt to open means that not even a memory
// database could be made, and callers then act as if the store were empty.
struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::string path;
    // Records that opening was attempted, not that it worked, so a failed file is not tried again
    // on each access.
    bool opened = false;
    bool memoryOnly = false; // the file could not be used: reads and writes stay in memory
    bool shutDown = false;   // closed for the process's exit: nothing opens it again
    // Runs on across close() and open(); deletions are not counted.
    long long unsavedWrites = 0;
    unsigned long long generation = 0;
};

Store& store() {
    static Store s;
    return s;
}

// Rows are dropped and the message is freed here, so a caller that needs the cause asks the
// connection for it before running anything else.
bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (err)
        sqlite3_free(err);
    return rc == SQLITE_OK;
}

// A row fills one of ivalue and svalue and leaves the other null, which is how the type of a
// setting is known. The primary key lets a second write of a key replace the first.
constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, ivalue INTEGER, svalue TEXT)";

enum class OpenResult { Ok, Corrupt, Unavailable };

// Only SQLite's own verdict makes a store corrupt; anything else (a full disk, a folder that
// cannot be written, a lock) is a passing trouble that must not cost the settings.
bool isCorruptCode(int rc) {
    // Extended codes keep the primary code in their low byte: 267 & 0xff is 11, which is
    // SQLITE_CORRUPT.
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

OpenResult openDb(const std::string& path, sqlite3** out, std::string& why) {
    // The caller's pointer is set only on full success; each failure closes the connection first,
    // so the file can then be moved or reopened.
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        // The message belongs to the connection and must be copied before the close. SQLite may
        // hand back a connection even when opening fails, so it is closed in that case too, and
        // closing null does nothing.
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return isCorruptCode(code) ? OpenResult::Corrupt : OpenResult::Unavailable;
    };
    if (rc != SQLITE_OK)
        return fail(rc);
    // Set before the first statement, so that a lock held by another connection is waited on for
    // up to 2000 ms instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    // Opening alone does not read the file, so a file that is no database is first noticed here.
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(sqlite3_extended_errcode(db));
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        // Copied before the statement is finalized, because that frees the text.
        std::string check = t ? reinterpret_cast<const char*>(t) : "";
        sqlite3_finalize(st);
        if (check != "ok") {
            why = check;
            sqlite3_close(db);
            return OpenResult::Corrupt;
        }
    } else {
        // Taken right after the failed step, before another call on the connection can replace it.
        // The statement must also be finalized before fail() runs, since sqlite3_close refuses a
        // connection with open statements.
        int code = sqlite3_extended_errcode(db);
        sqlite3_finalize(st);
        return fail(code);
    }
    // With a write-ahead log, FULL syncs the log at each commit. The chain stops at the first
    // failure, so the error code read below belongs to that statement.
    if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=FULL") ||
        !exec(db, CreateTable))
        return fail(sqlite3_extended_errcode(db));
    // a store whose journal cannot be made is not writable: find out now, not at the first setting
    if (!exec(db, "BEGIN IMMEDIATE") || !exec(db, "COMMIT"))
        return fail(sqlite3_extended_errcode(db));
    *out = db;
    return OpenResult::Ok;
}

// The stored values copied into a database in memory, or an empty one when none can be read.
sqlite3* memoryCopyOf(const std::string& path, bool& copied) {
    // The caller owns the returned connection. It is null only when the memory database itself
    // cannot be opened; copied tells whether stored values were found.
    copied = false;
    sqlite3* mem = nullptr;
    if (sqlite3_open(":memory:", &mem) != SQLITE_OK) {
        sqlite3_close(mem);
        return nullptr;
    }
    // read-only first; a store whose journal files cannot be opened at all is read as it lies
    std::string uri = "file:";
    // In an SQLite URI these characters start an escape, the query and the fragment. Left alone
    // they would change the file name: "a#1" must become "a%231".
    for (char c : path) {
        if (c == '%')
            uri += "%25";
        else if (c == '?')
            uri += "%3f";
        else if (c == '#')
            uri += "%23";
        else
            uri += c;
    }
    // immutable=1 tells SQLite that nothing will change the file, so it reads without taking
    // locks.
    const std::string immutable = uri + "?immutable=1";
    const std::pair<const char*, int> sources[] = {
        {path.c_str(), SQLITE_OPEN_READONLY},
        {immutable.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}};
    for (auto [name, flags] : sources) {
        sqlite3* src = nullptr;
        // The query forces a real read and proves that the table exists, which a successful open
        // does not.
        if (sqlite3_open_v2(name, &src, flags, nullptr) == SQLITE_OK &&
            exec(src, "SELECT count(*) FROM prefs")) {
            sqlite3_backup* b = sqlite3_backup_init(mem, "main", src, "main");
            if (b) {
                // -1 copies all pages in one step, and only SQLITE_DONE means that the copy is
                // complete.
                int rc = sqlite3_backup_step(b, -1);
                sqlite3_backup_finish(b);
                copied = rc == SQLITE_DONE;
            }
        }
        sqlite3_close(src);
        if (copied)
            break;
    }
    // Changes nothing after a good copy; otherwise it makes the empty table that reads and writes
    // need.
    exec(mem, CreateTable);
    return mem;
}

// Moves a corrupt store out of the way under a name no other copy has.
bool moveAside(const std::string& path, std::string& aside, std::string& why) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    const std::string base = path + ".corrupt-" + std::to_string(stamp);
    // Tries the plain name, then "-1" up to "-999".
    for (int n = 0; n < 1000; ++n) {
        aside = n == 0 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        // The "-wal" name is checked too, so that the journal of an older copy is not mixed with
        // this one.
        if (std::filesystem::exists(aside, ec) || std::filesystem::exists(aside + "-wal", ec))
            continue;
        if (!renameNoReplace(path, aside, why)) {
            // The name was taken between the check and the rename, so the next number is tried;
            // any other error ends the attempt.
            if (errno == EEXIST)
                continue;
            return false;
        }
        // the journal files belong to the corrupt copy; a fresh store must not pick them up
        for (const char* suffix : {"-wal", "-shm"}) {
            std::string ignored;
            if (std::filesystem::exists(path + suffix, ec) &&
                !renameNoReplace(path + suffix, aside + suffix, ignored))
                std::filesystem::remove(path + suffix, ec);
        }
        return true;
    }
    why = "no free name beside it";
    return false;
}

void useMemory(Store& s, const std::string& line) {
    bool copied = false;
    // db may still be null after this, and memoryOnly is set either way.
    s.db = memoryCopyOf(s.path, copied);
    s.memoryOnly = true;
    Log::info(line + (copied ? "; using its stored values in memory, changes are not kept"
                             : "; settings are kept in memory only"));
}

// The caller must hold the store's mutex.
void ensureOpen(Store& s) {
    if (s.opened || s.shutDown)
        return;
    s.opened = true;
    s.memoryOnly = false;
    // The default is fixed at the first access, so Paths::setPrivateDir() has to come before it to
    // have an effect here.
    if (s.path.empty())
        s.path = Paths::join(Paths::privateDir(), "prefs.sqlite");
    std::string why;
    OpenResult r = openDb(s.path, &s.db, why);
    if (r == OpenResult::Ok)
        return;
    if (r == OpenResult::Unavailable) {
        useMemory(s, "Preference store " + s.path + " cannot be written (" + why + ")");
        return;
    }
    std::string aside, moveWhy;
    if (!moveAside(s.path, aside, moveWhy)) {
        useMemory(s, "Preference store " + s.path + " is corrupt (" + why +
                         ") and could not be moved aside (" + moveWhy + ")");
        return;
    }
    std::string freshWhy;
    if (openDb(s.path, &s.db, freshWhy) == OpenResult::Ok) {
        Log::info("Preference store " + s.path + " is corrupt (" + why + "); moved it aside to " +
                  aside + " and started a fresh one");
        return;
    }
    s.db = nullptr;
    // The copy is looked for at the store's own path, not at the name it was moved to, so the
    // corrupt store's values are not carried over.
    useMemory(s, "Preference store " + s.path + " is corrupt (" + why + "); moved it aside to " +
                     aside + " but a fresh one cannot be made (" + freshWhy + ")");
}

// true when the value reached the store file
bool write(const std::string& key, const int* iv, const std::string* sv) {
    // Callers pass exactly one of iv and sv. The row is replaced as a whole, so storing text under
    // a key that held an integer removes the integer.
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db) {
        ++s.unsavedWrites;
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db,
                           "INSERT OR REPLACE INTO prefs (key, ivalue, svalue) VALUES (?, ?, ?)",
                           -1, &st, nullptr) != SQLITE_OK) {
        Log::info("Preference " + key + " not stored: " + sqlite3_errmsg(s.db));
        ++s.unsavedWrites;
        return false;
    }
    // Parameters count from 1, while result columns count from 0. SQLITE_TRANSIENT makes SQLite
    // take its own copy of the text.
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (iv)
        sqlite3_bind_int(st, 2, *iv);
    else
        sqlite3_bind_null(st, 2);
    if (sv)
        sqlite3_bind_text(st, 3, sv->c_str(), static_cast<int>(sv->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, 3);
    // There is no open transaction, so the statement commits by itself and SQLITE_DONE means the
    // commit went through.
    bool stored = sqlite3_step(st) == SQLITE_DONE;
    if (!stored)
        Log::info("Preference " + key + " not stored: " + sqlite3_errmsg(s.db));
    sqlite3_finalize(st);
    // A write to the memory database succeeds but is lost with the process, so it counts as
    // unsaved.
    if (!stored || s.memoryOnly) {
        ++s.unsavedWrites;
        return false;
    }
    return true;
}

// row of key: found, integer (if any), text (if any)
bool read(const std::string& key, bool& hasInt, int& iv, bool& hasText, std::string& sv) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db)
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT ivalue, svalue FROM prefs WHERE key = ?", -1, &st,
                           nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        // The outputs are set only when a row exists, so callers initialise them first.
        found = true;
        hasInt = sqlite3_column_type(st, 0) != SQLITE_NULL;
        // A null column reads as 0; hasInt is what tells a stored 0 from no integer.
        iv = sqlite3_column_int(st, 0);
        hasText = sqlite3_column_type(st, 1) != SQLITE_NULL;
        if (hasText) {
            const unsigned char* t = sqlite3_column_text(st, 1);
            // The byte count is used, so text with a NUL inside comes back whole.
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
    // A key that holds text also gives the default: after setString("n", "5"), getInt("n", 7)
    // returns 7.
    if (!read(key, hi, iv, ht, sv) || !hi)
        return defaultValue;
    return iv;
}

std::string Prefs::getString(const std::string& key, const std::string& defaultValue) {
    bool hi = false, ht = false;
    int iv = 0;
    std::string sv;
    if (!read(key, hi, iv, ht, sv) || !ht)
        return defaultValue;
    return sv;
}

bool Prefs::hasKey(const std::string& key) {
    bool hi = false, ht = false;
    int iv = 0;
    std::string sv;
    // Either type counts, so a key can exist while getInt() still returns its default.
    return read(key, hi, iv, ht, sv);
}

bool Prefs::setInt(const std::string& key, int value) {
    return write(key, &value, nullptr);
}
bool Prefs::setString(const std::string& key, const std::string& value) {
    return write(key, nullptr, &value);
}

void Prefs::deleteKey(const std::string& key) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db)
        return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // Deleting a key that does not exist changes nothing, and the outcome is not reported.
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

void Prefs::deleteAll() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (s.db)
        exec(s.db, "DELETE FROM prefs");
}

// Returns a snapshot, read under one lock and sorted by key; a row with both values null is left
// out.
std::map<std::string, Prefs::Entry> Prefs::all() {
    std::map<std::string, Entry> out;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    if (!s.db)
        return out;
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
    // all() has released the lock by the time it returns, so the JSON is built without blocking
    // other threads.
    for (auto& [k, v] : all()) {
        if (auto* i = std::get_if<int>(&v))
            j[k] = *i;
        else
            j[k] = std::get<std::string>(v);
    }
    // -1 puts everything on one line. The replace handler swaps invalid UTF-8 for a substitute
    // character, where the default one would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Prefs::open(const std::string& path) {
    // close() takes the same mutex, so it must finish before the lock below.
    close();
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.path = path;
    s.shutDown = false;
    // close() has already raised this once, so open() moves it by two; compare generations for a
    // difference, not for a step of one.
    ++s.generation;
    // Opening now rather than at the first access brings any trouble with the file into the log at
    // once.
    ensureOpen(s);
}

void Prefs::close() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // the last connection's close folds the write-ahead log back into the store file
    if (s.db)
        sqlite3_close(s.db);
    s.db = nullptr;
    s.opened = false;
    s.memoryOnly = false;
    // Without a path, the next access opens the default store, not the one just closed.
    s.path.clear();
    ++s.generation;
}

void Prefs::closeForExit() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.db)
        sqlite3_close(s.db);
    s.db = nullptr;
    // From here on getters return their defaults, and writes return false and count as unsaved.
    s.shutDown = true;
}

bool Prefs::inMemoryOnly() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ensureOpen(s);
    // Also true after closeForExit(), when there is no database at all.
    return s.memoryOnly || !s.db;
}

long long Prefs::unsavedWrites() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.unsavedWrites;
}

unsigned long long Prefs::generation() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.generation;
}

std::string Prefs::path() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Does not open the store, so it is empty before the first access and after close().
    return s.path;
}

} // namespace bv
