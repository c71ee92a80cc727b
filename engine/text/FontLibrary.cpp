/*
 * Opens the faces text is drawn with and decides which face draws each character. The ways of
 * adding a font end in addFace, which gives a face its id (its index in faces_) and rebuilds the
 * per-language chains. faceFor walks a chain first and asks fontconfig only when no loaded face
 * has the character; a face found that way joins the chains too, so later characters can use it
 * without another lookup. Ids stay valid for the life of the library, because faces are removed
 * only in the destructor.
 */
#include "engine/text/FontLibrary.h"

#include "engine/core/Log.h"
#include "engine/text/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cassert>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace bv {
namespace {

// The language places the face in the chains: Unspecified puts it among the general faces at the
// front, other values put it first among the tagged faces of that language.
struct SystemFamily {
    const char* family;
    TextLanguage language;
};

// Latin/Cyrillic first, then the scripts that need their own faces. Naskh is the Arabic book
// style, and its lines are a fifth shorter than Noto Sans Arabic's. One CJK face per language,
// since they differ in their ideograph forms.
constexpr SystemFamily SystemFamilies[] = {
    {"Noto Sans", TextLanguage::Unspecified},
    {"Noto Sans Thai", TextLanguage::Unspecified},
    {"Noto Naskh Arabic", TextLanguage::Unspecified},
    {"Noto Sans Arabic", TextLanguage::Unspecified},
    {"Noto Sans CJK KR", TextLanguage::Korean},
    {"Noto Sans CJK JP", TextLanguage::Japanese},
    {"Noto Sans CJK SC", TextLanguage::ChineseSimplified},
    {"Noto Sans CJK TC", TextLanguage::ChineseTraditional},
};

// A pattern can carry several family names, for example localised ones, so the index runs until
// fontconfig reports no further value. The comparison ignores ASCII case.
bool familyMatches(FcPattern* font, const std::string& wanted) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(name), wanted.c_str()) == 0)
            return true;
    }
    return false;
}

// Copies the path out, since the string fontconfig returns belongs to the pattern and goes when
// the caller destroys it. The index stays 0 when the pattern has none.
bool fileOf(FcPattern* font, std::string& path, int& index) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    path = reinterpret_cast<const char*>(file);
    index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return true;
}

// fontconfig's own current configuration, loaded once per process
FcConfig* fontConfig() {
    // The static runs FcInit once. After a failure each call returns null, which bestMatch turns
    // into no match.
    static const bool initialised = FcInit() == FcTrue;
    return initialised ? FcConfigGetCurrent() : nullptr;
}

// The installed font closest to `pattern` (null when none), after fontconfig's own
// substitutions; the pattern is used up.
FcPattern* bestMatch(FcConfig* config, FcPattern* pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = config ? FcFontMatch(config, pattern, &result) : nullptr;
    FcPatternDestroy(pattern);
    return match;
}

} // namespace

FontLibrary::FontLibrary() {
    if (FT_Init_FreeType(&ftLibrary_) != 0) {
        ftLibrary_ = nullptr;
        Log::info("FreeType cannot start; text is not drawn");
    }
}

FontLibrary::~FontLibrary() {
    // Faces hold handles made from the FreeType library, and FT_Done_FreeType discards the faces
    // still open, so they must be destroyed before it.
    faces_.clear();
    if (ftLibrary_)
        FT_Done_FreeType(ftLibrary_);
}

int FontLibrary::loadSystemFonts() {
    int loaded = 0;
    for (const SystemFamily& f : SystemFamilies) {
        if (addFamily(f.family, f.language) >= 0)
            ++loaded;
    }
    return loaded;
}

int FontLibrary::addFontFile(const std::string& path, int faceIndex, TextLanguage language) {
    return addFace(path, faceIndex, language, false);
}

// Asks for the regular, upright, normal-width style, then checks the answer's family name, as a
// match alone does not prove the family is installed.
int FontLibrary::addFamily(const std::string& family, TextLanguage language) {
    FcConfig* config = fontConfig();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPattern* match = bestMatch(config, pattern);

    std::string path;
    int index = 0;
    // fontconfig always answers with some font; only the asked family will do
    const bool found = match && familyMatches(match, family) && fileOf(match, path, index);
    // The match may go now, because fileOf has already copied the path into a string of our own.
    if (match)
        FcPatternDestroy(match);
    if (!found) {
        Log::info("Font not found: " + family);
        return -1;
    }
    return addFace(path, index, language, false);
}

