"""Rigged figures written as skeleton JSON (3.8 style, region attachments only) with a packed
atlas and its page picture.

A figure is plain data: bones (parent first), parts (one slot and region attachment each, drawn
by a small SVG function), optional extra attachments for a slot (closed eyes, hearts), and
animations given as key lists per bone and slot. `build` lays the parts out on one page, writes
the atlas in the 3.x layout and computes the setup-pose bounds.
"""
import json
import math
from . import figures
from .svg import f

PAD = 2


class Built:
    pass


def world(bones):
    """Setup-pose world transforms (a, b, c, d, x, y) per bone, y up, rotation counter-clockwise."""
    out = {}
    for b in bones:
        r = math.radians(b.get("rotation", 0))
        sx, sy = b.get("scaleX", 1), b.get("scaleY", 1)
        la, lb, lc, ld = math.cos(r) * sx, -math.sin(r) * sy, math.sin(r) * sx, math.cos(r) * sy
        x, y = b.get("x", 0), b.get("y", 0)
        if "parent" not in b:
            out[b["name"]] = (la, lb, lc, ld, x, y)
            continue
        pa, pb, pc, pd, px, py = out[b["parent"]]
        out[b["name"]] = (pa * la + pb * lc, pa * lb + pb * ld, pc * la + pd * lc, pc * lb + pd * ld,
                          pa * x + pb * y + px, pc * x + pd * y + py)
    return out


def pack(regions, max_w):
    """Shelf packing, tallest first. Returns page width and height."""
    order = sorted(regions, key=lambda r: (-r["h"], -r["w"], r["name"]))
    x = y = shelf = 0
    width = 0
    for r in order:
        if x + r["w"] + PAD > max_w:
            x, y, shelf = 0, y + shelf + PAD, 0
        r["px"], r["py"] = x + PAD, y + PAD
        x += r["w"] + PAD
        shelf = max(shelf, r["h"])
        width = max(width, x + PAD)
    height = y + shelf + 2 * PAD
    return width, height


def num(v):
    v = round(v, 3)
    return int(v) if v == int(v) else v


def clean(obj):
    if isinstance(obj, float):
        return num(obj)
    if isinstance(obj, dict):
        return {k: clean(v) for k, v in obj.items()}
    if isinstance(obj, list):
        return [clean(v) for v in obj]
    return obj


def build(e):
    fig = figures.FIGURES[e["figure"]](e.get("options", {}))
    name = e["name"]
    bones = fig["bones"]
    regions = {}
    slots, attachments = [], {}
    for part in fig["parts"]:
        slot = {"name": part["slot"], "bone": part["bone"]}
        if part.get("hidden"):
            pass
        else:
            slot["attachment"] = part["attachment"]
        if part.get("blend"):
            slot["blend"] = part["blend"]
        slots.append(slot)
        for att in [part] + part.get("extra", []):
            key = att["attachment"]
            regions[key] = {"name": key, "w": att["w"], "h": att["h"], "draw": att["draw"]}
            a = {"x": att.get("x", 0), "y": att.get("y", 0), "width": att["w"], "height": att["h"]}
            if att.get("rotation"):
                a["rotation"] = att["rotation"]
            attachments.setdefault(part["slot"], {})[key] = a
    regs = sorted(regions.values(), key=lambda r: r["name"])
    pw, ph = pack(regs, e.get("page_width", 1024))
    # Setup-pose bounds from every slot's setup attachment.
    wt = world(bones)
    xs, ys = [], []
    for part in fig["parts"]:
        if part.get("hidden"):
            continue
        a, b, cc, d, wx, wy = wt[part["bone"]]
        r = math.radians(part.get("rotation", 0))
        for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            lx, ly = sx * part["w"] / 2, sy * part["h"] / 2
            px = part.get("x", 0) + lx * math.cos(r) - ly * math.sin(r)
            py = part.get("y", 0) + lx * math.sin(r) + ly * math.cos(r)
            xs.append(a * px + b * py + wx)
            ys.append(cc * px + d * py + wy)
    doc = {
        "skeleton": {"hash": name, "spine": "3.8.99", "x": min(xs), "y": min(ys),
                     "width": max(xs) - min(xs), "height": max(ys) - min(ys), "images": "./", "audio": ""},
        "bones": bones,
        "slots": slots,
        "skins": [{"name": "default", "attachments": attachments}],
        "animations": fig["animations"],
    }
    out = Built()
    out.json_text = json.dumps(clean(doc), indent=1, sort_keys=False) + "\n"
    lines = ["", name + ".png", "size: %d,%d" % (pw, ph), "format: RGBA8888", "filter: Linear,Linear",
             "repeat: none"]
    svg = []
    for r in regs:
        lines += [r["name"], "  rotate: false", "  xy: %d, %d" % (r["px"], r["py"]),
                  "  size: %d, %d" % (r["w"], r["h"]), "  orig: %d, %d" % (r["w"], r["h"]),
                  "  offset: 0, 0", "  index: -1"]
        svg.append('<svg x="%d" y="%d" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>' % (
            r["px"], r["py"], r["w"], r["h"], r["w"], r["h"], r["draw"](r["w"], r["h"])))
    out.atlas_text = "\n".join(lines) + "\n"
    out.page_w, out.page_h = pw, ph
    out.page_svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
                    % (pw, ph, pw, ph, "".join(svg)))
    out.bones = [b["name"] for b in bones]
    out.animations = sorted(fig["animations"])
    return out
