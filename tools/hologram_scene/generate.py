#!/usr/bin/env python3
"""Writes the hologram scene's repetitive content, checked in next to the hand-written content:

  content/scenes/07_Hologram.json                    the hologram scene
  content/resources/Hologram/Dinos/NN_Name.mat.json  each dinosaur's skin (its uncolored page
                                                     until its coloring is loaded)
  content/resources/Hologram/Views/<Side>.rt.json    the four views, 512 x 512
  content/resources/Hologram/Planes/<Side>.mat.json  the planes showing them

Run from the repository root after a build (the models give each dinosaur its size):

  tools/hologram_scene/generate.py [BUILD_DIR]

Layout. The dinosaurs stand on a turntable far below the picture, on their own layer, seen by
four cameras (front, back, left, right) that only draw that layer. The picture is a cross of four
planes lying flat around the middle, seen from straight above by an orthographic camera: front
at the bottom of the screen, back at the top, left and right at the sides, the middle left empty
for the tip of a reflecting pyramid. Each face of a pyramid standing on its tip mirrors the part
of the screen in front of it, and shows the screen's outer edge at the top: so every view is
drawn mirrored (texture scale -1) and turned so that its top points away from the middle.
"""
import json
import math
import os
import runpy
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# the AR scene's generator knows the species and writes JSON the way the checked-in files look
ar_scene = runpy.run_path(os.path.join(HERE, "..", "ar_scene", "generate.py"))
SPECIES = ar_scene["SPECIES"]
model_bounds = ar_scene["model_bounds"]
dumps = ar_scene["dumps"]
write = ar_scene["write"]
rounded = ar_scene["rounded"]

DINO_LAYER = 8
STAGE_Y = -50.0
# the largest extent of every dinosaur, in world units
DINO_SIZE = 4.6
# camera distance = RIG_SCALE * (1.5 - zoom slider)
RIG_SCALE = 8.0
ZOOM_RANGE, ZOOM_START = (0.0, 1.0), 0.6
POSITION_RANGE, POSITION_START = (0.0, 1.5), 0.0
PLANE_OFFSET = 5.0
PLANE_SCALE = 0.5  # the built-in plane is 10 units a side
VIEW_SIZE = 512
SIDES = ["Front", "Back", "Left", "Right"]
# each view's top points away from the middle (plane rotations about the vertical)
PLANE_TURN = {"Front": 180, "Back": 0, "Left": -90, "Right": 90}
CAMERA_TURN = {"Front": 0, "Back": 180, "Left": 90, "Right": -90}


def vec(v):
    return [rounded(x) + 0.0 for x in v]


def button(name, anchor, position, size, label, calls, extra=None):
    components = [
        {"type": "UIRect", "anchorMin": anchor, "anchorMax": anchor, "position": position,
         "size": size},
        {"type": "Image", "color": [1, 0.82, 0.3, 0.92]},
        {"type": "Button", "onClick": calls},
    ]
    if extra:
        components.append(extra)
    return {
        "name": name,
        "components": components,
        "children": [{
            "name": "Label",
            "components": [
                {"type": "UIRect"},
                {"type": "Label", "text": label, "fontSize": 30, "color": [0.25, 0.16, 0.05, 1]},
            ],
        }],
    }


