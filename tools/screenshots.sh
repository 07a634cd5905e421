#!/usr/bin/env bash
# The screenshots the AppStream metadata names (data/screenshots/), made by the runner
# from the machine's own screen:
#
#   tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
run=${1:-build}/src/zilvart-run
out=data/screenshots
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$run" --frames 60 --screenshot "$tmp/basic.bmp"
"$run" --type '10 FOR I=1 TO 5\n20 PRINT I;" NÉGYZETE:";I*I\n30 NEXT I\nLIST\nRUN\n' \
  --wait-ready --screenshot "$tmp/program.bmp"
"$run" --type 'MON\nLISTÁZ 0 7F\n' --wait-ready --screenshot "$tmp/monitor.bmp"
for name in basic program monitor; do
  python3 tools/bmp_to_png.py "$tmp/$name.bmp" "$out/$name.png"
  echo "$out/$name.png"
done
