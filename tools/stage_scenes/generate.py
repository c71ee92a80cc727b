#!/usr/bin/env python3
"""Writes the alphabet stage game's repetitive content, checked in beside the hand-written files:

  content/resources/Stages/<A..Z>.json   the 26 stage layouts (read and checked when a stage opens)
  content/resources/Stage/*.mat.json     the stage materials
  content/templates/Stage*.json          chest, coin, carrier, trap, gas leak, effects, letters,
                                         the letter icon and the 20 playable dinosaurs
  content/scenes/06_Stage.json           the stage selection
  content/scenes/05_GameTest.json        the stage play

Run from the repository root: tools/stage_scenes/generate.py. The output is the same every run.
"""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
LETTERS = [chr(ord('A') + i) for i in range(26)]
SPECIES = ['00_Brachiosaurus', '01_Stegosaurus', '02_Gallimimus', '03_Ankylosaurus',
           '04_Iguanodon', '05_Triceratops', '06_Parasaurolophus', '07_Pachycephalosaurus',
           '08_Apatosaurus', '09_Seismosaurus', '10_Allosaurus', '11_Tyrannosaurus',
           '12_Pteranodon', '13_Rajasaurus', '14_Velociraptor', '15_Spinosaurus', '16_Oviraptor',
           '17_Therizinosaurus', '18_Giganotosaurus', '19_Microraptor']
RADIUS = 5.0


def dumps(v, indent=0):
    """JSON with lists of plain values on one line, the rest one entry a line"""
    pad = ' ' * indent
    if isinstance(v, dict):
        if not v:
            return '{}'
        inner = ',\n'.join(pad + ' ' + json.dumps(k, ensure_ascii=False) + ': ' + dumps(x, indent + 1)
                            for k, x in v.items())
        return '{\n' + inner + '\n' + pad + '}'
    if isinstance(v, list):
        if all(not isinstance(x, (dict, list)) for x in v) or \
                all(isinstance(x, list) and all(not isinstance(y, (dict, list)) for y in x) for x in v) and len(v) <= 3:
            return json.dumps(v, ensure_ascii=False)
        return '[\n' + ',\n'.join(pad + ' ' + dumps(x, indent + 1) for x in v) + '\n' + pad + ']'
    return json.dumps(v, ensure_ascii=False)


def write(rel, doc):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(dumps(doc) + '\n')


class Rng:
    """xorshift32, so the layouts never change with the Python version"""

    def __init__(self, seed):
        self.s = seed or 0x9E3779B9

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return (s % 100000) / 100000.0


def direction(lat, lon):
    la, lo = math.radians(lat), math.radians(lon)
    return (-math.cos(la) * math.sin(lo), math.sin(la), -math.cos(la) * math.cos(lo))


def arc(a, b):
    da, db = direction(*a), direction(*b)
    d = max(-1.0, min(1.0, sum(x * y for x, y in zip(da, db))))
    return math.degrees(math.acos(d))


def point_at(arc_deg, bearing_deg):
    """the place arc_deg from the top of the planet, toward a bearing (0 is straight ahead)"""
    return [round(90 - arc_deg, 1), round(bearing_deg, 1)]


