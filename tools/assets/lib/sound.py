"""Synthesised effects and the title loop (sox), levelled to their kind's loudness and encoded by
lame; voice lines are lib/voice.py's.

Every tool runs with fixed options (sox -R: repeatable dither and noise), so the same manifest
gives the same MP3 bytes. Sounds that the game cuts after a set time must end, trailing silence
and the MP3 decoder's start-up delay included, before the cut.
"""
import os
import tempfile

from . import loudness, mp3, voice
from .audio_io import FIT_MARGIN, RATE, encode, sox


# ---------------------------------------------------------------- effects

def synth(out, dur, *args, vol=0.8, fade=(0.005, 0.05)):
    """One synthesised layer: `args` is sox's synth argument list after the duration."""
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", out, "synth", "%.3f" % dur, *args,
        "fade", "q", fade[0], "%.3f" % dur, fade[1], "vol", vol)


def mix(out, layers, total):
    """Mix (wav, start time) layers into one file of `total` seconds."""
    tmpdir = os.path.dirname(out)
    padded = []
    for i, (wav, at) in enumerate(layers):
        p = os.path.join(tmpdir, "pad%d_%s" % (i, os.path.basename(out)))
        sox(wav, p, "pad", "%.3f" % at, "0")
        padded.append(p)
    if len(padded) == 1:
        sox(padded[0], out, "trim", "0", "%.3f" % total)
    else:
        sox("-m", *padded, out, "trim", "0", "%.3f" % total, "norm", "-2")


def notes(tmp, tag, seq, kind="pluck", vol=0.6, dur=0.25):
    """Layers for a run of notes: seq is a list of (start time, note name or Hz)."""
    layers = []
    for i, (at, n) in enumerate(seq):
        w = os.path.join(tmp, "%s%d.wav" % (tag, i))
        synth(w, dur, kind, n, vol=vol, fade=(0.002, dur * 0.8))
        layers.append((w, at))
    return layers


def fx_click(tmp, p):
    a = os.path.join(tmp, "a.wav")
    synth(a, 0.09, "sine", "%d-%d" % (p.get("f0", 900), p.get("f1", 300)), vol=0.9, fade=(0.001, 0.06))
    return [(a, 0)], 0.12


def fx_chime(tmp, p):
    base = p.get("notes", ["E6", "G6", "B6", "E7"])
    step = p.get("step", 0.07)
    seq = [(i * step + k * step * len(base), n) for k in range(p.get("repeat", 1)) for i, n in enumerate(base)]
    layers = notes(tmp, "c", seq, "sine", 0.5, p.get("ring", 0.5))
    sh = os.path.join(tmp, "sh.wav")
    total = seq[-1][0] + p.get("ring", 0.5)
    synth(sh, total, "pinknoise", "sine", "amod", "30", vol=0.05, fade=(0.01, total * 0.7))
    return layers + [(sh, 0)], total


def fx_horn(tmp, p):
    d = p.get("dur", 1.0)
    a, b = os.path.join(tmp, "a.wav"), os.path.join(tmp, "b.wav")
    synth(a, d, "sawtooth", "155", "sawtooth", "196", vol=0.5, fade=(0.05, 0.25))
    sox(a, b, "lowpass", "900", "tremolo", "6", "20")
    return [(b, 0)], d


def fx_clunk(tmp, p):
    a, b = os.path.join(tmp, "a.wav"), os.path.join(tmp, "b.wav")
    synth(a, 0.18, "brownnoise", vol=0.9, fade=(0.001, 0.15))
    synth(b, 0.25, "sine", "180-60", vol=0.9, fade=(0.001, 0.2))
    c = os.path.join(tmp, "c.wav")
    synth(c, 0.05, "square", "1200", vol=0.3, fade=(0.001, 0.04))
    return [(c, 0), (a, 0.05), (b, 0.08)], 0.4


def fx_ratchet(tmp, p):
    layers = []
    d = p.get("dur", 1.4)
    n = int(d / 0.11)
    for i in range(n):
        w = os.path.join(tmp, "r%d.wav" % i)
        synth(w, 0.04, "square", str(700 + 90 * (i % 3)), vol=0.35, fade=(0.001, 0.035))
        layers.append((w, i * 0.11))
    return layers, d


def fx_slide(tmp, p):
    d = p.get("dur", 1.2)
    a, b = os.path.join(tmp, "a.wav"), os.path.join(tmp, "b.wav")
    synth(a, d, "sine", "%d-%d" % (p.get("f0", 900), p.get("f1", 200)), vol=0.7, fade=(0.02, 0.3))
    sox(a, b, "tremolo", "7", "40")
    return [(b, 0)], d


