#!/usr/bin/env bash
# Fails when the checked-in output of a scene generator differs from what the generators make
# from the models of the given build tree. Fix: run tools/NAME/generate.py BUILD_DIR and commit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: check_generated.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# the generators write next to themselves, so a copy of the tree keeps the real one untouched
cp -r "$root/tools" "$root/content" "$work/"
status=0
for gen in "$work"/tools/*/generate.py; do
  name=$(basename "$(dirname "$gen")")
  python3 -B "$gen" "$build" >/dev/null || { echo "tools/$name/generate.py failed"; status=1; }
done
if ! diff -r -q "$root/content" "$work/content"; then
  echo "checked-in content is not what the generators make: rerun them (tools/*/generate.py $build)"
  status=1
fi
exit $status
