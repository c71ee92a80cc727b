/*
 * Stores a material's settings and resolves numeric reads in a fixed order: the material's own
 * value, then the default its shader declares, then zero. The vector and texture accessors divert
 * "_Color" and "_MainTex" to the public fields, and the color accessors go through the vector
 * ones, so each of these settings has a single home. Textures have no shader default here: an
 * unset one reads as null.
 */
#include "engine/render/Material.h"

#include "engine/render/Shader.h"

namespace bv {

// The shader pointer is not owned, so the shader has to outlive the material.
Material::Material(Shader* shader) : shader_(shader ? shader : Shader::find("Standard")) {}

std::shared_ptr<Material> Material::create(std::string_view shaderName) {
    return std::make_shared<Material>(Shader::find(shaderName));
}

void Material::setShader(Shader* shader) {
    if (shader)
        shader_ = shader;
}

int Material::renderQueue() const {
    // Zero is a valid override; any negative value, not just -1, means "use the shader's queue".
    if (renderQueue_ >= 0)
        return renderQueue_;
    return shader_ ? shader_->renderQueue() : 2000;
}

void Material::setFloat(std::string_view name, float value) {
    floats_.insert_or_assign(std::string(name), value);
}

float Material::getFloat(std::string_view name) const {
    // The maps compare with std::less<>, so a string_view can be looked up without building a
    // std::string.
    if (auto it = floats_.find(name); it != floats_.end())
        return it->second;
    // Shader defaults are held as vectors; a float property takes the x component.
    if (const ShaderProperty* p = shader_ ? shader_->property(name) : nullptr)
        return p->defaultValue.x;
    return 0;
}

void Material::setVector(std::string_view name, Vec4 value) {
    // Storing "_Color" in the map as well would let it disagree with the `color` field.
    if (name == "_Color") {
        color = {value.x, value.y, value.z, value.w};
        return;
    }
    vectors_.insert_or_assign(std::string(name), value);
}

Vec4 Material::getVector(std::string_view name) const {
    if (name == "_Color")
        return {color.r, color.g, color.b, color.a};
    if (auto it = vectors_.find(name); it != vectors_.end())
        return it->second;
    if (const ShaderProperty* p = shader_ ? shader_->property(name) : nullptr)
        return p->defaultValue;
    return {};
}

void Material::setColor(std::string_view name, Color c) {
    setVector(name, {c.r, c.g, c.b, c.a});
}

Color Material::getColor(std::string_view name) const {
    Vec4 v = getVector(name);
    return {v.x, v.y, v.z, v.w};
}

void Material::setTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    if (name == "_MainTex")
        mainTexture = std::move(texture);
    else
        textures_.insert_or_assign(std::string(name), std::move(texture));
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    if (name == "_MainTex")
        return mainTexture;
    auto it = textures_.find(name);
    // A texture stored as null looks the same as an unset one here, but hasProperty still reports
    // it.
    return it == textures_.end() ? nullptr : it->second;
}

void Material::setTextureOffset(std::string_view name, Vec2 offset) {
    if (name == "_MainTex")
        mainTextureOffset = offset;
}

void Material::setTextureScale(std::string_view name, Vec2 scale) {
    if (name == "_MainTex")
        mainTextureScale = scale;
}

// A name counts once it has been set on the material, even if the shader does not declare it.
bool Material::hasProperty(std::string_view name) const {
    if (name == "_Color" || name == "_MainTex")
        return true;
    return (shader_ && shader_->property(name)) || floats_.count(name) || vectors_.count(name) ||
           textures_.count(name);
}

} // namespace bv
