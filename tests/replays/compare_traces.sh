#!/usr/bin/env bash
# Plays one replay of docs/replays with two runners, headless on the null renderer (screenshots
# skipped) with --seed 1, and fails unless the traces are the same bytes: the build machine's
# runner and this build's (for another CPU, started through its emulator).
# Usage: compare_traces.sh REPLAY OUTDIR REFERENCE_RUNNER RUNNER [EMULATOR WORDS...]
set -euo pipefail
replay="$1" out="$2" reference="$3" runner="$4"
shift 4
name=$(basename "$replay" .replay)
level=()
[[ "$name" =~ ^level([1-7])$ ]] && level=(--level "${BASH_REMATCH[1]}")
[ -x "$reference" ] || { echo "FAIL the reference runner $reference is not built (scripts/test builds it first)"; exit 1; }
rm -rf "$out/$name" && mkdir -p "$out/$name"
args=(--headless --null-renderer --skip-screenshots --mute --seed 1 "${level[@]}" --replay "$replay")
cd "$out/$name"
env -u DISPLAY -u WAYLAND_DISPLAY "$reference" "${args[@]}" --data ref-data --trace reference.txt > reference.log 2>&1 ||
  { cat reference.log; echo "FAIL the reference runner failed on $name"; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$runner" "${args[@]}" --data data --trace trace.txt > runner.log 2>&1 ||
  { cat runner.log; echo "FAIL the runner failed on $name"; exit 1; }
if ! cmp -s reference.txt trace.txt; then
  diff reference.txt trace.txt | head -20
  echo "FAIL $name: the traces differ ($out/$name)"
  exit 1
fi
echo "same $name: $(wc -l < trace.txt) lines, sha1 $(sha1sum < trace.txt | cut -c1-12)"
