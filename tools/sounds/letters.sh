#!/usr/bin/env bash
# Speaks the letters A to Z in a bright, friendly voice.
#   letters.sh <work dir> <out dir>      -> <out dir>/A.ogg ... Z.ogg
set -euo pipefail
work=$1 outDir=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work" "$outDir"
for letter in A B C D E F G H I J K L M N O P Q R S T U V W X Y Z; do
  printf '%s\n' "$letter" > "$work/$letter.txt"
  "$here/speak.sh" en-us+f3 "$work/$letter.txt" "$outDir/$letter.ogg" -s 120 -p 75
done
