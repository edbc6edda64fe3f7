"""Scene pictures: backdrops, map sites, the robot's arm pieces and the garbage-boat level."""
import math
from .art import look, ow, icon
from .svg import (c, f, rect, circle, ellipse, poly, line, path, text, group, blob, star, heart)


def hills(w, h, top, col, amp, n, phase=0.0):
    pts = [(0, h)]
    for i in range(41):
        x = w * i / 40
        pts.append((x, top - amp * (0.5 + 0.5 * math.sin(phase + n * math.pi * i / 40))))
    pts.append((w, h))
    return poly(pts, fill=col)


@look
def farm_backdrop(w, h, p):
    """The title screen's farm: sky, sun, far hills, a red barn, a fence and a green field."""
    body = rect(0, 0, w, h, fill="sky") + rect(0, h * 0.35, w, h * 0.25, fill="sky2", op=0.6)
    body += circle(w * 0.54, h * 0.12, h * 0.07, fill="yellow") + circle(w * 0.54, h * 0.12, h * 0.1, fill="yellow", op=0.3)
    body += hills(w, h, h * 0.52, c("mount"), h * 0.12, 3, 1.0)
    body += hills(w, h, h * 0.6, c("hill_d"), h * 0.07, 4, 0.3)
    body += hills(w, h, h * 0.68, c("hill"), h * 0.05, 5, 2.0)
    # barn
    bx, by, bw, bh = w * 0.6, h * 0.47, w * 0.14, h * 0.17
    body += rect(bx, by, bw, bh, fill="red", stroke="ink", sw=4)
    body += poly([(bx - 10, by), (bx + bw / 2, by - bh * 0.5), (bx + bw + 10, by)], fill="red_d", stroke="ink", sw=4)
    body += rect(bx + bw * 0.35, by + bh * 0.45, bw * 0.3, bh * 0.55, fill="cream", stroke="ink", sw=3)
    body += line([(bx + bw * 0.35, by + bh * 0.45), (bx + bw * 0.65, by + bh)], stroke="ink", sw=3)
    body += line([(bx + bw * 0.65, by + bh * 0.45), (bx + bw * 0.35, by + bh)], stroke="ink", sw=3)
    # field and fence
    body += rect(0, h * 0.72, w, h * 0.28, fill="grass")
    for i in range(0, int(w / 40) + 1):
        x = i * 40
        body += rect(x, h * 0.66, 10, h * 0.08, fill="wood", stroke="wood_d", sw=2)
    body += rect(0, h * 0.68, w, 8, fill="wood") + rect(0, h * 0.71, w, 8, fill="wood")
    for i in range(9):
        body += ellipse(w * (0.08 + i * 0.11), h * (0.8 + 0.06 * (i % 3)), 40, 6, fill="grass_d", op=0.6)
    return body


@look
def splash(w, h, p):
    """The maker's card: a leaf badge and the maker's name on a sunny field."""
    body = rect(0, 0, w, h, fill="cream")
    body += circle(w / 2, h * 0.4, h * 0.2, fill="leaf", stroke="ink", sw=8)
    body += group(ellipse(0, 0, h * 0.07, h * 0.14, fill="yellow", stroke="ink", sw=5),
                  "translate(%s %s) rotate(35)" % (f(w / 2), f(h * 0.4)))
    body += text(w / 2, h * 0.78, p["text"], h * 0.12, fill="orange", stroke="ink", sw=8)
    return body


@look
def loading(w, h, p):
    """The loading card: no letters (it is shown mirrored), a panda face and three dots."""
    body = rect(0, 0, w, h, fill="sky") + hills(w, h, h * 0.78, c("hill"), h * 0.05, 4)
    cx, cy, r = w / 2, h * 0.42, h * 0.2
    body += circle(cx - r * 0.8, cy - r * 0.8, r * 0.35, fill="black") + circle(cx + r * 0.8, cy - r * 0.8, r * 0.35, fill="black")
    body += circle(cx, cy, r, fill="panda_w", stroke="ink", sw=6)
    for s in (-1, 1):
        body += group(ellipse(0, 0, r * 0.22, r * 0.3, fill="black"), "translate(%s %s) rotate(%d)" % (
            f(cx + s * r * 0.38), f(cy - r * 0.05), -20 * s))
        body += circle(cx + s * r * 0.36, cy - r * 0.1, r * 0.09, fill="white")
    body += ellipse(cx, cy + r * 0.3, r * 0.12, r * 0.08, fill="black")
    for i, col in enumerate(("yellow", "orange", "pink")):
        body += circle(w / 2 + (i - 1) * h * 0.1, h * 0.78, h * 0.03, fill=col, stroke="ink", sw=4)
    return body


@look
def building(w, h, p):
    """A friendly town house with windows, door and a roof (anchored at the bottom centre)."""
    o = ow(w, h)
    body = rect(w * 0.1, h * 0.38, w * 0.8, h * 0.6, fill=p.get("color", "cream"), stroke="ink", sw=o)
    body += poly([(w * 0.02, h * 0.4), (w * 0.5, h * 0.04), (w * 0.98, h * 0.4)], fill="red", stroke="ink", sw=o)
    for i in range(3):
        for j in range(2):
            body += rect(w * (0.18 + 0.24 * i), h * (0.45 + 0.2 * j), w * 0.16, h * 0.13, r=3, fill="sky2", stroke="ink", sw=o * 0.6)
    body += rect(w * 0.42, h * 0.78, w * 0.16, h * 0.2, r=w * 0.04, fill="wood", stroke="ink", sw=o * 0.8)
    body += circle(w * 0.5, h * 0.26, w * 0.06, fill="yellow", stroke="ink", sw=o * 0.6)
    return body


@look
def pipe_site(w, h, p):
    """A water tower with pipes (level 7's site), anchored at the bottom centre."""
    o = ow(w, h)
    body = rect(w * 0.25, h * 0.45, w * 0.08, h * 0.55, fill="metal_d", stroke="ink", sw=o * 0.7)
    body += rect(w * 0.67, h * 0.45, w * 0.08, h * 0.55, fill="metal_d", stroke="ink", sw=o * 0.7)
    body += rect(w * 0.18, h * 0.08, w * 0.64, h * 0.4, r=w * 0.1, fill="blue", stroke="ink", sw=o)
    body += rect(w * 0.18, h * 0.22, w * 0.64, h * 0.08, fill="blue_d")
    body += rect(w * 0.02, h * 0.72, w * 0.96, h * 0.12, r=h * 0.05, fill="metal", stroke="ink", sw=o * 0.8)
    body += rect(w * 0.44, h * 0.46, w * 0.12, h * 0.3, fill="metal", stroke="ink", sw=o * 0.7)
    body += ellipse(w * 0.9, h * 0.9, w * 0.06, h * 0.05, fill="water")
    return body


@look
def boat_site(w, h, p):
    """Level 1's site: a little boat with a funnel on a patch of river."""
    o = ow(w, h)
    body = ellipse(w / 2, h * 0.78, w * 0.48, h * 0.2, fill="water", stroke="ink", sw=o)
    body += path("M %s %s L %s %s Q %s %s %s %s Z" % (f(w * 0.15), f(h * 0.55), f(w * 0.85), f(h * 0.55),
                                                    f(w * 0.75), f(h * 0.85), f(w * 0.5), f(h * 0.83)),
                 fill="red", stroke="ink", sw=o)
    body += rect(w * 0.3, h * 0.3, w * 0.3, h * 0.26, r=6, fill="cream", stroke="ink", sw=o)
    body += rect(w * 0.63, h * 0.18, w * 0.1, h * 0.38, fill="yellow", stroke="ink", sw=o)
    body += rect(w * 0.36, h * 0.36, w * 0.08, h * 0.1, fill="sky2") + rect(w * 0.48, h * 0.36, w * 0.08, h * 0.1, fill="sky2")
    body += line([(w * 0.1, h * 0.88), (w * 0.3, h * 0.86)], stroke="white", sw=o) + \
        line([(w * 0.7, h * 0.9), (w * 0.9, h * 0.88)], stroke="white", sw=o)
    return body


# ---------------------------------------------------------------- robot arm pieces

