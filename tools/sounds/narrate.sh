#!/usr/bin/env bash
# Speaks the twenty texts of one narration language.
#   narrate.sh <text dir> <out dir> <suffix>
# <text dir> holds 1.txt ... 20.txt and the voice name; clip N goes to <out dir>/N<suffix>.ogg.
set -euo pipefail
textDir=$1 outDir=$2 suffix=$3
here=$(cd "$(dirname "$0")" && pwd)
voice=$(cat "$textDir/voice")
mkdir -p "$outDir"
for n in $(seq 1 20); do
  # a calm pace for young listeners
  "$here/speak.sh" "$voice" "$textDir/$n.txt" "$outDir/$n$suffix.ogg" -s 145
done
