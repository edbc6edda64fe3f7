"""The rigged figures: panda, bird, the town map, and the robot (front view and end-screen pose).

Bone space is y up with rotation counter-clockwise; part pictures are drawn upright (SVG, y down)
and centred on their attachment point. Key helpers: `rot`, `mov`, `scl` build bone timelines,
`att` and `col` slot timelines; every non-final key eases in and out.
"""
import math
from .svg import (c, f, rect, circle, ellipse, poly, line, path, group, blob, star, heart)

FIGURES = {}


def figure(fn):
    FIGURES[fn.__name__] = fn
    return fn


EASE = {"curve": 0.25, "c3": 0.75}


def keys(seq, make):
    out = []
    for i, k in enumerate(seq):
        d = {"time": k[0]} if k[0] else {}
        d.update(make(k))
        if i + 1 < len(seq):
            d.update(EASE)
        out.append(d)
    return out


def rot(*seq):
    return {"rotate": keys(seq, lambda k: {"angle": k[1]})}


def mov(*seq):
    return {"translate": keys(seq, lambda k: {"x": k[1], "y": k[2]})}


def scl(*seq):
    return {"scale": keys(seq, lambda k: {"x": k[1], "y": k[2]})}


def tl(*parts):
    d = {}
    for p in parts:
        d.update(p)
    return d


def att(*seq):
    return {"attachment": [dict(({"time": t} if t else {}), name=n) for t, n in seq]}


def col(*seq):
    return {"color": keys(seq, lambda k: {"color": k[1]})}


def O(w, h):
    return max(2.0, min(w, h) * 0.05)


def part(slot, bone, attachment, w, h, draw, x=0, y=0, **k):
    d = dict(slot=slot, bone=bone, attachment=attachment, w=w, h=h, draw=draw, x=x, y=y)
    d.update(k)
    return d


def extra(attachment, w, h, draw, x=0, y=0):
    return dict(attachment=attachment, w=w, h=h, draw=draw, x=x, y=y)


def bone(name, parent=None, x=0, y=0, rotation=0, length=0):
    b = {"name": name}
    if parent:
        b["parent"] = parent
    if length:
        b["length"] = length
    if x:
        b["x"] = x
    if y:
        b["y"] = y
    if rotation:
        b["rotation"] = rotation
    return b


# ---------------------------------------------------------------- panda

def p_head(w, h):
    o = O(w, h)
    return (ellipse(w / 2, h * 0.52, w / 2 - o, h * 0.46, fill="panda_w", stroke="ink", sw=o) +
            ellipse(w * 0.24, h * 0.66, w * 0.07, h * 0.045, fill="pink", op=0.8) +
            ellipse(w * 0.76, h * 0.66, w * 0.07, h * 0.045, fill="pink", op=0.8) +
            ellipse(w / 2, h * 0.62, w * 0.07, h * 0.045, fill="black"))


def p_eye(w, h):
    o = O(w, h)
    return (group(ellipse(0, 0, w * 0.42, h * 0.46, fill="black"), "translate(%s %s) rotate(-20)" % (f(w / 2), f(h / 2))) +
            circle(w * 0.52, h * 0.45, w * 0.2, fill="white") + circle(w * 0.55, h * 0.47, w * 0.11, fill="ink") +
            circle(w * 0.5, h * 0.4, w * 0.05, fill="white"))


def p_eye_closed(w, h):
    return (group(ellipse(0, 0, w * 0.42, h * 0.46, fill="black"), "translate(%s %s) rotate(-20)" % (f(w / 2), f(h / 2))) +
            path("M %s %s Q %s %s %s %s" % (f(w * 0.3), f(h * 0.48), f(w * 0.52), f(h * 0.62), f(w * 0.74), f(h * 0.48)),
                 stroke="white", sw=w * 0.07))


def p_mouth(w, h):
    return path("M %s %s Q %s %s %s %s Q %s %s %s %s" % (
        f(w * 0.1), f(h * 0.25), f(w * 0.3), f(h * 0.8), f(w * 0.5), f(h * 0.3),
        f(w * 0.7), f(h * 0.8), f(w * 0.9), f(h * 0.25)), stroke="ink", sw=max(2, h * 0.14))


def p_mouth_open(w, h):
    o = O(w, h)
    return (ellipse(w / 2, h * 0.5, w * 0.3, h * 0.42, fill="red_d", stroke="ink", sw=o) +
            ellipse(w / 2, h * 0.7, w * 0.18, h * 0.16, fill="pink"))


def blackpart(w, h):
    o = O(w, h)
    return rect(o, o, w - 2 * o, h - 2 * o, r=min(w, h) * 0.45, fill="black", stroke="ink", sw=o)


def p_ear(w, h):
    o = O(w, h)
    return circle(w / 2, h / 2, w / 2 - o, fill="black", stroke="ink", sw=o) + circle(w / 2, h / 2, w * 0.22, fill="gray_d")


def p_body(w, h):
    o = O(w, h)
    return (path("M %s %s C %s %s %s %s %s %s C %s %s %s %s %s %s Z" % (
        f(w * 0.5), f(o), f(w * 1.02), f(o), f(w - o), f(h - o), f(w * 0.5), f(h - o),
        f(o), f(h - o), f(-w * 0.02), f(o), f(w * 0.5), f(o)), fill="panda_w", stroke="ink", sw=o) +
        ellipse(w / 2, h * 0.62, w * 0.28, h * 0.26, fill="cream"))


def p_leg(w, h):
    o = O(w, h)
    return blackpart(w, h) + ellipse(w / 2, h * 0.8, w * 0.25, h * 0.1, fill="gray_d")


def p_can(w, h):
    """A watering can with its spout to the left, where the shower spray leaves."""
    o = O(w, h)
    return group(poly([(w * 0.55, h * 0.55), (w * 0.95, h * 0.12), (w * 0.99, h * 0.22), (w * 0.62, h * 0.72)],
                 fill="teal_d", stroke="ink", sw=o) +
            path("M %s %s Q %s %s %s %s" % (f(w * 0.12), f(h * 0.35), f(w * 0.3), f(-h * 0.05), f(w * 0.5), f(h * 0.35)),
                 stroke="ink", sw=o * 1.6) +
            rect(w * 0.08, h * 0.32, w * 0.5, h * 0.6, r=w * 0.08, fill="teal", stroke="ink", sw=o) +
            ellipse(w * 0.95, h * 0.15, w * 0.06, h * 0.1, fill="yellow", stroke="ink", sw=o * 0.7),
                 "translate(%s 0) scale(-1 1)" % f(w))


