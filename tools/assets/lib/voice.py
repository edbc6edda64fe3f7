"""Voice lines: flite's "rms" US English voice, slow and calm for a young child, fitted to the
game's cut, levelled to one loudness and encoded by lame.

Why this voice: of Debian's voices (festival's HTS and diphone voices, flite's five, espeak-ng;
Debian has no mbrola), rms kept a speech recogniser's word error rate lowest once slowed to a
child's pace (tools/assets/README.md has the figures). festival's HTS voice is as clear at its
own pace, but that pace is over 3 words a second, and slowed down its words smear.

Each phrase (up to a comma or a sentence's end) is spoken on its own, and the phrases are joined
by a pause, longer after a sentence than at a comma: a child's pace comes from the pauses
before the words are drawn out. A line
faster than RATE words per second is spoken more slowly (flite's duration stretch, which keeps
the pitch), as far as its cut allows; a line that does not fit before its cut is spoken faster
until it does, the stretch first, then a pitch-keeping tempo. The silence before and after the
words (PAD; a listener, and a recogniser, needs a moment to settle) shrinks for a tight cut
before the words are hurried. Words per second count from the first to the last sound.
"""
import os
import re
import subprocess

from . import loudness, mp3
from .audio_io import FIT_MARGIN, MP3_DELAY, RATE as SAMPLE_RATE, duration, encode, sox

VOICE = "rms"
RATE = 2.8        # words per second at most, wherever the cut allows
SLOWEST = 0.6     # relative speed below which words drag
FASTEST = 1.35    # relative speed above which a tempo change takes over
GAP = 0.8         # seconds between sentences
COMMA_GAP = 0.35  # seconds at a comma
PAD, MIN_PAD = 0.25, 0.04  # seconds of silence before and after the words
BITRATE = 64      # below this the recogniser loses consonants
TRIM = ("silence", "1", "0.02", "0.3%", "reverse", "silence", "1", "0.02", "0.3%", "reverse")


def words_of(text):
    return len(re.findall(r"[A-Za-z0-9']+", text))


def phrases(text):
    """[(phrase, seconds of silence after it)]: the line cut at its sentence ends and commas."""
    out = []
    for m in re.finditer(r"[^.!?,]+[.!?,]*", text):
        p = m.group(0).strip()
        if p:
            out.append((p, COMMA_GAP if p.endswith(",") else GAP))
    return out


def pauses(text):
    return sum(g for _, g in phrases(text)[:-1])


def say(text, speed, wav):
    """One sentence at `speed` (1 = the voice's own pace), silence trimmed, at SAMPLE_RATE."""
    raw = wav + ".raw.wav"
    subprocess.run(["flite", "-voice", VOICE, "--setf", "duration_stretch=%.4f" % (1 / speed), "-t", text, "-o", raw],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    sox(raw, "-r", SAMPLE_RATE, "-c", "1", "-b", "16", wav, *TRIM)
    return duration(wav)


def speak(text, speed, wav, tmp):
    """The whole line: its phrases at `speed`, with their pauses. Returns the spoken seconds."""
    seq = []
    for i, (p, gap) in enumerate(phrases(text)):
        part = os.path.join(tmp, "s%d.wav" % i)
        say(p, speed, part)
        if seq:
            seq.append(os.path.join(tmp, "gap%d.wav" % i))
            sox("-n", "-r", SAMPLE_RATE, "-c", "1", "-b", "16", seq[-1], "trim", "0", "%.3f" % last_gap)
        seq.append(part)
        last_gap = gap
    sox(*seq, wav)
    return duration(wav)


def spoken_seconds(path):
    """From the first to the last sound of a voice line's file."""
    trimmed = path + ".trim.wav"
    sox(path, "-r", SAMPLE_RATE, "-c", "1", "-b", "16", trimmed, *TRIM)
    try:
        return duration(trimmed)
    finally:
        os.remove(trimmed)


def plan(e):
    """(silence before and after, seconds the words may take at most or None, seconds wanted)."""
    fit = e.get("fit")
    want = words_of(e["words"]) / RATE
    if not fit:
        return PAD, None, want
    room = fit - FIT_MARGIN - MP3_DELAY
    pad = min(PAD, max(MIN_PAD, (room - want) / 2))
    budget = room - 2 * pad
    return pad, budget, min(want, budget)


def build(e, dst, tmp):
    text, fit = e["words"], e.get("fit")
    pad, budget, want = plan(e)
    gaps = pauses(text)
    wav = os.path.join(tmp, "v.wav")
    speed = 1.0
    d = speak(text, speed, wav, tmp)
    for _ in range(3):
        # Slower to reach the child's pace (never past the cut), or faster to fit the cut. Only the
        # spoken part scales with the speed; the gaps stay. The stretch is not quite linear, so a
        # second look corrects the first.
        if not (d < want - 0.03 or (budget and d > budget)):
            break
        nxt = min(max(speed * (d - gaps) / max(0.2, want - gaps), SLOWEST), FASTEST)
        if abs(nxt - speed) < 0.005:
            break
        speed = nxt
        d = speak(text, speed, wav, tmp)
    final = os.path.join(tmp, "f.wav")
    for _ in range(6):
        src = wav
        if budget and d > budget:
            src = os.path.join(tmp, "t.wav")
            sox(wav, src, "tempo", "-s", "%.4f" % (d / budget))
        padded = os.path.join(tmp, "p.wav")
        sox(src, padded, "pad", "%.3f" % pad, "%.3f" % pad)
        loudness.level(padded, final, loudness.VOICE)
        encode(final, dst, BITRATE)
        # A plain decoder plays every frame, encoder delay and padding included: that must end
        # before the cut.
        with open(dst, "rb") as fh:
            played = mp3.info(fh.read())[0]
        if not fit or played <= fit - FIT_MARGIN:
            return
        budget -= played - (fit - FIT_MARGIN) + 0.01
    raise RuntimeError("%s: cannot fit the words into %.2f s" % (e["name"], fit))


def pace(e, path):
    """(words per second, whether the cut forces more than RATE) for a built voice line."""
    n = words_of(e["words"])
    rate = n / max(0.05, spoken_seconds(path))
    _, budget, _ = plan(e)
    return rate, budget is not None and budget < n / RATE
