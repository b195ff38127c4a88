#!/usr/bin/env bash
# Makes a small synthetic library (N=40) and checks the scan command's output
# against its manifest.
#   check_synthetic_library.sh MAKE_LIBRARY TUNOVA_CLI CHECK_MANIFEST WORK_DIR
set -euo pipefail
generator=$1 cli=$2 check=$3 work=$4
mkdir -p "$work"
lib="$work/lib40"
# The library is deterministic; make it once per build folder.
if [ ! -f "$lib.manifest.tsv" ]; then
  rm -rf "$lib"
  # Base files are shared with other libraries made on this machine.
  BASE_CACHE="${TMPDIR:-/tmp}/.music-library-base" "$generator" "$lib" 40 >/dev/null
fi
exec /usr/bin/python3 "$check" "$cli" "$lib"
