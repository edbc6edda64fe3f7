"""How well a speech recogniser understands the voice lines: pocketsphinx with its US English
model (Debian's pocketsphinx and pocketsphinx-en-us) transcribes each MP3 after
`sox -R FILE -r 16000 -c 1 -b 16` (without -R the dither differs from run to run, and so, by
a word or two over all lines, does the transcript), and the transcript is compared word by word with the entry's
`words` (word error rate: substitutions, insertions and deletions over the words meant).

An entry may give `heard`, the words a recogniser can be expected to write for a name it has no
dictionary entry for ("Bramblewick" -> "bramble wick"). Spelling variants the recogniser's
dictionary holds for one word count as that word (SAME)."""
import os
import re
import subprocess
import tempfile

GOAL = 0.25  # word error rate over all lines, at most
SAME = {"hurray": "hooray", "ok": "okay"}


def normalise(text):
    t = text.lower().replace("\u2019", "'")
    t = re.sub(r"[^a-z0-9' ]+", " ", t)
    out = []
    for w in t.split():
        w = w.strip("'")
        if w:
            out.append(SAME.get(w, w))
    return out


def edits(ref, hyp):
    """Word-level edit distance."""
    d = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, d[0] = d[0], i
        for j, h in enumerate(hyp, 1):
            prev, d[j] = d[j], min(d[j] + 1, d[j - 1] + 1, prev + (r != h))
    return d[len(hyp)]


def transcribe(path):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "16k.wav")
        # -R: sox's dither repeats, so the same file gets the same transcript every time.
        subprocess.run(["sox", "-R", path, "-r", "16000", "-c", "1", "-b", "16", wav], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        out = subprocess.run(["pocketsphinx_continuous", "-infile", wav, "-logfn", "/dev/null"],
                             check=True, capture_output=True, text=True).stdout
    return " ".join(out.split())


def score(e, path):
    """(words meant, words heard, transcript, edits) for one voice entry's file."""
    ref = normalise(e.get("heard", e["words"]))
    said = transcribe(path)
    hyp = normalise(said)
    return ref, hyp, said, edits(ref, hyp)


def summary(results):
    """Problems and a report line from {name: score(...)}."""
    errs = sum(r[3] for r in results.values())
    total = sum(len(r[0]) for r in results.values())
    wer = errs / max(1, total)
    probs = []
    if wer > GOAL:
        probs.append("voice lines: word error rate %.3f, above %.2f" % (wer, GOAL))
    for name, (ref, hyp, said, n) in sorted(results.items()):
        if len(ref) <= 3 and not set(ref) & set(hyp):
            probs.append("%s: wholly missed (heard \"%s\")" % (name, said))
    line = "voice lines: word error rate %.3f (%d errors in %d words, %d lines)" % (wer, errs, total, len(results))
    return probs, line
