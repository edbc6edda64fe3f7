"""Small SVG writing helpers and the one palette every picture uses."""

PAL = {
    "ink": "#3b2f4a", "white": "#ffffff", "cream": "#fff6e0",
    "sky": "#8fd3f4", "sky2": "#c4ecfc", "cloud": "#ffffff", "cloud_d": "#dcecf7",
    "grass": "#7cc95a", "grass_d": "#4fa33f", "leaf": "#5cb85c", "leaf_d": "#3d8f45",
    "hill": "#9fd86b", "hill_d": "#6fbf55", "mount": "#8ba7c9", "mount_d": "#6f8db3",
    "soil": "#b07a4a", "soil_d": "#8a5a33", "sand": "#f1d48a", "sand_d": "#d9b866",
    "water": "#4fb3e8", "water_d": "#2f8fcf", "water_l": "#a9e0fa",
    "red": "#ef5350", "red_d": "#c73b3b", "orange": "#ffa53b", "yellow": "#ffd93b",
    "yellow_d": "#f2b705", "pink": "#ff8fb1", "purple": "#9b7ede", "blue": "#4a90e2",
    "blue_d": "#2f6fbf", "teal": "#34c3b5", "teal_d": "#1f9a8e", "green": "#5cc25c",
    "green_d": "#3a9a3a", "gray": "#9aa5b1", "gray_d": "#5f6b78", "metal": "#cfd8e0",
    "metal_d": "#a3b0bc", "brown": "#8d5a3b", "wood": "#c48a52", "wood_d": "#9a6636",
    "black": "#2b2b33", "panda_w": "#fbfbf7", "skin": "#ffd1a8", "dust": "#a08a70",
    "dust_d": "#7d6a55", "pine": "#2f8a5b", "pine_d": "#1e6141",
}


def c(name):
    """Palette colour by name; a literal #rrggbb passes through."""
    return name if name.startswith("#") or name == "none" else PAL[name]


def f(v):
    """Numbers in a fixed short form, so the SVG text (and the PNG) is stable."""
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def style(fill="none", stroke=None, sw=0, op=None, extra=""):
    s = 'fill="%s"' % c(fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (c(stroke), f(sw))
    if op is not None:
        s += ' opacity="%s"' % f(op)
    return s + extra


def rect(x, y, w, h, r=0, **k):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>' % (f(x), f(y), f(w), f(h), f(r), style(**k))


def circle(cx, cy, r, **k):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), style(**k))


def ellipse(cx, cy, rx, ry, **k):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), style(**k))


def poly(pts, **k):
    return '<polygon points="%s" %s/>' % (" ".join("%s,%s" % (f(x), f(y)) for x, y in pts), style(**k))


def line(pts, **k):
    k.setdefault("fill", "none")
    return '<polyline points="%s" %s/>' % (" ".join("%s,%s" % (f(x), f(y)) for x, y in pts), style(**k))


def path(d, **k):
    return '<path d="%s" %s/>' % (d, style(**k))


def text(x, y, s, size, **k):
    extra = ' font-family="DejaVu Sans" font-weight="bold" font-size="%s" text-anchor="middle"' % f(size)
    k["extra"] = k.get("extra", "") + extra + ' paint-order="stroke"'
    return '<text x="%s" y="%s" %s>%s</text>' % (f(x), f(y), style(**k), s)


def group(body, tf=""):
    return '<g transform="%s">%s</g>' % (tf, body) if tf else "<g>%s</g>" % body


def document(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (w, h, w, h, body))


def blob(cx, cy, rx, ry, n, bump, **k):
    """A cloud/bush outline: n round bumps around an ellipse."""
    import math
    parts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        parts.append(circle(cx + rx * math.cos(a), cy + ry * math.sin(a), bump, **k))
    parts.append(ellipse(cx, cy, rx, ry, **k))
    return "".join(parts)


def star(cx, cy, r1, r2, n=5, rot=-90, **k):
    import math
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + 180.0 * i / n)
        r = r1 if i % 2 == 0 else r2
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts, **k)


def heart(cx, cy, s, **k):
    d = ("M %s %s C %s %s %s %s %s %s C %s %s %s %s %s %s Z" % (
        f(cx), f(cy + s * 0.9),
        f(cx - s * 1.3), f(cy + s * 0.1), f(cx - s * 0.8), f(cy - s * 1.0), f(cx), f(cy - s * 0.35),
        f(cx + s * 0.8), f(cy - s * 1.0), f(cx + s * 1.3), f(cy + s * 0.1), f(cx), f(cy + s * 0.9)))
    return path(d, **k)
