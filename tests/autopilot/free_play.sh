#!/usr/bin/env bash
# Free play on autopilot for an hour of game time: the animal survives it, or the report says
# why it did not (a death and its cause); two runs with one seed are the same game (the reports
# agree in everything but the wall-clock time).
# usage: free_play.sh PROGRAM WORKDIR SECONDS [SEED]
set -u
prog=$1
work=$2
seconds=$3
seed=${4:-7}
mkdir -p "$work"
run() {
  rm -rf "$work/$1" && mkdir -p "$work/$1"
  "$prog" --data-dir "$work/$1" --level 0 --autopilot --seed "$seed" --seconds "$seconds" \
    --report --quiet | tail -1 | sed -E 's/"wall_seconds":[0-9.e+-]+,?//'
}
a=$(run a)
ap=$(printf '%s' "$a" | grep -oE '"autopilot":\{[^}]*\}')
survived=$(printf '%s' "$ap" | grep -c '"result":"playing"')
said_why=$(printf '%s' "$ap" | grep -cE '"reason":"[^"]+".*"result":"lost"')
if [ "$survived" = 0 ] && [ "$said_why" = 0 ]; then
  echo "free play on autopilot neither survived nor said why: $ap"; exit 1
fi
b=$(run b)
if [ "$a" != "$b" ]; then
  echo "two runs with seed $seed gave different reports:"; echo "$a"; echo "$b"; exit 1
fi
echo "free play, $seconds s, seed $seed: $ap"
