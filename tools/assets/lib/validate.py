"""Checks what the generator wrote against what the manifest promises, with the standard library
only: PNG header and size, plist structure and keys, skeleton bones, animations and atlas
regions, and how long each MP3 plays against the cut the game gives it."""
import json
import os
import plistlib
import struct

from . import mp3

PLIST_KEYS = ("maxParticles", "particleLifespan", "duration", "emitterType", "textureFileName",
              "startParticleSize", "blendFuncSource", "blendFuncDestination")


def png_size(path):
    with open(path, "rb") as fh:
        head = fh.read(33)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    w, h, depth, ctype = struct.unpack(">IIBB", head[16:26])
    return w, h, depth, ctype


def atlas_regions(text):
    names, page = [], None
    lines = text.splitlines()
    for i, ln in enumerate(lines):
        s = ln.strip()
        if not s or ":" in s:
            continue
        if page is None:
            page = s
        else:
            names.append(s)
    return page, names


def entry(e, out):
    probs = []
    name = e["name"]
    try:
        if e["kind"] == "picture":
            w, h, depth, ctype = png_size(os.path.join(out, name))
            if [w, h] != e["size"]:
                probs.append("%s is %dx%d, manifest says %dx%d" % (name, w, h, *e["size"]))
            if ctype != 6:
                probs.append("%s has no alpha channel" % name)
        elif e["kind"] == "particle":
            with open(os.path.join(out, name), "rb") as fh:
                d = plistlib.load(fh)
            for k in PLIST_KEYS:
                if k not in d:
                    probs.append("%s lacks %s" % (name, k))
            if not os.path.exists(os.path.join(out, d.get("textureFileName", ""))):
                probs.append("%s names a missing texture %s" % (name, d.get("textureFileName")))
        elif e["kind"] == "skeleton":
            with open(os.path.join(out, name + ".json"), encoding="utf-8") as fh:
                sk = json.load(fh)
            bones = {b["name"] for b in sk["bones"]}
            anims = set(sk["animations"])
            for b in e.get("bones", []):
                if b not in bones:
                    probs.append("%s lacks bone %s" % (name, b))
            for a in e.get("animations", []):
                if a not in anims:
                    probs.append("%s lacks animation %s" % (name, a))
            with open(os.path.join(out, name + ".atlas"), encoding="utf-8") as fh:
                page, regions = atlas_regions(fh.read())
            if page != name + ".png":
                probs.append("%s.atlas names page %s" % (name, page))
            for skin in sk["skins"]:
                for slot, atts in skin["attachments"].items():
                    for key, a in atts.items():
                        if a.get("path", key) not in regions:
                            probs.append("%s: attachment %s has no atlas region" % (name, key))
            pw, ph, _, _ = png_size(os.path.join(out, name + ".png"))
            with open(os.path.join(out, name + ".atlas"), encoding="utf-8") as fh:
                if ("size: %d,%d" % (pw, ph)) not in fh.read():
                    probs.append("%s.atlas page size differs from its PNG" % name)
        else:
            with open(os.path.join(out, name), "rb") as fh:
                played, _, rate = mp3.info(fh.read())
            if e.get("fit") and played > e["fit"] - 0.05:
                probs.append("%s plays %.2f s, past its cut at %.2f s" % (name, played, e["fit"]))
            if e.get("max") and played > e["max"]:
                probs.append("%s plays %.2f s, longer than %.2f s" % (name, played, e["max"]))
    except (OSError, ValueError, KeyError, json.JSONDecodeError, plistlib.InvalidFileException) as x:
        probs.append("%s: %s" % (name, x))
    return probs


def describe(name, out):
    p = os.path.join(out, name)
    if name.endswith(".png"):
        w, h, _, _ = png_size(p)
        return "%d x %d" % (w, h)
    if name.endswith(".mp3"):
        with open(p, "rb") as fh:
            return "%.2f s" % mp3.info(fh.read())[0]
    if name.endswith(".json"):
        with open(p, encoding="utf-8") as fh:
            sk = json.load(fh)
        return "%d bones; animations %s" % (len(sk["bones"]), ", ".join(sorted(sk["animations"])))
    if name.endswith(".atlas"):
        with open(p, encoding="utf-8") as fh:
            return "%d regions" % len(atlas_regions(fh.read())[1])
    if name.endswith(".plist"):
        with open(p, "rb") as fh:
            d = plistlib.load(fh)
        return "%d particles, texture %s" % (d["maxParticles"], d["textureFileName"])
    return ""
