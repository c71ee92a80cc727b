#pragma once
// The languages captions are shown in. The language picks the CJK face (so simplified and
// traditional Chinese and Japanese get their own glyph forms), the HarfBuzz language and, for
// Arabic, the right-to-left paragraph direction.

namespace bv {

enum class TextLanguage {
    Unspecified,
    Korean,
    English,
    ChineseSimplified,
    ChineseTraditional,
    Japanese,
    Indonesian,
    Thai,
    German,
    Russian,
    Spanish,
    Arabic,
};

inline constexpr int TextLanguageCount = 12;

// Caption language number (1 Korean ... 11 Arabic); any other number gives Unspecified.
constexpr TextLanguage textLanguageForCaption(int captionLanguageNumber) {
    constexpr TextLanguage byNumber[] = {
        TextLanguage::Korean,
        TextLanguage::English,
        TextLanguage::ChineseSimplified,
        TextLanguage::ChineseTraditional,
        TextLanguage::Japanese,
        TextLanguage::Indonesian,
        TextLanguage::Thai,
        TextLanguage::German,
        TextLanguage::Russian,
        TextLanguage::Spanish,
        TextLanguage::Arabic,
    };
    if (captionLanguageNumber < 1 || captionLanguageNumber > 11)
        return TextLanguage::Unspecified;
    return byNumber[captionLanguageNumber - 1];
}

// BCP 47 tag handed to the shaper; empty for Unspecified.
constexpr const char* textLanguageTag(TextLanguage language) {
    switch (language) {
    case TextLanguage::Korean:
        return "ko";
    case TextLanguage::English:
        return "en";
    case TextLanguage::ChineseSimplified:
        return "zh-Hans";
    case TextLanguage::ChineseTraditional:
        return "zh-Hant";
    case TextLanguage::Japanese:
        return "ja";
    case TextLanguage::Indonesian:
        return "id";
    case TextLanguage::Thai:
        return "th";
    case TextLanguage::German:
        return "de";
    case TextLanguage::Russian:
        return "ru";
    case TextLanguage::Spanish:
        return "es";
    case TextLanguage::Arabic:
        return "ar";
    case TextLanguage::Unspecified:
        break;
    }
    return "";
}

} // namespace bv
