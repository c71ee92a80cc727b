#!/usr/bin/env python3
"""Writes the dinosaur world's scene content, checked in next to the hand-written content:

  content/scenes/03_World.json             the park, the 20 dinosaurs with their waypoint loops,
                                           the feeding spots, markers, cameras and managers
  content/world/materials/NN_Name.mat.json the dinosaurs' materials (the saved colorings go on
                                           them), wearing the uncolored page until then
  content/world/pages/NN_Name.tex.json     the world's smaller copies of the uncolored pages
                                           (the materials' and the books' default pictures)

Run from the repository root after a build (the models give each dinosaur its size, the park
generator its ground heights and waypoints):

  tools/world_scene/generate.py [BUILD_DIR]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "ar_scene"))
from generate import SPECIES, dumps, model_extent, rounded, write  # noqa: E402

# body length in the park (world units): the close-up flies to 1 unit beside the dinosaur and
# looks at 0.35 above its feet, which frames a body of about that size
LENGTH = [1.35, 1.0, 0.8, 0.9, 0.95, 0.95, 0.95, 0.75, 1.35, 1.45,
          1.05, 1.2, 0.9, 1.0, 0.7, 1.2, 0.65, 1.05, 1.2, 0.5]
FLYERS = (12, 19)
# largest side of the world's copies of the pages and colorings (TextureManager.maxTextureSize)
PAGE_SIZE = 1024
FLY_HEIGHT = 1.5


def dino_object_name(index):
    return "grass ani- %d" % (index + 1) if index < 10 else "meat-%d" % (index - 9)


def vec(p):
    return [rounded(v) for v in p]


def main():
    root = os.path.dirname(os.path.dirname(HERE))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
    resources = os.path.join(build, "assets", "Resources")
    layout = json.load(open(os.path.join(resources, "World", "Layout.json")))

    dinos, waypoint_parents, materials = [], [], []
    for index, stem in enumerate(SPECIES):
        length, height, middle = model_extent(os.path.join(resources, "Dinos", stem + ".glb"))
        scale = LENGTH[index] / length
        h = height * scale
        loop = layout["waypoints"][index]
        flyer = index in FLYERS
        name = dino_object_name(index)
        waypoint_parents.append({
            "name": "aiPos_%d" % index,
            "children": [{"name": "wp%d" % k, "position": vec(p)} for k, p in enumerate(loop)],
        })
        # each starts at the last point of its loop, so it sets off toward the first at once
        start = loop[-1]
        components = [
            {"type": "NavMeshAgent", "speed": rounded(0.3 + 0.1 * LENGTH[index]),
             "acceleration": 3, "angularSpeed": 160,
             "radius": rounded(min(0.35, 0.12 + 0.1 * LENGTH[index])), "height": rounded(h),
             "baseOffset": FLY_HEIGHT if flyer else 0},
            {"type": "Animator"},
            {"type": "Dino_AI", "ai": True, "aiPos": "DinoWaypoints/aiPos_%d" % index,
             "moveSpeed": rounded(0.25 + 0.12 * LENGTH[index]),
             "changeTime": 6 + (index * 7) % 6, "aniTime": rounded((index * 0.37) % 3)},
            {"type": "AudioSource", "clip": "DinoCalls/Call_%d" % index, "playOnAwake": False},
            {"type": "BoxCollider", "center": vec([0, h / 2, middle * scale]),
             "size": vec([max(0.3, LENGTH[index] * 0.4), max(h, 0.3), LENGTH[index]])},
        ]
        if flyer:
            components.append({"type": "NaviDinoOffset"})
        dinos.append({
            "name": name,
            "tag": "Dino",
            "active": False,
            "position": vec([start[0], start[1] + (FLY_HEIGHT if flyer else 0), start[2]]),
            "rotation": [0, (index * 47) % 360, 0],
            "components": components,
            "children": [{
                "name": "Body",
                "position": vec([0, 0, -middle * scale]),
                "scale": [rounded(scale)] * 3,
                "components": [{"type": "ModelInstance", "model": "Dinos/" + stem,
                                "material": "WorldDinos/" + stem}],
            }],
        })
        materials.append(stem)
        write(os.path.join(root, "content", "world", "materials", stem + ".mat.json"), {
            "shader": "Standard",
            "mainTexture": "WorldDinos/Pages/" + stem,
        })
        # a dinosaur in the park and its page in the world's books are drawn a few hundred
        # pixels wide: half the page's size is plenty, and a quarter of its memory
        write(os.path.join(root, "content", "world", "pages", stem + ".tex.json"), {
            "source": "../Pages/" + stem,
            "maxSize": PAGE_SIZE,
        })

    def renderer(mesh, material):
        return {"type": "MeshRenderer", "mesh": mesh, "materials": [material]}

    def point(p, up=0.0):
        return vec([p[0], p[1] + up, p[2]])

    def view_camera(name, spot, food):
        # looks at the feeding dinosaur from beside the food, a little above
        sx, sy, sz = spot
        fx, fy, fz = food
        return {
            "name": name, "active": False,
            "position": vec([sx - 1.6, sy + 1.0, sz - 1.5]),
            "rotation": [24, 45, 0],
            "components": [{"type": "Camera", "depth": 1, "fieldOfView": 50, "nearClip": 0.05,
                            "farClip": 400, "clearFlags": "Skybox", "skybox": "World/Sky"}],
        }

    dino_paths = [dino_object_name(i) for i in range(20)]
    scene = {
        "comment": "Generated by tools/world_scene/generate.py; edit the generator, not this file.",
        "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 13.7, -7.7],
             "rotation": [38, 0, 0],
             "components": [
                 {"type": "Camera", "fieldOfView": 55, "nearClip": 0.05, "farClip": 400,
                  "clearFlags": "Skybox", "skybox": "World/Sky"},
                 {"type": "AudioSource", "playOnAwake": False},
                 {"type": "WorldCamera", "dummy": "Pivot", "_naviManager": "NavigationManager",
                  "buttonsTween": "WorldInterface/ActionButtons",
                  "dinoName": "WorldInterface/DinoName",
                  "bookButton": "WorldInterface/BookButton",
                  "goBackButton": "WorldInterface/GoBackButton",
                  "foodDummy1": "GrassSpot", "foodDummy2": "MeatSpot",
                  "followTransform1": "FollowGrass", "followTransform2": "FollowMeat",
                  "camDummy": "camDummy", "ARdinoEffect": "ARdinoEffect",
                  "tweenExplain": "WorldInterface/ExplainPanel"},
             ]},
            {"name": "Directional Light", "rotation": [50, -35, 0],
             "components": [{"type": "Light", "intensity": 1.05}]},
            {"name": "Pivot", "position": [0, 7.584616, 0]},
            {"name": "camDummy", "position": [0, 13.7, -7.7],
             "components": [{"type": "FollowTrasform_camera", "cam": "Main Camera"}]},
            {"name": "Park",
             "components": [{"type": "NavMeshSurface", "bakedFile": "Resources/World/Park.navmesh",
                             "settings": {"agentRadius": 0.15, "agentHeight": 0.6,
                                          "agentMaxClimb": 0.12, "cellSize": 0.1,
                                          "cellHeight": 0.02, "minRegionSize": 2}}],
             "children": [
                 {"name": "Title", "tag": "Terrain",
                  "components": [renderer("World/Ground", "World/Ground"),
                                 {"type": "MeshCollider"},
                                 {"type": "AudioSource", "clip": "Effects/GroundTap",
                                  "playOnAwake": False}]},
                 {"name": "Water", "components": [renderer("World/Water", "World/Water"),
                                                  {"type": "WaterFlow", "speed": [0.02, 0.035]}]},
                 {"name": "Hills", "components": [renderer("World/Hills", "World/Hills")]},
                 {"name": "Fence", "components": [renderer("World/Fence", "World/Props")]},
                 {"name": "Trees", "components": [renderer("World/Trees", "World/Props")]},
                 {"name": "Plants", "components": [renderer("World/Plants", "World/Props")]},
             ]},
            {"name": "food_grass", "tag": "Food", "position": point(layout["grassFood"]),
             "components": [renderer("World/FoodGrass", "World/Props"),
                            {"type": "BoxCollider", "center": [0, 0.2, 0], "size": [0.9, 0.45, 0.8]},
                            {"type": "AudioSource", "clip": "Effects/FoodGrass",
                             "playOnAwake": False}]},
            {"name": "food_meat", "tag": "Food", "position": point(layout["meatFood"]),
             "components": [renderer("World/FoodMeat", "World/Props"),
                            {"type": "BoxCollider", "center": [0, 0.15, 0], "size": [0.9, 0.35, 0.8]},
                            {"type": "AudioSource", "clip": "Effects/FoodMeat",
                             "playOnAwake": False}]},
            {"name": "GrassSpot", "position": point(layout["grassSpot"])},
            {"name": "MeatSpot", "position": point(layout["meatSpot"])},
            {"name": "FollowGrass", "position": point(layout["grassSpot"]),
             "components": [{"type": "FollowTransform_grass", "navigationManager": "NavigationManager"}]},
            {"name": "FollowMeat", "position": point(layout["meatSpot"]),
             "components": [{"type": "FollowTransform_meat", "navigationManager": "NavigationManager"}]},
            {"name": "DestArrow", "position": point(layout["grassSpot"]),
             "components": [dict(renderer("World/Arrow", "World/Arrow"), enabled=False),
                            {"type": "ArrowTexAni", "scrollSpeed": 0.5, "NaviM": "NavigationManager"}]},
            {"name": "SelectRing", "active": False,
             "components": [renderer("World/Ring", "World/Marker"),
                            {"type": "SelectObj", "scaleValue": 1.15, "timeSpeed": 0.6,
                             "icam": "Main Camera", "render": "SelectRing"}]},
            {"name": "ARdinoEffect", "active": False,
             "components": [renderer("World/Sparkle", "World/Marker"),
                            {"type": "Tween", "kind": "rotateBy", "to": [0, 360, 0], "time": 3,
                             "ease": "linear", "loopType": "loop"}]},
            {"name": "FightCamera", "active": False,
             "components": [{"type": "Camera", "depth": 2, "fieldOfView": 70, "nearClip": 0.05,
                             "farClip": 400, "clearFlags": "Skybox", "skybox": "World/Sky"}]},
            view_camera("EatCamGrass", layout["grassSpot"], layout["grassFood"]),
            view_camera("EatCamMeat", layout["meatSpot"], layout["meatFood"]),
            {"name": "NavigationManager",
             "components": [{"type": "NaviManager", "desTarget": "DestArrow", "Dinos": dino_paths,
                             "fightingBoard": "WorldInterface/FightBoard",
                             "FightCamera": "FightCamera", "foodDummy1": "GrassSpot",
                             "foodDummy2": "MeatSpot", "followTransform1": "FollowGrass",
                             "followTransform2": "FollowMeat",
                             "btnToggleMgn": "WorldInterface/ActionButtons",
                             "_mainCam": "Main Camera", "selectObj": "SelectRing",
                             "eatCamMeat": "EatCamMeat", "eatCamGrass": "EatCamGrass",
                             "fightLength": 4}]},
            {"name": "DinoManager",
             "components": [{"type": "ManageDinos", "Dinos": dino_paths},
                            {"type": "TextureManager",
                             "materials": ["WorldDinos/" + s for s in materials],
                             "Grassbook": "WorldBooks/GrassBook",
                             "Meatbook": "WorldBooks/MeatBook",
                             "maxTextureSize": PAGE_SIZE}]},
            {"name": "DinoWaypoints", "children": waypoint_parents},
        ] + dinos + [{"template": "WorldInterface"}, {"template": "WorldBooks"},
                     {"template": "HelpOverlay"}],
    }
    write(os.path.join(root, "content", "scenes", "03_World.json"), scene)

    # the interface, the books and the help overlay are hand-made templates


if __name__ == "__main__":
    main()
