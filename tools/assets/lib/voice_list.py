"""The list of voice lines the engine reads at run time (resources/voice_lines.txt), so that it
can lower effects and music while one plays. File names alone cannot tell (they are the game's
own, "GOOD JOB .mp3" beside "Boat Horn.mp3"); the manifest knows, so the list is written from it."""
import os

NAME = "voice_lines.txt"


def write(manifest, out):
    names = sorted(e["name"] for e in manifest["assets"] if e["kind"] == "voice")
    with open(os.path.join(out, NAME), "w", encoding="utf-8", newline="\n") as fh:
        fh.write("".join(n + "\n" for n in names))

