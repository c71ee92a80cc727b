#pragma once
// Builds objects from scene files: JSON under the asset folder's "scenes/", and templates
// (prefabs) under "templates/". An object entry:
//
//   {"name": "Main Camera", "tag": "MainCamera", "active": true, "layer": 0,
//    "position": [0, 1, -10], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//    "template": "Dino",                  // optional: start from templates/Dino.json
//    "components": [{"type": "Camera", "enabled": true, "fieldOfView": 60}],
//    "children": [ ... ]}
//
// A scene file is {"objects": [ ... ]}. References to objects are paths of names from a root
// of the scene ("Canvas/Panel/Button"). A malformed file, an unknown component or field, or a
// reference that does not resolve gives one line naming the file and the JSON pointer, and the
// scene does not open.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace bv {

class GameObject;
class Scene;
class Transform;

class SceneLoader {
public:
    // Installs the scene-file builder on the running engine's SceneManager.
    static void install();

    // Builds the scene file's objects into `scene`; false (after one log line) on any error.
    static bool buildFromFile(Scene& scene, const std::string& path);
    static bool buildFromJson(Scene& scene, const nlohmann::json& doc, const std::string& source);

    // Instantiates templates/<name>.json under parent (or as a root of the active scene).
    // Null (and a log line) when the template cannot be built.
    static GameObject* instantiate(const std::string& templateName, Transform* parent = nullptr);

    static std::string scenePath(const std::string& sceneName);
    static std::string templatePath(const std::string& templateName);
};

} // namespace bv