def fx_rumble(tmp, p):
    d = p.get("dur", 2.6)
    a, b = os.path.join(tmp, "a.wav"), os.path.join(tmp, "b.wav")
    synth(a, d, "brownnoise", vol=0.8, fade=(0.1, 0.4))
    sox(a, b, "lowpass", "500", "tremolo", "9", "60")
    layers = [(b, 0)]
    for i in range(int(d / 0.4)):
        w = os.path.join(tmp, "k%d.wav" % i)
        synth(w, 0.03, "square", "300", vol=0.25, fade=(0.001, 0.02))
        layers.append((w, 0.1 + i * 0.4))
    return layers, d


def fx_water(tmp, p):
    d = p.get("dur", 1.2)
    a, b = os.path.join(tmp, "a.wav"), os.path.join(tmp, "b.wav")
    synth(a, d, "pinknoise", vol=0.7, fade=(0.05, 0.3))
    sox(a, b, "bandpass", "1200", "900", "tremolo", "13", "50")
    layers = [(b, 0)]
    for i, (at, fr) in enumerate(((0.1, "700-1400"), (0.35, "600-1300"), (0.6, "800-1600"))):
        w = os.path.join(tmp, "g%d.wav" % i)
        synth(w, 0.08, "sine", fr, vol=0.4, fade=(0.005, 0.05))
        layers.append((w, at * d / 1.2))
    return layers, d


def fx_robot_heart(tmp, p):
    layers = notes(tmp, "b", [(0, "C6"), (0.12, "G6"), (0.24, "E6"), (0.36, "C7")], "square", 0.25, 0.1)
    for i, at in enumerate((0.6, 0.8, 1.2, 1.4)):
        w = os.path.join(tmp, "h%d.wav" % i)
        synth(w, 0.14, "sine", "110-60", vol=0.9, fade=(0.002, 0.1))
        layers.append((w, at))
    return layers, 1.7


def music_loop(tmp, p):
    """A cheerful 8-bar loop: melody, bass and a soft off-beat, 110 bpm; ends where it starts."""
    beat = 60.0 / 110
    melody = ["C5", "E5", "G5", "E5", "F5", "A5", "G5", "E5", "D5", "F5", "E5", "C5", "D5", "B4", "C5", None]
    bass = ["C3", "F3", "G3", "C3"]
    layers = []
    for i, n in enumerate(melody * 2):
        if n:
            layers += notes(tmp, "m%d_" % i, [(i * beat, n)], "pluck", 0.55, beat * 0.95)
    for i, n in enumerate(bass * 2):
        for k in range(4):
            layers += notes(tmp, "b%d_%d_" % (i, k), [((i * 4 + k) * beat, n)], "triangle", 0.5, beat * 0.6)
    for i in range(32):
        layers += notes(tmp, "h%d_" % i, [((i + 0.5) * beat, "C7")], "sine", 0.05, 0.05)
    return layers, 32 * beat


def fx_buzz(tmp, p):
    d = p.get("dur", 1.2)
    a, b, c = (os.path.join(tmp, n) for n in ("a.wav", "b.wav", "c.wav"))
    synth(a, d, "square", "110", vol=0.3, fade=(0.01, 0.05))
    synth(b, d, "whitenoise", vol=0.5, fade=(0.01, 0.05))
    sox(b, c, "bandpass", "3000", "1500", "tremolo", "23", "90")
    return [(a, 0), (c, 0)], d


EFFECTS = {"buzz": fx_buzz, "click": fx_click, "chime": fx_chime, "horn": fx_horn, "clunk": fx_clunk, "ratchet": fx_ratchet,
           "slide": fx_slide, "rumble": fx_rumble, "water": fx_water, "robot_heart": fx_robot_heart,
           "music_loop": music_loop}


def effect(e, dst, tmp):
    p = e["look"]
    layers, total = EFFECTS[p["sound"]](tmp, p)
    out = os.path.join(tmp, "mix.wav")
    mix(out, layers, total)
    level = os.path.join(tmp, "level.wav")
    loudness.level(out, level, loudness.TARGETS[e["kind"]])
    encode(level, dst, 64 if e["kind"] == "music" else 48)
    if e.get("fit"):
        with open(dst, "rb") as fh:
            played = mp3.info(fh.read())[0]
        if played > e["fit"] - FIT_MARGIN:
            raise RuntimeError("%s plays %.2f s, longer than its cut at %.2f s" % (e["name"], played, e["fit"]))


def build(e, dst):
    with tempfile.TemporaryDirectory() as tmp:
        if e["kind"] == "voice":
            voice.build(e, dst, tmp)
        else:
            effect(e, dst, tmp)