@figure
def panda(opt):
    bones = [bone("root"), bone("hip", "root", 0, 95), bone("body", "hip"),
             bone("leg_l", "hip", -45, -5, length=80), bone("leg_r", "hip", 45, -5, length=80),
             bone("arm_l", "body", -68, 118, length=90), bone("arm_r", "body", 78, 120, 20, length=90),
             bone("head", "body", 0, 140), bone("ear_l", "head", -70, 150), bone("ear_r", "head", 70, 150),
             bone("eye_l", "head", -40, 92), bone("eye_r", "head", 40, 92), bone("mouth", "head", 0, 45)]
    parts = [
        part("leg_l", "leg_l", "leg", 70, 100, p_leg, 0, -45), part("leg_r", "leg_r", "leg", 70, 100, p_leg, 0, -45),
        part("arm_l", "arm_l", "arm", 52, 112, blackpart, 0, -45), part("body", "body", "body", 200, 180, p_body, 0, 60),
        part("ear_l", "ear_l", "ear", 62, 62, p_ear), part("ear_r", "ear_r", "ear", 62, 62, p_ear),
        part("head", "head", "head", 210, 180, p_head, 0, 80),
        part("eye_l", "eye_l", "eye", 54, 62, p_eye, extra=[extra("eye_closed", 54, 62, p_eye_closed)]),
        part("eye_r", "eye_r", "eye", 54, 62, p_eye, extra=[extra("eye_closed", 54, 62, p_eye_closed)]),
        part("mouth", "mouth", "mouth_smile", 50, 26, p_mouth, extra=[extra("mouth_open", 46, 40, p_mouth_open)]),
        part("arm_r", "arm_r", "arm", 52, 112, blackpart, 0, -45),
        part("can", "arm_r", "can", 110, 90, p_can, 0, -105, rotation=-20),
    ]
    blink = att((0, "eye"), (0.3, "eye_closed"), (0.45, "eye"), (0.6, "eye_closed"), (0.75, "eye"))
    anims = {
        "Idle": {"bones": {
            "hip": mov((0, 0, 0), (1.0, 0, -6), (2.0, 0, 0)),
            "body": scl((0, 1, 1), (1.0, 1.03, 0.97), (2.0, 1, 1)),
            "head": rot((0, 0), (0.5, 3), (1.0, 0), (1.5, -3), (2.0, 0)),
            "arm_l": rot((0, 0), (1.0, 8), (2.0, 0)),
            "ear_l": rot((0, 0), (1.0, 10), (2.0, 0)), "ear_r": rot((0, 0), (1.0, -10), (2.0, 0))}},
        "Idle_EB": {"bones": {"hip": mov((0, 0, 0), (0.5, 0, -4), (1.0, 0, 0)),
                              "head": rot((0, 0), (0.5, 4), (1.0, 0))},
                    "slots": {"eye_l": blink, "eye_r": blink}},
        "Hi": {"bones": {
            "arm_l": rot((0, 0), (0.25, -150), (0.5, -120), (0.75, -150), (1.0, -120), (1.25, -150), (1.6, 0)),
            "head": rot((0, 0), (0.3, -8), (1.3, -8), (1.6, 0)),
            "hip": mov((0, 0, 0), (0.3, 0, 10), (0.6, 0, 0), (1.6, 0, 0))},
            "slots": {"mouth": att((0, "mouth_smile"), (0.15, "mouth_open"), (1.35, "mouth_smile"))}},
    }
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- bird

def b_body(w, h):
    o = O(w, h)
    return (ellipse(w / 2, h / 2, w / 2 - o, h / 2 - o, fill="blue", stroke="ink", sw=o) +
            ellipse(w * 0.6, h * 0.62, w * 0.28, h * 0.26, fill="sky2"))


def b_head(w, h):
    o = O(w, h)
    return (poly([(w * 0.35, h * 0.2), (w * 0.42, o), (w * 0.5, h * 0.18), (w * 0.6, o * 2), (w * 0.62, h * 0.22)],
                 fill="red", stroke="ink", sw=o) +
            circle(w / 2, h * 0.55, min(w, h) * 0.42, fill="blue", stroke="ink", sw=o) +
            ellipse(w * 0.62, h * 0.72, w * 0.12, h * 0.06, fill="pink", op=0.8))


def b_beak(w, h):
    o = O(w, h)
    return poly([(o, o), (w - o, h * 0.5), (o, h - o)], fill="orange", stroke="ink", sw=o)


def b_eye(w, h):
    return circle(w / 2, h / 2, w * 0.45, fill="white", stroke="ink", sw=O(w, h)) + circle(w * 0.58, h / 2, w * 0.22, fill="ink") + \
        circle(w * 0.52, h * 0.4, w * 0.08, fill="white")


def b_eye_happy(w, h):
    return path("M %s %s Q %s %s %s %s" % (f(w * 0.1), f(h * 0.6), f(w / 2), f(h * 0.05), f(w * 0.9), f(h * 0.6)),
                stroke="ink", sw=w * 0.14)


def b_wing(w, h):
    o = O(w, h)
    return (ellipse(w / 2, h / 2, w / 2 - o, h / 2 - o, fill="blue_d", stroke="ink", sw=o) +
            line([(w * 0.2, h * 0.5), (w * 0.8, h * 0.5)], stroke="sky", sw=o * 0.8) +
            line([(w * 0.3, h * 0.7), (w * 0.75, h * 0.68)], stroke="sky", sw=o * 0.8))


def b_tail(w, h):
    o = O(w, h)
    return "".join(group(ellipse(0, 0, w * 0.45, h * 0.16, fill=cc, stroke="ink", sw=o),
                         "translate(%s %s) rotate(%s)" % (f(w * 0.5), f(h * 0.5), a))
                   for a, cc in ((-25, "blue_d"), (0, "blue"), (25, "blue_d")))


def b_leg(w, h):
    o = O(w, h)
    return (rect(w * 0.38, 0, w * 0.24, h * 0.8, fill="orange", stroke="ink", sw=o * 0.6) +
            poly([(w * 0.1, h - o), (w * 0.5, h * 0.7), (w * 0.9, h - o)], fill="orange", stroke="ink", sw=o * 0.6))


