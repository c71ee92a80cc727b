#!/bin/sh
# The world tour: photographs five colored pages, imports them with the capture command (the
# real recognition and rectification), then plays tour.txt in the world and writes its
# screenshots under OUT/shots. With --window the same script runs in a window (under xvfb-run
# when there is no display).
#   tools/world_shots/tour.sh OUT [BUILD_DIR] [--window]
set -e
out=${1:?usage: tour.sh OUT [BUILD_DIR] [--window]}
build=${2:-build}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"
rm -rf data shots
"$build/tools/world_shots/brimvale_colored_photos" photos 5 2 11 12 14
for n in 5 2 11 12 14; do
    "$build/brimvale" capture --data-dir data "photos/page_$n.png"
done
# a child who has seen the guided tour before: the world is theirs at once
python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO prefs (key, ivalue, svalue) VALUES (?, ?, NULL)", ("helpmode", 1))
db.commit()' data/prefs.sqlite
if [ "$3" = "--window" ]; then
    if [ -z "$DISPLAY" ]; then
        exec xvfb-run -a -s "-screen 0 1280x720x24" "$build/brimvale" --data-dir data --scene 03_World --script "$here/tour.txt"
    fi
    exec "$build/brimvale" --data-dir data --scene 03_World --script "$here/tour.txt"
fi
exec "$build/brimvale" --headless --data-dir data --scene 03_World --script "$here/tour.txt"
