#!/usr/bin/env bash
# Stores a generated WAV as Ogg Vorbis.   encode.sh <in.wav> <out.ogg>
set -euo pipefail
in=$1 out=$2
tmp="${out%.ogg}.part.ogg"
sox -R "$in" -C 4 -t ogg "$tmp"
mv -f "$tmp" "$out"