@figure
def bird(opt):
    bones = [bone("root"), bone("body", "root", 0, 200), bone("leg_l", "body", -40, -130), bone("leg_r", "body", 40, -130),
             bone("tail", "body", -170, 20), bone("wing_back", "body", 10, 60), bone("head", "body", 140, 120),
             bone("beak", "head", 110, 0), bone("eye", "head", 40, 30), bone("wing_front", "body", -10, 40)]
    parts = [
        part("leg_l", "leg_l", "leg", 80, 100, b_leg, 0, -30), part("leg_r", "leg_r", "leg", 80, 100, b_leg, 0, -30),
        part("tail", "tail", "tail", 200, 150, b_tail, -60, 0),
        part("wing_back", "wing_back", "wing", 240, 130, b_wing, -40, 30, rotation=20),
        part("body", "body", "body", 380, 290, b_body),
        part("head", "head", "head", 240, 250, b_head, 0, 20),
        part("beak", "beak", "beak", 90, 60, b_beak, 20, 0),
        part("eye", "eye", "eye", 60, 60, b_eye, extra=[extra("eye_happy", 60, 40, b_eye_happy)]),
        part("wing_front", "wing_front", "wing", 240, 130, b_wing, -60, 0, rotation=10),
    ]
    anims = {
        "Idle": {"bones": {"body": mov((0, 0, 0), (0.8, 0, 10), (1.6, 0, 0)),
                           "head": rot((0, 0), (0.4, 6), (0.8, 0), (1.2, -4), (1.6, 0)),
                           "wing_front": rot((0, 0), (0.8, 12), (1.6, 0)),
                           "tail": rot((0, 0), (0.8, -10), (1.6, 0))}},
        "Dance": {"bones": {"body": tl(rot((0, 0), (0.5, 12), (1.0, 0), (1.5, -12), (2.0, 0)),
                                       mov((0, 0, 0), (0.25, 0, 50), (0.5, 0, 0), (0.75, 0, 50), (1.0, 0, 0),
                                           (1.25, 0, 50), (1.5, 0, 0), (1.75, 0, 50), (2.0, 0, 0))),
                            "head": rot((0, 0), (0.5, -12), (1.0, 0), (1.5, 12), (2.0, 0)),
                            "wing_front": rot((0, 0), (0.25, 40), (0.5, 0), (0.75, 40), (1.0, 0), (1.25, 40),
                                              (1.5, 0), (1.75, 40), (2.0, 0)),
                            "wing_back": rot((0, 0), (0.25, -30), (0.5, 0), (0.75, -30), (1.0, 0), (1.25, -30),
                                             (1.5, 0), (1.75, -30), (2.0, 0))}},
        "Happy": {"bones": {"body": mov((0, 0, 0), (0.35, 0, 80), (0.75, 0, 0), (1.1, 0, 80), (1.5, 0, 0)),
                            "wing_front": rot((0, 0), (0.15, 55), (0.3, 0), (0.45, 55), (0.6, 0), (0.75, 55),
                                              (0.9, 0), (1.05, 55), (1.2, 0), (1.5, 0)),
                            "head": rot((0, 0), (0.3, 10), (1.2, 10), (1.5, 0))},
                  "slots": {"eye": att((0, "eye"), (0.1, "eye_happy"), (1.4, "eye"))}},
    }
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- town map (level chooser backdrop)

MAP_W, MAP_H = 1100, 900


def D(X, Y):
    """Design point -> map picture pixel (the map is placed at (469, -125), stretched 1.3 across)."""
    return ((X - 469) / 1.3 + MAP_W / 2, MAP_H - (Y + 125))


def m_land(w, h):
    body = rect(0, 0, w, h, fill="grass")
    body += rect(0, 0, w, 120, fill="sky")
    body += path("M 0 130 Q 150 40 300 110 Q 450 30 620 100 Q 800 20 960 95 Q 1040 60 1100 90 L 1100 160 L 0 160 Z",
                 fill="hill_d")
    body += path("M 0 150 Q 200 90 420 140 Q 640 80 860 135 Q 1000 110 1100 130 L 1100 200 L 0 200 Z", fill="hill")
    # roads
    for pts in ([(491, 420), (520, 250), (560, 60), (600, -130)], [(491, 420), (700, 360), (858, 300), (1000, 250),
                                                                    (1200, 240)],
                [(491, 420), (330, 360), (164, 330), (-250, 330)]):
        p = [D(*q) for q in pts]
        body += line(p, stroke="sand_d", sw=58) + line(p, stroke="sand", sw=46)
    # river along the lower left, under the boat site
    river = [D(*q) for q in ((-260, 250), (-60, 220), (120, 150), (260, 40), (330, -130))]
    body += line(river, stroke="ink", sw=104) + line(river, stroke="water", sw=96)
    body += line([D(-150, 236), D(0, 205), D(110, 155)], stroke="water_l", sw=6)
    # garden plot
    x0, y0 = D(590, 150)
    x1, y1 = D(975, 15)
    body += rect(x0, y0, x1 - x0, y1 - y0, r=24, fill="soil", stroke="soil_d", sw=6)
    for i in range(5):
        yy = y0 + 18 + i * (y1 - y0 - 30) / 4
        body += line([(x0 + 16, yy), (x1 - 16, yy)], stroke="soil_d", sw=4)
    for i in range(int((x1 - x0) / 26) + 1):
        xx = x0 + i * 26
        body += rect(xx, y0 - 26, 8, 28, fill="wood", stroke="wood_d", sw=2)
    body += rect(x0, y0 - 18, x1 - x0, 6, fill="wood_d")
    # bushes and flowers scattered on the grass
    for i, (X, Y) in enumerate(((40, 420), (380, 560), (650, 480), (980, 380), (700, 210), (330, 220),
                                (1100, 120), (-200, 560), (560, 600), (-150, 420))):
        x, y = D(X, Y)
        body += blob(x, y, 26, 12, 5, 14, fill="leaf_d") + blob(x, y - 4, 22, 10, 5, 12, fill="leaf")
        body += circle(x + 8, y - 10, 4, fill=("pink", "yellow", "white", "red")[i % 4])
    return body


def m_sun(w, h):
    return (circle(w / 2, h / 2, w * 0.3, fill="yellow", stroke="yellow_d", sw=4) +
            circle(w * 0.42, h * 0.45, w * 0.03, fill="ink") + circle(w * 0.58, h * 0.45, w * 0.03, fill="ink") +
            path("M %s %s Q %s %s %s %s" % (f(w * 0.4), f(h * 0.56), f(w / 2), f(h * 0.64), f(w * 0.6), f(h * 0.56)),
                 stroke="ink", sw=3))


def m_rays(w, h):
    out = ""
    for i in range(12):
        a = math.radians(i * 30)
        cx, cy = w / 2 + w * 0.42 * math.cos(a), h / 2 + h * 0.42 * math.sin(a)
        out += group(poly([(-10, 0), (10, 0), (0, -w * 0.1)], fill="yellow"),
                     "translate(%s %s) rotate(%s)" % (f(cx), f(cy), f(i * 30 + 90)))
    return out


def m_mill(w, h):
    o = 3
    return (poly([(w * 0.3, h), (w * 0.38, h * 0.15), (w * 0.62, h * 0.15), (w * 0.7, h)], fill="cream", stroke="ink", sw=o) +
            poly([(w * 0.26, h * 0.2), (w * 0.5, 0), (w * 0.74, h * 0.2)], fill="red", stroke="ink", sw=o) +
            rect(w * 0.43, h * 0.7, w * 0.14, h * 0.3, r=6, fill="wood_d"))


def m_blades(w, h):
    out = ""
    for a in (0, 90, 180, 270):
        out += group(rect(-9, -h * 0.48, 18, h * 0.44, r=4, fill="wood", stroke="ink", sw=3) +
                     rect(-2, -h * 0.48, 16, h * 0.4, fill="white", op=0.8),
                     "translate(%s %s) rotate(%s)" % (f(w / 2), f(h / 2), a))
    return out + circle(w / 2, h / 2, 10, fill="red", stroke="ink", sw=3)


