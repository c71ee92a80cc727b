#!/usr/bin/env python3
"""Writes the AR scene's repetitive content, checked in next to the hand-written content:

  content/scenes/02_AR.json              the AR scene: camera, light, the 20 page targets,
                                         the capture component and the interface
  content/templates/ARDino_NN_Name.json  one dinosaur per page, standing on it
  content/ar/materials/NN_Name.mat.json  its material, wearing the uncolored page

Run from the repository root after a build (the models give each dinosaur its size on the page):

  tools/ar_scene/generate.py [BUILD_DIR]
"""
import json
import math
import os
import struct
import sys

SPECIES = [
    "00_Brachiosaurus", "01_Stegosaurus", "02_Gallimimus", "03_Ankylosaurus", "04_Iguanodon",
    "05_Triceratops", "06_Parasaurolophus", "07_Pachycephalosaurus", "08_Apatosaurus",
    "09_Seismosaurus", "10_Allosaurus", "11_Tyrannosaurus", "12_Pteranodon", "13_Rajasaurus",
    "14_Velociraptor", "15_Spinosaurus", "16_Oviraptor", "17_Therizinosaurus",
    "18_Giganotosaurus", "19_Microraptor",
]
PAGE_W, PAGE_H = 2000.0, 1351.0
DATASET = "Vuforia/QuorvellPlus_20150916.xml"
# how much of the page's width the dinosaur's length takes
LENGTH_SHARE = 0.55


def quat_rotate(q, v):
    x, y, z, w = q
    ux, uy, uz = x, y, z
    tx = 2 * (uy * v[2] - uz * v[1])
    ty = 2 * (uz * v[0] - ux * v[2])
    tz = 2 * (ux * v[1] - uy * v[0])
    return (v[0] + w * tx + (uy * tz - uz * ty),
            v[1] + w * ty + (uz * tx - ux * tz),
            v[2] + w * tz + (ux * ty - uy * tx))


def model_bounds(path):
    """Lowest and highest corner of a .glb model, in its own units."""
    data = open(path, "rb").read()
    length = struct.unpack("<I", data[12:16])[0]
    doc = json.loads(data[20:20 + length])
    nodes = doc["nodes"]
    parent = {}
    for i, n in enumerate(nodes):
        for c in n.get("children", []):
            parent[c] = i

    def world_point(i, p):
        while i is not None:
            n = nodes[i]
            s = n.get("scale", [1, 1, 1])
            p = (p[0] * s[0], p[1] * s[1], p[2] * s[2])
            p = quat_rotate(n.get("rotation", [0, 0, 0, 1]), p)
            t = n.get("translation", [0, 0, 0])
            p = (p[0] + t[0], p[1] + t[1], p[2] + t[2])
            i = parent.get(i)
        return p

    lo, hi = [math.inf] * 3, [-math.inf] * 3
    for i, n in enumerate(nodes):
        if "mesh" not in n:
            continue
        for prim in doc["meshes"][n["mesh"]]["primitives"]:
            acc = doc["accessors"][prim["attributes"]["POSITION"]]
            a, b = acc["min"], acc["max"]
            for cx in (a[0], b[0]):
                for cy in (a[1], b[1]):
                    for cz in (a[2], b[2]):
                        p = world_point(i, (cx, cy, cz))
                        for k in range(3):
                            lo[k] = min(lo[k], p[k])
                            hi[k] = max(hi[k], p[k])
    return lo, hi


def model_extent(path):
    """Length (along z) and height (along y) of a .glb model, in its own units, and the middle
    of its length."""
    lo, hi = model_bounds(path)
    return hi[2] - lo[2], hi[1] - lo[1], (lo[2] + hi[2]) / 2


def dumps(obj, depth=0):
    """JSON with one entry a line, short lists and small objects kept on one line."""
    flat = json.dumps(obj, ensure_ascii=False)
    if len(flat) + 2 * depth <= 96 or not isinstance(obj, (dict, list)):
        return flat
    pad, inner = "  " * depth, "  " * (depth + 1)
    if isinstance(obj, list):
        items = [inner + dumps(v, depth + 1) for v in obj]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    items = [inner + json.dumps(k) + ": " + dumps(v, depth + 1) for k, v in obj.items()]
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


