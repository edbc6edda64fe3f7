"""Listens to the built sounds as a child's ear would be served: every voice line transcribed by a
speech recogniser and scored against its words (lib/speech_check.py), its pace in words per
second against lib/voice.py's RATE, and every sound's loudness against its kind's target
(lib/loudness.py). Returns problems and a report; --listen prints the report per line."""
import concurrent.futures
import os

from . import loudness, speech_check, voice

PACE_SLACK = 0.1  # words per second over RATE that rounding in the stretch may leave


def one(e, out):
    path = os.path.join(out, e["name"])
    probs = loudness.check(e["kind"], path, e["name"])
    row = {"lufs": loudness.measure(path)[0]}
    if e["kind"] == "voice":
        row["score"] = speech_check.score(e, path)
        row["rate"], row["forced"] = voice.pace(e, path)
        if row["rate"] > voice.RATE + PACE_SLACK and not row["forced"]:
            probs.append("%s: %.2f words per second, its cut allows %.1f" % (e["name"], row["rate"], voice.RATE))
    return probs, row


def sounds(entries, out):
    """(problems, report lines) for the sound entries among `entries`, built in `out`."""
    todo = [e for e in entries if e["kind"] in loudness.TARGETS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        rows = dict(zip((e["name"] for e in todo), pool.map(lambda e: one(e, out), todo)))
    problems, report = [], []
    for e in todo:
        probs, row = rows[e["name"]]
        problems += probs
        if e["kind"] == "voice":
            ref, hyp, said, n = row["score"]
            report.append("%-62s %2d/%-2d errors  %.2f words/s%s  %.1f LUFS  heard: %s" % (
                e["name"], n, len(ref), row["rate"], " (cut)" if row["forced"] else "", row["lufs"], said))
        else:
            report.append("%-62s %s  %.1f LUFS" % (e["name"], e["kind"], row["lufs"]))
    scores = {e["name"]: rows[e["name"]][1]["score"] for e in todo if e["kind"] == "voice"}
    if scores:
        probs, line = speech_check.summary(scores)
        problems += probs
        report.append(line)
        fast = [e["name"] for e in todo if e["kind"] == "voice" and rows[e["name"]][1]["forced"]]
        report.append("voice lines whose cut forces more than %.1f words/s: %s" % (voice.RATE, ", ".join(fast) or "none"))
    return problems, report
