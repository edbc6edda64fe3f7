"""The command-line audio tools every sound goes through, with fixed options."""
import subprocess

RATE = "22050"
# Decoders that ignore the encoder-delay tag play this much extra silence before the sound.
MP3_DELAY = 0.08
# Room left between the end of the spoken words and the cut.
FIT_MARGIN = 0.06


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def duration(wav):
    out = subprocess.run(["soxi", "-D", wav], check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def sox(*args):
    run(["sox", "-R", "-D"] + [str(a) for a in args])


def encode(wav, dst, bitrate):
    run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", str(bitrate), "--resample", "22.05", wav, dst])
