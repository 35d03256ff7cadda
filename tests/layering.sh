#!/usr/bin/env bash
# The folder order of scripts/check-layers, on a small tree: includes downward pass, an include
# upward (or from the engine into the game) fails.
set -u
check=${1:?path to scripts/check-layers}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mk() { mkdir -p "$tmp/$1/src/$(dirname "$2")"; printf '#include "%s"\n' "$3" > "$tmp/$1/src/$2"; }

mk down animals/A.cpp player/P.h
mk down player/P.cpp core/C.h
mk down game/G.cpp missions/M.h
mk down game/G2.cpp autopilot/AP.h
mk down autopilot/AP.cpp ambience/Am.h
mk up1 core/C.cpp hud/H.h
mk up2 hud/H.cpp player/P.h
mk up3 player/P.cpp animals/A.h
mk up4 missions/M.cpp game/G.h
mk up5 platform/scene/S.cpp core/C.h
mk up6 autopilot/AP.cpp game/G.h

fail=0
"$check" "$tmp/down" >/dev/null || { echo "downward includes were refused"; fail=1; }
for t in up1 up2 up3 up4 up5 up6; do
  if "$check" "$tmp/$t" >/dev/null; then echo "$t: an upward include passed"; fail=1; fi
done
exit $fail