@look
def robot_part(w, h, p):
    """Pieces of the robot's arms: shoulder, covers, the arm tube, claw and fingers."""
    o = ow(w, h)
    k = p["piece"]
    if k == "shoulder":
        # The arm's pictures hang from (68, 131) counted from the bottom left: the joint sits there.
        jx, jy = w * 0.52, h - 131
        return (rect(w * 0.1, jy - h * 0.2, w * 0.8, h * 0.42, r=w * 0.2, fill="teal", stroke="ink", sw=o) +
                circle(jx, jy, w * 0.17, fill="metal", stroke="ink", sw=o * 0.7) +
                circle(jx, jy, w * 0.06, fill="ink"))
    if k == "cover":
        return rect(o, o, w - 2 * o, h - 2 * o, r=min(w, h) * 0.4, fill=p.get("color", "metal"), stroke="ink", sw=o)
    if k == "tube":
        if h > w:  # the same tube standing upright
            return group(robot_part(h, w, p), "translate(%s 0) rotate(90)" % f(w))
        out = rect(0, h * 0.08, w, h * 0.84, r=h * 0.3, fill="metal_d", stroke="ink", sw=max(2, h * 0.08))
        out += rect(h * 0.2, h * 0.22, w - h * 0.4, h * 0.14, r=h * 0.07, fill="white", op=0.35)  # a shine along it
        for i in range(1, 12):
            out += line([(w * i / 12, h * 0.16), (w * i / 12, h * 0.84)], stroke="metal", sw=max(2, h * 0.06))
        return out
    if k == "claw":
        return (rect(w * 0.1, h * 0.1, w * 0.8, h * 0.55, r=h * 0.2, fill="teal", stroke="ink", sw=o) +
                circle(w / 2, h * 0.38, h * 0.14, fill="yellow", stroke="ink", sw=o * 0.6))
    if k == "hatch":
        return (rect(o, o, w - 2 * o, h - 2 * o, r=h * 0.2, fill="metal", stroke="ink", sw=o) +
                circle(w * 0.18, h / 2, h * 0.08, fill="yellow", stroke="ink", sw=o * 0.6) +
                line([(w * 0.35, h * 0.35), (w * 0.8, h * 0.35)], stroke="metal_d", sw=o) +
                line([(w * 0.35, h * 0.65), (w * 0.8, h * 0.65)], stroke="metal_d", sw=o))
    if k == "finger":
        return path("M %s %s L %s %s Q %s %s %s %s Z" % (f(w * 0.2), f(o), f(w * 0.8), f(o), f(w * 0.9), f(h * 0.8),
                                                        f(w * 0.3), f(h - o)), fill="metal", stroke="ink", sw=o)
    raise KeyError(k)


# ---------------------------------------------------------------- level 1: the garbage boat

@look
def river_sky(w, h, p):
    return rect(0, 0, w, h, fill="sky") + rect(0, h * 0.55, w, h * 0.45, fill="sky2") + \
        circle(w * 0.85, h * 0.2, h * 0.09, fill="yellow") + circle(w * 0.85, h * 0.2, h * 0.13, fill="yellow", op=0.3)


@look
def mountains(w, h, p):
    o = ow(w, h) * 0.6
    body = ""
    for (x, pk, col) in ((0.18, 0.05, "mount_d"), (0.5, 0.0, "mount"), (0.82, 0.1, "mount_d")):
        body += poly([(w * (x - 0.3), h), (w * x, h * pk), (w * (x + 0.3), h)], fill=col, stroke="ink", sw=o)
        body += poly([(w * (x - 0.06), h * (pk + 0.2)), (w * x, h * pk), (w * (x + 0.06), h * (pk + 0.2)),
                      (w * x, h * (pk + 0.15))], fill="white")
    return body + hills(w, h, h * 0.85, c("hill_d"), h * 0.08, 5)


@look
def river_water(w, h, p):
    """The river seen from the boat: narrow far away, wide at the front."""
    t = h * p.get("horizon", 0.0)
    body = poly([(w * 0.38, t), (w * 0.62, t), (w, t + (h - t) * 0.6), (w, h), (0, h), (0, t + (h - t) * 0.6)], fill="water")
    body += poly([(w * 0.45, t), (w * 0.55, t), (w * 0.75, h), (w * 0.25, h)], fill="water_l", op=0.35)
    return body


@look
def water_frame(w, h, p):
    """One frame of ripples on the river; `phase` 0..7 moves the ripple rows down the river."""
    ph = p["phase"] / 8.0
    body = ""
    for row in range(6):
        t = (row + ph) / 6.0
        y = h * t
        span = w * (0.1 + 0.35 * t)
        for j in range(3):
            x = w / 2 + (j - 1) * span * 0.7 + (row % 2) * span * 0.2
            body += path("M %s %s q %s %s %s 0" % (f(x - span * 0.12), f(y), f(span * 0.12), f(-8 - 8 * t), f(span * 0.24)),
                         stroke="white", sw=2 + 3 * t, op=0.7)
    return body


@look
def ripple(w, h, p):
    return (path("M %s %s q %s %s %s 0 q %s %s %s 0" % (f(w * 0.05), f(h * 0.6), f(w * 0.225), f(-h * 0.5), f(w * 0.45),
                                                       f(w * 0.225), f(h * 0.5), f(w * 0.45)),
                 stroke="white", sw=max(2, h * 0.18)))


@look
def river_bank(w, h, p):
    """Grass banks left and right of the river, rising gently towards the far shore, with reeds."""
    body = path("M 0 %s Q %s %s %s %s L %s %s L 0 %s Z" % (f(h * 0.1), f(w * 0.2), f(-h * 0.05), f(w * 0.37), f(h * 0.05),
                                                      f(w * 0.22), f(h), f(h)), fill="grass", stroke="grass_d", sw=4)
    body += path("M %s %s Q %s %s %s %s L %s %s L %s %s Z" % (f(w), f(h * 0.1), f(w * 0.8), f(-h * 0.05), f(w * 0.63), f(h * 0.05),
                                                            f(w * 0.78), f(h), f(w), f(h)), fill="grass", stroke="grass_d", sw=4)
    for x in (0.12, 0.17, 0.23, 0.77, 0.83, 0.88):
        body += line([(w * x, h * 0.75), (w * x + 4, h * 0.3)], stroke="leaf_d", sw=4) + ellipse(w * x + 4, h * 0.3, 5, 14, fill="wood_d")
    return body


@look
def front_bank(w, h, p):
    """The near riverbank framing the bottom corners, in front of everything else."""
    body = path("M 0 %s Q %s %s %s %s L 0 %s Z" % (f(h * 0.45), f(w * 0.18), f(h * 0.55), f(w * 0.22), f(h), f(h)),
                fill="grass_d", stroke="ink", sw=4)
    body += path("M %s %s Q %s %s %s %s L %s %s Z" % (f(w), f(h * 0.45), f(w * 0.82), f(h * 0.55), f(w * 0.78), f(h), f(w), f(h)),
                 fill="grass_d", stroke="ink", sw=4)
    for x in (0.03, 0.08, 0.13, 0.87, 0.92, 0.97):
        body += circle(w * x, h * 0.9, 12, fill=("pink" if x < 0.5 else "yellow"), stroke="ink", sw=2)
    return body


@look
def boat_arm(w, h, p):
    """The boat's collecting ramp: two rails and a scoop, open in the middle for the belt."""
    o = ow(w, h) * 0.6
    cx = w / 2
    body = poly([(cx - w * 0.2, h), (cx - w * 0.11, h * 0.05), (cx - w * 0.07, h * 0.05), (cx - w * 0.14, h)],
                fill="orange", stroke="ink", sw=o)
    body += poly([(cx + w * 0.2, h), (cx + w * 0.11, h * 0.05), (cx + w * 0.07, h * 0.05), (cx + w * 0.14, h)],
                 fill="orange", stroke="ink", sw=o)
    body += rect(cx - w * 0.13, 0, w * 0.26, h * 0.08, r=h * 0.03, fill="yellow", stroke="ink", sw=o)
    body += rect(w * 0.02, h * 0.84, w * 0.96, h * 0.14, r=h * 0.06, fill="red", stroke="ink", sw=o)
    return body


@look
def belt(w, h, p):
    """The conveyor belt between the rails; `phase` shifts its slats for the running frames."""
    o = ow(w, h) * 0.6
    body = poly([(w * 0.2, h), (w * 0.35, 0), (w * 0.65, 0), (w * 0.8, h)], fill="gray_d", stroke="ink", sw=o)
    for i in range(8):
        t = (i + 0.5 * p.get("phase", 0)) / 8.0
        y = h * t
        half = w * (0.15 + 0.15 * t)
        body += line([(w / 2 - half + 6, y), (w / 2 + half - 6, y)], stroke="gray", sw=max(3, h * 0.03))
    return body


@look
def ramp_floor(w, h, p):
    """The dark floor of the ramp, seen between the rails behind the belt."""
    o = ow(w, h) * 0.5
    return poly([(w * 0.1, h), (w * 0.3, 0), (w * 0.7, 0), (w * 0.9, h)], fill="blue_d", stroke="ink", sw=o)


@look
def rollers(w, h, p):
    o = ow(w, h) * 0.6
    return "".join(circle(w * x, h / 2, h * 0.4, fill="metal", stroke="ink", sw=o) for x in (0.25, 0.5, 0.75))


@look
def ship_front(w, h, p):
    """The bow of the boat in front of the ramp, seen from behind the wheel."""
    o = ow(w, h) * 0.6
    body = path("M 0 %s L %s %s Q %s %s %s 0 Q %s %s %s %s L %s %s Z" % (
        f(h * 0.2), f(w * 0.3), f(h * 0.2), f(w * 0.5), f(-h * 0.1), f(w * 0.5), f(w * 0.5), f(-h * 0.1),
        f(w * 0.7), f(h * 0.2), f(w), f(h * 0.2)), fill="none")
    body += poly([(0, h * 0.25), (w, h * 0.25), (w * 0.9, h), (w * 0.1, h)], fill="red", stroke="ink", sw=o)
    body += rect(0, h * 0.18, w, h * 0.14, r=h * 0.06, fill="cream", stroke="ink", sw=o)
    for i in range(5):
        body += circle(w * (0.2 + 0.15 * i), h * 0.6, h * 0.08, fill="sky2", stroke="ink", sw=o * 0.7)
    return body