def m_shine(w, h):
    return "".join(ellipse(w * x, h * y, w * 0.08, h * 0.08, fill="white")
                   for x, y in ((0.15, 0.3), (0.35, 0.6), (0.6, 0.4), (0.85, 0.7)))


@figure
def town_map(opt):
    sx, sy = D(680, 720)
    mx, my = D(1040, 420)
    rx, ry = D(60, 200)
    bones = [bone("root"), bone("land", "root"),
             bone("sun", "root", sx - MAP_W / 2, MAP_H - sy), bone("rays", "sun"),
             bone("mill", "root", mx - MAP_W / 2, MAP_H - my), bone("blades", "mill", 0, 52),
             bone("shine", "root", rx - MAP_W / 2, MAP_H - ry)]
    parts = [part("land", "land", "land", MAP_W, MAP_H, m_land, 0, MAP_H / 2),
             part("rays", "rays", "rays", 150, 150, m_rays), part("sun", "sun", "sun", 110, 110, m_sun),
             part("shine", "shine", "shine", 260, 80, m_shine, rotation=-25),
             part("mill", "mill", "mill", 80, 130, m_mill, 0, -10), part("blades", "blades", "blades", 150, 150, m_blades)]
    anims = {"Animation": {
        "bones": {"rays": {"rotate": [{"angle": 0}, {"time": 2.0, "angle": -15}, {"time": 4.0, "angle": -30}]},
                  "blades": {"rotate": [{"angle": 0}, {"time": 2.0, "angle": 45}, {"time": 4.0, "angle": 90}]},
                  "sun": scl((0, 1, 1), (2.0, 1.08, 1.08), (4.0, 1, 1))},
        "slots": {"shine": col((0, "ffffff33"), (1.0, "ffffffdd"), (2.0, "ffffff33"), (3.0, "ffffffdd"), (4.0, "ffffff33"))}}}
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- robot

def r_body(w, h):
    o = O(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=w * 0.22, fill="teal", stroke="ink", sw=o) +
            rect(w * 0.12, h * 0.08, w * 0.2, h * 0.1, r=h * 0.05, fill="white", op=0.35))


def r_panel(w, h, light="yellow"):
    o = O(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.25, fill="metal", stroke="ink", sw=o) +
            circle(w * 0.28, h / 2, h * 0.22, fill="white", stroke="ink", sw=o * 0.6) +
            rect(w * 0.5, h * 0.3, w * 0.32, h * 0.12, r=3, fill="ink") + rect(w * 0.5, h * 0.56, w * 0.22, h * 0.12, r=3, fill="ink"))


def r_head(w, h):
    o = O(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.3, fill="metal", stroke="ink", sw=o) +
            rect(w * 0.1, h * 0.15, w * 0.8, h * 0.62, r=h * 0.25, fill="ink") +
            path("M %s %s Q %s %s %s %s" % (f(w * 0.38), f(h * 0.86), f(w / 2), f(h * 0.95), f(w * 0.62), f(h * 0.86)),
                 stroke="ink", sw=o))


def r_eye(w, h):
    return circle(w / 2, h / 2, w * 0.45, fill="sky2") + circle(w / 2, h / 2, w * 0.25, fill="white")


def r_eye_closed(w, h):
    return path("M %s %s Q %s %s %s %s" % (f(w * 0.1), f(h * 0.45), f(w / 2), f(h * 0.85), f(w * 0.9), f(h * 0.45)),
                stroke="sky2", sw=w * 0.14)


def r_eye_heart(w, h):
    return heart(w / 2, h / 2, w * 0.36, fill="pink")


def r_antenna(w, h):
    o = O(w, h)
    return rect(w * 0.4, h * 0.3, w * 0.2, h * 0.7, fill="metal_d", stroke="ink", sw=o * 0.6) + \
        circle(w / 2, h * 0.22, w * 0.32, fill="red", stroke="ink", sw=o * 0.6)


def r_track(w, h):
    o = O(w, h)
    out = rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.45, fill="gray_d", stroke="ink", sw=o)
    for i in range(4):
        out += circle(w * (0.2 + 0.2 * i), h / 2, h * 0.22, fill="metal", stroke="ink", sw=o * 0.6)
    return out


def r_arm(w, h):
    o = O(w, h)
    return (rect(w * 0.25, o, w * 0.5, h * 0.78, r=w * 0.2, fill="metal_d", stroke="ink", sw=o) +
            circle(w / 2, h * 0.82, w * 0.38, fill="teal", stroke="ink", sw=o))


def r_heart(w, h):
    o = O(w, h)
    return heart(w / 2, h / 2, w * 0.4, fill="red", stroke="ink", sw=o) + ellipse(w * 0.36, h * 0.32, w * 0.08, h * 0.05, fill="white", op=0.6)


def r_heart_small(w, h):
    return heart(w / 2, h / 2, w * 0.4, fill="pink", stroke="ink", sw=O(w, h))


