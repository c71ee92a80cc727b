/*
 * Resolves the folders the app reads and writes, and the platform and language it reports. One
 * process-wide PathState behind a mutex holds what the setters stored, and a getter that finds its
 * field empty falls back to the environment, the build or another folder. initFromExecutable()
 * finds the asset folder and stores it through setAssetDir(), and the streaming assets follow from
 * that. Platform keeps its own two settings in the same state, so its reset leaves the folders
 * alone.
 */
#include "engine/core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/Log.h"

namespace bv {
namespace fs = std::filesystem;
namespace {

// An empty string means "not set" in these fields. The mutex is not recursive, so code holding it
// must not call a Paths or Platform method that locks it again.
struct PathState {
    std::mutex mutex;
    std::string privateDir;
    std::string assetDir;
    std::string cacheDir;
    std::string dataPath;
    // the platform and language a test may pretend; Platform::reset puts back the defaults
    struct Device {
        RuntimePlatform platform = RuntimePlatform::Linux;
        std::string language; // empty: from the locale
    };
    Device device;
};

PathState& st() {
    // Built on the first call, which the language makes thread-safe, so it is ready even for code
    // that runs before main.
    static PathState s;
    return s;
}

std::string defaultPrivateDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset. Without HOME too, the result is relative
    // to the working directory: ./.local/share/brimvale.
    if (xdg && *xdg)
        return std::string(xdg) + "/brimvale";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/brimvale";
}

std::string defaultCacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg)
        return std::string(xdg) + "/brimvale";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/brimvale";
}

} // namespace

bool Paths::ensureDir(const std::string& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return true;
    fs::create_directories(dir, ec);
    // The error code is tested rather than the return value, because create_directories also
    // returns false when there was nothing to create.
    if (ec) {
        Log::info("Cannot create the folder " + dir + ": " + ec.message());
        return false;
    }
    return true;
}

bool Paths::exists(const std::string& path) {
    std::error_code ec;
    // With an error code passed in, a failed lookup gives false instead of throwing.
    return fs::exists(path, ec);
}

