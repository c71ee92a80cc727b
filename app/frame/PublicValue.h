#pragma once
// Process-wide state every mode reads and writes. A persisted member changes only through its
// setter, which stores its preference key at once.

#include <cstdint>
#include <string>
#include <vector>

#include "content/dinos/DinoContent.h"

namespace brimvale {

class PublicValue {
public:
    static inline int32_t CurrentVersion = 0;
    static inline bool isFirstMain = false;
    static inline int32_t SceneNumber = 0;
    static inline int32_t PreSceneNumber = 0;
    static inline int32_t DinoNumber = 0;
    static inline std::vector<std::string> DinoNames; // 220 entries: block * 20 + dino index
    static inline int32_t width = 0;
    static inline int32_t height = 0;
    static inline std::vector<int32_t> OnDinos = std::vector<int32_t>(DinoSpeciesCount, 0);
    static inline bool bFromARToWorld = false;
    static inline std::string LastTime;
    static inline int32_t MultiText = 0;
    static inline int32_t MultiNarration = 0;
    static inline bool soundCheck = false;
    static inline std::vector<std::string> DinoExp; // 220 entries

    static void SetCurrentVersion(int32_t flag);
    static int32_t GetCurrentVersion() { return CurrentVersion; }
    static void SetTexSize(int32_t col, int32_t row) {
        width = col;
        height = row;
    }
    static int32_t GetTexWidth() { return width; }
    static int32_t GetTexHeight() { return height; }
    static void SetSceneNumber(int32_t flag) {
        PreSceneNumber = SceneNumber;
        SceneNumber = flag;
    }
    static int32_t GetSceneNumber() { return SceneNumber; }
    static void SetPreSceneNumber(int32_t flag) { PreSceneNumber = flag; }
    static int32_t GetPreSceneNumber() { return PreSceneNumber; }
    static void SetDinoNumber(int32_t flag) { DinoNumber = flag; }
    static int32_t GetDinoNumber() { return DinoNumber; }
    // An entry outside the table reads as an empty text.
    static std::string GetDinoNames(int32_t flag);
    static std::string GetDinoExplain(int32_t flag);
    static void SetOnDinos(int32_t index, int32_t flag);
    static int32_t GetOnDinos(int32_t index);
    static void SetDinosArray(std::vector<int32_t> flag);
    static void SetFromARToWorld(bool flag) { bFromARToWorld = flag; }
    static bool GetFromARToWorld() { return bFromARToWorld; }
    // Keeps flag in memory and stores the current date and time under "LastTime".
    static void SetLastTime(const std::string& flag);
    static const std::string& GetLastTime() { return LastTime; }
    static void SetMultiText(int32_t flag);
    static void SetMultiNarration(int32_t flag);
    static int32_t GetMultiText() { return MultiText; }
    static int32_t GetMultiNarration() { return MultiNarration; }
    static void SetBGMCheck(bool flag);
    static bool GetBGMCheck() { return soundCheck; }
    static void SetFirstMain(bool flag) { isFirstMain = flag; }
    static bool GetFirstMain() { return isFirstMain; }
};

// Caption language number (1..11) to the first entry of its block; -1 selects no block.
int32_t captionBlockBase(int32_t captionLanguage);
// Narration language number (1..10) to its clip suffix ("_En"); empty selects none.
std::string narrationSuffix(int32_t narrationLanguage);

} // namespace brimvale
