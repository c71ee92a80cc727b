#pragma once
// The menu's longer texts (the option note, both notices, the child-safety alert) in Korean and
// English, read once from the text data. A missing or broken file leaves every text empty after
// one log line: the menu still works, its board is just blank.

#include <string>

namespace brimvale {

struct MenuText {
    std::string ko;
    std::string en;
    const std::string& forCaption(int captionLanguage) const {
        return captionLanguage == 1 ? ko : en;
    }
};

struct MenuTexts {
    MenuText note;
    MenuText newNotice;
    MenuText lastNotice;
    MenuText alert;
};

// Loaded from the asset folder's "text/menu.json" on first use.
const MenuTexts& menuTexts();
// Parses the file's text; false (error set) on broken JSON or a text missing.
bool parseMenuTexts(const std::string& jsonText, MenuTexts& out, std::string& error);

} // namespace brimvale