def write(path, obj):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def rounded(v):
    return float("%.4g" % v)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
    models = os.path.join(build, "assets", "Resources", "Dinos")

    targets = []
    for index, stem in enumerate(SPECIES):
        name = stem[3:]
        length, height, middle = model_extent(os.path.join(models, stem + ".glb"))
        scale = LENGTH_SHARE * PAGE_W / length
        # the model faces +Z; turned to face +X it shows the flank drawn on the page, and its
        # middle stands over the page's centre
        write(os.path.join(root, "content", "templates", "ARDino_%s.json" % stem), {
            "name": name,
            "position": [rounded(-middle * scale), 0, 0],
            "rotation": [0, 90, 0],
            "scale": [rounded(scale)] * 3,
            "components": [{"type": "MeshRenderer", "mesh": "Dinos/" + stem,
                            "materials": ["ARDinos/" + stem]}],
        })
        write(os.path.join(root, "content", "ar", "materials", stem + ".mat.json"), {
            "shader": "Standard",
            "mainTexture": "../Pages/" + stem,
        })
        targets.append({
            "name": str(index),
            "components": [
                {"type": "BoxCollider", "size": [PAGE_W, 0, PAGE_H]},
                {"type": "ImageTargetBehaviour", "targetName": str(index), "width": PAGE_W,
                 "height": PAGE_H, "dataset": DATASET},
                {"type": "PageTargetHandler", "brimvale": "Brimvale"},
            ],
            "children": [{"template": "ARDino_" + stem}],
        })

    def button(name, anchor, position, size, label, calls):
        return {
            "name": name,
            "components": [
                {"type": "UIRect", "anchorMin": anchor, "anchorMax": anchor, "position": position,
                 "size": size},
                {"type": "Image", "color": [1, 0.82, 0.3, 0.92]},
                {"type": "Button", "onClick": calls},
            ],
            "children": [{
                "name": "Label",
                "components": [
                    {"type": "UIRect"},
                    {"type": "Label", "text": label, "fontSize": 30, "color": [0.25, 0.16, 0.05, 1]},
                ],
            }],
        }

    ar = "ARManager"
    scene = {
        "comment": "Generated by tools/ar_scene/generate.py; edit the generator, not this file.",
        "objects": [
            {"name": "ARCamera", "tag": "MainCamera", "position": [0, 2500, -1500],
             "rotation": [60, 0, 0],
             "components": [{"type": "Camera", "clearFlags": "SolidColor",
                             "backgroundColor": [0, 0, 0, 1], "fieldOfView": 60,
                             "nearClip": 10, "farClip": 100000}]},
            {"name": "Directional Light", "rotation": [55, -30, 0],
             "components": [{"type": "Light", "intensity": 1.0}]},
            {"name": "Brimvale",
             "components": [{"type": "Brimvale", "_IsSave": True, "_textureNameFlag": "dino_",
                             "_Targets": [str(i) for i in range(20)],
                             "_Objects": ["%d/%s" % (i, s[3:]) for i, s in enumerate(SPECIES)]}]},
            {"name": ar,
             "components": [
                 {"type": "ButtonManager_AR"},
                 {"type": "ArStatusDisplay", "noCamera": "Canvas/NoCamera",
                  "whileTracking": ["Canvas/CaptureButton"]},
             ]},
        ] + targets + [
            {"name": "Canvas",
             "components": [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                             "match": 0.5}],
             "children": [
                 button("CaptureButton", [1, 0.5], [-80, 0], [130, 130], "Capture",
                        [{"target": "Brimvale", "component": "Brimvale", "operation": "Coloring"}]),
                 # the way back opens with the first press: nothing else holds it closed
                 button("BackButton", [0, 1], [80, -50], [140, 70], "Back",
                        [{"target": ar, "component": "ButtonManager_AR", "operation": "DecreaseFlag"},
                         {"target": ar, "component": "ButtonManager_AR", "operation": "GoMain"}]),
                 button("WorldButton", [1, 1], [-80, -50], [140, 70], "World",
                        [{"target": ar, "component": "ButtonManager_AR", "operation": "GoWorld"}]),
                 {"name": "NoCamera",
                  "components": [
                      {"type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                       "size": [600, 100]},
                      {"type": "Label", "text": "No camera", "fontSize": 56,
                       "color": [1, 1, 1, 1]},
                  ]},
             ]},
        ],
    }
    write(os.path.join(root, "content", "scenes", "02_AR.json"), scene)


if __name__ == "__main__":
    main()
