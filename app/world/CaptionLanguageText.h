#pragma once
// A short interface text in the caption language: `texts` holds one text per caption language
// number (entry 0 for 1, Korean, ... entry 10 for 11, Arabic); the UI label on the same object
// shows the entry of the current language, and entry 1 (English) for a language without one.

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace brimvale {

class CaptionLanguageText : public bv::Component {
public:
    std::vector<std::string> texts;

    void update() override;
};

} // namespace brimvale
