/*
 * Hooks append "label.hook" to one shared journal, so a test can compare the order of calls as a
 * list of strings. The journal outlives engines and scenes, so a test must clear it before it
 * starts.
 */
#pragma once
// Components that record which hooks ran, for lifecycle tests.

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bvtest {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public bv::Component {
public:
    // Read when a hook runs, so a label set after awake is missing from the awake entry.
    std::string label = "r";
    void awake() override { journal().push_back(label + ".awake"); }
    void onEnable() override { journal().push_back(label + ".onEnable"); }
    void start() override { journal().push_back(label + ".start"); }
    void update() override { journal().push_back(label + ".update"); }
    void lateUpdate() override { journal().push_back(label + ".lateUpdate"); }
    void fixedUpdate() override { journal().push_back(label + ".fixedUpdate"); }
    void onDisable() override { journal().push_back(label + ".onDisable"); }
    void onDestroy() override { journal().push_back(label + ".onDestroy"); }
};

class Idle : public bv::Component {};

} // namespace bvtest
