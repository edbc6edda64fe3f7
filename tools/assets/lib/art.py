"""The picture looks: each draws one kind of thing as flat SVG in the shared palette.

A look is called with the picture's width, height and the manifest's parameters and returns the
SVG body; `render_svg` wraps it in a document. Outlines scale with the picture so small and large
pictures read alike.
"""
import math
from .svg import (PAL, c, f, rect, circle, ellipse, poly, line, path, text, group, document, blob,
                  star, heart)

LOOKS = {}


def look(fn):
    LOOKS[fn.__name__] = fn
    return fn


def ow(w, h):
    """Outline width for a picture of this size."""
    return max(2.0, min(w, h) * 0.035)


def render_svg(w, h, p):
    fn = LOOKS[p["draw"]]
    return document(w, h, fn(w, h, p))


# ---------------------------------------------------------------- buttons and icons

def icon(kind, cx, cy, s, col="white", sw=0):
    k = dict(fill=col, stroke="ink", sw=sw)
    if kind == "play":
        return poly([(cx - s * 0.35, cy - s * 0.5), (cx + s * 0.5, cy), (cx - s * 0.35, cy + s * 0.5)], **k)
    if kind == "note":
        return (ellipse(cx - s * 0.28, cy + s * 0.32, s * 0.2, s * 0.15, **k) +
                ellipse(cx + s * 0.3, cy + s * 0.22, s * 0.2, s * 0.15, **k) +
                rect(cx - s * 0.12, cy - s * 0.5, s * 0.09, s * 0.82, **k) +
                rect(cx + s * 0.46, cy - s * 0.6, s * 0.09, s * 0.82, **k) +
                poly([(cx - s * 0.12, cy - s * 0.5), (cx + s * 0.55, cy - s * 0.6),
                      (cx + s * 0.55, cy - s * 0.42), (cx - s * 0.12, cy - s * 0.32)], **k))
    if kind == "mic":
        return (rect(cx - s * 0.2, cy - s * 0.55, s * 0.4, s * 0.7, r=s * 0.2, **k) +
                path("M %s %s Q %s %s %s %s" % (f(cx - s * 0.36), f(cy - s * 0.05), f(cx), f(cy + s * 0.6),
                                                f(cx + s * 0.36), f(cy - s * 0.05)),
                     fill="none", stroke=col, sw=s * 0.09) +
                rect(cx - s * 0.05, cy + s * 0.28, s * 0.1, s * 0.2, fill=col) +
                rect(cx - s * 0.25, cy + s * 0.46, s * 0.5, s * 0.09, r=s * 0.04, fill=col))
    if kind == "home":
        return (poly([(cx - s * 0.55, cy - s * 0.02), (cx, cy - s * 0.55), (cx + s * 0.55, cy - s * 0.02)], **k) +
                rect(cx - s * 0.38, cy - s * 0.05, s * 0.76, s * 0.55, **k) +
                rect(cx - s * 0.11, cy + s * 0.15, s * 0.22, s * 0.35, fill="ink"))
    if kind == "next":
        return poly([(cx - s * 0.45, cy - s * 0.18), (cx, cy - s * 0.18), (cx, cy - s * 0.48), (cx + s * 0.5, cy),
                     (cx, cy + s * 0.48), (cx, cy + s * 0.18), (cx - s * 0.45, cy + s * 0.18)], **k)
    if kind == "menu":
        q = s * 0.36
        return "".join(rect(cx + dx, cy + dy, q, q, r=q * 0.25, **k)
                       for dx in (-q - s * 0.05, s * 0.05) for dy in (-q - s * 0.05, s * 0.05))
    if kind == "share":
        pts = [(cx + s * 0.32, cy - s * 0.36), (cx - s * 0.32, cy), (cx + s * 0.32, cy + s * 0.36)]
        return (line(pts, stroke=col, sw=s * 0.1) +
                "".join(circle(x, y, s * 0.16, **k) for x, y in pts))
    raise KeyError(kind)


def slash(cx, cy, s):
    return (line([(cx - s * 0.5, cy - s * 0.5), (cx + s * 0.5, cy + s * 0.5)], stroke="ink", sw=s * 0.22) +
            line([(cx - s * 0.5, cy - s * 0.5), (cx + s * 0.5, cy + s * 0.5)], stroke="red", sw=s * 0.12))


