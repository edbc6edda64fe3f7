#!/usr/bin/env python3
"""Poses a generated skeleton at given times of an animation and draws the poses side by side,
cut from the atlas page exactly as a runtime would, so the rig, the atlas and the motion can be
judged by eye.

    tools/assets/preview.py OUT.png "robot front" dust_clean 0 0.3 0.6 0.9
"""
import json
import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "resources")


def sample(tl, t, fields, default):
    if not tl:
        return default
    if t <= tl[0].get("time", 0):
        return tuple(tl[0].get(k, d) for k, d in zip(fields, default))
    for a, b in zip(tl, tl[1:]):
        ta, tb = a.get("time", 0), b.get("time", 0)
        if ta <= t <= tb:
            u = (t - ta) / (tb - ta) if tb > ta else 1
            if "curve" in a and isinstance(a["curve"], (int, float)):
                u = bezier(u, a["curve"], a.get("c2", 0), a.get("c3", 1), a.get("c4", 1))
            return tuple(a.get(k, d) + (b.get(k, d) - a.get(k, d)) * u for k, d in zip(fields, default))
    return tuple(tl[-1].get(k, d) for k, d in zip(fields, default))


def bezier(x, cx1, cy1, cx2, cy2):
    lo, hi = 0.0, 1.0
    for _ in range(30):
        s = (lo + hi) / 2
        bx = 3 * (1 - s) ** 2 * s * cx1 + 3 * (1 - s) * s * s * cx2 + s ** 3
        lo, hi = (s, hi) if bx < x else (lo, s)
    s = (lo + hi) / 2
    return 3 * (1 - s) ** 2 * s * cy1 + 3 * (1 - s) * s * s * cy2 + s ** 3


def pose(sk, anim, t):
    a = sk["animations"].get(anim, {}) if anim else {}
    world = {}
    for b in sk["bones"]:
        bt = a.get("bones", {}).get(b["name"], {})
        r = b.get("rotation", 0) + sample(bt.get("rotate"), t, ("angle",), (0,))[0]
        dx, dy = sample(bt.get("translate"), t, ("x", "y"), (0, 0))
        sx, sy = sample(bt.get("scale"), t, ("x", "y"), (1, 1))
        sx *= b.get("scaleX", 1)
        sy *= b.get("scaleY", 1)
        x, y = b.get("x", 0) + dx, b.get("y", 0) + dy
        rr = math.radians(r)
        la, lb, lc, ld = math.cos(rr) * sx, -math.sin(rr) * sy, math.sin(rr) * sx, math.cos(rr) * sy
        if "parent" not in b:
            world[b["name"]] = (la, lb, lc, ld, x, y)
        else:
            pa, pb, pc, pd, px, py = world[b["parent"]]
            world[b["name"]] = (pa * la + pb * lc, pa * lb + pb * ld, pc * la + pd * lc, pc * lb + pd * ld,
                                pa * x + pb * y + px, pc * x + pd * y + py)
    slots = []
    for s in sk["slots"]:
        st = a.get("slots", {}).get(s["name"], {})
        name = s.get("attachment")
        for k in st.get("attachment", []):
            if k.get("time", 0) <= t:
                name = k["name"]
        alpha = 1.0
        if st.get("color"):
            prev = st["color"][0]
            for k in st["color"]:
                if k.get("time", 0) <= t:
                    prev = k
            alpha = int(prev["color"][6:8], 16) / 255
        slots.append((s, name, alpha))
    return world, slots


def regions(atlas):
    out, cur = {}, None
    lines = [ln.rstrip() for ln in atlas.splitlines()]
    for ln in lines[1:]:
        s = ln.strip()
        if not s:
            continue
        if ":" not in s:
            cur = out.setdefault(s, {})
        elif cur is not None:
            k, v = s.split(":", 1)
            cur[k.strip()] = [x.strip() for x in v.split(",")]
    return out


def draw(name, anim, times, out):
    sk = json.load(open(os.path.join(RES, name + ".json")))
    reg = regions(open(os.path.join(RES, name + ".atlas")).read())
    import base64
    with open(os.path.join(RES, name + ".png"), "rb") as fh:
        page = "data:image/png;base64," + base64.b64encode(fh.read()).decode()
    box = sk["skeleton"]
    pad = 40
    W, H = box["width"] + 2 * pad, box["height"] + 2 * pad
    cells = []
    atts = sk["skins"][0]["attachments"]
    for i, t in enumerate(times):
        world, slots = pose(sk, anim, t)
        g = []
        for s, an, alpha in slots:
            if not an:
                continue
            at = atts[s["name"]][an]
            r = reg[at.get("path", an)]
            px, py = map(int, r["xy"])
            w, h = at["width"], at["height"]
            a, b, c, d, wx, wy = world[s["bone"]]
            rr = math.radians(at.get("rotation", 0))
            # region quad: local (x,y) + rotate; then bone; y flipped for SVG
            m = (math.cos(rr), math.sin(rr), -math.sin(rr), math.cos(rr), at.get("x", 0), at.get("y", 0))
            A = a * m[0] + b * m[1]; B = a * m[2] + b * m[3]; C = c * m[0] + d * m[1]; Dd = c * m[2] + d * m[3]
            X = a * m[4] + b * m[5] + wx; Y = c * m[4] + d * m[5] + wy
            # picture space is y down: flip y on both sides
            g.append('<g transform="matrix(%f %f %f %f %f %f)" opacity="%.2f"><svg x="%f" y="%f" width="%d" height="%d" '
                     'viewBox="%d %d %d %d"><image href="%s" x="0" y="0"/></svg></g>'
                     % (A, -C, -B, Dd, X, -Y, alpha, -w / 2, -h / 2, w, h, px, py, w, h, page))
        ox, oy = i * W + pad - box["x"], pad + box["height"] + box["y"]
        cells.append('<g transform="translate(%f %f)">%s</g><text x="%f" y="20" font-size="18" font-family="DejaVu Sans">%s %.2f</text>'
                     % (ox, oy, "".join(g), i * W + 10, anim or "setup", t))
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="100%%" height="100%%" fill="#d8e8d0"/>%s</svg>'
           % (W * len(times), H, "".join(cells)))
    subprocess.run(["rsvg-convert", "--unlimited", "-o", out], input=svg.encode(), check=True)


if __name__ == "__main__":
    draw(sys.argv[2], sys.argv[3] if sys.argv[3] != "-" else None, [float(x) for x in sys.argv[4:]] or [0], sys.argv[1])
