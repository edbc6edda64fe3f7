"""One loudness per kind of sound (EBU R128 integrated loudness, measured by ffmpeg's ebur128
filter): voice lines the loudest, effects below them, the music below the effects, so that an
instruction is never buried under what it explains. The engine lowers effects and music further
while a voice line plays (engine/audio/ducking_audio.h).

Levelling is a plain gain (sox), with sox's limiter only where the gain would push a peak past
PEAK. Sounds shorter than one 0.4 s measuring block are measured repeated back to back, which is
how loud they sound, not how loud they are spread over silence."""
import os
import re
import subprocess
import tempfile

TARGETS = {"voice": -18.0, "effect": -25.0, "music": -28.0}  # LUFS
VOICE = TARGETS["voice"]
TOLERANCE = 1.0  # LU either side of the target that the check accepts
PEAK = -1.0      # dBFS a plain gain may raise a peak to; beyond it, sox's limiter
MIN_BLOCK = 0.5  # seconds a sound is repeated up to before it is measured


def _seconds(path):
    out = subprocess.run(["soxi", "-D", path], check=True, capture_output=True, text=True).stdout
    return float(out)


def measure(path):
    """(integrated loudness in LUFS, sample peak in dBFS) of a WAV or MP3 file's sound, from its
    first to its last sample above -60 dBFS (an MP3's encoder delay and padding, a voice line's
    pauses before and after, are not the sound)."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "m.wav")
        subprocess.run(["sox", "-D", path, wav, "silence", "1", "0.001", "-60d", "reverse",
                        "silence", "1", "0.001", "-60d", "reverse"], check=True, capture_output=True)
        d = _seconds(wav)
        if d <= 0:
            return float("-inf"), float("-inf")
        loops = max(0, int(MIN_BLOCK / d))
        cmd = ["ffmpeg", "-nostats", "-hide_banner", "-nostdin"]
        if loops:
            cmd += ["-stream_loop", str(loops)]
        cmd += ["-i", wav, "-af", "ebur128=peak=sample", "-f", "null", "-"]
        err = subprocess.run(cmd, check=True, capture_output=True, text=True).stderr
    summary = err[err.rfind("Summary:"):]
    lufs = float(re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary).group(1))
    return lufs, peak


def level(src, dst, target):
    """Writes src at `target` LUFS into dst. The limiter takes some loudness off as it catches a
    peak, so the gain is measured again and made up (a few passes at most)."""
    cur = src
    for i in range(4):
        lufs, peak = measure(cur)
        gain = round(target - lufs, 2)
        if cur != src and abs(gain) < 0.1:
            break
        out = dst if cur != dst else dst + ".%d.wav" % i
        cmd = ["sox", "-R", "-D", cur, out, "gain"]
        if peak + gain > PEAK:
            cmd.append("-l")
        subprocess.run(cmd + ["%.2f" % gain], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if out != dst:
            os.replace(out, dst)
        cur = dst


def check(kind, path, name):
    """Problems with one sound's loudness."""
    want = TARGETS.get(kind)
    if want is None:
        return []
    lufs, peak = measure(path)
    probs = []
    if abs(lufs - want) > TOLERANCE:
        probs.append("%s is %.1f LUFS, its kind's target is %.1f" % (name, lufs, want))
    if peak > 0:
        probs.append("%s clips (peak %.1f dBFS)" % (name, peak))
    return probs
