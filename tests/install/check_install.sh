#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR prefix and uses the installed copy as a user would:
# from another folder, with the desktop files checked by their validators.
#   check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

prefix=/opt/brimvale-check
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix

for f in bin/brimvale lib/brimvale/brimvale_media.so share/brimvale/scenes/00_Init.json \
         share/brimvale/StreamingAssets share/applications/brimvale.desktop \
         share/metainfo/org.brimvale.Brimvale.metainfo.xml share/man/man1/brimvale.1 \
         share/icons/hicolor/48x48/apps/brimvale.png share/icons/hicolor/256x256/apps/brimvale.png; do
  [ -e "$root/$f" ] || fail "$f is not installed"
done

desktop-file-validate "$root/share/applications/brimvale.desktop"
appstreamcli validate --no-net "$root/share/metainfo/org.brimvale.Brimvale.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$root/share/metainfo/org.brimvale.Brimvale.metainfo.xml"
warnings=$(groff -man -ww -z "$root/share/man/man1/brimvale.1" 2>&1)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"

# the manual names every option and command the program's own help lists
help=$("$root/bin/brimvale" --help)
for word in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u) \
            $(sed -n 's/^ *\(Usage:\)\? *brimvale \([a-z][a-z]*\).*/\2/p' <<<"$help" | sort -u); do
  man_text=$(sed 's/\\-/-/g' "$root/share/man/man1/brimvale.1")
  grep -qF -- "$word" <<<"$man_text" || fail "'$word' is in --help but not in the manual page (dist/brimvale.1)"
done

before=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
cd "$elsewhere"

# the installed copy reads its own assets, not the build's
"$root/bin/brimvale" --headless --frames 2 --scene BrimvaleInstallCheck --data-dir "$work/probe" >/dev/null 2>&1 || true
grep -qF "$root/share/brimvale/scenes/BrimvaleInstallCheck.json" "$work/probe/brimvale.log" ||
  fail "the installed program did not look for scenes under $root/share/brimvale: $(cat "$work/probe/brimvale.log")"

# ... and its own picture readers, which the AR camera loads for a picture
page=$root/share/brimvale/Pages/05_Triceratops.png
LD_DEBUG=files "$root/bin/brimvale" --headless --frames 3 --scene 02_AR --camera "$page" \
  --data-dir "$work/probe" 2>"$work/ld.txt" >/dev/null || true
grep -qF "calling init: $root/lib/brimvale/brimvale_media.so" "$work/ld.txt" ||
  fail "the installed program did not load $root/lib/brimvale/brimvale_media.so"

# user data goes to the XDG data home when no folder is given
export XDG_DATA_HOME=$work/xdg-data XDG_CACHE_HOME=$work/xdg-cache HOME=$work/home
"$root/bin/brimvale" --headless --frames 120 || fail "the title scene did not run"
[ -f "$XDG_DATA_HOME/brimvale/prefs.sqlite" ] || fail "no settings under \$XDG_DATA_HOME/brimvale"

"$root/bin/brimvale" capture "$page" >/dev/null || fail "capture of $page failed"
[ -s "$XDG_DATA_HOME/brimvale/dino_5.png" ] || fail "the capture saved no dino_5.png"

after=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the installed tree changed while the program ran: $(diff <(echo "$before") <(echo "$after"))"
[ -z "$(ls -A "$elsewhere")" ] || fail "the program wrote into its working folder: $(ls -A "$elsewhere")"
echo "install check passed: $root"
