#!/usr/bin/env bash
# make_demo.sh BRIMVALE DEMO_PICTURES PAGE STEPS WORK OUT
# Records the tutorial video: stills of the page, then a scripted run of the app, captions burned
# in and spoken by espeak-ng, encoded by ffmpeg (H.264, AAC). The same inputs give the same video.
set -euo pipefail
brimvale=$1 pictures=$2 page=$3 steps=$4 work=$5 out=$6
fps=10
rm -rf "$work" "$out"
mkdir -p "$work/pics" "$work/frames" "$work/voice" "$(dirname "$out")"
"$pictures" "$page" "$work/pics"

n=0
frame_name() { printf '%s/frames/f%05d.png' "$work" "$1"; }
script="$work/run.txt"
: > "$script"
captions=()
while IFS= read -r line || [[ -n $line ]]; do
  [[ -z $line || $line == \#* ]] && continue
  read -r kind a b rest <<< "$line"
  case "$kind" in
    still)
      count=$(awk -v s="$b" -v f=$fps 'BEGIN { printf "%d", s * f + 0.5 }')
      for ((i = 0; i < count; i++)); do cp "$work/pics/$a" "$(frame_name $n)"; n=$((n + 1)); done ;;
    caption) captions+=("$a|$b|$rest") ;;
    film)
      count=$(awk -v s="$a" -v f=$fps 'BEGIN { printf "%d", s * f + 0.5 }')
      # one picture every 6 frames of 1/60 s
      for ((i = 0; i < count; i++)); do
        echo "screenshot $(frame_name $n)" >> "$script"
        echo "frames 5" >> "$script"
        n=$((n + 1))
      done ;;
    *) echo "${line//@PICS@/$work/pics}" >> "$script" ;;
  esac
done < "$steps"
duration=$(awk -v n=$n -v f=$fps 'BEGIN { printf "%.1f", n / f }')

"$brimvale" --headless --size 1280x720 --language English --data-dir "$work/data" --script "$script" \
  > "$work/run.log" 2>&1 || { cat "$work/run.log" >&2; exit 1; }

# captions: an SRT file for the picture, one spoken clip per caption placed at its start
srt="$work/captions.srt"
: > "$srt"
stamp() { awk -v t="$1" 'BEGIN { printf "%02d:%02d:%02d,%03d", t / 3600, (t % 3600) / 60, t % 60, (t - int(t)) * 1000 }'; }
sox -n -r 22050 -c 1 "$work/voice/silence.wav" trim 0 "$duration"
mix=(-v 1 "$work/voice/silence.wav")
k=0
for c in "${captions[@]}"; do
  IFS='|' read -r from to text <<< "$c"
  k=$((k + 1))
  printf '%d\n%s --> %s\n%s\n\n' $k "$(stamp "$from")" "$(stamp "$to")" "$text" >> "$srt"
  espeak-ng -v en-us+f3 -s 150 -w "$work/voice/raw$k.wav" "$text"
  sox "$work/voice/raw$k.wav" -r 22050 -c 1 "$work/voice/line$k.wav" pad "$from"
  mix+=(-v 1 "$work/voice/line$k.wav")
done
sox -m "${mix[@]}" "$work/voice/all.wav" trim 0 "$duration"

style="FontName=Noto Sans,FontSize=22,Bold=1,PrimaryColour=&H00FFFFFF,OutlineColour=&H00403020,BorderStyle=1,Outline=2,Shadow=0,MarginV=28"
ffmpeg -hide_banner -loglevel error -y -framerate $fps -i "$work/frames/f%05d.png" -i "$work/voice/all.wav" \
  -vf "scale=960:540,subtitles=$srt:force_style='$style'" \
  -c:v libx264 -preset medium -crf 28 -pix_fmt yuv420p -threads 1 -bitexact \
  -c:a aac -b:a 64k -t "$duration" -map_metadata -1 -movflags +faststart "$out"
