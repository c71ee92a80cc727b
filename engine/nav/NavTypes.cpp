/*
 * Makes the agent and surface components known to the TypeRegistry under their field names, and
 * teaches it to read bake settings from a JSON object. The names are used as keys in scene files,
 * so renaming one breaks the files that use it.
 */
#include "engine/nav/NavTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"

namespace bv {

// Keys that are absent leave the value in out as it was, so a scene needs to list just what
// differs. Settings read before a bad key stay written even though the result is false.
template <> struct FieldCodec<NavMeshBuildSettings> {
    static bool read(const nlohmann::json& j, NavMeshBuildSettings& out, FieldContext& ctx) {
        if (!j.is_object()) {
            ctx.error(ctx.pointer, "expected an object of bake settings");
            return false;
        }
        for (auto& [key, value] : j.items()) {
            // Maps the key to the member it sets, or to null when the key is unknown. maxCells is
            // not in the list, so naming it is reported as an error.
            float* f = key == "agentRadius"     ? &out.agentRadius
                       : key == "agentHeight"   ? &out.agentHeight
                       : key == "agentMaxClimb" ? &out.agentMaxClimb
                       : key == "agentMaxSlope" ? &out.agentMaxSlope
                       : key == "cellSize"      ? &out.cellSize
                       : key == "cellHeight"    ? &out.cellHeight
                       : key == "minRegionSize" ? &out.minRegionSize
                                                : nullptr;
            if (!f || !value.is_number()) {
                ctx.error(ctx.pointer + "/" + key, "expected a known bake setting with a number");
                return false;
            }
            *f = value.get<float>();
        }
        return true;
    }
};

void registerNavTypes() {
    auto& r = TypeRegistry::instance();
    r.add<NavMeshAgent>("NavMeshAgent")
        .field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("isStopped", &NavMeshAgent::isStopped)
        .field("updatePosition", &NavMeshAgent::updatePosition)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .field("avoidOthers", &NavMeshAgent::avoidOthers);
    // The Bake operation ignores its argument and drops the result; a failed bake shows up in the
    // log.
    r.add<NavMeshSurface>("NavMeshSurface")
        .opRaw("Bake", [](NavMeshSurface& s, const Value&) { s.bake(); })
        .field("bakedFile", &NavMeshSurface::bakedFile)
        .field("settings", &NavMeshSurface::settings);
}

} // namespace bv