// Adds a slash only when a does not end in one: "a" and "b" give "a/b", as do "a/" and "b". An
// empty side returns the other unchanged.
std::string Paths::join(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

std::string Paths::privateDir() {
    std::lock_guard lock(st().mutex);
    // The default is worked out once and then kept, so later changes to the environment have no
    // effect. The path is returned even when the folder could not be made.
    if (st().privateDir.empty()) {
        st().privateDir = defaultPrivateDir();
        std::error_code ec;
        fs::create_directories(st().privateDir, ec);
    }
    return st().privateDir;
}

void Paths::setPrivateDir(const std::string& dir) {
    // Done before locking, so that disk work and logging do not hold up other threads; the path is
    // stored whatever the result.
    ensureDir(dir);
    std::lock_guard lock(st().mutex);
    st().privateDir = dir;
}

std::string Paths::assetDir() {
    std::lock_guard lock(st().mutex);
    if (st().assetDir.empty()) {
#ifdef BRIMVALE_ASSET_DIR
        st().assetDir = BRIMVALE_ASSET_DIR;
#else
        st().assetDir = "assets";
#endif
    }
    return st().assetDir;
}

void Paths::setAssetDir(const std::string& dir) {
    std::lock_guard lock(st().mutex);
    st().assetDir = dir;
}

void Paths::initFromExecutable(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Used when the /proc link cannot be read; argv0 is then taken relative to the working
    // directory.
    if (ec && argv0)
        exe = fs::absolute(argv0, ec);
    // For /usr/bin/app this is /usr/bin, so the folders tried are /usr/bin/assets and then
    // /usr/share/brimvale.
    const fs::path dir = exe.parent_path();
    // the build tree keeps its assets beside the program; an installed copy under PREFIX/bin
    // reads PREFIX/share/brimvale, wherever the prefix (or DESTDIR) put it
    for (const fs::path& candidate : {dir / "assets", dir.parent_path() / "share" / "brimvale"}) {
        // Only a folder with "scenes" inside is accepted. When neither has it, the stored folder
        // stays as it was and assetDir() falls back to its default.
        if (fs::is_directory(candidate / "scenes", ec)) {
            setAssetDir(candidate.lexically_normal().string());
            return;
        }
    }
}

std::string Paths::streamingAssetsDir() {
    return join(assetDir(), "StreamingAssets");
}
std::string Paths::dataPath() {
    {
        // The inner block releases the lock before assetDir() takes the same mutex; holding it
        // across that call would deadlock.
        std::lock_guard lock(st().mutex);
        if (!st().dataPath.empty())
            return st().dataPath;
    }
    return assetDir();
}

void Paths::setDataPath(const std::string& path) {
    std::lock_guard lock(st().mutex);
    st().dataPath = path;
}

std::string Paths::cacheDir() {
    std::lock_guard lock(st().mutex);
    // Unlike privateDir(), this neither stores the default nor creates the folder.
    return st().cacheDir.empty() ? defaultCacheDir() : st().cacheDir;
}

void Paths::setCacheDir(const std::string& dir) {
    std::lock_guard lock(st().mutex);
    st().cacheDir = dir;
}

std::string Paths::temporaryDir() {
    std::error_code ec;
    fs::path t = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : t.string();
}

RuntimePlatform Platform::running() {
    std::lock_guard lock(st().mutex);
    return st().device.platform;
}

void Platform::setRunning(RuntimePlatform p) {
    std::lock_guard lock(st().mutex);
    st().device.platform = p;
}

bool Platform::parse(const std::string& name, RuntimePlatform& out) {
    static const std::map<std::string, RuntimePlatform> names = {
        {"linux", RuntimePlatform::Linux},
        {"android", RuntimePlatform::Android},
        {"iphone", RuntimePlatform::IPhone},
        {"osx-editor", RuntimePlatform::OSXEditor},
        {"windows-editor", RuntimePlatform::WindowsEditor}};
    // The match is exact and case-sensitive, and out is left untouched when the name is unknown.
    auto it = names.find(name);
    if (it == names.end())
        return false;
    out = it->second;
    return true;
}

std::string Platform::name(RuntimePlatform p) {
    switch (p) {
    case RuntimePlatform::Android:
        return "android";
    case RuntimePlatform::IPhone:
        return "iphone";
    case RuntimePlatform::OSXEditor:
        return "osx-editor";
    case RuntimePlatform::WindowsEditor:
        return "windows-editor";
    // Linux comes through here, as does a value outside the enum.
    default:
        return "linux";
    }
}

std::string Platform::languageFromLocale(const std::string& locale) {
    // Cuts the encoding and modifier, then splits at the first separator: "ko_KR.UTF-8" becomes
    // "ko_KR", then code "ko" and region "KR", which gives "Korean". When no separator is found,
    // the whole string is kept.
    std::string lang = locale.substr(0, locale.find_first_of(".@"));
    std::string code = lang.substr(0, lang.find_first_of("_-"));
    std::string region = lang.size() > code.size() ? lang.substr(code.size() + 1) : "";
    // "C.UTF-8" ends up here as well, since its encoding is already cut off.
    if (code.empty() || code == "C" || code == "POSIX")
        return "Unknown";
    // Chinese is the one language whose name depends on the region, so it is settled before the
    // table is searched.
    if (code == "zh") {
        if (region == "CN" || region == "SG" || region == "Hans")
            return "ChineseSimplified";
        if (region == "TW" || region == "HK" || region == "MO" || region == "Hant")
            return "ChineseTraditional";
        return "Chinese";
    }
    static const std::map<std::string, std::string> names = {
        {"ko", "Korean"},     {"en", "English"},       {"ja", "Japanese"},
        {"id", "Indonesian"}, {"in", "Indonesian"},    {"th", "Thai"},
        {"de", "German"},     {"ru", "Russian"},       {"es", "Spanish"},
        {"ar", "Arabic"},     {"fr", "French"},        {"it", "Italian"},
        {"pt", "Portuguese"}, {"nl", "Dutch"},         {"pl", "Polish"},
        {"tr", "Turkish"},    {"vi", "Vietnamese"},    {"sv", "Swedish"},
        {"da", "Danish"},     {"fi", "Finnish"},       {"no", "Norwegian"},
        {"nb", "Norwegian"},  {"cs", "Czech"},         {"el", "Greek"},
        {"he", "Hebrew"},     {"hu", "Hungarian"},     {"ro", "Romanian"},
        {"uk", "Ukrainian"},  {"bg", "Bulgarian"},     {"ca", "Catalan"},
        {"sk", "Slovak"},     {"sl", "Slovenian"},     {"lt", "Lithuanian"},
        {"lv", "Latvian"},    {"et", "Estonian"},      {"is", "Icelandic"},
        {"eu", "Basque"},     {"af", "Afrikaans"},     {"be", "Belarusian"},
        {"fo", "Faroese"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
        {"hi", "Hindi"},      {"ms", "Malay"}};
    auto it = names.find(code);
    return it == names.end() ? "Unknown" : it->second;
}

std::string Platform::deviceLanguage() {
    {
        std::lock_guard lock(st().mutex);
        if (!st().device.language.empty())
            return st().device.language;
    }
    // This is the POSIX order of precedence. The first variable that is not empty decides, even if
    // it names no language: LC_ALL=C with LANG=ko_KR.UTF-8 gives "Unknown".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return languageFromLocale(v);
    }
    return "Unknown";
}

void Platform::setDeviceLanguage(const std::string& name) {
    std::lock_guard lock(st().mutex);
    st().device.language = name;
}

void Platform::reset() {
    std::lock_guard lock(st().mutex);
    st().device = {};
}

} // namespace bv
