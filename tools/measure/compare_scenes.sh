#!/bin/bash
# Renders the fixed scenes with jade_scene_pictures and compares each picture byte for byte with
# the one of the same name in a folder of earlier pictures; prints the ones that differ, are new
# or are gone. Exit status 0 when every picture is the same, 1 when any is not, 2 on a bad call.
#
#   compare_scenes.sh <jade_scene_pictures> <WxH> <earlier folder> [<folder for the new pictures>]
#
# Without the last argument the new pictures go to a temporary folder, which is kept when any
# picture differs (its path is printed) and removed otherwise.
set -u

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
program=$1
size=$2
earlier=$3
[ -x "$program" ] || { echo "compare_scenes: no program at $program" >&2; exit 2; }
[ -d "$earlier" ] || { echo "compare_scenes: no folder $earlier" >&2; exit 2; }
if [ $# -eq 4 ]; then
  fresh=$4
  temporary=0
else
  fresh=$(mktemp -d "${TMPDIR:-/tmp}/jade-scenes.XXXXXX") || exit 2
  temporary=1
fi

if ! "$program" --size "$size" --out "$fresh" > /dev/null; then
  echo "compare_scenes: the pictures could not be made (see above); they are in $fresh" >&2
  exit 1
fi

differ=0
same=0
for picture in "$fresh"/*.png; do
  name=$(basename "$picture")
  if [ ! -e "$earlier/$name" ]; then
    echo "new:     $name"
    differ=$((differ + 1))
  elif cmp -s "$picture" "$earlier/$name"; then
    same=$((same + 1))
  else
    echo "differs: $name"
    differ=$((differ + 1))
  fi
done
for picture in "$earlier"/*.png; do
  [ -e "$picture" ] || continue
  name=$(basename "$picture")
  if [ ! -e "$fresh/$name" ]; then
    echo "gone:    $name"
    differ=$((differ + 1))
  fi
done

echo "$same the same, $differ not ($size, against $earlier)"
if [ "$differ" -gt 0 ]; then
  echo "new pictures: $fresh"
  exit 1
fi
[ "$temporary" -eq 1 ] && rm -rf "$fresh"
exit 0