def slider(name, anchor, position, caption, value_range, value):
    path = "Canvas/" + name
    return {
        "name": name,
        "components": [
            {"type": "UIRect", "anchorMin": anchor, "anchorMax": anchor, "position": position,
             "size": [260, 26]},
            {"type": "Image", "color": [0.3, 0.3, 0.36, 0.9]},
            {"type": "Slider", "minValue": value_range[0], "maxValue": value_range[1],
             "value": value, "fillRect": path + "/Fill", "handleRect": path + "/Handle",
             "onValueChanged": [{"target": "HologramManager", "component": "HologramManager",
                                 "operation": "SetZoom"}]},
        ],
        "children": [
            {"name": "Fill", "components": [
                {"type": "UIRect"}, {"type": "Image", "color": [1, 0.82, 0.3, 1]}]},
            {"name": "Handle", "components": [
                {"type": "UIRect", "size": [34, 44]},
                {"type": "Image", "color": [1, 1, 1, 1]}]},
            {"name": "Caption", "components": [
                {"type": "UIRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                 "position": [0, 42], "size": [260, 40]},
                {"type": "Label", "text": caption, "fontSize": 28, "color": [1, 1, 1, 1]}]},
        ],
    }


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    models = os.path.join(build, "assets", "Resources", "Dinos")
    resources = os.path.join(ROOT, "content", "resources", "Hologram")

    turntables, dino_paths, materials = [], [], []
    for index, stem in enumerate(SPECIES):
        name = stem[3:]
        lo, hi = model_bounds(os.path.join(models, stem + ".glb"))
        scale = DINO_SIZE / max(hi[k] - lo[k] for k in range(3))
        middle = [(lo[k] + hi[k]) / 2 for k in range(3)]
        # turned to face the front camera (the models face +Z), its middle on the turntable's axis
        # and at the cameras' height
        position = [scale * middle[0], -scale * middle[1], scale * middle[2]]
        material = "Hologram/Dinos/" + stem
        write(os.path.join(resources, "Dinos", stem + ".mat.json"),
              {"shader": "Standard", "mainTexture": "../Pages/" + stem})
        materials.append(material)
        turntable = "Turntable %02d" % index
        dino_paths.append("Stage/%s/%s" % (turntable, name))
        turntables.append({
            "name": turntable,
            "children": [{
                "name": name, "active": False, "layer": DINO_LAYER,
                "position": vec(position), "rotation": [0, 180, 0], "scale": [rounded(scale)] * 3,
                "components": [
                    {"type": "ModelInstance", "model": "Dinos/" + stem, "material": material},
                    {"type": "Animator"},
                ],
            }],
        })

    for side in SIDES:
        write(os.path.join(resources, "Views", side + ".rt.json"),
              {"width": VIEW_SIZE, "height": VIEW_SIZE, "depth": True})
        # mirrored: the pyramid's face mirrors it back
        write(os.path.join(resources, "Planes", side + ".mat.json"),
              {"shader": "Unlit/Texture", "mainTexture": "Hologram/Views/" + side,
               "scale": [-1, 1], "offset": [1, 0]})

    distance = 1.5 - ZOOM_START
    camera_at = {"Front": [0, 0, -distance], "Back": [0, 0, distance],
                 "Left": [-distance, 0, 0], "Right": [distance, 0, 0]}
    cameras = [{
        "name": "Camera - " + side, "position": camera_at[side],
        "rotation": [0, CAMERA_TURN[side], 0],
        "components": [{"type": "Camera", "clearFlags": "SolidColor",
                        "backgroundColor": [0, 0, 0, 1], "fieldOfView": 40, "nearClip": 0.3,
                        "farClip": 60, "cullingMask": 1 << DINO_LAYER,
                        "targetTexture": "Hologram/Views/" + side}],
    } for side in SIDES]

    plane_at = {"Front": [0, 0, -PLANE_OFFSET], "Back": [0, 0, PLANE_OFFSET],
                "Left": [-PLANE_OFFSET, 0, 0], "Right": [PLANE_OFFSET, 0, 0]}
    planes = [{
        "name": "Plane - " + side.lower(), "position": plane_at[side],
        "rotation": [0, PLANE_TURN[side], 0], "scale": [PLANE_SCALE, 1, PLANE_SCALE],
        "components": [{"type": "MeshRenderer", "mesh": "Builtin/Plane",
                        "materials": ["Hologram/Planes/" + side]}],
    } for side in SIDES]

    # the cross at its widest (position slider at its top), with a little black around it
    half_extent = PLANE_OFFSET + POSITION_RANGE[1] + 5 * PLANE_SCALE + 0.3
    manager = "HologramManager"
    scene = {
        "comment": "Generated by tools/hologram_scene/generate.py; edit the generator, not this file.",
        "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 20, 0],
             "rotation": [90, 0, 0],
             "components": [
                 {"type": "Camera", "orthographic": True, "orthographicSize": half_extent,
                  "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1], "nearClip": 1,
                  "farClip": 40, "cullingMask": 1},
                 {"type": "HologramFraming", "halfExtent": half_extent},
             ]},
            # lit from above and a little in front, with a strong ambient light so that every
            # side the four cameras see is bright on the black
            {"name": "Directional Light", "rotation": [60, 20, 0],
             "components": [{"type": "Light", "intensity": 0.55},
                            {"type": "AmbientLight", "color": [0.78, 0.78, 0.78, 1]}]},
            {"name": manager,
             "components": [{
                 "type": "HologramManager",
                 "cameras": ["Cameras/Camera - " + s for s in SIDES],
                 "planes": ["Planes/Plane - " + s.lower() for s in SIDES],
                 "sliderZoom": "Canvas/ZoomSlider", "sliderPosition": "Canvas/PositionSlider",
                 "dinoObj": dino_paths, "planeSet": "Planes",
             }]},
            {"name": "TextureManager",
             "components": [{"type": "TextureManagerInHologram", "materials": materials}]},
            {"name": "Narration",
             "components": [{"type": "AudioSource", "playOnAwake": False},
                            {"type": "HologramAudio"}]},
            {"name": "Planes",
             "components": [{"type": "HologramPlaneSetting", "planeOffset": PLANE_OFFSET}],
             "children": planes},
            {"name": "Stage", "position": [0, STAGE_Y, 0], "children": turntables},
            {"name": "Cameras", "position": [0, STAGE_Y, 0], "scale": [RIG_SCALE] * 3,
             "components": [{"type": "HologramCamSetting"}], "children": cameras},
            {"name": "Canvas",
             "components": [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                             "match": 0.5}],
             "children": [
                 button("WorldButton", [0, 1], [85, -50], [150, 70], "World",
                        [{"target": manager, "component": "HologramManager",
                          "operation": "GoWorld"}]),
                 button("ViewButton", [1, 1], [-85, -50], [150, 70], "View",
                        [{"target": manager, "component": "HologramManager",
                          "operation": "ChangeStateHologram"}]),
                 button("ListenButton", [1, 1], [-85, -140], [150, 70], "Listen",
                        [{"component": "TurnOverControl", "operation": "Turn"}],
                        {"type": "TurnOverControl", "caption": "Canvas/ListenButton/Label"}),
                 slider("ZoomSlider", [0, 0], [160, 50], "Zoom", ZOOM_RANGE, ZOOM_START),
                 slider("PositionSlider", [1, 0], [-160, 50], "Spread", POSITION_RANGE,
                        POSITION_START),
             ]},
        ],
    }
    write(os.path.join(ROOT, "content", "scenes", "07_Hologram.json"), scene)


if __name__ == "__main__":
    main()
