#!/usr/bin/env bash
# tunova-cli: the JSON result on stdout and exit 0, or the error text alone on
# stderr and exit 1.
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'caf\xc3\xa9\n' > "$work/a.txt"
out=$("$cli" read_text_file "{\"filePath\":\"$work/a.txt\"}" 2>"$work/err") || fail "read_text_file exited $?"
[ "$out" = '"café\n"' ] || fail "stdout was $out"
[ ! -s "$work/err" ] || fail "stderr not empty: $(cat "$work/err")"

set +e
out=$("$cli" read_text_file "{\"filePath\":\"$work/missing.txt\"}" 2>"$work/err"); rc=$?
set -e
[ "$rc" = 1 ] || fail "exit code $rc for a failing command"
[ -z "$out" ] || fail "stdout not empty on failure: $out"
[ "$(cat "$work/err")" = "No such file or directory (os error 2)" ] || fail "stderr was $(cat "$work/err")"

set +e
"$cli" scan_directory_native '{}' >/dev/null 2>"$work/err"; rc=$?
set -e
[ "$rc" = 1 ] || fail "exit code $rc for an argument error"
grep -q '`dirPath`' "$work/err" || fail "argument error was $(cat "$work/err")"

mkdir "$work/lib"
out=$("$cli" scan_directory_native "{\"dirPath\":\"$work/lib\"}")
[ "$out" = "{\"name\":\"lib\",\"path\":\"$work/lib\",\"subfolders\":[],\"tracks\":[]}" ] || fail "scan gave $out"
echo "cli ok"