@look
def lamp_button(w, h, p):
    """A big push button in a metal ring: dark when off, lit with a shine when on."""
    o = ow(w, h)
    on = p.get("on", False)
    col = p["color"]
    dark = {"green": "green_d", "red": "red_d"}[col]
    body = circle(w / 2, h / 2, w / 2 - o, fill="metal", stroke="ink", sw=o)
    body += circle(w / 2, h / 2 + (0 if on else -o), w * 0.32, fill=col if on else dark, stroke="ink", sw=o)
    if on:
        body += circle(w / 2, h / 2, w * 0.46, fill="none", stroke="yellow", sw=o * 0.8)
        body += ellipse(w * 0.42, h * 0.4, w * 0.1, h * 0.06, fill="white", op=0.8)
    return body


@look
def glow(w, h, p):
    return circle(w / 2, h / 2, w * 0.48, fill=p.get("color", "yellow"), op=0.25) + \
        circle(w / 2, h / 2, w * 0.36, fill=p.get("color", "yellow"), op=0.35)


@look
def lever(w, h, p):
    """A red start lever in its slot; on = pulled down."""
    o = ow(w, h)
    on = p.get("on", False)
    body = rect(w * 0.35, h * 0.05, w * 0.3, h * 0.9, r=w * 0.12, fill="gray_d", stroke="ink", sw=o)
    ky = h * (0.72 if on else 0.28)
    body += rect(w * 0.44, min(ky, h * 0.5), w * 0.12, abs(h * 0.5 - ky) + 4, fill="metal")
    body += circle(w / 2, ky, w * 0.34, fill="red" if on else "red_d", stroke="ink", sw=o)
    body += ellipse(w * 0.42, ky - w * 0.12, w * 0.1, w * 0.06, fill="white", op=0.6)
    return body


@look
def horn_handle(w, h, p):
    """The horn's pull cord: a brass horn on a rope with a wooden handle at the bottom."""
    o = ow(w, h)
    body = line([(w / 2, 0), (w / 2, h * 0.72)], stroke="wood_d", sw=o * 1.2)
    body += poly([(w * 0.2, h * 0.15), (w * 0.8, h * 0.05), (w * 0.8, h * 0.35), (w * 0.2, h * 0.25)],
                 fill="yellow", stroke="ink", sw=o)
    body += rect(w * 0.2, h * 0.72, w * 0.6, h * 0.2, r=h * 0.08, fill="wood", stroke="ink", sw=o)
    return body


@look
def wheel(w, h, p):
    """A ship's steering wheel: rim, hub and eight handles."""
    o = ow(w, h)
    cx, cy, r = w / 2, h / 2, w * 0.36
    body = ""
    for i in range(8):
        a = math.radians(i * 45)
        body += line([(cx, cy), (cx + (r + w * 0.12) * math.cos(a), cy + (r + w * 0.12) * math.sin(a))],
                     stroke="ink", sw=o * 3.2)
        body += line([(cx, cy), (cx + (r + w * 0.12) * math.cos(a), cy + (r + w * 0.12) * math.sin(a))],
                     stroke="wood", sw=o * 2)
    body += circle(cx, cy, r, fill="none", stroke="ink", sw=o * 3.2) + circle(cx, cy, r, fill="none", stroke="wood_d", sw=o * 2)
    body += circle(cx, cy, w * 0.1, fill="yellow", stroke="ink", sw=o)
    body += circle(cx, cy - r, w * 0.04, fill="red")
    return body


@look
def silencer(w, h, p):
    o = ow(w, h)
    return (rect(w * 0.25, h * 0.1, w * 0.5, h * 0.85, r=w * 0.1, fill="gray", stroke="ink", sw=o) +
            rect(w * 0.18, h * 0.02, w * 0.64, h * 0.14, r=w * 0.05, fill="gray_d", stroke="ink", sw=o))


@look
def garbage(w, h, p):
    """Garbage and junk: a bottle, a can, a bag, a paper box, a banana peel, an old shoe or a
    crumpled paper. `fill` < 1 draws it that much smaller in the middle of a padded picture."""
    k = p["item"]
    fill = p.get("fill", 1.0)
    if fill < 1.0:
        inner = garbage(w, h, dict(p, fill=1.0))
        return group(inner, "translate(%s %s) scale(%s)" % (f(w * (1 - fill) / 2), f(h * (1 - fill) / 2), f(fill)))
    o = ow(w, h)
    if k == "peel":
        return (path("M %s %s Q %s %s %s %s Q %s %s %s %s Z" % (f(w * 0.5), f(h * 0.15), f(w * 0.35), f(h * 0.5), f(w * 0.15), f(h * 0.8),
                                                              f(w * 0.5), f(h * 0.6), f(w * 0.5), f(h * 0.15)), fill="yellow", stroke="ink", sw=o) +
                path("M %s %s Q %s %s %s %s Q %s %s %s %s Z" % (f(w * 0.5), f(h * 0.15), f(w * 0.65), f(h * 0.5), f(w * 0.85), f(h * 0.8),
                                                              f(w * 0.5), f(h * 0.6), f(w * 0.5), f(h * 0.15)), fill="yellow_d", stroke="ink", sw=o) +
                ellipse(w * 0.5, h * 0.62, w * 0.12, h * 0.2, fill="cream", stroke="ink", sw=o))
    if k == "shoe":
        return (path("M %s %s L %s %s Q %s %s %s %s L %s %s Z" % (f(w * 0.15), f(h * 0.3), f(w * 0.4), f(h * 0.3), f(w * 0.5), f(h * 0.55),
                                                                f(w * 0.9), f(h * 0.6), f(w * 0.9), f(h * 0.75)), fill="brown", stroke="ink", sw=o) +
                rect(w * 0.12, h * 0.72, w * 0.8, h * 0.1, r=h * 0.04, fill="cream", stroke="ink", sw=o))
    if k == "paper":
        return (poly([(w * 0.2, h * 0.3), (w * 0.45, h * 0.18), (w * 0.75, h * 0.25), (w * 0.82, h * 0.55), (w * 0.7, h * 0.8),
                      (w * 0.35, h * 0.82), (w * 0.18, h * 0.6)], fill="white", stroke="ink", sw=o) +
                line([(w * 0.3, h * 0.4), (w * 0.6, h * 0.5), (w * 0.45, h * 0.7)], stroke="metal_d", sw=o * 0.7))
    if k == "bottle":
        return group(rect(w * 0.32, h * 0.3, w * 0.36, h * 0.6, r=w * 0.1, fill="leaf", stroke="ink", sw=o, op=0.95) +
                     rect(w * 0.42, h * 0.12, w * 0.16, h * 0.2, fill="leaf", stroke="ink", sw=o) +
                     rect(w * 0.4, h * 0.06, w * 0.2, h * 0.08, fill="red", stroke="ink", sw=o) +
                     rect(w * 0.34, h * 0.5, w * 0.32, h * 0.15, fill="cream"),
                     "rotate(25 %s %s)" % (f(w / 2), f(h / 2)))
    if k == "can":
        return group(rect(w * 0.28, h * 0.22, w * 0.44, h * 0.6, r=w * 0.06, fill="red", stroke="ink", sw=o) +
                     rect(w * 0.28, h * 0.42, w * 0.44, h * 0.14, fill="white") +
                     ellipse(w / 2, h * 0.22, w * 0.22, h * 0.05, fill="metal", stroke="ink", sw=o * 0.7),
                     "rotate(-30 %s %s)" % (f(w / 2), f(h / 2)))
    if k == "bag":
        return (path("M %s %s Q %s %s %s %s Q %s %s %s %s Q %s %s %s %s Z" % (
            f(w * 0.2), f(h * 0.35), f(w * 0.5), f(h * 0.2), f(w * 0.8), f(h * 0.35), f(w * 0.95), f(h * 0.8),
            f(w * 0.5), f(h * 0.9), f(w * 0.05), f(h * 0.8), f(w * 0.2), f(h * 0.35)), fill="purple", stroke="ink", sw=o) +
            ellipse(w * 0.35, h * 0.22, w * 0.08, h * 0.12, fill="none", stroke="ink", sw=o) +
            ellipse(w * 0.65, h * 0.22, w * 0.08, h * 0.12, fill="none", stroke="ink", sw=o))
    if k == "box":
        return group(rect(w * 0.2, h * 0.3, w * 0.6, h * 0.45, r=4, fill="wood", stroke="ink", sw=o) +
                     line([(w * 0.2, h * 0.45), (w * 0.8, h * 0.45)], stroke="wood_d", sw=o) +
                     poly([(w * 0.2, h * 0.3), (w * 0.1, h * 0.15), (w * 0.45, h * 0.2), (w * 0.5, h * 0.3)],
                          fill="sand", stroke="ink", sw=o * 0.7), "rotate(12 %s %s)" % (f(w / 2), f(h / 2)))
    raise KeyError(k)


# ---------------------------------------------------------------- level 2: water tank and garden