def robot_anims(arms):
    blink = att((0, "eye"), (0.3, "eye_closed"), (0.45, "eye"), (0.6, "eye_closed"), (0.75, "eye"))
    a = {
        "idle": {"bones": {"body": mov((0, 0, 0), (0.8, 0, 8), (1.6, 0, 0)),
                           "antenna": rot((0, 0), (0.4, 12), (0.8, 0), (1.2, -12), (1.6, 0))}},
        "idle_EB": {"bones": {"body": mov((0, 0, 0), (0.5, 0, 5), (1.0, 0, 0))},
                    "slots": {"eye_l": blink, "eye_r": blink}},
        "Idle_Left": {"bones": {"head": rot((0, 0), (0.4, 10), (1.2, 10), (1.6, 0)),
                                "eye_l": mov((0, 0, 0), (0.4, -14, 0), (1.2, -14, 0), (1.6, 0, 0)),
                                "eye_r": mov((0, 0, 0), (0.4, -14, 0), (1.2, -14, 0), (1.6, 0, 0)),
                                "body": mov((0, 0, 0), (0.4, -10, 0), (1.2, -10, 0), (1.6, 0, 0))}},
        "Idle_Right": {"bones": {"head": rot((0, 0), (0.4, -10), (1.2, -10), (1.6, 0)),
                                 "eye_l": mov((0, 0, 0), (0.4, 14, 0), (1.2, 14, 0), (1.6, 0, 0)),
                                 "eye_r": mov((0, 0, 0), (0.4, 14, 0), (1.2, 14, 0), (1.6, 0, 0)),
                                 "body": mov((0, 0, 0), (0.4, 10, 0), (1.2, 10, 0), (1.6, 0, 0))}},
    }
    if not arms:
        a["idle_open_Left_hand"] = {"bones": {"bone4": mov((0, 0, 0), (0.5, -30, 70), (1.1, -30, 70), (1.6, 0, 0)),
                                              "head": rot((0, 0), (0.5, 8), (1.1, 8), (1.6, 0))}}
        a["dust_clean"] = {"bones": {"body": tl(rot((0, 0), (0.15, 8), (0.3, -8), (0.45, 8), (0.6, -8), (0.75, 8),
                                                    (0.9, -8), (1.05, 0)),
                                                mov((0, 0, 0), (0.3, 0, 20), (0.6, 0, 0), (0.9, 0, 20), (1.5, 0, 0))),
                                     "antenna": rot((0, 0), (0.2, 25), (0.4, -25), (0.6, 25), (0.8, -25), (1.0, 0))},
                           "slots": {"panel": col((0, "ffffffff"), (0.25, "ffe04aff"), (0.5, "ffffffff"),
                                                  (0.75, "ffe04aff"), (1.0, "ffffffff")),
                                     "eye_l": att((0, "eye_closed"), (1.3, "eye")),
                                     "eye_r": att((0, "eye_closed"), (1.3, "eye"))}}
    else:
        hearts = att((0, "eye_heart"))
        a["Heart_1"] = {"bones": {"heart": scl((0, 0, 0), (0.35, 1.25, 1.25), (0.55, 1, 1), (1.5, 1, 1)),
                                  "bone4": rot((0, 0), (0.35, -140), (1.5, -140)),
                                  "bone5": rot((0, 0), (0.35, 140), (1.5, 140)),
                                  "body": mov((0, 0, 0), (0.35, 0, 25), (0.7, 0, 0), (1.5, 0, 0))},
                        "slots": {"heart": att((0, "heart")), "eye_l": hearts, "eye_r": hearts}}
        h2 = {"heart": scl((0, 1, 1), (0.25, 1.15, 1.15), (0.5, 1, 1), (0.75, 1.15, 1.15), (1.0, 1, 1), (2.0, 1, 1)),
              "bone4": rot((0, -140), (0.5, -120), (1.0, -140), (1.5, -120), (2.0, -140)),
              "bone5": rot((0, 140), (0.5, 120), (1.0, 140), (1.5, 120), (2.0, 140))}
        slots = {"heart": att((0, "heart")), "eye_l": hearts, "eye_r": hearts}
        for i, (dx, t0) in enumerate(((-70, 0), (60, 0.4), (0, 0.8))):
            h2["float%d" % i] = tl(mov((0, 0, 0), (t0, 0, 0), (t0 + 1.2, dx, 430)),
                                   scl((0, 0.3, 0.3), (t0, 0.3, 0.3), (t0 + 1.2, 1, 1)))
            slots["float%d" % i] = tl(att((0, "heart_small")), col((0, "ffffffff"), (t0 + 0.6, "ffffffff"),
                                                                   (t0 + 1.2, "ffffff00")))
        a["Heart_2"] = {"bones": h2, "slots": slots}
    return a


@figure
def robot(opt):
    arms = opt.get("arms", False)
    base = opt.get("body_y", 0)
    sh = 150 if arms else 118
    bones = [bone("root"), bone("body", "root", 0, base), bone("track", "body", 0, -165),
             bone("bone4", "body", -sh, 70), bone("bone5", "body", sh, 70),
             bone("head", "body", 0, 120), bone("antenna", "head", 0, 175),
             bone("eye_l", "head", -48, 95), bone("eye_r", "head", 48, 95), bone("panel", "body", 0, -20)]
    parts = [part("track", "track", "track", 250, 80, r_track)]
    if arms:
        parts += [part("arm_l", "bone4", "arm", 60, 150, r_arm, 0, -60), part("arm_r", "bone5", "arm", 60, 150, r_arm, 0, -60)]
    parts += [part("body", "body", "body", 270, 250, r_body),
              part("panel", "panel", "panel", 150, 80, r_panel),
              part("antenna", "antenna", "antenna", 40, 70, r_antenna, 0, 0),
              part("head", "head", "head", 250, 180, r_head, 0, 90),
              part("eye_l", "eye_l", "eye", 60, 60, r_eye, extra=[extra("eye_closed", 60, 40, r_eye_closed)] +
                   ([extra("eye_heart", 60, 60, r_eye_heart)] if arms else [])),
              part("eye_r", "eye_r", "eye", 60, 60, r_eye, extra=[extra("eye_closed", 60, 40, r_eye_closed)] +
                   ([extra("eye_heart", 60, 60, r_eye_heart)] if arms else []))]
    if arms:
        bones += [bone("heart", "body", 0, 10)] + [bone("float%d" % i, "body", 0, 10) for i in range(3)]
        parts += [part("heart", "heart", "heart", 150, 140, r_heart, hidden=True)]
        parts += [part("float%d" % i, "float%d" % i, "heart_small", 60, 56, r_heart_small, hidden=True) for i in range(3)]
    return {"bones": bones, "parts": parts, "animations": robot_anims(arms)}


# ---------------------------------------------------------------- butterflies

def butterfly_wing(top, spots):
    def draw(w, h):
        o = O(w, h)
        return (ellipse(w / 2, h / 2, w / 2 - o, h / 2 - o, fill=top, stroke="ink", sw=o) +
                "".join(circle(w * x, h * y, min(w, h) * 0.12, fill=spots) for x, y in ((0.4, 0.4), (0.62, 0.62))))
    return draw


def butterfly_body(w, h):
    o = O(w, h)
    return (ellipse(w / 2, h * 0.6, w * 0.35, h * 0.38, fill="ink") + circle(w / 2, h * 0.15, w * 0.4, fill="ink") +
            line([(w * 0.4, h * 0.08), (w * 0.1, -h * 0.05)], stroke="ink", sw=o))


@figure
def butterfly(opt):
    fore, hind, spots = opt["colors"]
    bones = [bone("root"), bone("body", "root"), bone("wing_l", "body", -6, 10), bone("wing_r", "body", 6, 10)]
    parts = [part("hind_l", "wing_l", "hind_l", 70, 56, butterfly_wing(hind, spots), -30, -22, rotation=-30),
             part("hind_r", "wing_r", "hind_r", 70, 56, butterfly_wing(hind, spots), 30, -22, rotation=30),
             part("fore_l", "wing_l", "fore_l", 90, 70, butterfly_wing(fore, spots), -40, 22, rotation=25),
             part("fore_r", "wing_r", "fore_r", 90, 70, butterfly_wing(fore, spots), 40, 22, rotation=-25),
             part("body", "body", "body", 24, 90, butterfly_body)]
    flap = [(0, 1, 1), (0.15, 0.25, 1), (0.3, 1, 1)]
    anims = {"Fly": {"bones": {"wing_l": scl(*flap), "wing_r": scl(*flap),
                               "body": mov((0, 0, 0), (0.15, 0, 6), (0.3, 0, 0))}}}
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- the garden-cleaning robot (level 3)

