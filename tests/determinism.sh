#!/usr/bin/env bash
# The same seed and the same input give the same game: two headless runs of the game scene with a
# script must print the same report, but for the wall-clock time.
set -eu
prog=$1
script=$2
work=$3
run() {
  rm -rf "$work/$1" && mkdir -p "$work/$1"
  "$prog" --data-dir "$work/$1" --scene game --level 0 --seed 1234 --seconds 30 --script "$script" \
    --report --quiet | sed -E 's/"wall_seconds":[0-9.e+-]+,?//'
}
a=$(run first)
b=$(run second)
if [ "$a" != "$b" ]; then
  echo "reports differ:"; echo "$a"; echo "$b"; exit 1
fi
echo "same report twice: $(echo "$a" | cut -c1-200)..."
