#!/usr/bin/env bash
# The same seed and the same input give the same game, run after run and build after build: the
# report of a fixed scripted run (all of it but the wall-clock time) hashes to the value kept in
# tests/data/determinism.golden, and another seed gives another game.
# A change that alters the game on purpose (world, animals, physics) writes the new values with
#   WILDKIN_UPDATE_GOLDEN=1 tests/determinism.sh PROGRAM SCRIPT WORKDIR GOLDEN
# and says so in its commit message.
set -eu
prog=$1
script=$2
work=$3
golden=$4
seeds="1234 99"

run() {
  rm -rf "$work/$1" && mkdir -p "$work/$1"
  "$prog" --data-dir "$work/$1" --scene game --level 0 --seed "$1" --seconds 30 --script "$script" \
    --report --quiet | sed -E 's/"wall_seconds":[0-9.e+-]+,?//'
}

declare -A hash
for seed in $seeds; do
  a=$(run "$seed")
  b=$(run "$seed")
  if [ "$a" != "$b" ]; then
    echo "seed $seed: two runs gave different reports:"; echo "$a"; echo "$b"; exit 1
  fi
  hash[$seed]=$(printf '%s' "$a" | sha256sum | cut -c1-16)
  echo "seed $seed: $(echo "$a" | cut -c1-300)..."
done

set -- $seeds
if [ "${hash[$1]}" = "${hash[$2]}" ]; then
  echo "seeds $1 and $2 gave the same game"; exit 1
fi

if [ "${WILDKIN_UPDATE_GOLDEN:-}" = 1 ]; then
  : > "$golden"
  for seed in $seeds; do echo "$seed ${hash[$seed]}" >> "$golden"; done
  echo "wrote $golden"; cat "$golden"; exit 0
fi

fail=0
for seed in $seeds; do
  want=$(awk -v s="$seed" '$1 == s { print $2 }' "$golden")
  if [ "$want" != "${hash[$seed]}" ]; then
    echo "seed $seed: report hash ${hash[$seed]}, golden ${want:-none}: the game changed;" \
      "if on purpose, run again with WILDKIN_UPDATE_GOLDEN=1"
    fail=1
  fi
done
[ $fail = 0 ] && echo "both seeds match the golden"
exit $fail
