#!/usr/bin/env bash
# Achievements over two runs of the headless game in one data folder: the first counts two deaths,
# collects the achievement of the first one (10 gold) and taps its spent button again; the second
# reads the same achievement values back and pays nothing for another tap.
# usage: achievements_restart.sh PROGRAM DATA_DIR FIRST_SCRIPT SECOND_SCRIPT
set -eu
prog=$1
dir=$2
rm -rf "$dir" && mkdir -p "$dir"
run() {
  "$prog" --data-dir "$dir" --scene game --level 0 --seconds 11 --script "$1" --report --quiet
}
first=$(run "$3")
second=$(run "$4")
python3 - "$first" "$second" <<'PY'
import json, sys
a, b = (json.loads(x) for x in sys.argv[1:3])
back, nine = a["achievements"]["Back Again"], a["achievements"]["Nine Lives"]
fail = []
if not (back["achieved"] and back["collected"]): fail.append("Back Again not achieved and collected: %s" % back)
if nine["value"] != 7: fail.append("Nine Lives counts %s, not 7 to go" % nine["value"])
if a["gold"] != 10: fail.append("the first run has %s gold, not the 10 of one collection" % a["gold"])
if a["achievements"] != b["achievements"]: fail.append("the second run reads other achievement values")
if b["gold"] != a["gold"]: fail.append("the second run's tap paid again: %s gold" % b["gold"])
for f in fail: print(f)
sys.exit(1 if fail else 0)
PY
