#!/usr/bin/env bash
# Makes the project's small synthetic library (tests/make_library.py) and
# checks the scan command's output against its manifest.
#   check_synthetic_library.sh MAKE_LIBRARY TUNOVA_CLI CHECK_MANIFEST WORK_DIR
set -euo pipefail
maker=$1 cli=$2 check=$3 work=$4
mkdir -p "$work"
lib="$work/library"
# The library is deterministic; make it once per build folder and maker. The
# manifest is written last, so an interrupted run is made again.
stamp="$work/library.maker"
if [ ! -f "$lib.manifest.tsv" ] || ! cmp -s "$maker" "$stamp"; then
  rm -rf "$lib" "$lib.manifest.tsv"
  /usr/bin/python3 "$maker" "$lib" >/dev/null
  cp "$maker" "$stamp"
fi
exec /usr/bin/python3 "$check" "$cli" "$lib"