@look
def skyline(w, h, p):
    """Town buildings behind the garden (transparent above and below the band they stand in)."""
    o = 4
    body = ""
    base = h * p.get("base", 0.55)
    x = -20
    i = 0
    cols = ("cream", "sky2", "pink", "sand", "metal")
    while x < w:
        bw = 70 + (i * 37) % 60
        bh = h * (0.14 + ((i * 53) % 7) * 0.025)
        body += rect(x, base - bh, bw, bh + 4, r=6, fill=cols[i % 5], stroke="ink", sw=o)
        for wy in range(int((bh - 20) // 34)):
            for wx in range(int((bw - 16) // 26)):
                body += rect(x + 12 + wx * 26, base - bh + 14 + wy * 34, 14, 18, r=3, fill="sky", op=0.8)
        x += bw + 6
        i += 1
    body += rect(0, base, w, h * 0.03, fill="hill_d")
    return body


@look
def garden_ground(w, h, p):
    """The lawn the garden beds sit on, with a fence along its back edge."""
    top = h * p.get("top", 0.3)
    body = rect(0, top, w, h - top, fill="grass")
    if p.get("fence", True):
        for i in range(int(w / 36) + 1):
            body += rect(i * 36, top - 30, 12, 44, r=3, fill="white", stroke="ink", sw=2)
        body += rect(0, top - 18, w, 8, fill="white", stroke="ink", sw=2)
    else:
        body += path("M 0 %s Q %s %s %s %s T %s %s L %s %s L 0 %s Z" % (f(top + 10), f(w * 0.25), f(top - 30), f(w * 0.5), f(top + 5),
                                                                   f(w), f(top), f(w), f(top + 20), f(top + 20)), fill="grass")
    for i in range(14):
        body += ellipse(w * ((i * 0.37) % 1), top + (h - top) * ((i * 0.61) % 1), 30, 5, fill="grass_d", op=0.5)
    return body


@look
def bed(w, h, p):
    o = ow(w, h)
    return (ellipse(w / 2, h * 0.55, w / 2 - o, h * 0.42, fill="soil_d", stroke="ink", sw=o) +
            ellipse(w / 2, h * 0.5, w / 2 - 3 * o, h * 0.34, fill="soil") +
            "".join(circle(w * x, h * y, o, fill="soil_d") for x, y in ((0.3, 0.45), (0.55, 0.6), (0.7, 0.4))))


@look
def growing_plant(w, h, p):
    """Growth stages 1 (a sprout) to 5 (a flowering bush), all standing on the same spot."""
    o = ow(w, h) * 0.8
    g = p["stage"]
    base = h * 0.92
    stem = h * (0.15 + 0.12 * g)
    body = rect(w / 2 - o, base - stem, 2 * o, stem, fill="leaf_d")
    n = 1 + g
    for i in range(n):
        y = base - stem * (0.3 + 0.7 * i / max(1, n - 1)) if n > 1 else base - stem
        side = -1 if i % 2 == 0 else 1
        lw = w * (0.08 + 0.025 * g)
        body += group(ellipse(0, 0, lw, lw * 0.45, fill="leaf", stroke="ink", sw=o),
                      "translate(%s %s) rotate(%d)" % (f(w / 2 + side * lw * 0.9), f(y), -25 * side))
    if g >= 4:
        for i, (dx, dy) in enumerate(((0, 0), (-0.2, 0.12), (0.2, 0.1))[: g - 2]):
            cx, cy = w / 2 + w * dx, base - stem + h * dy
            for k in range(5):
                a = 2 * math.pi * k / 5
                body += circle(cx + math.cos(a) * w * 0.06, cy + math.sin(a) * w * 0.06, w * 0.05,
                               fill=("pink", "red", "yellow")[i], stroke="ink", sw=o * 0.6)
            body += circle(cx, cy, w * 0.035, fill="yellow")
    elif g == 3:
        body += circle(w / 2, base - stem, w * 0.06, fill="pink", stroke="ink", sw=o)
    return body


@look
def water_tank(w, h, p):
    """The water tank: a glass body (the water frames show through it) under a metal top, with a
    tap on its right side. The glass spans `glass` = [left, top, right, bottom] as fractions."""
    o = ow(w, h)
    gl, gt, gr, gb = p["glass"]
    x0, y0, x1, y1 = w * gl, h * gt, w * gr, h * gb
    body = rect(x0, y0 - h * 0.02, x1 - x0, y1 - y0 + h * 0.02, r=w * 0.12, fill="white", op=0.25)
    body += rect(x0, y0 - h * 0.02, x1 - x0, y1 - y0 + h * 0.02, r=w * 0.12, fill="none", stroke="ink", sw=o)
    body += rect(x0 + (x1 - x0) * 0.12, y0 + h * 0.04, (x1 - x0) * 0.08, (y1 - y0) * 0.7, r=4, fill="white", op=0.6)
    for i in range(1, 5):
        yy = y1 - (y1 - y0) * i / 5
        body += line([(x1 - (x1 - x0) * 0.2, yy), (x1 - o, yy)], stroke="ink", sw=o * 0.6)
    # metal top and neck up to the pump
    body += rect(x0 - o, h * 0.18, x1 - x0 + 2 * o, y0 - h * 0.18, r=w * 0.1, fill="metal", stroke="ink", sw=o)
    body += rect((x0 + x1) / 2 - w * 0.12, 0, w * 0.24, h * 0.2, fill="metal_d", stroke="ink", sw=o)
    # tap
    ty = y1 - (y1 - y0) * 0.15
    body += rect(x1, ty - h * 0.03, w - x1 - o * 2, h * 0.06, fill="metal_d", stroke="ink", sw=o * 0.8)
    body += rect(w - o * 4, ty - h * 0.03, o * 3, h * 0.09, fill="red", stroke="ink", sw=o * 0.8)
    return body


@look
def tank_water(w, h, p):
    """Water inside the tank; `frame` 1 (empty) to 32 (full)."""
    k = (p["frame"] - 1) / 31.0
    # The inside of the glass, pale, so an empty tank reads as empty (not as the grass behind it).
    body = rect(0, 0, w, h, r=w * 0.18, fill="white", op=0.8)
    if k <= 0:
        return body
    wh = h * k
    body += rect(0, h - wh, w, wh, r=min(w * 0.18, wh / 2), fill="water")
    body += rect(0, h - wh, w, min(8, wh), r=4, fill="water_l")
    return body


@look
def pump_handle(w, h, p):
    """The pump's lever on top of the tank: a post and a handle bar with a red grip."""
    o = ow(w, h)
    return (rect(w * 0.42, h * 0.3, w * 0.16, h * 0.7, fill="metal_d", stroke="ink", sw=o) +
            rect(w * 0.05, h * 0.2, w * 0.9, h * 0.16, r=h * 0.08, fill="metal", stroke="ink", sw=o) +
            rect(w * 0.02, h * 0.08, w * 0.28, h * 0.36, r=h * 0.12, fill="red", stroke="ink", sw=o))


@look
def ellipse_shadow(w, h, p):
    """A soft shadow filling the picture, or an `ellipse` [w, h] moved `shift` [right, up] from the
    picture's centre (a shadow the game places away from the foot of what casts it)."""
    ew, eh = p.get("ellipse", [w, h])
    dx, dy = p.get("shift", [0, 0])
    return ellipse(w / 2 + dx, h / 2 - dy, ew / 2, eh / 2, fill="black", op=0.25)


@look
def tank_base(w, h, p):
    o = ow(w, h)
    return rect(o, h * 0.2, w - 2 * o, h * 0.6, r=h * 0.2, fill="wood", stroke="ink", sw=o) + \
        rect(w * 0.1, h * 0.7, w * 0.12, h * 0.3, fill="wood_d") + rect(w * 0.78, h * 0.7, w * 0.12, h * 0.3, fill="wood_d")


@look
def pump_top(w, h, p):
    o = ow(w, h)
    return rect(w * 0.1, h * 0.3, w * 0.8, h * 0.6, r=h * 0.2, fill="metal_d", stroke="ink", sw=o)


@look
def shower_head(w, h, p):
    """A hand shower: a handle from the bottom-left corner to a round rose at the top right."""
    o = ow(w, h)
    body = line([(w * 0.23, h * 0.85), (w * 0.55, h * 0.45)], stroke="ink", sw=h * 0.2)
    body += line([(w * 0.23, h * 0.85), (w * 0.55, h * 0.45)], stroke="yellow", sw=h * 0.13)
    body += group(ellipse(0, 0, w * 0.24, h * 0.3, fill="metal", stroke="ink", sw=o) +
                  ellipse(0, 0, w * 0.16, h * 0.2, fill="metal_d") +
                  "".join(circle(w * dx, h * dy, o * 0.7, fill="ink") for dx in (-0.06, 0, 0.06) for dy in (-0.08, 0, 0.08)),
                  "translate(%s %s) rotate(-40)" % (f(w * 0.7), f(h * 0.32)))
    return body


@look
def hose(w, h, p):
    o = max(2, h * 0.15)
    body = rect(0, h * 0.2, w, h * 0.6, r=h * 0.3, fill="green", stroke="ink", sw=o)
    for i in range(1, int(w / 40)):
        body += line([(i * 40, h * 0.25), (i * 40, h * 0.75)], stroke="green_d", sw=o)
    return body


@look
def arrow_down(w, h, p):
    o = ow(w, h)
    return poly([(w * 0.3, o), (w * 0.7, o), (w * 0.7, h * 0.5), (w * 0.95, h * 0.5), (w * 0.5, h - o),
                 (w * 0.05, h * 0.5), (w * 0.3, h * 0.5)], fill=p.get("color", "yellow"), stroke="ink", sw=o)


@look
def clock(w, h, p):
    """A round clock face (also the watering area's probe, so it fills its square)."""
    o = ow(w, h)
    return (circle(w / 2, h / 2, w / 2 - o, fill="white", stroke="ink", sw=o) +
            line([(w / 2, h / 2), (w / 2, h * 0.22)], stroke="ink", sw=o) +
            line([(w / 2, h / 2), (w * 0.7, h / 2)], stroke="ink", sw=o))


# ---------------------------------------------------------------- level 3: the garden and the robot

@look
def flying_bird(w, h, p):
    """A little bird seen from the side; `frame` 0..8 is one wing beat."""
    o = ow(w, h)
    a = math.sin(2 * math.pi * p["frame"] / 9.0)
    body = ellipse(w * 0.45, h * 0.55, w * 0.28, h * 0.2, fill=p.get("color", "red"), stroke="ink", sw=o)
    body += circle(w * 0.72, h * 0.45, h * 0.16, fill=p.get("color", "red"), stroke="ink", sw=o)
    body += poly([(w * 0.85, h * 0.42), (w * 0.98, h * 0.48), (w * 0.85, h * 0.52)], fill="orange", stroke="ink", sw=o * 0.6)
    body += circle(w * 0.75, h * 0.42, h * 0.04, fill="ink")
    tip_y = h * (0.5 - 0.42 * a)
    body += poly([(w * 0.35, h * 0.5), (w * 0.6, h * 0.5), (w * 0.4, tip_y)], fill="white", stroke="ink", sw=o)
    body += poly([(w * 0.2, h * 0.52), (w * 0.02, h * 0.42), (w * 0.05, h * 0.65)], fill=p.get("color", "red"), stroke="ink", sw=o)
    return body


@look
def garden_front(w, h, p):
    """The garden ground in front of the robot: lawn, a path to the house and bushes at the sides."""
    top = h * p.get("top", 0.45)
    body = rect(0, top, w, h - top, fill="grass")
    body += path("M %s %s L %s %s L %s %s L %s %s Z" % (f(w * 0.47), f(top), f(w * 0.53), f(top), f(w * 0.62), f(h), f(w * 0.38), f(h)),
                 fill="sand", op=0.7)
    for x in (0.03, 0.12, 0.88, 0.97):
        body += blob(w * x, top + 10, 40, 18, 6, 22, fill="leaf_d") + blob(w * x, top + 4, 34, 14, 6, 18, fill="leaf")
    for i in range(12):
        body += ellipse(w * ((i * 0.41) % 1), top + (h - top) * ((i * 0.57) % 1), 28, 5, fill="grass_d", op=0.5)
    return body


@look
def houses(w, h, p):
    """A row of little houses behind the garden (transparent around them)."""
    o = 4
    base = h * p.get("base", 0.6)
    body = ""
    for i in range(6):
        x = w * (0.02 + i * 0.165)
        bw, bh = w * 0.13, h * (0.16 + 0.04 * (i % 3))
        body += rect(x, base - bh, bw, bh, fill=("cream", "sky2", "pink", "sand", "cream", "metal")[i], stroke="ink", sw=o)
        body += poly([(x - 8, base - bh), (x + bw / 2, base - bh - h * 0.1), (x + bw + 8, base - bh)],
                     fill=("red", "blue", "orange", "red_d", "purple", "red")[i], stroke="ink", sw=o)
        body += rect(x + bw * 0.38, base - bh * 0.45, bw * 0.24, bh * 0.45, fill="wood", stroke="ink", sw=3)
        body += rect(x + bw * 0.1, base - bh * 0.8, bw * 0.22, bh * 0.25, fill="sky", stroke="ink", sw=3)
        body += rect(x + bw * 0.68, base - bh * 0.8, bw * 0.22, bh * 0.25, fill="sky", stroke="ink", sw=3)
    return body


@look
def finger_back(w, h, p):
    """The back finger of a claw, open or closed on a piece."""
    o = ow(w, h)
    bend = 0.25 if p.get("closed") else 0.05
    return path("M %s %s L %s %s Q %s %s %s %s Z" % (f(w * 0.3), f(o), f(w * 0.7), f(o), f(w * (0.9 - bend)), f(h * 0.7),
                                                    f(w * (0.5 - bend)), f(h - o)), fill="metal", stroke="ink", sw=o)


# ---------------------------------------------------------------- level 4: dig, plant and rain

@look
def shovel(w, h, p):
    """A garden spade standing on its blade; "dirty" carries a lump of soil."""
    o = ow(w, h)
    body = rect(w * 0.44, h * 0.12, w * 0.12, h * 0.55, fill="wood", stroke="ink", sw=o)
    body += rect(w * 0.3, h * 0.04, w * 0.4, h * 0.1, r=h * 0.04, fill="red", stroke="ink", sw=o)
    body += path("M %s %s L %s %s L %s %s Q %s %s %s %s Q %s %s %s %s Z" % (
        f(w * 0.22), f(h * 0.64), f(w * 0.78), f(h * 0.64), f(w * 0.78), f(h * 0.82), f(w * 0.75), f(h * 0.97), f(w * 0.5),
        f(h * 0.98), f(w * 0.25), f(h * 0.97), f(w * 0.22), f(h * 0.82)), fill="metal", stroke="ink", sw=o)
    if p.get("dirty"):
        body += blob(w * 0.5, h * 0.7, w * 0.2, h * 0.04, 6, w * 0.1, fill="soil", stroke="ink", sw=o * 0.6)
        body += blob(w * 0.5, h * 0.7, w * 0.2, h * 0.04, 6, w * 0.1 - o * 0.6, fill="soil")
    return body


@look
def soil_patch(w, h, p):
    o = ow(w, h) * 0.6
    body = ellipse(w / 2, h / 2, w / 2 - o, h / 2 - o, fill="soil", stroke="soil_d", sw=o * 2)
    for i in range(10):
        body += circle(w * (0.15 + 0.7 * ((i * 0.37) % 1)), h * (0.3 + 0.4 * ((i * 0.61) % 1)), o * 1.5, fill="soil_d")
    return body


@look
def hole(w, h, p):
    o = ow(w, h) * 0.6
    return ellipse(w / 2, h / 2, w / 2 - o, h / 2 - o, fill="brown", stroke="soil_d", sw=o * 2) + \
        ellipse(w / 2, h * 0.58, w * 0.38, h * 0.3, fill="black", op=0.7)


@look
def sand_heap(w, h, p):
    o = ow(w, h)
    return (path("M %s %s Q %s %s %s %s Q %s %s %s %s Z" % (f(o), f(h - o), f(w * 0.3), f(h * 0.1), f(w * 0.55), f(h * 0.15),
                                                          f(w * 0.85), f(h * 0.2), f(w - o), f(h - o)), fill="soil", stroke="ink", sw=o) +
            "".join(circle(w * x, h * y, o, fill="soil_d") for x, y in ((0.3, 0.6), (0.5, 0.45), (0.7, 0.7))))


@look
def hole_fill(w, h, p):
    """The hole filling back up: `level` 1..3 of soil over the roots."""
    o = ow(w, h) * 0.6
    k = p["level"]
    body = ellipse(w / 2, h * 0.6, w * (0.3 + 0.06 * k), h * (0.2 + 0.08 * k), fill="soil", stroke="soil_d", sw=o * 2)
    for i in range(2 + 2 * k):
        body += circle(w * (0.3 + 0.4 * ((i * 0.37) % 1)), h * (0.45 + 0.3 * ((i * 0.61) % 1)), o * 1.5, fill="soil_d")
    return body


def leaf_colors(kind):
    # The pine is a deep blue-green, so it stands out from the grass it grows on.
    return {1: ("leaf", "leaf_d"), 2: ("pine", "pine_d"), 3: ("teal", "teal_d")}[kind]


@look
def sapling(w, h, p):
    """A young tree lying on its side, roots to the right (it stands up by turning 90 degrees)."""
    o = ow(w, h) * 0.8
    k = p["kind"]
    lc, ld = leaf_colors(k)
    body = ""
    if p.get("ball"):
        body += ellipse(w * 0.88, h * 0.65, w * 0.1, h * 0.3, fill="soil", stroke="ink", sw=o)
    else:
        for dy in (-0.15, 0, 0.15):
            body += line([(w * 0.88, h * 0.65), (w * 0.98, h * (0.65 + dy))], stroke="wood_d", sw=o)
    body += rect(w * 0.35, h * 0.58, w * 0.55, h * 0.14, r=h * 0.05, fill="wood", stroke="ink", sw=o)
    for (x, y, r) in ((0.2, 0.45, 0.2), (0.32, 0.3, 0.16), (0.35, 0.62, 0.15), (0.08, 0.5, 0.1)):
        body += circle(w * x, h * y, h * r * 1.3, fill=lc, stroke="ink", sw=o)
    body += circle(w * 0.22, h * 0.42, h * 0.14, fill=ld, op=0.4)
    return body


@look
def growing_tree(w, h, p):
    """The planted tree from sapling (stage 1) to a full tree (stage 5), standing on the picture's
    bottom centre; kind 1 to 3 changes the crown."""
    o = ow(w, h) * 0.7
    k, g = p["kind"], p["stage"]
    lc, ld = leaf_colors(k)
    th = h * (0.12 + 0.1 * g)
    tw = w * (0.04 + 0.018 * g)
    cr = w * (0.08 + 0.08 * g)
    # The whole crown stays inside the picture: a shorter trunk first, then a smaller crown.
    reach = 2.4 if k == 2 else 1.5  # crown height above the trunk's top, in crown radii
    margin = o * 2
    cr = min(cr, (w / 2 - margin) / (1.0 if k == 2 else 1.2))  # and inside its width
    if th + cr * reach > h - margin:
        th = max(h * 0.15, h - margin - cr * reach)
        cr = min(cr, (h - margin - th) / reach)
    body = rect(w / 2 - tw / 2, h - th, tw, th, r=tw * 0.3, fill="wood", stroke="ink", sw=o)
    cy = h - th - cr * 0.5
    if k == 2:
        for i in range(3):
            yy = cy - cr * 0.5 * i
            half = cr * (1 - 0.2 * i)
            body += poly([(w / 2, yy - cr * 0.9), (w / 2 + half, yy + cr * 0.5), (w / 2 - half, yy + cr * 0.5)],
                         fill=lc, stroke="ink", sw=o)
            # The shaded right half of each tier.
            body += poly([(w / 2, yy - cr * 0.9 + o), (w / 2 + half - o * 1.6, yy + cr * 0.5 - o * 0.6), (w / 2, yy + cr * 0.5 - o * 0.6)],
                         fill=ld, op=0.55)
    else:
        body += blob(w / 2, cy, cr * 0.75, cr * 0.55, 7, cr * 0.45, fill=lc, stroke="ink", sw=o)
        body += blob(w / 2, cy, cr * 0.75, cr * 0.55, 7, cr * 0.45 - o, fill=lc)
        body += ellipse(w / 2 - cr * 0.3, cy - cr * 0.4, cr * 0.3, cr * 0.15, fill="white", op=0.25)
        if g >= 4:
            for (dx, dy) in ((-0.4, 0.1), (0.35, -0.2), (0.1, 0.35), (0.5, 0.3), (-0.2, -0.4)):
                body += circle(w / 2 + cr * dx, cy + cr * dy, cr * 0.09, fill=("red" if k == 1 else "pink"), stroke="ink", sw=o * 0.5)
    return body


@look
def rainbow(w, h, p):
    cols = ("red", "orange", "yellow", "green", "blue", "purple")
    body = ""
    band = w * 0.045
    for i, cc in enumerate(cols):
        r = w * 0.48 - i * band
        body += path("M %s %s A %s %s 0 0 1 %s %s" % (f(w / 2 - r), f(h - 4), f(r), f(r), f(w / 2 + r), f(h - 4)),
                     stroke=cc, sw=band)
    return body


@look
def storm_sky(w, h, p):
    return rect(0, 0, w, h, fill="gray_d", op=0.85) + rect(0, h * 0.7, w, h * 0.3, fill="gray", op=0.4)


@look
def bench(w, h, p):
    o = ow(w, h)
    return (rect(w * 0.05, h * 0.15, w * 0.9, h * 0.18, r=4, fill="wood", stroke="ink", sw=o) +
            rect(w * 0.05, h * 0.45, w * 0.9, h * 0.16, r=4, fill="wood", stroke="ink", sw=o) +
            rect(w * 0.12, h * 0.55, w * 0.06, h * 0.43, fill="gray_d", stroke="ink", sw=o * 0.7) +
            rect(w * 0.82, h * 0.55, w * 0.06, h * 0.43, fill="gray_d", stroke="ink", sw=o * 0.7))


@look
def lamp(w, h, p):
    o = ow(w, h)
    return (rect(w * 0.44, h * 0.2, w * 0.12, h * 0.78, fill="gray_d", stroke="ink", sw=o) +
            circle(w / 2, h * 0.14, w * 0.3, fill="yellow", stroke="ink", sw=o) +
            rect(w * 0.25, h * 0.94, w * 0.5, h * 0.05, fill="gray_d"))


@look
def flower_pot(w, h, p):
    o = ow(w, h)
    body = poly([(w * 0.2, h * 0.55), (w * 0.8, h * 0.55), (w * 0.7, h - o), (w * 0.3, h - o)], fill="orange", stroke="ink", sw=o)
    for i, cc in enumerate(("pink", "yellow", "red")):
        x = w * (0.3 + 0.2 * i)
        body += line([(x, h * 0.55), (x, h * 0.3)], stroke="leaf_d", sw=o)
        body += circle(x, h * 0.25, w * 0.1, fill=cc, stroke="ink", sw=o * 0.7)
    return body


@look
def fountain_jet(w, h, p):
    """A spout of water arching up and to the right (shown mirrored at the left edge)."""
    o = ow(w, h)
    body = path("M %s %s Q %s %s %s %s" % (f(w * 0.1), f(h * 0.95), f(w * 0.3), f(h * 0.05), f(w * 0.9), f(h * 0.55)),
                stroke="water_d", sw=w * 0.12)
    body += path("M %s %s Q %s %s %s %s" % (f(w * 0.1), f(h * 0.95), f(w * 0.3), f(h * 0.05), f(w * 0.9), f(h * 0.55)),
                 stroke="water_l", sw=w * 0.05)
    return body + "".join(circle(w * x, h * y, w * 0.03, fill="water_l") for x, y in ((0.85, 0.7), (0.92, 0.8), (0.8, 0.85)))


@look
def bush(w, h, p):
    """A round leafy bush standing on the picture's bottom, dotted with flowers."""
    o = ow(w, h)
    body = blob(w / 2, h * 0.58, w * 0.3, h * 0.22, 8, min(w, h) * 0.2, fill="leaf", stroke="ink", sw=o)
    body += blob(w / 2, h * 0.58, w * 0.3, h * 0.22, 8, min(w, h) * 0.2 - o, fill="leaf")
    body += ellipse(w * 0.38, h * 0.4, w * 0.12, h * 0.05, fill="white", op=0.25)
    for i, (x, y) in enumerate(((0.3, 0.55), (0.55, 0.42), (0.7, 0.62), (0.45, 0.7))):
        body += circle(w * x, h * y, min(w, h) * 0.04, fill=p.get("flower", "pink"), stroke="ink", sw=o * 0.5)
    return body


# ---------------------------------------------------------------- level 5: building, helicopter, robot from behind

@look
def glass_building(w, h, p):
    """A tall office building whose glass front covers `glass` = [x0, y0, x1, y1] (fractions); its
    roof starts `top` (a fraction of the height) below the picture's top, which can stand above
    the screen."""
    o = ow(w, h) * 0.5
    gx0, gy0, gx1, gy1 = p["glass"]
    top = h * p.get("top", 0.01)
    body = rect(w * 0.06, top + h * 0.03, w * 0.88, h - top - h * 0.03, r=12, fill="sand", stroke="ink", sw=o)
    body += rect(w * 0.02, top, w * 0.96, h * 0.06, r=8, fill="red", stroke="ink", sw=o)
    cols, rows = 6, 5
    x0, y0, x1, y1 = w * gx0, h * gy0, w * gx1, h * gy1
    cw, rh = (x1 - x0) / cols, (y1 - y0) / rows
    for i in range(cols):
        for j in range(rows):
            body += rect(x0 + i * cw + 4, y0 + j * rh + 4, cw - 8, rh - 8, r=6, fill="sky2", stroke="ink", sw=o * 0.7)
            body += line([(x0 + i * cw + 12, y0 + j * rh + rh * 0.7), (x0 + i * cw + cw * 0.5, y0 + j * rh + 10)], stroke="white", sw=o)
    body += rect(w * 0.42, h * 0.9, w * 0.16, h * 0.1, fill="wood", stroke="ink", sw=o)
    return body


@look
def grime(w, h, p):
    """Brownish smudges of dirt over the glass (partly see-through), only where the robot's brush
    can wipe: `hand` [x0, y0, x1, y1] is the box the brush's centre can reach, `brush` its radius,
    `glass` [x0, y0, x1, y1] the glass it lies on (all in picture pixels)."""
    hx0, hy0, hx1, hy1 = p["hand"]
    r = p["brush"]
    gx0, gy0, gx1, gy1 = p["glass"]
    # The brush's reach is the hand's box grown by its radius (round corners), cut to the glass.
    reach = '<rect x="%s" y="%s" width="%s" height="%s" rx="%s"/>' % (
        f(hx0 - r), f(hy0 - r), f(hx1 - hx0 + 2 * r), f(hy1 - hy0 + 2 * r), f(r))
    glass = '<rect x="%s" y="%s" width="%s" height="%s"/>' % (f(gx0), f(gy0), f(gx1 - gx0), f(gy1 - gy0))
    defs = '<defs><clipPath id="glass">%s</clipPath><clipPath id="reach">%s</clipPath></defs>' % (glass, reach)
    x0, y0, x1, y1 = max(hx0 - r, gx0), max(hy0 - r, gy0), min(hx1 + r, gx1), min(hy1 + r, gy1)
    body = rect(x0, y0, x1 - x0, y1 - y0, fill="dust", op=0.35)
    n = 40
    for i in range(n):
        # A low-discrepancy spread (plastic-number sequence) keeps the smudges even, not in a line.
        x = x0 + (x1 - x0) * ((0.5 + i * 0.7548777) % 1)
        y = y0 + (y1 - y0) * ((0.5 + i * 0.5698403) % 1)
        body += blob(x, y, w * 0.06, h * 0.06, 5, min(w, h) * 0.07, fill=("dust", "dust_d", "soil")[i % 3], op=0.75)
    return defs + '<g clip-path="url(#glass)"><g clip-path="url(#reach)">%s</g></g>' % body


@look
def streak(w, h, p):
    return (path("M %s %s Q %s %s %s %s Q %s %s %s %s Z" % (f(w / 2), f(0), f(w), f(h * 0.7), f(w / 2), f(h),
                                                          f(0), f(h * 0.7), f(w / 2), f(0)), fill="water", op=0.8) +
            ellipse(w * 0.42, h * 0.7, w * 0.12, h * 0.1, fill="white", op=0.7))


@look
def bubble(w, h, p):
    o = max(2, w * 0.04)
    return (circle(w / 2, h / 2, w / 2 - o, fill="sky2", stroke="water_d", sw=o, op=0.7) +
            ellipse(w * 0.36, h * 0.34, w * 0.12, h * 0.08, fill="white"))


@look
def towel(w, h, p):
    o = ow(w, h)
    return (rect(w * 0.1, h * 0.2, w * 0.8, h * 0.6, r=w * 0.1, fill="pink", stroke="ink", sw=o) +
            line([(w * 0.15, h * 0.35), (w * 0.85, h * 0.35)], stroke="white", sw=o) +
            line([(w * 0.15, h * 0.65), (w * 0.85, h * 0.65)], stroke="white", sw=o))


@look
def remote(w, h, p):
    o = ow(w, h)
    body = rect(w * 0.1, h * 0.05, w * 0.8, h * 0.9, r=w * 0.2, fill="gray_d", stroke="ink", sw=o)
    body += rect(w * 0.45, -h * 0.1 + h * 0.05, w * 0.1, h * 0.12, fill="ink")
    for i in range(3):
        body += circle(w * (0.3 + 0.2 * i), h * 0.82, w * 0.06, fill=("yellow", "green", "blue")[i], stroke="ink", sw=o * 0.5)
    return body


@look
def street(w, h, p):
    """The pavement and street at the foot of the building, with grass strips."""
    top = h * p.get("top", 0.72)
    body = rect(0, top, w, h - top, fill="metal")
    body += rect(0, top, w, 14, fill="grass_d") + rect(0, top + (h - top) * 0.55, w, (h - top) * 0.45, fill="gray_d")
    for i in range(10):
        body += rect(w * i / 10 + 20, top + (h - top) * 0.75, 50, 8, fill="white")
    return body


@look
def water_jet(w, h, p):
    """The helicopter's water jet, streaming to the right; `phase` 0..2 shifts its droplets."""
    ph = p.get("phase", 0)
    body = path("M 0 %s Q %s %s %s %s L %s %s Q %s %s 0 %s Z" % (f(h * 0.4), f(w * 0.5), f(h * 0.3), f(w), f(h * 0.1), f(w), f(h * 0.9),
                                                              f(w * 0.5), f(h * 0.7), f(h * 0.6)), fill="water", op=0.85)
    for i in range(5):
        x = w * ((0.15 + 0.2 * i + 0.07 * ph) % 1)
        body += circle(x, h * (0.5 + 0.2 * ((i + ph) % 2 - 0.5)), h * 0.08, fill="white", op=0.8)
    return body


# ---------------------------------------------------------------- level 6: trimming the tree

# Wild branches of the overgrown crown, in the order the trimmer takes them (angle in degrees,
# counter-clockwise from the right, seen in the picture).
SPIKES = [100, 125, 145, 168, 190, 209, 229, 250, 323, 340, 10, 26]


@look
def shaggy_crown(w, h, p):
    """The tree's crown: a round crown with wild branches sticking out; `trimmed` of them (in the
    order the trimmer cuts) are gone, and at 12 the crown is neat."""
    o = ow(w, h) * 0.6
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.3
    body = ""
    for i, a in enumerate(SPIKES):
        if i < p.get("trimmed", 0):
            continue
        rad = math.radians(a)
        tip = (cx + math.cos(rad) * r * 1.42, cy - math.sin(rad) * r * 1.42)
        body += line([(cx + math.cos(rad) * r * 0.8, cy - math.sin(rad) * r * 0.8), tip], stroke="wood_d", sw=o * 2.2)
        body += blob(tip[0], tip[1], r * 0.16, r * 0.12, 5, r * 0.14, fill="leaf_d", stroke="ink", sw=o)
        body += blob(tip[0], tip[1], r * 0.16, r * 0.12, 5, r * 0.14 - o, fill="leaf_d")
    body += blob(cx, cy, r * 0.8, r * 0.75, 9, r * 0.35, fill="leaf", stroke="ink", sw=o)
    body += blob(cx, cy, r * 0.8, r * 0.75, 9, r * 0.35 - o, fill="leaf")
    body += ellipse(cx - r * 0.35, cy - r * 0.45, r * 0.3, r * 0.15, fill="white", op=0.25)
    return body


@look
def tree_piece(w, h, p):
    """Finishing touches on the trimmed tree: a leafy ball, apples, blossoms or a bird's nest."""
    o = ow(w, h)
    k = p["piece"]
    if k == "ball":
        return blob(w / 2, h / 2, w * 0.25, h * 0.22, 7, min(w, h) * 0.2, fill="leaf", stroke="ink", sw=o) + \
            blob(w / 2, h / 2, w * 0.25, h * 0.22, 7, min(w, h) * 0.2 - o, fill="leaf")
    if k in ("apples", "blossoms"):
        col = "red" if k == "apples" else "pink"
        return "".join(circle(w * x, h * y, min(w, h) * 0.12, fill=col, stroke="ink", sw=o * 0.7)
                       for x, y in ((0.25, 0.3), (0.7, 0.25), (0.5, 0.6), (0.2, 0.75), (0.8, 0.7)))
    if k == "nest":
        return (ellipse(w / 2, h * 0.65, w * 0.42, h * 0.22, fill="wood", stroke="ink", sw=o) +
                "".join(ellipse(w * x, h * 0.52, w * 0.1, h * 0.12, fill="sky2", stroke="ink", sw=o * 0.6) for x in (0.38, 0.5, 0.62)))
    raise KeyError(k)


@look
def trunk(w, h, p):
    o = ow(w, h)
    return (poly([(w * 0.3, 0), (w * 0.7, 0), (w * 0.8, h * 0.9), (w * 0.98, h), (w * 0.02, h), (w * 0.2, h * 0.9)],
                 fill="wood", stroke="ink", sw=o) +
            line([(w * 0.45, h * 0.2), (w * 0.5, h * 0.6)], stroke="wood_d", sw=o))


@look
def rock(w, h, p):
    o = ow(w, h)
    col = p.get("color", "gray")
    return (path("M %s %s Q %s %s %s %s Q %s %s %s %s Q %s %s %s %s Z" % (
        f(o), f(h - o), f(w * 0.1), f(h * 0.2), f(w * 0.45), f(h * 0.15), f(w * 0.85), f(h * 0.1), f(w - o), f(h * 0.6),
        f(w * 0.98), f(h - o), f(o), f(h - o)), fill=col, stroke="ink", sw=o) +
        ellipse(w * 0.35, h * 0.4, w * 0.12, h * 0.08, fill="white", op=0.35))


@look
def pole(w, h, p):
    o = max(2, w * 0.12)
    return rect(w * 0.25, 0, w * 0.5, h, r=w * 0.2, fill="metal_d", stroke="ink", sw=o) + \
        "".join(rect(w * 0.2, y, w * 0.6, 8, fill="yellow") for y in range(40, h, 120))


@look
def robot_arm_hang(w, h, p):
    """A robot arm hanging from its top (the shoulder) with a gripping hand at the bottom."""
    o = ow(w, h)
    return (circle(w / 2, w * 0.35, w * 0.32, fill="teal", stroke="ink", sw=o) +
            rect(w * 0.32, w * 0.35, w * 0.36, h - w * 0.9, fill="metal_d", stroke="ink", sw=o) +
            circle(w / 2, h - w * 0.4, w * 0.34, fill="teal", stroke="ink", sw=o))


@look
def cutter_head(w, h, p):
    o = ow(w, h)
    return (rect(w * 0.2, h * 0.35, w * 0.6, h * 0.6, r=w * 0.12, fill="orange", stroke="ink", sw=o) +
            rect(w * 0.4, 0, w * 0.2, h * 0.4, fill="metal_d", stroke="ink", sw=o) +
            circle(w * 0.5, h * 0.62, w * 0.1, fill="ink"))


@look
def saw_blade(w, h, p):
    o = ow(w, h) * 0.6
    pts = []
    for i in range(32):
        a = 2 * math.pi * i / 32
        r = w * (0.48 if i % 2 == 0 else 0.4)
        pts.append((w / 2 + r * math.cos(a), h / 2 + r * math.sin(a)))
    return poly(pts, fill="metal", stroke="ink", sw=o) + circle(w / 2, h / 2, w * 0.12, fill="red", stroke="ink", sw=o)


# ---------------------------------------------------------------- level 7: pipes, net, germs

# The path the dirt and germs float along, in design units; the pipe pictures are drawn around it.
PIPE_PATH = [(959, 590), (902, 520), (834, 513), (896, 307), (511, 307), (477, 502), (170, 495), (79, 126), (85, 48)]
PIPE_PIC = (619, 359, 1200, 640)   # centre and size of the main pipe pictures


def pipe_points(w, h):
    cx, cy, pw, ph = PIPE_PIC
    return [(x - cx + w / 2, (cy - y) + h / 2) for x, y in PIPE_PATH[1:]]


@look
def pipes(w, h, p):
    """The pipe network (its back or its upper rim), drawn along the items' path."""
    pts = pipe_points(w, h)
    part = p.get("part", "back")
    if part == "back":
        return line(pts, stroke="ink", sw=92) + line(pts, stroke="gray", sw=84) + line(pts, stroke="water_d", sw=56, op=0.6)
    if part == "up":
        return line(pts, stroke="metal", sw=16, op=0.9) + "".join(circle(x, y, 50, fill="none", stroke="ink", sw=4) for x, y in pts[1:-1])
    if part == "shadow":
        return group(line(pts, stroke="black", sw=96, op=0.15), "translate(12 14)")
    if part == "flow":
        out = ""
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            n = int(math.hypot(x1 - x0, y1 - y0) / 60)
            for i in range(n):
                t = (i + 0.5) / max(1, n)
                out += ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 12, 6, fill="water_l", op=0.8)
        return out
    if part == "spray":
        # the stopper's spray falls into the pipe on the left, where the germs are hit (x < 302)
        sx, sy = 335 - PIPE_PIC[0] + w / 2, PIPE_PIC[1] - 560 + h / 2
        return "".join(circle(sx + dx, sy + dy, r, fill="white", op=0.7) for dx, dy, r in
                       ((-60, 0, 24), (-20, -20, 30), (20, 5, 26), (-40, 40, 22), (0, 30, 28), (-90, 30, 18), (40, 40, 16)))
    raise KeyError(part)


@look
def wall(w, h, p):
    """The tiled wall behind the pipes."""
    body = rect(0, 0, w, h, fill="#d9eef7")
    for j in range(0, h, 64):
        for i in range(-(j // 64 % 2) * 32, w, 64):
            body += rect(i + 2, j + 2, 60, 60, r=6, fill="#c6e4f1")
    return body + rect(0, h * 0.9, w, h * 0.1, fill="metal_d")


@look
def pipe_end(w, h, p):
    """The pipe the water comes from, opening to the lower left."""
    o = ow(w, h)
    return (rect(w * 0.2, h * 0.2, w * 0.8, h * 0.45, r=h * 0.1, fill="gray", stroke="ink", sw=o) +
            ellipse(w * 0.2, h * 0.42, w * 0.1, h * 0.3, fill="gray_d", stroke="ink", sw=o))


@look
def net(w, h, p):
    """The trash net: a frame with a mesh (the middle, the back hit area or the front rim)."""
    o = ow(w, h)
    k = p.get("part", "middle")
    if k == "front":
        return rect(o, h * 0.1, w - 2 * o, h * 0.12, r=h * 0.06, fill="orange", stroke="ink", sw=o)
    if k == "back":
        # Where the net catches, inside the pipe: a faint mesh, so it never reads as a second net.
        body = rect(w * 0.1, 0, w * 0.8, h, r=w * 0.1, fill="white", op=0.15)
        for i in range(1, 6):
            body += line([(w * 0.1, h * i / 6), (w * 0.9, h * i / 6)], stroke="white", sw=o * 0.5, op=0.35)
        return body
    body = rect(w * 0.1, 0, w * 0.8, h, r=w * 0.1, fill="none", stroke="ink", sw=o * 1.5)
    for i in range(1, 6):
        body += line([(w * 0.1, h * i / 6), (w * 0.9, h * i / 6)], stroke="white", sw=o * 0.6)
        body += line([(w * (0.1 + 0.8 * i / 6), 0), (w * (0.1 + 0.8 * i / 6), h)], stroke="white", sw=o * 0.6)
    body += rect(w * 0.1, 0, w * 0.8, h, r=w * 0.1, fill="none", stroke="orange", sw=o)
    return body


@look
def stopper(w, h, p):
    """The germ stopper: a spray tank on a bracket with a nozzle pointing down."""
    o = ow(w, h)
    return (rect(w * 0.15, h * 0.05, w * 0.7, h * 0.65, r=w * 0.2, fill="purple", stroke="ink", sw=o) +
            rect(w * 0.4, h * 0.68, w * 0.2, h * 0.3, fill="metal_d", stroke="ink", sw=o) +
            circle(w * 0.5, h * 0.35, w * 0.15, fill="white", stroke="ink", sw=o * 0.7) +
            line([(w * 0.43, h * 0.35), (w * 0.57, h * 0.35)], stroke="green", sw=o) +
            line([(w * 0.5, h * 0.28), (w * 0.5, h * 0.42)], stroke="green", sw=o))


@look
def pill_button(w, h, p):
    o = ow(w, h)
    on = p.get("on", False)
    col = p.get("color", "green")
    return (rect(o, h * 0.3, w - 2 * o, h * 0.65, r=h * 0.2, fill="gray_d", stroke="ink", sw=o) +
            rect(w * 0.15, h * (0.25 if on else 0.05), w * 0.7, h * 0.5, r=h * 0.2, fill=col if on else "gray",
                 stroke="ink", sw=o))


@look
def switch_board(w, h, p):
    o = ow(w, h)
    return (rect(o, o, w - 2 * o, h - 2 * o, r=w * 0.1, fill="yellow", stroke="ink", sw=o) +
            poly([(w * 0.3, h * 0.2), (w * 0.55, h * 0.2), (w * 0.45, h * 0.45), (w * 0.62, h * 0.45), (w * 0.35, h * 0.85),
                  (w * 0.42, h * 0.55), (w * 0.28, h * 0.55)], fill="ink"))


@look
def power_line(w, h, p):
    """The power line across the left pipe: a cable, with sparks when the current is on."""
    o = ow(w, h)
    body = rect(0, h * 0.42, w, h * 0.16, r=h * 0.08, fill="ink")
    if p.get("on"):
        pts = [(w * i / 10, h * (0.5 + (0.35 if i % 2 else -0.35))) for i in range(11)]
        body += line(pts, stroke="yellow", sw=o * 1.2) + line(pts, stroke="white", sw=o * 0.4)
    return body


@look
def tub(w, h, p):
    o = ow(w, h)
    k = p["part"]
    if k == "back":
        return ellipse(w / 2, h * 0.3, w * 0.46, h * 0.18, fill="gray_d", stroke="ink", sw=o)
    if k == "front":
        return path("M %s %s L %s %s Q %s %s %s %s Z" % (f(w * 0.04), f(h * 0.3), f(w * 0.96), f(h * 0.3), f(w * 0.9), f(h),
                                                        f(w * 0.1), f(h)), fill="blue", stroke="ink", sw=o)
    if k == "water":
        level = p["level"]
        col = {1: "dust", 2: "water_d", 3: "water"}[level]
        return ellipse(w / 2, h * 0.32, w * 0.42, h * 0.14, fill=col)
    raise KeyError(k)


@look
def falling_water(w, h, p):
    """Water falling from a pipe end; `state` 1 muddy trickle, 2 flowing, 3 clean and strong."""
    k = p.get("state", 2)
    col = {1: "dust", 2: "water_d", 3: "water"}[k]
    ww = w * (0.2 + 0.1 * k)
    return rect(w / 2 - ww / 2, 0, ww, h, r=ww / 2, fill=col, op=0.85) + \
        "".join(ellipse(w / 2 + (i - 1) * ww * 0.3, h * (0.3 + 0.2 * i), ww * 0.1, h * 0.06, fill="white", op=0.7) for i in range(3))


@look
def ripple_blob(w, h, p):
    return ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2, fill="white", op=0.8)


@look
def bowl(w, h, p):
    o = ow(w, h)
    k = p["part"]
    if k == "back":
        return ellipse(w / 2, h * 0.35, w * 0.46, h * 0.2, fill="green_d", stroke="ink", sw=o)
    return path("M %s %s L %s %s Q %s %s %s %s Z" % (f(w * 0.04), f(h * 0.35), f(w * 0.96), f(h * 0.35), f(w * 0.85), f(h * 0.98),
                                                    f(w * 0.15), f(h * 0.98)), fill="green", stroke="ink", sw=o) + \
        rect(w * 0.3, h * 0.55, w * 0.4, h * 0.12, r=4, fill="white", op=0.6)


@look
def pipe_ring(w, h, p):
    o = ow(w, h)
    return rect(o, o, w - 2 * o, h - 2 * o, r=w * 0.2, fill=p.get("color", "orange"), stroke="ink", sw=o) + \
        circle(w / 2, h * 0.25, w * 0.1, fill="ink") + circle(w / 2, h * 0.75, w * 0.1, fill="ink")