@look
def button(w, h, p):
    """A round, raised button with a white icon; "off" greys it and strikes the icon through."""
    o = ow(w, h)
    r = min(w, h) / 2 - o
    col = "gray" if p.get("off") else p.get("color", "green")
    dark = {"green": "green_d", "blue": "blue_d", "orange": "red_d", "red": "red_d", "teal": "teal_d",
            "purple": "blue_d", "pink": "red_d", "yellow": "yellow_d", "gray": "gray_d"}[col]
    cx, cy = w / 2, h / 2
    s = r * 1.0
    if p.get("both_ways"):
        # Shown turned half round as well: lit from the front instead of from above, so the rim,
        # the face and its gloss are the same turned or not.
        body = ('<defs><radialGradient id="face"><stop offset="0" stop-color="white" stop-opacity="0.55"/>'
                '<stop offset="0.7" stop-color="white" stop-opacity="0"/></radialGradient></defs>')
        body += circle(cx, cy, r, fill=dark, stroke="ink", sw=o)
        body += circle(cx, cy, r - o * 1.1, fill=col, stroke="ink", sw=o * 0.6)
        body += '<circle cx="%s" cy="%s" r="%s" fill="url(#face)"/>' % (f(cx), f(cy), f(r - o * 1.4))
        body += circle(cx, cy, r - o * 2.0, stroke="white", sw=o * 0.5, op=0.35)
        return body + icon(p["icon"], cx, cy, s * 0.95, sw=o * 0.6)
    body = (circle(cx, cy + o * 0.8, r, fill=dark, stroke="ink", sw=o) +
            circle(cx, cy - o * 0.3, r - o * 0.2, fill=col, stroke="ink", sw=o) +
            ellipse(cx - r * 0.35, cy - r * 0.5, r * 0.28, r * 0.14, fill="white", op=0.45) +
            icon(p["icon"], cx, cy, s, sw=o * 0.6))
    if p.get("off"):
        body += slash(cx, cy, s * 0.9)
    return body


@look
def text_plate(w, h, p):
    """The game's title: big rounded letters with a thick outline on a leafy banner."""
    o = ow(w, h)
    body = blob(w / 2, h * 0.55, w * 0.38, h * 0.25, 9, h * 0.17, fill="leaf", stroke="ink", sw=o)
    body += blob(w / 2, h * 0.55, w * 0.38, h * 0.25, 9, h * 0.17, fill="leaf")
    size = min(h * 0.34, w * 0.86 / (0.68 * len(p["text"])))
    body += text(w / 2, h * 0.55 + size * 0.36, p["text"], size, fill="yellow", stroke="ink", sw=o * 1.6)
    for i, col in enumerate(("red", "pink", "orange")):
        body += star(w * (0.12 + 0.38 * i), h * (0.2 + 0.05 * (i % 2)), h * 0.09, h * 0.04, fill=col,
                     stroke="ink", sw=o * 0.5)
    return body


# ---------------------------------------------------------------- nature

@look
def cloud(w, h, p):
    o = ow(w, h)
    k = dict(fill="cloud", stroke="ink" if p.get("outline", True) else None, sw=o)
    body = (circle(w * 0.32, h * 0.58, h * 0.3, **k) + circle(w * 0.52, h * 0.42, h * 0.36, **k) +
            circle(w * 0.72, h * 0.58, h * 0.28, **k) + rect(w * 0.18, h * 0.56, w * 0.64, h * 0.3, r=h * 0.15, **k))
    body += (circle(w * 0.32, h * 0.58, h * 0.3 - o, fill="cloud") + circle(w * 0.52, h * 0.42, h * 0.36 - o, fill="cloud") +
             circle(w * 0.72, h * 0.58, h * 0.28 - o, fill="cloud") +
             rect(w * 0.18 + o, h * 0.56, w * 0.64 - 2 * o, h * 0.3 - o, r=h * 0.12, fill="cloud"))
    body += ellipse(w * 0.5, h * 0.78, w * 0.26, h * 0.05, fill="cloud_d")
    return body


@look
def plant(w, h, p):
    """A small potted seedling / bush, anchored at the bottom centre."""
    o = ow(w, h)
    col = p.get("color", "leaf")
    body = rect(w * 0.47, h * 0.35, w * 0.06, h * 0.6, fill="leaf_d")
    for (x, y, rx, a) in ((0.3, 0.42, 0.22, -30), (0.7, 0.36, 0.22, 30), (0.5, 0.2, 0.2, 0)):
        body += group(ellipse(0, 0, w * rx, h * 0.12, fill=col, stroke="ink", sw=o),
                      "translate(%s %s) rotate(%s)" % (f(w * x), f(h * y), f(a)))
    body += ellipse(w * 0.5, h * 0.94, w * 0.3, h * 0.05, fill="soil_d")
    if p.get("flower"):
        body += circle(w * 0.5, h * 0.13, w * 0.1, fill=p["flower"], stroke="ink", sw=o)
    return body


