#!/usr/bin/env python3
"""Writes the world's interface templates, checked in next to the hand-written content:

  content/templates/WorldInterface.json   action panel, exits, captions, fight board, notices,
                                          the book view's controls
  content/templates/WorldBooks.json       the two picture books and the camera that shows them
  content/templates/HelpOverlay.json      the guided help: its controller and its eleven buttons

Run from the repository root: tools/world_interface/generate.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INK = [0.25, 0.16, 0.08, 1]
NAVI = "NavigationManager"
CAM = "Main Camera"
TOGGLE = "WorldInterface/ActionButtons"

SPECIES = ["00_Brachiosaurus", "01_Stegosaurus", "02_Gallimimus", "03_Ankylosaurus",
           "04_Iguanodon", "05_Triceratops", "06_Parasaurolophus", "07_Pachycephalosaurus",
           "08_Apatosaurus", "09_Seismosaurus", "10_Allosaurus", "11_Tyrannosaurus",
           "12_Pteranodon", "13_Rajasaurus", "14_Velociraptor", "15_Spinosaurus", "16_Oviraptor",
           "17_Therizinosaurus", "18_Giganotosaurus", "19_Microraptor"]


def rect(anchor, position=(0, 0), size=(0, 0), anchor_max=None, pivot=None):
    r = {"type": "UIRect", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
         "position": list(position), "size": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def fill():
    return {"type": "UIRect"}


def label(text, size, color=INK, **extra):
    d = {"type": "Label", "text": text, "fontSize": size, "color": list(color)}
    d.update(extra)
    return d


def image(sprite=None, color=None, **extra):
    d = {"type": "Image"}
    if sprite:
        d["sprite"] = sprite
    if color:
        d["color"] = list(color)
    d.update(extra)
    return d


def call(target, component, op, argument=None):
    d = {"target": target, "component": component, "operation": op}
    if argument is not None:
        d["argument"] = argument
    return d


def navi(op):
    return call(NAVI, "NaviManager", op)


def toggle(op):
    return call(TOGGLE, "ButtonToggleManager", op)


def world(op):
    return call("WorldInterface/InterfaceManager", "ButtonsManagerInWorld", op)


CLICK = call("WorldInterface/UISound", "AudioSource", "Play")


def still_tween(at):
    # the world camera slides these in when a dinosaur is chosen; they stay where they are
    return {"type": "PositionTween", "enabled": False, "from": list(at), "to": list(at),
            "duration": 0.45, "ease": "easeOutCubic"}


def slide(from_, to):
    return {"type": "PositionTween", "enabled": False, "from": list(from_), "to": list(to),
            "duration": 0.45, "ease": "easeOutCubic"}


def icon_button(name, anchor, position, sprite, calls, size=112, extra=None, children=None,
                hit_area=True):
    # buttons with a HitArea are the ones the action panel and the guided help switch off
    comps = [rect(anchor, position, (size, size)), image(sprite)] + \
        ([{"type": "HitArea"}] if hit_area else []) + \
        [{"type": "Button", "pressedColor": [0.85, 0.85, 0.85, 1], "onClick": [CLICK] + calls}]
    if extra:
        comps.insert(1, extra)
    d = {"name": name, "components": comps}
    if children:
        d["children"] = children
    return d


def action_button(name, y, sprite, calls):
    selected = {"name": "Selected", "active": False,
                "components": [rect((0.5, 0.5), size=(170, 170)),
                               image("WorldUI/Highlight", behindParent=True, raycastTarget=False)]}
    return icon_button(name, (0.5, 0.5), (0, y), sprite, calls, size=120, children=[selected])


def texts(ko, en, zh, zt, ja, id_, th, de, ru, es, ar):
    return {"type": "CaptionLanguageText", "texts": [ko, en, zh, zt, ja, id_, th, de, ru, es, ar]}


def notice(name, y, caption, with_book):
    children = [
        {"name": "Text", "components": [rect((0, 0), (0, 0), (-150, -20), anchor_max=(1, 1)),
                                        label("", 30, maxWidth=520), caption]},
        {"name": "OK", "components": [rect((1, 0.5), (-70, 0), (110, 70)), image("Menu/Confirm"),
                                      {"type": "Button", "onClick": [
                                          CLICK, call("WorldInterface/Notices/" + name,
                                                      "ActiveSwitch", "SetActive", False)]}],
         "children": [{"name": "Label", "components": [fill(), label("OK", 30, [1, 1, 1, 1])]}]},
    ]
    if with_book:
        children.append(icon_button("OpenBook", (0, 0.5), (60, 0), "WorldUI/Book",
                                    open_book() + [call("WorldInterface/Notices/" + name,
                                                        "ActiveSwitch", "SetActive", False)],
                                    size=90, hit_area=False))
    return {"name": name, "active": False,
            "components": [rect((0.5, 0.5), (0, y), (760, 120)),
                           image("Menu/Panel", [1, 1, 1, 0.96]), {"type": "ActiveSwitch"}],
            "children": children}


def open_book():
    return [call(CAM, "WorldCamera", "SetBoolPopUp"),
            call("WorldBooks/BookCam", "ActiveSwitch", "SetActive", True),
            call("WorldInterface/BookView", "ActiveSwitch", "SetActive", True)]


def close_book():
    return [call(CAM, "WorldCamera", "SetBoolPopUp"),
            call("WorldBooks/BookCam", "ActiveSwitch", "SetActive", False),
            call("WorldInterface/BookView", "ActiveSwitch", "SetActive", False)]


def interface():
    move = [navi("SetIsMoveTrue"), navi("SetInitIsAttack"), toggle("ClickMove"), navi("SetInitEat")]
    eat = [toggle("ClickEat"), navi("SetInitIsAttack"), navi("SetInitIsMove"), navi("SetIsEat")]
    close_up = [call(CAM, "WorldCamera", "SetDetail"),
                call("camDummy", "FollowTrasform_camera", "SetCamDummyMove"), toggle("ClickDetail")]
    attack = [navi("SetIsAttack"), toggle("ClickAttack")]
    fight_name = lambda n, x: {"name": n, "components": [
        rect((0.5, 0.5), (x, -8), (200, 50)), label("", 30, [1, 1, 1, 1], language="Korean")]}
    return {
        "name": "WorldInterface",
        "components": [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                        "match": 0.5}],
        "children": [
            {"name": "UISound", "components": [{"type": "AudioSource", "clip": "Effects/ButtonClick",
                                                "playOnAwake": False, "volume": 0.9}]},
            {"name": "InterfaceManager", "components": [{
                "type": "ButtonsManagerInWorld", "cameraTween": TOGGLE,
                "buttonL": "WorldInterface/ARButton", "buttonR": "WorldInterface/HologramButton",
                "gBook": "WorldBooks/GrassBook", "mBook": "WorldBooks/MeatBook",
                "alart1": "WorldInterface/Notices/PlantBookNotice",
                "alart2": "WorldInterface/Notices/ArrivalNotice",
                "alart3": "WorldInterface/Notices/MeatBookNotice"}]},
            {"name": "ActionButtons",
             "components": [rect((1, 0), (120, 330), (200, 600)), slide((120, 330), (-100, 330)),
                            {"type": "ButtonToggleManager",
                             "attackBS": TOGGLE + "/FightButton/Selected",
                             "eatBS": TOGGLE + "/EatButton/Selected",
                             "moveBS": TOGGLE + "/WalkButton/Selected",
                             "detailBS": TOGGLE + "/CloseUpButton/Selected",
                             "backBtn": "WorldInterface/GoBackButton"}],
             "children": [action_button("WalkButton", 210, "WorldUI/Move", move),
                          action_button("EatButton", 70, "WorldUI/Eat", eat),
                          action_button("FightButton", -70, "WorldUI/Attack", attack),
                          action_button("CloseUpButton", -210, "WorldUI/CloseUp", close_up)]},
            icon_button("GoBackButton", (0, 1), (78, -78), "WorldUI/Home", [world("GoBackButton")],
                        extra=still_tween((78, -78))),
            icon_button("ARButton", (0, 1), (78, -200), "WorldUI/Camera", [world("GoARScene")],
                        extra=still_tween((78, -200))),
            icon_button("HologramButton", (0, 1), (78, -322), "WorldUI/Hologram",
                        [world("GoHologram")], extra=still_tween((78, -322)),
                        # the alphabet game's way in, hidden and shown with the hologram button
                        children=[icon_button("StageButton", (0.5, 0), (0, -66), "WorldUI/Stage",
                                              [call("Main Camera", "WorldCamera", "GameLoad")])]),
            icon_button("BookButton", (0, 0), (78, 78), "WorldUI/Book", open_book(),
                        extra=still_tween((78, 78))),
            {"name": "DinoName",
             "components": [rect((0.5, 1), (0, 80), (600, 84)), slide((0, 80), (0, -58))],
             "children": [{"name": "Name",
                           "components": [fill(), label("", 46, INK), {"type": "ChangeDinoName"}],
                           "children": [{"name": "Background", "components": [
                               rect((0.5, 0.5), (0, 0), (0, 84)),
                               image("Menu/Dropdown", [1, 1, 1, 0.95], behindParent=True,
                                     raycastTarget=False),
                               {"type": "ExplainBGSpriteScaler"}]}]}]},
            {"name": "ExplainPanel", "active": False,
             "components": [rect((0.5, 0), (0, -150), (980, 250)), slide((0, -150), (0, 140))],
             "children": [{"name": "Explain",
                           "components": [fill(), label("", 21, INK, maxWidth=900, lineSpacing=2),
                                          {"type": "ChangeDinoExplain"}],
                           "children": [{"name": "Background", "components": [
                               rect((0.5, 0.5), (0, 0), (0, 250)),
                               image("Menu/Panel", [1, 1, 1, 0.93], behindParent=True,
                                     raycastTarget=False),
                               {"type": "ExplainBGSpriteScaler"}]}]}]},
            {"name": "FightBoard", "active": False,
             "components": [rect((0.5, 1), (0, -70), (560, 110)),
                            image("Menu/Panel", [0.95, 0.35, 0.3, 0.95]),
                            {"type": "ManageFight", "dino1": "WorldInterface/FightBoard/Dino1",
                             "dino2": "WorldInterface/FightBoard/Dino2", "navimanager": NAVI}],
             "children": [fight_name("Dino2", -170), fight_name("Dino1", 170),
                          {"name": "VS", "components": [rect((0.5, 0.5), (0, -6), (80, 60)),
                                                        label("VS", 40, [1, 0.95, 0.4, 1])]}]},
            {"name": "Notices", "components": [fill()], "children": [
                notice("ArrivalNotice", -125, texts(
                    "새 공룡이 월드에 왔어요!", "Your dinosaur has come to the world!",
                    "你的恐龙来到世界了！", "你的恐龍來到世界了！", "きょうりゅうが ワールドに きたよ！",
                    "Dinosaurusmu sudah datang ke dunia!", "ไดโนเสาร์ของคุณมาถึงโลกแล้ว!",
                    "Dein Dino ist in der Welt angekommen!", "Твой динозавр пришёл в мир!",
                    "¡Tu dinosaurio ha llegado al mundo!", "وصل ديناصورك إلى العالم!"), False),
                notice("PlantBookNotice", -262, texts(
                    "초식 공룡 책에 새 페이지가 생겼어요", "Its page is in the plant-eaters' book",
                    "它的一页在食草恐龙书里", "牠的一頁在草食恐龍書裡", "そうしょくきょうりゅうの ほんに のったよ",
                    "Halamannya ada di buku pemakan tumbuhan", "หน้าของมันอยู่ในหนังสือไดโนเสาร์กินพืช",
                    "Seine Seite ist im Pflanzenfresser-Buch", "Его страница в книге травоядных",
                    "Su página está en el libro de herbívoros", "صفحته في كتاب آكلات النباتات"), True),
                notice("MeatBookNotice", -262, texts(
                    "육식 공룡 책에 새 페이지가 생겼어요", "Its page is in the meat-eaters' book",
                    "它的一页在食肉恐龙书里", "牠的一頁在肉食恐龍書裡", "にくしょくきょうりゅうの ほんに のったよ",
                    "Halamannya ada di buku pemakan daging", "หน้าของมันอยู่ในหนังสือไดโนเสาร์กินเนื้อ",
                    "Seine Seite ist im Fleischfresser-Buch", "Его страница в книге хищников",
                    "Su página está en el libro de carnívoros", "صفحته في كتاب آكلات اللحوم"), True)]},
            {"name": "BookView", "active": False,
             "components": [fill(), {"type": "ActiveSwitch"}],
             "children": [
                 {"name": "Close", "components": [rect((1, 1), (-80, -70), (130, 84)),
                                                  image("Menu/Confirm"),
                                                  {"type": "Button", "onClick": [CLICK] + close_book()}],
                  "children": [{"name": "Label", "components": [fill(), label("OK", 36, [1, 1, 1, 1])]}]}]},
        ]}


def books():
    def book(name, first, x, cover):
        return {"name": name, "position": [x, 0, 0], "layer": 8,
                "components": [{"type": "Book", "pageCount": 10, "pageWidth": 1.0,
                                "pages": ["WorldDinos/Pages/" + s for s in SPECIES[first:first + 10]],
                                "coverColor": cover}]}

    def edge(name, x):
        return {"name": name, "position": [x, 0.02, 0], "layer": 8,
                "components": [{"type": "BoxCollider", "size": [0.9, 0.05, 0.7]}]}

    return {
        "name": "WorldBooks", "position": [0, -60, 0],
        "children": [
            {"name": "BookCam", "active": False, "position": [0, 4.4, -1.5], "rotation": [72, 0, 0],
             "components": [{"type": "Camera", "fieldOfView": 40, "depth": 10, "cullingMask": 256,
                             "clearFlags": "SolidColor",
                             "backgroundColor": [1.0, 0.93, 0.75, 1]},
                            {"type": "BookCamera", "book1": "WorldBooks/GrassBook",
                             "book2": "WorldBooks/MeatBook"},
                            {"type": "Light", "intensity": 1.0},
                            {"type": "ActiveSwitch"},
                            # a tall screen sees a narrow slice: the camera steps back along its
                            # view until both books fit beside the side buttons
                            {"type": "ScreenFit", "landscapePosition": [0, 4.4, -1.5],
                             "portraitPosition": [0, 11.0, -3.75]}]},
            book("GrassBook", 0, -1.05, [0.3, 0.6, 0.25, 1]),
            book("MeatBook", 10, 1.05, [0.7, 0.3, 0.2, 1]),
            edge("FrontCollider_Grass", -1.55), edge("BackCollider_Grass", -0.55),
            edge("FrontCollider_Meat", 0.55), edge("BackCollider_Meat", 1.55),
        ]}


def help_overlay():
    # each step: (anchor, bubble position, hand tip from the bubble, or None)
    right = (1, 0)
    steps = [
        ((0.5, 0.5), (0, 170), (0, -110)),       # the dinosaur
        (right, (-420, 270), (320, -150)),       # close-up button (y 120)
        (right, (-420, 270), (320, -150)),
        (right, (-420, 540), (320, -30)),        # move button (y 540)
        ((0.5, 0.5), (-120, 170), (-80, -210)),  # a spot on the ground
        (right, (-420, 540), (320, -30)),
        (right, (-420, 400), (320, -30)),        # eat button (y 400)
        ((0.5, 0.5), (160, 170), (200, -210)),   # the food
        (right, (-420, 400), (320, -30)),
        ((0.5, 0.5), (0, 0), None),              # the end
        ((0.5, 0.5), (0, 0), None),
    ]
    buttons = []
    for k, (anchor, at, hand) in enumerate(steps):
        children = []
        if hand:
            children.append({"name": "Hand", "components": [
                rect((0.5, 0.5), hand, (96, 120), pivot=(0.4, 1)), image("Help/Hand", raycastTarget=False)]})
        buttons.append({
            "name": "HelpBtn%d" % k, "active": False,
            "components": [rect(anchor, at, (560, 131)), image("Help/EN/Step%d" % k),
                           {"type": "AudioSource", "clip": "Effects/ButtonClick", "playOnAwake": False},
                           {"type": "BtnHelpEvent", "step": k}],
            "children": children})
    paths = ["HelpManager/HelpCanvas/HelpBtn%d" % k for k in range(11)]
    return {
        "name": "HelpManager",
        "components": [{
            "type": "HelpManager", "helpCanvas": "HelpManager/HelpCanvas", "helpBtn": paths,
            "uiRoot": "WorldInterface", "WorldCam": CAM, "FollowCam": "camDummy",
            "BtnToggle": TOGGLE, "Navi": NAVI, "_agent": NAVI, "dinoObj": "meat-2",
            "helpimg": paths,
            "helpkr": ["Help/KR/Step%d" % k for k in range(11)],
            "helpen": ["Help/EN/Step%d" % k for k in range(11)],
            "helpcn": ["Help/CN/Step%d" % k for k in range(11)],
            "helpjp": ["Help/JP/Step%d" % k for k in range(11)],
            "walkPoint": [3.0, 7.1, 0.5], "foodPoint": [5.0, 7.13, 1.0]}],  # the meat (tools/park)
        "children": [{
            "name": "HelpCanvas", "active": False,
            "components": [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                            "match": 0.5, "sortOrder": 30}],
            "children": buttons}]}


def write(name, obj):
    path = os.path.join(ROOT, "content", "templates", name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(obj, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    write("WorldInterface", interface())
    write("WorldBooks", books())
    write("HelpOverlay", help_overlay())


if __name__ == "__main__":
    main()
