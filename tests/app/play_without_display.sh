#!/usr/bin/env bash
# `make play`'s script where no window can be shown: DISPLAY names an X server that is not there.
# It must say so in one line and run the headless game to its report, not start an invisible game.
set -u
play=$1 build=$2 data=$3
rm -rf "$data" && mkdir -p "$data"
n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
out=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$n" timeout 120 \
  bash "$play" "$build" --seconds 1 --quiet --data-dir "$data" 2>"$data/stderr")
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "exit code $rc"; cat "$data/stderr"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 2 ] || { echo "expected one line and the report"; exit 1; }
printf '%s\n' "$out" | head -1 | grep -q "^No usable display (DISPLAY=:$n: " || exit 1
printf '%s\n' "$out" | tail -1 | grep -q '"frames":60,.*"scene":"menu"' || exit 1
