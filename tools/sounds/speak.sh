#!/usr/bin/env bash
# Speaks one text file with espeak-ng and stores it as Ogg Vorbis.
#   speak.sh <voice> <text file> <out.ogg> [espeak-ng options...]
# Writes next to the output first, so a failed run never leaves a half clip behind.
set -euo pipefail
voice=$1 text=$2 out=$3
shift 3
tmp="${out%.ogg}.part"
espeak-ng -v "$voice" -b 1 "$@" -f "$text" -w "$tmp.wav"
# -R: repeatable dither and stream serial, so the same text gives the same bytes
sox -R "$tmp.wav" -C 3 -t ogg "$tmp.ogg" gain -6 highpass 60 norm -1
rm -f "$tmp.wav"
mv -f "$tmp.ogg" "$out"
