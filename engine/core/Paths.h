#pragma once
// Folders the app uses. Private storage defaults to $XDG_DATA_HOME/brimvale (or
// ~/.local/share/brimvale); --data-dir overrides it. The asset folder sits beside the executable
// in the build tree ("assets/") and under PREFIX/share/brimvale when installed; it holds the
// streaming assets ("StreamingAssets/"). Nothing is ever written there.

#include <string>

namespace bv {

class Paths {
public:
    static std::string privateDir(); // persistentDataPath
    static std::string assetDir();
    static std::string streamingAssetsDir();
    static std::string dataPath(); // the app's own data (= asset folder unless set)
    static std::string temporaryDir();
    // Rebuildable downloads (asset bundles): $XDG_CACHE_HOME/brimvale or ~/.cache/brimvale.
    static std::string cacheDir();

    static void setPrivateDir(const std::string& dir); // creates it
    static void setAssetDir(const std::string& dir);
    static void setCacheDir(const std::string& dir); // empty: the XDG default again
    // The app's data as a phone package names it, e.g. an expansion file "main.1.obb"; empty
    // gives the asset folder again.
    static void setDataPath(const std::string& path);
    // asset dir next to the running executable (build tree) or in ../share/brimvale (installed);
    // the build's BRIMVALE_ASSET_DIR when neither exists
    static void initFromExecutable(const char* argv0);

    static bool ensureDir(const std::string& dir);
    static bool exists(const std::string& path);
    static std::string join(const std::string& a, const std::string& b);
};

enum class RuntimePlatform { Linux, Android, IPhone, OSXEditor, WindowsEditor };

class Platform {
public:
    static RuntimePlatform running();
    static void setRunning(RuntimePlatform p);
    static bool parse(const std::string& name,
                      RuntimePlatform& out); // android|iphone|osx-editor|linux
    static std::string name(RuntimePlatform p);

    // The device's language name as the platform reports it: "Korean", "English",
    // "ChineseSimplified", "Japanese", ... ; other languages by their English name.
    static std::string deviceLanguage();
    static void setDeviceLanguage(const std::string& name);
    // Maps a locale such as "ko_KR.UTF-8" or "zh_TW" to the language name.
    static std::string languageFromLocale(const std::string& locale);

    // Process-wide reset used by tests.
    static void reset();
};

} // namespace bv