@look
def flower(w, h, p):
    """A single flower on a stem, anchored at the bottom centre."""
    o = ow(w, h)
    col = p.get("color", "pink")
    cx, cy, r = w / 2, h * 0.3, min(w, h * 0.6) * 0.42
    body = rect(cx - w * 0.04, cy, w * 0.08, h - cy, fill="leaf_d")
    body += group(ellipse(0, 0, w * 0.2, h * 0.07, fill="leaf", stroke="ink", sw=o * 0.7),
                  "translate(%s %s) rotate(-30)" % (f(cx - w * 0.18), f(h * 0.72)))
    for i in range(6):
        a = 2 * math.pi * i / 6
        body += circle(cx + r * 0.55 * math.cos(a), cy + r * 0.55 * math.sin(a), r * 0.42, fill=col, stroke="ink", sw=o)
    body += circle(cx, cy, r * 0.38, fill="yellow", stroke="ink", sw=o)
    return body


@look
def tree(w, h, p):
    """A round-crowned tree; "shape" picks round, pine or tall."""
    o = ow(w, h)
    shape = p.get("shape", "round")
    col = p.get("color", "leaf")
    body = rect(w * 0.42, h * 0.5, w * 0.16, h * 0.48, r=w * 0.03, fill="wood", stroke="ink", sw=o)
    if shape == "pine":
        for i, (y0, y1, ww) in enumerate(((0.04, 0.4, 0.3), (0.2, 0.6, 0.4), (0.38, 0.8, 0.48))):
            body += poly([(w * 0.5, h * y0), (w * (0.5 + ww), h * y1), (w * (0.5 - ww), h * y1)],
                         fill=col, stroke="ink", sw=o)
    else:
        cy = h * (0.34 if shape == "round" else 0.4)
        ry = h * (0.3 if shape == "round" else 0.38)
        body += blob(w * 0.5, cy, w * 0.3, ry * 0.7, 8, min(w, h) * 0.16, fill=col, stroke="ink", sw=o)
        body += blob(w * 0.5, cy, w * 0.3, ry * 0.7, 8, min(w, h) * 0.16 - o, fill=col)
        body += ellipse(w * 0.38, cy - ry * 0.35, w * 0.12, h * 0.05, fill="white", op=0.25)
        if p.get("fruit"):
            for (x, y) in ((0.35, 0.3), (0.62, 0.25), (0.5, 0.45), (0.7, 0.42), (0.3, 0.5)):
                body += circle(w * x, h * y, min(w, h) * 0.04, fill=p["fruit"], stroke="ink", sw=o * 0.5)
    return body


@look
def grass(w, h, p):
    """A tuft strip of grass blades along the bottom edge."""
    o = ow(w, h) * 0.7
    n = max(4, int(w / (h * 0.35)))
    pts = [(0, h)]
    for i in range(n):
        x0 = w * i / n
        pts += [(x0 + w / n * 0.5, h * (0.05 + 0.35 * ((i * 7) % 3) / 2)), (x0 + w / n, h * 0.7)]
    pts += [(w, h)]
    return poly(pts, fill=p.get("color", "grass"), stroke="ink", sw=o)


@look
def sand_patch(w, h, p):
    o = ow(w, h)
    body = ellipse(w / 2, h / 2, w / 2 - o, h / 2 - o, fill="sand", stroke="ink", sw=o)
    for (x, y) in ((0.3, 0.45), (0.55, 0.35), (0.7, 0.6), (0.45, 0.65)):
        body += circle(w * x, h * y, min(w, h) * 0.05, fill="sand_d")
    return body


@look
def dust_heap(w, h, p):
    """A grey-brown heap of dust with a few crumbs, clearly something to clean up."""
    o = ow(w, h)
    v = p.get("variant", 0)
    body = path("M %s %s Q %s %s %s %s Q %s %s %s %s Z" % (
        f(o), f(h - o), f(w * (0.25 + 0.05 * v)), f(h * 0.05), f(w * 0.5), f(h * 0.3),
        f(w * (0.78 - 0.04 * v)), f(h * 0.05), f(w - o), f(h - o)), fill="dust", stroke="ink", sw=o)
    for i, (x, y) in enumerate(((0.3, 0.7), (0.55, 0.62), (0.72, 0.78), (0.42, 0.85))):
        body += circle(w * x, h * y, min(w, h) * (0.05 + 0.02 * ((i + v) % 2)), fill="dust_d")
    return body


