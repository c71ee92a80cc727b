#pragma once
// The faces text is drawn with, opened once, and the per-character fallback across them.
//
// Faces form a chain per language: the general faces (Latin/Cyrillic, Thai, Arabic) in the
// order they were added, then the faces added for that language (the matching CJK face, so
// Chinese and Japanese get their own glyph forms), then the other language faces, then faces
// fontconfig found for single characters nothing else had. A character takes the first face of
// the chain that has it.
//
// What can fail: a family fontconfig does not know, a missing or unreadable file. Each gives one
// log line and is skipped; characters no face has are left blank (one log line per character).

#include "engine/text/TextLanguage.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct FT_LibraryRec_;

namespace bv {

class FontFace;

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The Noto families for the eleven caption languages, found through fontconfig.
    // Returns how many were loaded.
    int loadSystemFonts();

    // Opens a font file; `language` other than Unspecified makes it a face for that language.
    // Returns the face id, or -1 (logged) when the file is missing or unreadable.
    int addFontFile(const std::string& path, int faceIndex = 0,
                    TextLanguage language = TextLanguage::Unspecified);
    // Finds a family through fontconfig (regular style) and opens it; -1 (logged) when
    // fontconfig has no such family.
    int addFamily(const std::string& family, TextLanguage language = TextLanguage::Unspecified);

    // Whether characters no face has may be looked up in fontconfig (on by default).
    void setSystemFallback(bool enabled) { systemFallback_ = enabled; }

    int faceCount() const { return static_cast<int>(faces_.size()); }
    FontFace& face(int id);
    // The face of this language's chain that draws the character, or -1.
    int faceFor(char32_t codepoint, TextLanguage language);
    // The first face of the chain (its metrics stand for lines without glyphs), or -1.
    int primaryFace(TextLanguage language);
    const std::vector<int>& chain(TextLanguage language);

    // Logs once per library that text cannot be drawn at all; used by the layout.
    void reportNoFonts();
    // Logs once per character that no face has it.
    void reportMissing(char32_t codepoint);

private:
    struct Entry {
        std::unique_ptr<FontFace> face;
        TextLanguage language = TextLanguage::Unspecified;
        bool fallback = false; // found for a single character
    };

    int addFace(const std::string& path, int faceIndex, TextLanguage language, bool fallback);
    int systemFaceFor(char32_t codepoint);
    void rebuildChains();

    FT_LibraryRec_* ftLibrary_ = nullptr;
    std::vector<Entry> faces_;
    std::array<std::vector<int>, TextLanguageCount> chains_;
    std::unordered_map<char32_t, int> systemFaces_; // fontconfig answers, -1 for none
    std::unordered_set<char32_t> reported_;
    bool systemFallback_ = true;
    bool reportedNoFonts_ = false;
};

} // namespace bv
