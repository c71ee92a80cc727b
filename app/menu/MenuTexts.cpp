/*
 * Turns the menu's JSON text file into a MenuTexts, accepting it only as a whole. menuTexts reads
 * the file on its first call and hands the content to parseMenuTexts, then returns the same object
 * for the rest of the run. A failed load is kept too, so a file corrected meanwhile is not picked
 * up until the next run.
 */
#include "app/menu/MenuTexts.h"

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace brimvale {

bool parseMenuTexts(const std::string& jsonText, MenuTexts& out, std::string& error) {
    // The false argument turns exceptions off: broken JSON comes back as a discarded value, tested
    // below.
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Filled locally and moved to out only after all four entries pass, so a failure leaves out as
    // it was. If only "alert" lacks "en", the three entries already read are dropped as well.
    MenuTexts texts;
    const std::pair<const char*, MenuText*> entries[] = {{"note", &texts.note},
                                                         {"new_notice", &texts.newNotice},
                                                         {"last_notice", &texts.lastNotice},
                                                         {"alert", &texts.alert}};
    for (auto [key, text] : entries) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_object() || !it->contains("ko") || !it->contains("en") ||
            !(*it)["ko"].is_string() || !(*it)["en"].is_string()) {
            error = std::string("\"") + key + "\" needs the texts \"ko\" and \"en\"";
            return false;
        }
        text->ko = (*it)["ko"].get<std::string>();
        text->en = (*it)["en"].get<std::string>();
    }
    out = std::move(texts);
    return true;
}

const MenuTexts& menuTexts() {
    static const MenuTexts texts = [] {
        MenuTexts t;
        const std::string path = bv::Paths::join(bv::Paths::assetDir(), "text/menu.json");
        std::string text, error;
        if (!bv::readTextFileLimited(path, bv::MaxContentFileBytes, text, error))
            bv::Log::info("Menu texts " + path + " cannot be read: " + error);
        else if (!parseMenuTexts(text, t, error))
            bv::Log::info("Menu texts not loaded from " + path + ": " + error);
        return t;
    }();
    return texts;
}

} // namespace brimvale