int FontLibrary::addFace(const std::string& path, int faceIndex, TextLanguage language,
                         bool fallback) {
    // The same file and face index is opened only once. A repeated add returns the existing id and
    // leaves that entry's language and fallback flag as they were.
    for (int id = 0; id < faceCount(); ++id) {
        const FontFace& f = *faces_[id].face;
        if (f.path() == path && f.faceIndex() == faceIndex)
            return id;
    }
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::info("Font file not found: " + path);
        return -1;
    }
    // No log line here, since the constructor has already reported that FreeType did not start.
    if (!ftLibrary_)
        return -1;
    std::string error;
    std::unique_ptr<FontFace> face = FontFace::open(ftLibrary_, path, faceIndex, error);
    if (!face) {
        Log::info(error);
        return -1;
    }
    // The new id is the last index, so the chains must be rebuilt after the push to include it.
    faces_.push_back(Entry{std::move(face), language, fallback});
    rebuildChains();
    return faceCount() - 1;
}

FontFace& FontLibrary::face(int id) {
    assert(id >= 0 && id < faceCount());
    return *faces_[static_cast<size_t>(id)].face;
}

// Four passes with conditions that exclude one another, so each id lands in a chain exactly once
// and keeps its order of adding within a pass. With all eight system families loaded as ids 0 to
// 7, the Japanese chain is 0, 1, 2, 3, 5, 4, 6, 7.
void FontLibrary::rebuildChains() {
    for (int lang = 0; lang < TextLanguageCount; ++lang) {
        std::vector<int>& chain = chains_[static_cast<size_t>(lang)];
        chain.clear();
        const auto append = [&](auto&& wanted) {
            for (int id = 0; id < faceCount(); ++id) {
                if (wanted(faces_[static_cast<size_t>(id)]))
                    chain.push_back(id);
            }
        };
        const auto language = static_cast<TextLanguage>(lang);
        append(
            [](const Entry& e) { return !e.fallback && e.language == TextLanguage::Unspecified; });
        // The Unspecified test matters when the chain itself is for Unspecified: without it the
        // general faces would be listed a second time.
        append([&](const Entry& e) {
            return !e.fallback && e.language != TextLanguage::Unspecified && e.language == language;
        });
        append([&](const Entry& e) {
            return !e.fallback && e.language != TextLanguage::Unspecified && e.language != language;
        });
        append([](const Entry& e) { return e.fallback; });
    }
}

const std::vector<int>& FontLibrary::chain(TextLanguage language) {
    return chains_[static_cast<size_t>(language)];
}

int FontLibrary::primaryFace(TextLanguage language) {
    const std::vector<int>& c = chain(language);
    return c.empty() ? -1 : c.front();
}

int FontLibrary::faceFor(char32_t codepoint, TextLanguage language) {
    for (int id : chain(language)) {
        if (faces_[static_cast<size_t>(id)].face->hasGlyph(codepoint))
            return id;
    }
    // The chain loop has ended by now, which matters because systemFaceFor may add a face and
    // rebuild the chain. A library without faces does not go to fontconfig.
    if (!systemFallback_ || faces_.empty())
        return -1;
    return systemFaceFor(codepoint);
}

// Remembers failures as well as hits. A face found here is in the chains afterwards, so faceFor
// finds it there; the stored -1 is what spares a repeated fontconfig search for characters nothing
// has.
int FontLibrary::systemFaceFor(char32_t codepoint) {
    if (auto it = systemFaces_.find(codepoint); it != systemFaces_.end())
        return it->second;
    int id = -1;
    FcConfig* config = fontConfig();
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codepoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPattern* match = bestMatch(config, pattern);
    // The pattern kept its own reference to the set, so this releases only ours.
    FcCharSetDestroy(wanted);
    if (match) {
        FcCharSet* has = nullptr;
        FcBool scalable = FcFalse;
        FcBool color = FcFalse;
        FcPatternGetBool(match, FC_SCALABLE, 0, &scalable);
        FcPatternGetBool(match, FC_COLOR, 0, &color);
        std::string path;
        int index = 0;
        // colour bitmap faces (emoji) cannot be drawn into an alpha atlas
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, codepoint) && scalable && !color && fileOf(match, path, index)) {
            id = addFace(path, index, TextLanguage::Unspecified, true);
            // fontconfig's character set and the face's own lookup can disagree, and the face has
            // the last word. It stays loaded at the end of the chains; only the answer for this
            // character becomes -1.
            if (id >= 0 && !faces_[static_cast<size_t>(id)].face->hasGlyph(codepoint))
                id = -1;
        }
        FcPatternDestroy(match);
    }
    systemFaces_[codepoint] = id;
    return id;
}

void FontLibrary::reportNoFonts() {
    if (reportedNoFonts_)
        return;
    reportedNoFonts_ = true;
    Log::info("No font is loaded; text is not drawn");
}

void FontLibrary::reportMissing(char32_t codepoint) {
    // insert reports false for a character already in the set, which keeps it to one log line.
    if (!reported_.insert(codepoint).second)
        return;
    char line[64];
    std::snprintf(line, sizeof line, "No font has a glyph for U+%04X", unsigned(codepoint));
    Log::info(line);
}

} // namespace bv