def r_window(w, h):
    """The chest window: seven little compartments the collected pieces show in."""
    o = O(w, h) * 0.6
    out = rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.15, fill="sky2", stroke="ink", sw=o)
    for (x, y) in DUST_SLOTS:
        out += rect(w / 2 + x - 26, h / 2 - (y - WINDOW_Y) - 26, 52, 52, r=8, fill="white", op=0.6)
    return out


def r_door(w, h):
    o = O(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.2, fill="metal", stroke="ink", sw=o) +
            circle(w * 0.8, h / 2, h * 0.08, fill="yellow", stroke="ink", sw=o * 0.6) +
            line([(w * 0.2, h * 0.35), (w * 0.6, h * 0.35)], stroke="metal_d", sw=o) +
            line([(w * 0.2, h * 0.65), (w * 0.6, h * 0.65)], stroke="metal_d", sw=o))


WINDOW_Y = 500
DUST_SLOTS = [(-90, 530), (-30, 530), (30, 530), (90, 530), (-60, 470), (0, 470), (60, 470)]


@figure
def robot_tall(opt):
    """The big robot of the garden level (loader scale 0.6): feet at y 143, belly hatch at 303,
    shoulder bones at 576, so the arms hanging from the shoulders end at the claws' rest places."""
    bones = [bone("root"), bone("body", "root", 0, 400), bone("track", "body", 0, -220),
             bone("bone4", "body", -55, 176), bone("bone5", "body", 57, 176),
             bone("head", "body", 0, 200), bone("antenna", "head", 0, 190),
             bone("eye_l", "head", -50, 100), bone("eye_r", "head", 50, 100),
             bone("window", "body", 0, WINDOW_Y - 400), bone("Door_open_close", "body", 50, -97),
             bone("panel", "body", 0, 0)]
    bones += [bone("dust-%d" % (i + 1), "body", x, y - 400) for i, (x, y) in enumerate(DUST_SLOTS)]
    parts = [part("track", "track", "track", 300, 90, r_track),
             part("body", "body", "body", 320, 400, r_body),
             part("window", "window", "window", 250, 130, r_window),
             part("hatch", "body", "hatch", 170, 130, lambda w, h: rect(4, 4, w - 8, h - 8, r=24, fill="ink"), 5, -97),
             part("panel", "panel", "panel", 150, 60, r_panel),
             part("antenna", "antenna", "antenna", 44, 76, r_antenna),
             part("head", "head", "head", 280, 190, r_head, 0, 95),
             part("eye_l", "eye_l", "eye", 66, 66, r_eye, extra=[extra("eye_closed", 66, 44, r_eye_closed)]),
             part("eye_r", "eye_r", "eye", 66, 66, r_eye, extra=[extra("eye_closed", 66, 44, r_eye_closed)])]
    a = robot_anims(False)
    # The arms hang from bone4/bone5 and their claws wait at fixed places: keep those bones still.
    a["idle_open_Left_hand"] = {"bones": {"head": rot((0, 0), (0.4, 10), (1.2, 10), (1.6, 0)),
                                          "Door_open_close": rot((0, 0), (0.3, 70), (1.4, 70), (1.8, 0))}}
    a["idle_open_right_hand"] = {"bones": {"head": rot((0, 0), (0.4, -10), (1.2, -10), (1.6, 0)),
                                           "Door_open_close": rot((0, 0), (0.3, 70), (1.4, 70), (1.8, 0))}}
    a["dust_clean"]["bones"]["Door_open_close"] = rot((0, 0), (0.5, 20), (1.0, 0), (1.5, 20), (2.0, 0))
    return {"bones": bones, "parts": parts, "animations": a}


# ---------------------------------------------------------------- rain cloud (level 4)

def c_cloud(w, h):
    o = O(w, h)
    body = (circle(w * 0.3, h * 0.58, h * 0.3, fill="cloud", stroke="ink", sw=o) + circle(w * 0.52, h * 0.42, h * 0.38, fill="cloud", stroke="ink", sw=o) +
            circle(w * 0.74, h * 0.58, h * 0.28, fill="cloud", stroke="ink", sw=o) +
            rect(w * 0.14, h * 0.56, w * 0.72, h * 0.36, r=h * 0.18, fill="cloud", stroke="ink", sw=o))
    body += (circle(w * 0.3, h * 0.58, h * 0.3 - o, fill="cloud") + circle(w * 0.52, h * 0.42, h * 0.38 - o, fill="cloud") +
             circle(w * 0.74, h * 0.58, h * 0.28 - o, fill="cloud") + rect(w * 0.14 + o, h * 0.56, w * 0.72 - 2 * o, h * 0.36 - o, r=h * 0.15, fill="cloud"))
    body += ellipse(w * 0.33, h * 0.72, w * 0.05, h * 0.04, fill="pink", op=0.8) + ellipse(w * 0.67, h * 0.72, w * 0.05, h * 0.04, fill="pink", op=0.8)
    body += path("M %s %s Q %s %s %s %s" % (f(w * 0.45), f(h * 0.74), f(w * 0.5), f(h * 0.8), f(w * 0.55), f(h * 0.74)), stroke="ink", sw=o * 0.8)
    return body


def c_eye(w, h):
    return ellipse(w / 2, h / 2, w * 0.4, h * 0.45, fill="ink") + circle(w * 0.6, h * 0.35, w * 0.14, fill="white")


def c_eye_closed(w, h):
    return path("M %s %s Q %s %s %s %s" % (f(w * 0.1), f(h * 0.4), f(w / 2), f(h * 0.9), f(w * 0.9), f(h * 0.4)), stroke="ink", sw=w * 0.16)


@figure
def cloud_face(opt):
    """A cloud with a face, its root at the bottom middle (the rain hangs 70 above it). 136 wide
    (141 as it breathes), so a cloud waiting at x -200 or 1224 of the squeezed level stays out of
    view."""
    bones = [bone("root"), bone("body", "root", 0, 50), bone("eye_l", "body", -18, 6), bone("eye_r", "body", 18, 6)]
    parts = [part("body", "body", "cloud", 136, 100, c_cloud),
             part("eye_l", "eye_l", "eye", 14, 18, c_eye, extra=[extra("eye_closed", 14, 10, c_eye_closed)]),
             part("eye_r", "eye_r", "eye", 14, 18, c_eye, extra=[extra("eye_closed", 14, 10, c_eye_closed)])]
    blink = att((0, "eye"), (1.2, "eye_closed"), (1.35, "eye"))
    anims = {"Idle_EB": {"bones": {"body": scl((0, 1, 1), (0.8, 1.04, 0.97), (1.6, 1, 1))},
                         "slots": {"eye_l": blink, "eye_r": blink}}}
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- robot seen from behind (level 5)

def rb_head(w, h):
    o = O(w, h)
    return rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.3, fill="metal", stroke="ink", sw=o) + \
        rect(w * 0.3, h * 0.3, w * 0.4, h * 0.4, r=h * 0.1, fill="metal_d")


