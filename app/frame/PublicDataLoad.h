#pragma once
// The persistent loader on the scene object "PublicDataLoad": restores the settings once per run,
// plays the background music, and quits the app on a second back-key release within 3 seconds.
// Its class also carries the values that modes hand to each other.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class AudioClip;
}

namespace brimvale {

struct DeviceLanguageNumbers {
    int32_t caption = 0;
    int32_t narration = 0;
};

class PublicDataLoad : public bv::Component {
public:
    std::vector<std::shared_ptr<bv::AudioClip>> bgm; // 0 general music, 1 stage music
    bool isExit = false;
    float isTime = 0;

    static inline int32_t stageLoad = 0;
    static inline bool startMode = false;
    static inline int32_t dinoNum = 0;
    static inline bool dinoSelectCheck = false;

    void start() override;
    void update() override;

    void audioSet(int num, bool flag);
    static DeviceLanguageNumbers AnalyzeSystemLanguage();
};

} // namespace brimvale