@look
def rect_fill(w, h, p):
    """A plain filled rectangle: dimmers, probes and hit areas."""
    return rect(0, 0, w, h, fill=p.get("color", "black"), op=p.get("alpha"))


@look
def ring(w, h, p):
    o = min(w, h) * 0.09
    r = min(w, h) / 2 - o
    return (circle(w / 2, h / 2, r, fill="none", stroke="ink", sw=o * 1.5) +
            circle(w / 2, h / 2, r, fill="none", stroke=p.get("color", "yellow"), sw=o))


@look
def pointing_hand(w, h, p):
    """A cartoon hand pointing up-left with its index finger. With "box" [x, y, bw, bh] the hand
    is drawn in that part of the picture, so its fingertip can sit where the game points."""
    if "box" in p:
        x, y, bw, bh = p["box"]
        return group(pointing_hand(bw, bh, {}), "translate(%s %s)" % (f(x), f(y)))
    o = ow(w, h)
    k = dict(fill="skin", stroke="ink", sw=o)
    body = group(rect(-w * 0.09, -h * 0.02, w * 0.18, h * 0.5, r=w * 0.09, **k),
                 "translate(%s %s) rotate(-30)" % (f(w * 0.3), f(h * 0.1)))
    body += rect(w * 0.3, h * 0.38, w * 0.55, h * 0.5, r=w * 0.18, **k)
    for i in range(3):
        body += rect(w * (0.42 + 0.14 * i), h * 0.32, w * 0.13, h * 0.22, r=w * 0.06, **k)
    body += rect(w * 0.55, h * 0.8, w * 0.38, h * 0.16, r=w * 0.05, fill="blue", stroke="ink", sw=o)
    return body


@look
def sparkle(w, h, p):
    """Soft white particle textures: star, dot, note, drop, puff, heart."""
    kind = p.get("shape", "star")
    col = p.get("color", "white")
    cx, cy, r = w / 2, h / 2, min(w, h) / 2
    if kind == "star":
        return circle(cx, cy, r * 0.5, fill=col, op=0.35) + star(cx, cy, r * 0.98, r * 0.28, 4, fill=col)
    if kind == "dot":
        return circle(cx, cy, r, fill=col, op=0.3) + circle(cx, cy, r * 0.6, fill=col)
    if kind == "note":
        return icon("note", cx, cy, r * 1.7, col=col)
    if kind == "drop":
        return path("M %s %s Q %s %s %s %s A %s %s 0 1 1 %s %s Q %s %s %s %s Z" % (
            f(cx), f(cy - r), f(cx + r * 0.1), f(cy - r * 0.4), f(cx + r * 0.55), f(cy + r * 0.25),
            f(r * 0.55), f(r * 0.55), f(cx - r * 0.55), f(cy + r * 0.25), f(cx - r * 0.1), f(cy - r * 0.4),
            f(cx), f(cy - r)), fill=col)
    if kind == "puff":
        return blob(cx, cy, r * 0.45, r * 0.4, 6, r * 0.4, fill=col, op=0.8)
    if kind == "heart":
        return heart(cx, cy, r * 0.8, fill=col)
    if kind == "leaf":
        return group(ellipse(0, 0, r * 0.95, r * 0.45, fill=col) + line([(-r * 0.8, 0), (r * 0.8, 0)], stroke="#cccccc", sw=r * 0.08),
                     "translate(%s %s) rotate(-30)" % (f(cx), f(cy)))
    raise KeyError(kind)


@look
def mask(w, h, p):
    """Opaque black square with a see-through hole in its centre (even-odd fill)."""
    r = p["hole"]
    d = "M0 0 H%d V%d H0 Z M%s %s a%s %s 0 1 0 %s 0 a%s %s 0 1 0 %s 0 Z" % (
        w, h, f(w / 2 - r), f(h / 2), f(r), f(r), f(2 * r), f(r), f(r), f(-2 * r))
    return '<path d="%s" fill="#000000" fill-rule="evenodd"/>' % d


@look
def ellipse_shadow_w(w, h, p):
    """A ground shadow whose width is `width` of the picture (the trimmed tree's gets smaller)."""
    k = p.get("width", 1.0)
    return ellipse(w / 2, h / 2, w / 2 * k, h / 2 * (0.6 + 0.4 * k), fill="black", op=0.22)