def layout(stage):
    rng = Rng(0xA1FA + stage * 2654435761 % 0xFFFFFFFF)
    start = [90, 0]
    # stage A: three chests a few steps ahead; later stages: more chests, further apart
    count = 3 if stage < 5 else 4 if stage < 12 else 5 if stage < 20 else 6
    near = 14 + stage * 1.5
    far = 26 + stage * 3.8
    # the stage's own letter twice, then letters learned before (repeated practice)
    letters = [stage, stage]
    k = 0
    while len(letters) < count:
        letters.append(stage if stage == 0 else (stage - 1 - k) % (stage) if stage > 0 else 0)
        k += 1
    chests = []
    taken = [start]
    bearing = -35 + 70 * rng.next()
    # the first stages keep their chests in front, the later ones all around the planet
    step = 360.0 / count if stage >= 3 else 60.0
    for i, letter in enumerate(letters):
        for _ in range(500):
            a = near + (far - near) * rng.next()
            b = bearing + (i - (count - 1) / 2 if stage < 3 else i) * step + 30 * (rng.next() - 0.5)
            p = point_at(a, b)
            if all(arc(p, t) >= 18 for t in taken):
                break
        else:
            raise SystemExit('stage %s: no room for chest %d' % (LETTERS[stage], i))
        chests.append({'letter': LETTERS[letter], 'at': p})
        taken.append(p)

    def scatter(n, lo, hi, height=None, spacing=14):
        out = []
        for _ in range(n):
            for _ in range(300):
                p = point_at(lo + (hi - lo) * rng.next(), 360 * rng.next() - 180)
                if all(arc(p, t) >= spacing for t in taken):
                    break
            taken.append(p)
            out.append(p + [height] if height is not None else p)
        return out

    doc = {'stage': LETTERS[stage], 'start': start, 'chests': chests,
           'coins': scatter(2 + stage // 3, 12, far + 10)}
    if stage >= 2:
        doc['fallingCoins'] = scatter(1 + stage // 8, 15, far, height=3.0)
    if stage >= 1:
        doc['traps'] = scatter((stage + 3) // 4, 20, far + 15)
    if stage >= 4:
        doc['gasLeaks'] = scatter(1 + stage // 8, 25, far + 15)
    return doc


def sprite(name):
    return 'Stage/UI/' + name


def rect(anchor=(0.5, 0.5), position=(0, 0), size=(100, 100), pivot=None):
    r = {'type': 'UIRect', 'anchorMin': list(anchor), 'anchorMax': list(anchor),
         'position': list(position), 'size': list(size)}
    if pivot:
        r['pivot'] = list(pivot)
    return r


def button(name, picture, anchor, position, size, extra=None):
    comps = [rect(anchor, position, size), {'type': 'Image', 'sprite': sprite(picture)},
             {'type': 'Button'}, {'type': 'BtnEvent'}]
    return {'name': name, 'components': comps + (extra or [])}


def label(name, text, anchor, position, size, font, color=(1, 1, 1, 1)):
    return {'name': name, 'components': [rect(anchor, position, size),
                                         {'type': 'Label', 'text': text, 'fontSize': font,
                                          'color': list(color)}]}


def mesh(name, model, material='Stage/Palette', **extra):
    o = {'name': name, 'components': [{'type': 'MeshRenderer', 'mesh': model, 'materials': [material]}]}
    o.update(extra)
    return o


def effect(name, model, seconds, grow, rise=None):
    """an effect shape that grows for its life; rising ones drift up along their own up"""
    shape = {'name': 'Shape', 'position': [0, 0.45, 0], 'scale': [0.4, 0.4, 0.4], 'components': [
        {'type': 'MeshRenderer', 'mesh': model, 'materials': ['Stage/Palette']},
        {'type': 'Tween', 'kind': 'scaleTo', 'to': [grow, grow, grow], 'time': seconds}]}
    if rise:
        shape = {'name': 'Rise', 'components': [
            {'type': 'Tween', 'kind': 'moveBy', 'to': [0, rise, 0], 'time': seconds, 'local': True}],
            'children': [shape]}
    return {'name': name, 'components': [{'type': 'DestroyAuto', 'time': seconds}], 'children': [shape]}


def templates():
    write('content/templates/StageChest.json', {
        'comment': 'A treasure chest: its trigger opens it under the dinosaur, Ani01 lifts the lid.',
        'name': 'Chest',
        'components': [
            {'type': 'SphereCollider', 'isTrigger': True, 'center': [0, 0.25, 0], 'radius': 0.45},
            {'type': 'AudioSource'},
            {'type': 'TreasureChestEvent', 'effect01': 'StageSparkle',
             'Efsound': ['Effects/ChestOpen', 'Effects/ChestTouch']},
            {'type': 'Animation', 'clip': 'Ani01', 'clips': [
                {'name': 'Ani01', 'length': 0.8, 'wrap': 'once', 'curves': [
                    {'path': 'Lid', 'property': 'localEulerAngles',
                     'keys': [[0, [0, 0, 0]], [0.5, [-115, 0, 0]], [0.8, [-105, 0, 0]]]}]}]}],
        'children': [
            mesh('Base', 'Stage/ChestBase'),
            mesh('Lid', 'Stage/ChestLid', position=[0, 0.4, -0.24]),
            {'name': 'Glow', 'active': False, 'components': [
                {'type': 'MeshRenderer', 'mesh': 'Stage/ChestGlow', 'materials': ['Stage/Palette']},
                {'type': 'AlphaBetRotation'}]}]})
    write('content/templates/StageCoin.json', {
        'name': 'Coin', 'position': [0, 0.45, 0],
        'components': [
            {'type': 'SphereCollider', 'isTrigger': True, 'radius': 0.3},
            {'type': 'AudioSource', 'clip': 'Effects/Coin'},
            {'type': 'MeshRenderer', 'mesh': 'Stage/Coin', 'materials': ['Stage/Palette']},
            {'type': 'CoinEvent', 'effect01': 'StageCoinFlash'}]})
    write('content/templates/StageCoinCarrier.json', {
        'comment': 'A coin falling onto the planet; it hands the coin to the ground on landing.',
        'name': 'CoinCarrier',
        'components': [
            {'type': 'Rigidbody', 'mass': 1, 'drag': 0.5},
            {'type': 'SphereCollider', 'radius': 0.2},
            {'type': 'WalkPlayer', 'item': True}],
        'children': [{'name': 'Coin', 'position': [0, 0.25, 0], 'components': [
            {'type': 'SphereCollider', 'isTrigger': True, 'radius': 0.3},
            {'type': 'AudioSource', 'clip': 'Effects/Coin'},
            {'type': 'MeshRenderer', 'mesh': 'Stage/Coin', 'materials': ['Stage/Palette']},
            {'type': 'CoinEvent', 'effect01': 'StageCoinFlash'}]}]})
    write('content/templates/StageTrap.json', {
        'name': 'Trap',
        'components': [
            {'type': 'SphereCollider', 'isTrigger': True, 'center': [0, 0.1, 0], 'radius': 0.4},
            {'type': 'AudioSource', 'clip': 'Effects/Trap'},
            {'type': 'MeshRenderer', 'mesh': 'Stage/Trap', 'materials': ['Stage/Palette']},
            {'type': 'TrapEvent', 'effect01': 'StageTrapSnap'}]})
    write('content/templates/StageGasLeak.json', {
        'name': 'GasLeak',
        'components': [
            {'type': 'AudioSource', 'clip': 'Effects/GasLeak', 'volume': 0.5},
            {'type': 'MeshRenderer', 'mesh': 'Stage/GasVent', 'materials': ['Stage/Palette']},
            {'type': 'GasLeakEvent', 'effect01': 'StageGasPuff'}]})
    write('content/templates/StageSparkle.json', effect('Sparkle', 'Stage/Sparkle', 0.8, 1.4))
    write('content/templates/StageCoinFlash.json', effect('CoinFlash', 'Stage/CoinFlash', 0.5, 1.2))
    write('content/templates/StageTrapSnap.json', effect('TrapSnap', 'Stage/TrapSnap', 0.6, 1.3))
    write('content/templates/StageGasPuff.json', effect('GasPuff', 'Stage/GasPuff', 3.0, 2.0, rise=1.2))
    for i, L in enumerate(LETTERS):
        write('content/templates/StageLetter_%s.json' % L, {
            'comment': 'Made at a chest turned a quarter about its X axis; Spin turns it back upright.',
            'name': 'Letter_' + L,
            'children': [{'name': 'Spin', 'rotation': [-90, 0, 0], 'components': [{'type': 'AlphaBetRotation'}],
                          'children': [{'name': 'Rise', 'position': [0, 0.35, 0],
                                        'components': [{'type': 'Tween', 'kind': 'moveBy', 'to': [0, 0.55, 0],
                                                        'time': 1.2, 'local': True}],
                                        'children': [mesh('Glyph', 'Stage/Letters/' + L,
                                                          scale=[0.55, 0.55, 0.55],
                                                          position=[0, 0, 0])]}]}]})
    write('content/templates/StageLetterIcon.json', {
        'name': 'LetterIcon',
        'components': [rect((0.5, 1), (0, -35), (34, 34)), {'type': 'Image'}, {'type': 'BtnEventUi'}]})
    for i, s in enumerate(SPECIES):
        write('content/templates/StageDino_%s.json' % s, {
            'name': s[3:], 'scale': [0.3, 0.3, 0.3],
            'components': [{'type': 'StageModel', 'model': 'Dinos/' + s}, {'type': 'Animator'}]})


def materials():
    write('content/resources/Stage/Palette.mat.json', {'shader': 'Standard', 'mainTexture': 'Stage/Palette'})
    for p in (1, 2, 3):
        write('content/resources/Stage/Planet_%d.mat.json' % p,
              {'shader': 'Standard', 'mainTexture': 'Stage/Planet_%d' % p})
    write('content/resources/Stage/Sky.mat.json', {'shader': 'Skybox', 'mainTexture': 'Stage/Sky_1'})


def selection_scene():
    pages = []
    for page in range(3):
        first, last = page * 10, min(page * 10 + 10, 26)
        n = last - first
        per_row = 5 if n > 6 else 3
        buttons = []
        for j in range(first, last):
            k = j - first
            row, col = divmod(k, per_row)
            cols_in_row = min(per_row, n - row * per_row)
            x = (col - (cols_in_row - 1) / 2) * 170
            y = 70 - row * 170
            buttons.append(button('Stage_' + LETTERS[j], 'StageOff_' + LETTERS[j], (0.5, 0.5), (x, y),
                                  (104, 104)))
        pages.append({'name': 'Page%d' % (page + 1), 'active': False,
                      'components': [rect((0.5, 0.5), (0, 0), (1280, 720))],
                      'children': [label('Range', ['A - J', 'K - T', 'U - Z'][page], (0.5, 1), (0, -70),
                                         (600, 90), 64),
                                   {'name': 'Planet', 'components': [
                                       rect((0.5, 0.5), (0, -30), (560, 560)),
                                       {'type': 'Image', 'sprite': sprite('PageArt_%d' % (page + 1)),
                                        'color': [1, 1, 1, 0.35], 'raycastTarget': False}]},
                                   {'name': 'Buttons', 'components': [rect((0.5, 0.5), (0, -30), (1280, 500))],
                                    'children': buttons},
                                   button('Back', 'Back', (0, 1), (70, -70), (96, 96))]})
    select = {'name': 'PageSelect', 'components': [rect((0.5, 0.5), (0, 0), (1280, 720))],
              'children': [button('Stage%d' % (p + 1), 'Page_%d' % (p + 1), (0.5, 0.5), ((p - 1) * 360, -20),
                                  (300, 320)) for p in range(3)] +
              [button('Back', 'Back', (0, 1), (70, -70), (96, 96))]}
    canvas = {'name': 'Canvas', 'components': [
        {'type': 'Canvas', 'referenceWidth': 1280, 'referenceHeight': 720, 'match': 0.5}],
        'children': [{'name': 'Backdrop', 'components': [
            {'type': 'Image', 'sprite': sprite('Backdrop'), 'raycastTarget': False}]}] + pages + [select]}
    manager = {'name': 'StageManager', 'components': [{
        'type': 'StageManager',
        'stageImg': ['Canvas/Page%d/Buttons/Stage_%s' % (j // 10 + 1, L) for j, L in enumerate(LETTERS)],
        'stageBtnImg': [None, sprite('PageLocked_2'), sprite('PageLocked_3')],
        'alphabet_On_img': [sprite('StageOn_' + L) for L in LETTERS],
        'alphabet_Off_img': [sprite('StageOff_' + L) for L in LETTERS],
        'alphabet_start_img': [sprite('StageStart_' + L) for L in LETTERS],
        'stagePageList': ['Canvas/Page1', 'Canvas/Page2', 'Canvas/Page3', 'Canvas/PageSelect'],
        'stageSelectBtn': ['Canvas/PageSelect/Stage1', 'Canvas/PageSelect/Stage2', 'Canvas/PageSelect/Stage3']}]}
    write('content/scenes/06_Stage.json', {
        'comment': 'Stage selection: the page selection screen and three pages of stage buttons. '
                   'Written by tools/stage_scenes/generate.py.',
        'objects': [{'name': 'Main Camera', 'tag': 'MainCamera', 'position': [0, 1, -10],
                     'components': [{'type': 'Camera', 'clearFlags': 'SolidColor',
                                     'backgroundColor': [0.2, 0.25, 0.6, 1]}]},
                    canvas, manager]})


def play_scene():
    items = []
    for i, L in enumerate(LETTERS):
        items.append({'name': 'Items_' + L, 'active': False,
                      'components': [{'type': 'StageLayout', 'layout': 'Stages/' + L, 'radius': RADIUS,
                                      'attractor': 'Gravity', 'startPoint': 'Items/Items_%s/Start' % L},
                                     {'type': 'AlphabetSetting'}],
                      'children': [{'name': 'Start'}]})
    maps = []
    for p in (1, 2, 3):
        maps.append({'name': 'Map%d' % p, 'active': False, 'children': [
            mesh('Ground', 'Stage/Planet_%d' % p, 'Stage/Planet_%d' % p),
            mesh('Scenery', 'Stage/Scenery_%d' % p)]})
    canvas = {'name': 'Canvas', 'components': [
        {'type': 'Canvas', 'referenceWidth': 1280, 'referenceHeight': 720, 'match': 0.5}],
        'children': [
            {'name': 'Icons', 'scale': [1.8, 1.8, 1], 'components': [
                {'type': 'UIRect', 'anchorMin': [0, 0], 'anchorMax': [1, 1], 'pivot': [0.5, 1]}]},
            {'name': 'Fixed Joystick', 'components': [
                rect((0, 0), (170, 170), (220, 220)), {'type': 'Image', 'sprite': sprite('JoyRing')},
                {'type': 'FixedJoystick', 'handle': 'Canvas/Fixed Joystick/Handle'}],
             'children': [{'name': 'Handle', 'components': [
                 rect((0.5, 0.5), (0, 0), (100, 100)),
                 {'type': 'Image', 'sprite': sprite('JoyKnob'), 'raycastTarget': False}]}]},
            button('Back', 'Back', (0, 1), (70, -70), (96, 96)),
            {'name': 'MissionClear', 'active': False, 'components': [
                rect((0.5, 0.5), (0, 0), (640, 520)), {'type': 'Image', 'sprite': sprite('Panel')}],
             'children': [
                 label('Title', 'Mission Clear!', (0.5, 1), (0, -60), (600, 80), 56, (1, 0.55, 0.1, 1)),
                 {'name': 'MissionImg', 'components': [rect((0.5, 0.5), (0, 10), (520, 300)),
                                                       {'type': 'Image', 'raycastTarget': False}]},
                 button('Restart', 'Restart', (0.5, 0), (-90, 70), (96, 96)),
                 button('Continue', 'Continue', (0.5, 0), (90, 70), (96, 96)),
                 # plays the sound bearing its name each time the panel shows
                 {'name': 'Effects/StageClear', 'components': [{'type': 'BtnEventSound'}]}]},
            {'name': 'BlackOut', 'active': False, 'components': [
                {'type': 'Image', 'color': [0, 0, 0, 0.85], 'raycastTarget': False}]}]}
    manager = {'name': 'Manager', 'components': [
        {'type': 'AudioSource'},
        {'type': 'GameManager',
         'alphabetSound': ['Alphabet/' + L for L in LETTERS],
         'alphabet_On_img': [sprite('IconOn_' + L) for L in LETTERS],
         'alphabet_Off_img': [sprite('IconOff_' + L) for L in LETTERS],
         'stageItemObject': ['Items/Items_' + L for L in LETTERS],
         'startPos': ['Items/Items_%s/Start' % L for L in LETTERS],
         'stageImg': [sprite('Mission_' + L) for L in LETTERS],
         'stageSound': ['Stage/Cheer_' + L for L in LETTERS],
         'dino': ['StageDino_' + s for s in SPECIES],
         'dinoDummy': 'DinoDummy',
         'alphabetObj': ['StageLetter_' + L for L in LETTERS],
         'missionClearPanel': 'Canvas/MissionClear',
         'missionImg': 'Canvas/MissionClear/MissionImg',
         'missioonSound': 'MissionSound',
         'joystick': 'Canvas/Fixed Joystick',
         'alphabetUiPrefab': 'StageLetterIcon',
         'canvas': 'Canvas/Icons',
         'skyImg': ['Stage/Sky_1', 'Stage/Sky_2', 'Stage/Sky_3'],
         'skyMaterial': 'Stage/Sky',
         'stageMap': ['Maps/Map1', 'Maps/Map2', 'Maps/Map3'],
         'pointList': [],
         'coin': 'StageCoin',
         'blackOutObject': 'Canvas/BlackOut'}]}
    write('content/scenes/05_GameTest.json', {
        'comment': 'One alphabet stage on a little planet. Written by tools/stage_scenes/generate.py.',
        'objects': [
            manager,
            {'name': 'Gravity', 'components': [{'type': 'Planet', 'gravity': -12}]},
            {'name': 'World', 'children': [
                {'name': 'Ground', 'components': [{'type': 'SphereCollider', 'radius': RADIUS}]},
                {'name': 'Terrain', 'tag': 'Terrain',
                 'components': [{'type': 'SphereCollider', 'isTrigger': True, 'radius': RADIUS + 0.12}]}]},
            {'name': 'Maps', 'children': maps},
            {'name': 'Items', 'children': items},
            {'name': 'DinoDummy', 'tag': 'Dino', 'position': [0, RADIUS, 0], 'components': [
                {'type': 'Rigidbody', 'mass': 1, 'drag': 4},
                {'type': 'SphereCollider', 'center': [0, 0.3, 0], 'radius': 0.3},
                {'type': 'WalkPlayer', 'attractor': 'Gravity'}],
             'children': [
                 {'name': 'Main Camera', 'tag': 'MainCamera', 'position': [0, 2.4, 3.4],
                  'rotation': [33, 180, 0],
                  'components': [{'type': 'Camera', 'clearFlags': 'Skybox', 'skybox': 'Stage/Sky',
                                  'fieldOfView': 55}]},
                 {'name': 'Sun', 'rotation': [55, 165, 0],
                  'components': [{'type': 'Light', 'intensity': 1.1}]}]},
            {'name': 'MissionSound', 'components': [{'type': 'AudioSource'}]},
            canvas]})


def main():
    for i in range(26):
        write('content/resources/Stages/%s.json' % LETTERS[i], layout(i))
    templates()
    materials()
    selection_scene()
    play_scene()


if __name__ == '__main__':
    main()
