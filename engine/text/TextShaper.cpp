/*
 * Splits a paragraph into runs and shapes them into glyphs. Each character first gets a bidi
 * level, then a script, then a face, and a run is cut wherever one of the three changes. Runs with
 * a face go through one reused HarfBuzz buffer; the others stay without glyphs. Missing characters
 * are therefore counted in two places that do not overlap: when no face is found, and when a
 * chosen face returns glyph 0.
 */
#include "engine/text/TextShaper.h"

#include "engine/text/FontFace.h"
#include "engine/text/FontLibrary.h"

#include <fribidi.h>
#include <hb.h>

namespace bv {
namespace {

bool isMark(hb_unicode_funcs_t* ufuncs, char32_t cp) {
    switch (hb_unicode_general_category(ufuncs, cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// Invisible format characters (joiners, bidi marks, variation selectors, the byte order mark):
// the shaper hides them in any face, so they go with the character before them and are never
// reported missing.
bool isDefaultIgnorable(char32_t cp) {
    return cp == 0xAD || cp == 0x34F || cp == 0x61C || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0000 && cp <= 0xE0FFF);
}

// Spaces that no face has are not reported missing, since nothing visible is lost.
bool isSpace(char32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x3000;
}

// Scripts shared by many writing systems, as for punctuation and digits. Such characters borrow a
// neighbour's script so that they do not cut a run.
bool isNeutralScript(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// Returns one embedding level per character and sets rightToLeft to the paragraph direction that
// was settled on.
std::vector<FriBidiLevel> bidiLevels(std::u32string_view chars, TextLanguage language,
                                     TextDirection direction, bool& rightToLeft) {
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size(), 0);
    const auto* text = reinterpret_cast<const FriBidiChar*>(chars.data());
    fribidi_get_bidi_types(text, n, types.data());
    fribidi_get_bracket_types(text, n, types.data(), brackets.data());
    // The neutral base lets FriBidi take the direction from the first strongly directional
    // character. Arabic under Auto skips this, so an Arabic caption that opens with a Latin word
    // still runs right to left.
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (direction == TextDirection::LeftToRight)
        base = FRIBIDI_PAR_LTR;
    if (direction == TextDirection::RightToLeft ||
        (direction == TextDirection::Auto && language == TextLanguage::Arabic)) {
        base = FRIBIDI_PAR_RTL;
    }
    // The call writes the resolved direction back into base and returns 0 on failure, in which
    // case the whole paragraph is treated as left to right.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                            levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), 0);
        base = FRIBIDI_PAR_LTR;
    }
    rightToLeft = FRIBIDI_DIR_TO_LEVEL(base) == 1;
    return levels;
}

void shapeRun(FontLibrary& fonts, std::u32string_view chars, ShapedRun& run, hb_script_t script,
              hb_language_t language, int pixelSize, hb_buffer_t* buffer, int& missing) {
    hb_buffer_clear_contents(buffer);
    // The buffer gets the whole paragraph with the run as a range in it. HarfBuzz can then see the
    // neighbouring characters, which Arabic joining depends on, and clusters come out as paragraph
    // indices.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(chars.data()),
                        static_cast<int>(chars.size()), static_cast<unsigned>(run.begin),
                        run.end - run.begin);
    hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_language(buffer, language);
    hb_shape(fonts.face(run.face).shapingFont(pixelSize), buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    run.glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph g;
        g.glyph = infos[i].codepoint;
        g.cluster = infos[i].cluster;
        if (g.glyph == 0) {
            // the face said it had the character; a mark borrowed from its base may still miss
            ++missing;
            fonts.reportMissing(chars[g.cluster]);
        } else {
            // Positions are in 1/64 pixel, so 640 is 10 pixels. A missing glyph skips this and
            // keeps advance 0, but is still stored, so its cluster stays known to the line
            // breaking.
            g.advance = static_cast<float>(positions[i].x_advance) / 64.0f;
            g.xOffset = static_cast<float>(positions[i].x_offset) / 64.0f;
            g.yOffset = static_cast<float>(positions[i].y_offset) / 64.0f;
        }
        run.glyphs.push_back(g);
    }
}

} // namespace

ShapedParagraph TextShaper::shape(FontLibrary& fonts, std::u32string_view chars,
                                  TextLanguage language, TextDirection direction, int pixelSize) {
    ShapedParagraph out;
    const int n = static_cast<int>(chars.size());
    if (n == 0) {
        // With no characters to judge by, the direction comes from the style alone, so an empty
        // line can still align to the right.
        out.rightToLeft = direction == TextDirection::RightToLeft ||
                          (direction == TextDirection::Auto && language == TextLanguage::Arabic);
        return out;
    }
    const std::vector<FriBidiLevel> levels =
        bidiLevels(chars, language, direction, out.rightToLeft);

    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(static_cast<size_t>(n));
    std::vector<int> faces(static_cast<size_t>(n), -1);
    hb_script_t last = HB_SCRIPT_COMMON;
    for (int i = 0; i < n; ++i) {
        const hb_script_t s = hb_unicode_script(ufuncs, chars[static_cast<size_t>(i)]);
        if (!isNeutralScript(s))
            last = s;
        // Neutral characters continue the script before them: in a Cyrillic word followed by a
        // space and a digit, all become Cyrillic. Those before any scripted character stay
        // HB_SCRIPT_COMMON, which the next loop looks for.
        scripts[static_cast<size_t>(i)] = isNeutralScript(s) ? last : s;
    }
    // leading neutral characters take the script that follows them
    for (int i = n - 1; i > 0; --i) {
        if (scripts[static_cast<size_t>(i - 1)] == HB_SCRIPT_COMMON)
            scripts[static_cast<size_t>(i - 1)] = scripts[static_cast<size_t>(i)];
    }

    int previous = -1;
    for (int i = 0; i < n; ++i) {
        const char32_t cp = chars[static_cast<size_t>(i)];
        const hb_script_t raw = hb_unicode_script(ufuncs, cp);
        int face = -1;
        if (isDefaultIgnorable(cp)) {
            // An ignorable character at the start, or after one without a face, has nothing to
            // follow and takes the primary face.
            face = previous >= 0 ? previous : fonts.primaryFace(language);
        } else if (previous >= 0 && (isMark(ufuncs, cp) || isNeutralScript(raw)) &&
                   fonts.face(previous).hasGlyph(cp)) {
            // marks stay with their base and spaces with their words, so runs are not split
            face = previous;
        } else {
            face = fonts.faceFor(cp, language);
        }
        if (face < 0) {
            if (!isSpace(cp)) {
                ++out.missingGlyphs;
                fonts.reportMissing(cp);
            }
        }
        faces[static_cast<size_t>(i)] = face;
        // This may be -1, in which case the next character looks for its own face instead of
        // inheriting one.
        previous = face;
    }

    hb_buffer_t* buffer = hb_buffer_create();
    const char* tag = textLanguageTag(language);
    const hb_language_t hbLanguage =
        tag[0] ? hb_language_from_string(tag, -1) : hb_language_get_default();
    int begin = 0;
    // i goes up to n so that the last run is closed too. Levels 0 0 1 with equal scripts and faces
    // give runs 0 to 2 and 2 to 3.
    for (int i = 1; i <= n; ++i) {
        const auto at = [](auto& v, int k) { return v[static_cast<size_t>(k)]; };
        if (i < n && at(levels, i) == at(levels, begin) && at(scripts, i) == at(scripts, begin) &&
            at(faces, i) == at(faces, begin)) {
            continue;
        }
        ShapedRun run;
        run.begin = begin;
        run.end = i;
        run.level = at(levels, begin);
        run.face = at(faces, begin);
        if (run.face >= 0) {
            shapeRun(fonts, chars, run, at(scripts, begin), hbLanguage, pixelSize, buffer,
                     out.missingGlyphs);
        }
        // A run without a face is kept, so the runs cover the paragraph without gaps and the
        // layouter can still treat its characters as zero width.
        out.runs.push_back(std::move(run));
        begin = i;
    }
    hb_buffer_destroy(buffer);
    return out;
}

} // namespace bv
