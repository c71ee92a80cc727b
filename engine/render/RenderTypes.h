#pragma once
// Start-up registration of the renderer with the rest of the engine:
// - scene-file types "Camera", "MeshRenderer", "ModelInstance", "Light", "AmbientLight" and their
// fields;
// - resource loaders (bv::Resources):
//     Texture2D      Resources/<path>.png | .jpg | .jpeg (not readable: the CPU copy goes after
//                    upload), wrap repeat, mipmaps
//     RenderTexture  Resources/<path>.rt.json  {"width": 512, "height": 512, "depth": true}
//     Texture        either of the two above (the same object as loading that type)
//     Material       Resources/<path>.mat.json {"shader": "Standard", "mainTexture": "path",
//                    "color": [r,g,b,a], "offset": [x,y], "scale": [x,y], "renderQueue": 2000,
//                    "floats": {"_Outline": 0.03}, "vectors": {"_GlowColor": [1,1,0,1]},
//                    "textures": {"_Other": "path"}}
//     Mesh           "Builtin/Cube", "Builtin/Sphere", "Builtin/Quad", "Builtin/Plane", or
//                    Resources/<path>.glb with every node's mesh merged in the model's space

namespace bv {

void registerRenderTypes();

} // namespace bv