def rb_back(w, h):
    o = O(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=w * 0.2, fill="teal", stroke="ink", sw=o) +
            rect(w * 0.3, h * 0.2, w * 0.4, h * 0.45, r=w * 0.06, fill="teal_d", stroke="ink", sw=o * 0.7) +
            "".join(circle(w * (0.4 + 0.1 * i), h * 0.75, w * 0.03, fill="yellow") for i in range(3)))


def rb_towel(w, h):
    o = O(w, h)
    return (rect(w * 0.1, h * 0.2, w * 0.8, h * 0.6, r=w * 0.1, fill="pink", stroke="ink", sw=o) +
            line([(w * 0.15, h * 0.4), (w * 0.85, h * 0.4)], stroke="white", sw=o))


@figure
def robot_back(opt):
    """The robot from behind, loader scale 1, shown at 0.4: its right hand with the towel is at
    (325, 700) in the rest of Stap_2's wipe, the level's hand point (130, 280) / 0.4."""
    bones = [bone("root"), bone("body", "root", 0, 300), bone("track", "body", 0, -230),
             bone("head", "body", 0, 210), bone("antenna", "head", 0, 200),
             bone("arm_l", "body", -165, 120, length=200), bone("arm_r", "body", 165, 120, 150, length=200),
             bone("hand_r", "arm_r", 0, -322)]
    parts = [part("track", "track", "track", 320, 100, r_track),
             part("arm_l", "arm_l", "arm", 80, 220, r_arm, 0, -90),
             part("body", "body", "body", 340, 380, rb_back),
             part("antenna", "antenna", "antenna", 50, 90, r_antenna),
             part("head", "head", "head", 290, 200, rb_head, 0, 100),
             part("arm_r", "arm_r", "arm_long", 80, 360, r_arm, 0, -160),
             part("towel", "hand_r", "towel", 130, 110, rb_towel)]
    anims = {
        "Idle": {"bones": {"body": mov((0, 0, 0), (0.8, 0, 10), (1.6, 0, 0)),
                           "antenna": rot((0, 0), (0.4, 10), (0.8, 0), (1.2, -10), (1.6, 0)),
                           "arm_r": rot((0, -150), (0.8, -145), (1.6, -150))}},
        "Stap_1": {"bones": {"arm_r": rot((0, -150), (0.5, 0)), "head": rot((0, 0), (0.5, -6))}},
        "Stap_2": {"bones": {"arm_r": rot((0, 0), (0.3, 12), (0.6, 0), (0.9, -12), (1.2, 0)),
                             "body": mov((0, 0, 0), (0.3, 6, 4), (0.6, 0, 0), (0.9, -6, 4), (1.2, 0, 0)),
                             "head": rot((0, -6), (0.6, 6), (1.2, -6))}},
        "Stap_3": {"bones": {"arm_r": rot((0, 0), (0.5, -150)), "head": rot((0, -6), (0.5, 0))}},
    }
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- helicopter (level 5)

def h_body(w, h):
    o = O(w, h)
    return (path("M %s %s Q %s %s %s %s L %s %s L %s %s L %s %s Z" % (
        f(w * 0.05), f(h * 0.45), f(w * 0.1), f(o), f(w * 0.5), f(o), f(w * 0.95), f(h * 0.35), f(w * 0.95), f(h - o),
        f(w * 0.1), f(h - o)), fill="yellow", stroke="ink", sw=o) +
        path("M %s %s Q %s %s %s %s L %s %s Z" % (f(w * 0.55), f(h * 0.12), f(w * 0.85), f(h * 0.15), f(w * 0.9), f(h * 0.5),
                                                  f(w * 0.55), f(h * 0.5)), fill="sky2", stroke="ink", sw=o) +
        circle(w * 0.3, h * 0.5, h * 0.12, fill="sky2", stroke="ink", sw=o * 0.7))


def h_tail(w, h):
    o = O(w, h)
    return poly([(0, h * 0.35), (w * 0.9, h * 0.45), (w * 0.9, h * 0.6), (0, h * 0.75)], fill="yellow_d", stroke="ink", sw=o) + \
        rect(w * 0.8, 0, w * 0.15, h * 0.6, r=4, fill="red", stroke="ink", sw=o)


def h_rotor(w, h):
    o = max(2, h * 0.2)
    return rect(0, h * 0.3, w, h * 0.4, r=h * 0.2, fill="gray_d", stroke="ink", sw=o) + circle(w / 2, h / 2, h * 0.45, fill="red", stroke="ink", sw=o)


def h_skids(w, h):
    o = O(w, h)
    return (rect(0, h * 0.7, w, h * 0.25, r=h * 0.12, fill="gray_d", stroke="ink", sw=o) +
            rect(w * 0.25, 0, w * 0.05, h * 0.75, fill="gray_d") + rect(w * 0.7, 0, w * 0.05, h * 0.75, fill="gray_d"))


def h_tail_rotor(w, h):
    o = O(w, h)
    return rect(w * 0.4, 0, w * 0.2, h, r=w * 0.1, fill="gray_d", stroke="ink", sw=o)


@figure
def helicopter(opt):
    """A friendly helicopter facing right, root under its skids; bone "Body" at (0, 230) so the
    water jet at Body + (130, 45) leaves from its nose."""
    bones = [bone("root"), bone("Body", "root", 0, 230), bone("skids", "Body", 0, -150), bone("tail", "Body", -190, 20),
             bone("tail_rotor", "tail", -70, 40), bone("rotor", "Body", 0, 115)]
    parts = [part("tail", "tail", "tail", 180, 90, h_tail, -50, 0),
             part("tail_rotor", "tail_rotor", "tail_rotor", 24, 90, h_tail_rotor),
             part("skids", "skids", "skids", 240, 60, h_skids),
             part("Body", "Body", "body", 280, 200, h_body, 10, 0),
             part("rotor", "rotor", "rotor", 380, 30, h_rotor)]
    anims = {"helicopter": {"bones": {
        "rotor": scl((0, 1, 1), (0.1, 0.15, 1), (0.2, 1, 1)),
        "tail_rotor": {"rotate": [{"angle": 0}, {"time": 0.1, "angle": 120}, {"time": 0.2, "angle": 240}]},
        "Body": mov((0, 0, 0), (0.4, 0, 8), (0.8, 0, 0))}}}
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- robot seen from the side (level 6)

def rs_head(w, h):
    o = O(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.3, fill="metal", stroke="ink", sw=o) +
            rect(o, h * 0.18, w * 0.55, h * 0.6, r=h * 0.2, fill="ink"))


def rs_eye(w, h):
    return circle(w / 2, h / 2, w * 0.45, fill="sky2") + circle(w * 0.4, h / 2, w * 0.22, fill="white")


def rs_eye_closed(w, h):
    return path("M %s %s Q %s %s %s %s" % (f(w * 0.1), f(h * 0.45), f(w / 2), f(h * 0.85), f(w * 0.9), f(h * 0.45)),
                stroke="sky2", sw=w * 0.16)


