#pragma once
// Keeps the AR scene's notices in step with the tracker: `noCamera` shows while no camera
// picture has arrived from any source (the scene still takes a dropped or pushed photo), and
// the objects of `whileTracking` show only while a page is tracked (the capture control).

#include <vector>

#include "engine/core/Component.h"

namespace bv {

class ArStatusDisplay : public Component {
public:
    GameObject* noCamera = nullptr;
    std::vector<GameObject*> whileTracking;

    void update() override;
};

} // namespace bv
