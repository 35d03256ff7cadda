#!/usr/bin/env bash
# A mission played on autopilot is won, by a player with the progress the playthrough gives it
# (the upgrades the earlier missions' rewards buy); played twice with one seed it is the same
# game (the reports agree in everything but the wall-clock time). With "fresh" the player is new
# (no upgrades, level 1).
# usage: won.sh PROGRAM WORKDIR LEVEL SECONDS [SEED] [fresh]
set -u
prog=$1
work=$2
level=$3
seconds=$4
seed=${5:-1}
fresh=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
if [ "$fresh" = fresh ]; then
  : > "$work/progress.script"
else
  "$here/../../scripts/playthrough" --progress-script "$level" > "$work/progress.script" || exit 1
fi
run() {
  rm -rf "$work/$1" && mkdir -p "$work/$1"
  "$prog" --data-dir "$work/$1" --level "$level" --autopilot --seed "$seed" --seconds "$seconds" \
    --script "$work/progress.script" --report --quiet | sed -E 's/"wall_seconds":[0-9.e+-]+,?//'
}
a=$(run a)
if ! printf '%s' "$a" | grep -qE '"autopilot":\{[^}]*"result":"won"'; then
  echo "mission level $level not won on autopilot:"; printf '%s\n' "$a" | grep -oE '"autopilot":\{[^}]*\}'
  exit 1
fi
b=$(run b)
if [ "$a" != "$b" ]; then
  echo "two runs with seed $seed gave different reports:"; echo "$a"; echo "$b"; exit 1
fi
echo "level $level won: $(printf '%s' "$a" | grep -oE '"autopilot":\{[^}]*\}')"