def rs_mouth(w, h):
    return rect(w * 0.1, h * 0.35, w * 0.8, h * 0.3, r=h * 0.15, fill="sky2")


def rs_mouth_open(w, h):
    return ellipse(w / 2, h / 2, w * 0.35, h * 0.45, fill="sky2")


def rs_body(w, h):
    o = O(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=w * 0.25, fill="teal", stroke="ink", sw=o) +
            circle(w * 0.3, h * 0.45, w * 0.1, fill="yellow", stroke="ink", sw=o * 0.6))


def rs_wheel(w, h):
    o = O(w, h)
    return circle(w / 2, h / 2, w / 2 - o, fill="gray_d", stroke="ink", sw=o) + circle(w / 2, h / 2, w * 0.2, fill="metal")


@figure
def robot_side(opt):
    """The robot in profile facing left (the level mirrors it to face the tree); bone "Face" at the
    front of its head, where the level hangs the trimmer arm."""
    bones = [bone("root"), bone("body", "root", 0, 260), bone("wheel", "body", 0, -180),
             bone("head", "body", 0, 165), bone("antenna", "head", 20, 190), bone("Face", "head", -110, 60),
             bone("eye", "head", -60, 110), bone("mouth", "head", -70, 40)]
    parts = [part("wheel", "wheel", "wheel", 150, 150, rs_wheel),
             part("body", "body", "body", 260, 320, rs_body),
             part("antenna", "antenna", "antenna", 44, 80, r_antenna),
             part("head", "head", "head", 280, 200, rs_head, -10, 100),
             part("eye", "eye", "eye", 60, 60, rs_eye, extra=[extra("eye_closed", 60, 40, rs_eye_closed)]),
             part("mouth", "mouth", "mouth", 70, 30, rs_mouth, extra=[extra("mouth_open", 60, 44, rs_mouth_open)])]
    talk = att((0, "mouth"), (0.15, "mouth_open"), (0.3, "mouth"), (0.45, "mouth_open"), (0.6, "mouth"),
               (0.75, "mouth_open"), (0.9, "mouth"))
    anims = {
        "Lipsing": {"slots": {"mouth": talk}, "bones": {"head": rot((0, 0), (0.45, 3), (0.9, 0))}},
        "Idle": {"bones": {"body": mov((0, 0, 0), (0.8, 0, 8), (1.6, 0, 0)),
                           "antenna": rot((0, 0), (0.4, 10), (0.8, 0), (1.2, -10), (1.6, 0))}},
        "Happy": {"bones": {"body": mov((0, 0, 0), (0.3, 0, 30), (0.6, 0, 0), (0.9, 0, 30), (1.2, 0, 0)),
                            "head": rot((0, 0), (0.3, -8), (0.9, -8), (1.2, 0))},
                  "slots": {"eye": att((0, "eye_closed"), (1.1, "eye")), "mouth": att((0, "mouth_open"), (1.1, "mouth"))}},
        "Blink": {"slots": {"eye": att((0, "eye"), (0.3, "eye_closed"), (0.45, "eye"), (0.8, "eye"))},
                  "bones": {"head": rot((0, 0), (0.4, 2), (0.8, 0))}},
        "Idle_Front_face": {"bones": {"head": rot((0, 0), (0.5, -10), (1.5, -10), (2.0, 0)),
                                      "body": mov((0, 0, 0), (1.0, 0, 10), (2.0, 0, 0))}},
        "Look_Up": {"bones": {"head": rot((0, 0), (0.4, -20), (1.0, -20), (1.4, 0)),
                              "eye": mov((0, 0, 0), (0.4, 0, 12), (1.0, 0, 12), (1.4, 0, 0))}},
    }
    return {"bones": bones, "parts": parts, "animations": anims}


# ---------------------------------------------------------------- germs (level 7)

def germ_body(col, spikes):
    def draw(w, h):
        o = O(w, h)
        cx, cy, r = w / 2, h / 2, min(w, h) * 0.28
        out = ""
        for i in range(spikes):
            a = 2 * math.pi * i / spikes
            out += line([(cx + r * math.cos(a), cy + r * math.sin(a)), (cx + r * 1.4 * math.cos(a), cy + r * 1.4 * math.sin(a))],
                        stroke="ink", sw=o * 1.6)
            out += circle(cx + r * 1.42 * math.cos(a), cy + r * 1.42 * math.sin(a), o * 1.6, fill=col, stroke="ink", sw=o * 0.8)
        out += circle(cx, cy, r, fill=col, stroke="ink", sw=o)
        out += circle(cx - r * 0.3, cy + r * 0.35, r * 0.12, fill="white", op=0.4)
        out += path("M %s %s Q %s %s %s %s" % (f(cx - r * 0.35), f(cy + r * 0.35), f(cx), f(cy + r * 0.6), f(cx + r * 0.35),
                                               f(cy + r * 0.35)), stroke="ink", sw=o)
        return out
    return draw


def germ_eye(w, h):
    return circle(w / 2, h / 2, w * 0.45, fill="white", stroke="ink", sw=O(w, h)) + circle(w * 0.55, h * 0.55, w * 0.2, fill="ink")


def germ_eye_x(w, h):
    o = O(w, h) * 1.5
    return line([(w * 0.15, h * 0.15), (w * 0.85, h * 0.85)], stroke="ink", sw=o) + line([(w * 0.85, h * 0.15), (w * 0.15, h * 0.85)], stroke="ink", sw=o)


@figure
def germ(opt):
    col, spikes = opt["color"], opt["spikes"]
    bones = [bone("root"), bone("body", "root"), bone("eye_l", "body", -18, 14), bone("eye_r", "body", 18, 14)]
    parts = [part("body", "body", "body", 130, 130, germ_body(col, spikes)),
             part("eye_l", "eye_l", "eye", 26, 26, germ_eye, extra=[extra("eye_x", 24, 24, germ_eye_x)]),
             part("eye_r", "eye_r", "eye", 26, 26, germ_eye, extra=[extra("eye_x", 24, 24, germ_eye_x)])]
    anims = {"Animation_1": {"bones": {"body": tl(rot((0, 0), (0.3, 12), (0.6, 0), (0.9, -12), (1.2, 0)),
                                                  scl((0, 1, 1), (0.3, 1.08, 0.94), (0.6, 1, 1), (0.9, 0.94, 1.08), (1.2, 1, 1)))}},
             "Animation_2": {"bones": {"body": tl(rot((0, 0), (0.2, 25), (0.4, -25), (0.6, 0)),
                                                  scl((0, 1, 1), (0.6, 0.7, 0.7), (1.0, 0.7, 0.7)))},
                             "slots": {"eye_l": att((0, "eye_x")), "eye_r": att((0, "eye_x")),
                                       "body": col_keys("ffffffff", "9aa5b1ff")}}}
    return {"bones": bones, "parts": parts, "animations": anims}


def col_keys(a, b):
    return col((0, a), (1.0, b))
