#!/usr/bin/env bash
# Runs a headless game in an empty data folder, so no save of an earlier run leaks into this one.
# usage: fresh.sh DATA_DIR PROGRAM ARGS...   (the program gets --data-dir DATA_DIR)
set -u
dir=$1
shift
rm -rf "$dir"
mkdir -p "$dir"
prog=$1
shift
exec "$prog" --data-dir "$dir" "$@"
