#!/usr/bin/env python3
"""Prints an automation script that plays one stage the way a child would, by taps and joystick
drags only: the page selection, the stage's page, the stage itself (the finger pushes the stick
toward each chest in turn), the mission-clear panel and "Continue" back to the selection.
Screenshots go to OUT.

  tools/stage_scenes/stage_run.py --stage A --size 1280x720 --out shots > steps.txt
  build/brimvale --headless --size 1280x720 --data-dir DIR --scene 06_Stage --script steps.txt

The stage must be open in DIR's preferences ("stage" at least its index). Positions follow the
scenes' canvas (1280 x 720 reference, match 0.5) and the planet's radius of 5.
"""
import argparse
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
RADIUS = 5.0


def canvas(width, height):
    """screen pixels per reference pixel, as the canvas blends width and height"""
    return math.exp(0.5 * math.log(width / 1280.0) + 0.5 * math.log(height / 720.0))


def norm(v):
    length = math.sqrt(sum(x * x for x in v))
    return [x / length for x in v]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def turn(v, axis, angle):
    c, s = math.cos(angle), math.sin(angle)
    kv, kd = cross(axis, v), dot(axis, v)
    return [v[i] * c + kv[i] * s + axis[i] * kd * (1 - c) for i in range(3)]


def direction(lat, lon):
    la, lo = math.radians(lat), math.radians(lon)
    return [-math.cos(la) * math.sin(lo), math.sin(la), -math.cos(la) * math.cos(lo)]


def drive(layout, stick, radius, out):
    """one push of the stick per chest, nearest first; walking keeps to great circles"""
    up, right, forward = direction(*layout['start']), [1, 0, 0], [0, 0, 1]
    todo = [direction(*c['at']) for c in layout['chests']]
    steps, first = [], True
    while todo:
        goal = max(todo, key=lambda t: dot(t, up))
        todo.remove(goal)
        along = norm([goal[i] - dot(goal, up) * up[i] for i in range(3)])
        h, v = -dot(along, right), -dot(along, forward)
        walk = math.acos(max(-1.0, min(1.0, dot(up, goal)))) * RADIUS - 0.3
        steps += ['down 0 %.0f %.0f' % stick,
                  'move 0 %.1f %.1f' % (stick[0] + 1.2 * h * radius, stick[1] + 1.2 * v * radius),
                  'frames %d' % max(1, math.ceil(walk * 60)), 'up 0']
        if first:
            steps += ['frames 40', 'screenshot %s/04_first_chest_opening.png' % out]
            first = False
        else:
            steps.append('frames 8')
        axis = norm(cross(up, along))
        up, right, forward = (turn(x, axis, walk / RADIUS) for x in (up, right, forward))
    return steps


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--stage', default='A')
    p.add_argument('--size', default='1280x720')
    p.add_argument('--out', default='shots')
    a = p.parse_args()
    width, height = (int(x) for x in a.size.split('x'))
    k = canvas(width, height)
    cx, cy = width / 2.0, height / 2.0

    def centre(x, y):  # a reference offset from the canvas centre to screen pixels
        return '%.0f %.0f' % (cx + x * k, cy + y * k)

    def corner(x, y):  # from the canvas's bottom-left corner
        return (x * k, y * k)

    stage = ord(a.stage) - ord('A')
    page = stage // 10
    first, last = page * 10, min(page * 10 + 10, 26)
    per_row = 5 if last - first > 6 else 3
    row, col = divmod(stage - first, per_row)
    in_row = min(per_row, last - first - row * per_row)
    button = ((col - (in_row - 1) / 2.0) * 170, 70 - row * 170 - 30)
    with open(os.path.join(ROOT, 'content/resources/Stages/%s.json' % a.stage)) as f:
        layout = json.load(f)
    out = a.out
    steps = ['frames 5', 'screenshot %s/01_page_selection.png' % out,
             'tap %s' % centre((page - 1) * 360, -20), 'frames 3',
             'screenshot %s/02_page_before.png' % out,
             'tap %s' % centre(*button), 'wait 2.5',
             'screenshot %s/03_planet_dinosaur_chests.png' % out]
    steps += drive(layout, corner(170, 170), 110 * k, out)
    steps += ['frames 50', 'screenshot %s/05_mission_clear.png' % out,
              'tap %s' % centre(90, -260 + 70), 'frames 5',
              'screenshot %s/06_page_after.png' % out, 'prefs %s/prefs.json' % out, 'quit']
    print('\n'.join(steps))


if __name__ == '__main__':
    main()
