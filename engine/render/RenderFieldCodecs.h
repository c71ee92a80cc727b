#pragma once
// Scene-file readers for the renderer's own field types: Rect as [x, y, width, height] and
// CameraClearFlags by name. Include this header (rather than writing another specialisation) in
// any module that registers a Rect field, so there is one definition of each.

#include <string>
#include <utility>

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace bv {

template <> struct FieldCodec<Rect> {
    static bool read(const nlohmann::json& j, Rect& out, FieldContext& ctx) {
        float v[4];
        if (!detail::readNumberArray<float>(j, v, 4)) {
            ctx.error(ctx.pointer, "expected [x, y, width, height]");
            return false;
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
};

template <> struct FieldCodec<CameraClearFlags> {
    static bool read(const nlohmann::json& j, CameraClearFlags& out, FieldContext& ctx) {
        static const std::pair<const char*, CameraClearFlags> names[] = {
            {"Skybox", CameraClearFlags::Skybox},
            {"SolidColor", CameraClearFlags::SolidColor},
            {"Depth", CameraClearFlags::Depth},
            {"Nothing", CameraClearFlags::Nothing}};
        if (j.is_string())
            for (auto& [n, v] : names)
                if (j.get<std::string>() == n) {
                    out = v;
                    return true;
                }
        ctx.error(ctx.pointer, "expected \"Skybox\", \"SolidColor\", \"Depth\" or \"Nothing\"");
        return false;
    }
};

} // namespace bv
