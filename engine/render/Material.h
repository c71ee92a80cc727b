#pragma once
// A shader with its settings: main texture ("_MainTex"), color ("_Color"), main texture offset
// and scale, named floats, vectors and extra textures, and a render queue.
//
// Materials are shared: every renderer holding the same shared_ptr draws with the same settings,
// so changing one changes them all. Copying a material makes an independent instance (textures
// stay shared); MeshRenderer::material() does that for one renderer.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace bv {

class Shader;
class Texture;

class Material {
public:
    explicit Material(Shader* shader = nullptr); // null: "Standard"
    // Null shader name lookups fall back to "Standard" (the look-up logs the unknown name).
    static std::shared_ptr<Material> create(std::string_view shaderName);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    Color color = Color::white();
    std::shared_ptr<Texture> mainTexture; // null: white
    Vec2 mainTextureOffset{0, 0};
    Vec2 mainTextureScale{1, 1};

    Shader* shader() const { return shader_; }
    void setShader(Shader* shader); // null keeps the current shader

    // The shader's queue unless set; -1 resets to the shader's.
    int renderQueue() const;
    void setRenderQueue(int queue) { renderQueue_ = queue; }

    // Named properties. "_Color" and "_MainTex" are the fields above. Reading a property the
    // material has not set gives the shader's default (0 when the shader has none).
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setVector(std::string_view name, Vec4 value);
    Vec4 getVector(std::string_view name) const;
    void setColor(std::string_view name, Color value);
    Color getColor(std::string_view name) const;
    void setTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    void setTextureOffset(std::string_view name, Vec2 offset); // "_MainTex" only
    void setTextureScale(std::string_view name, Vec2 scale);
    bool hasProperty(std::string_view name) const;

    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Vec4, std::less<>>& vectors() const { return vectors_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const {
        return textures_;
    }

private:
    Shader* shader_;
    int renderQueue_ = -1;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vec4, std::less<>> vectors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_; // other than _MainTex
};

} // namespace bv
