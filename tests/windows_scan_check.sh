#!/usr/bin/env bash
# The same scan on Linux and on Windows. Makes the project's synthetic library
# (tests/make_library.py) without its links (Wine shows a Linux link as the
# file it points at, which a Windows folder never holds), scans it with the
# Linux tunova-cli and with tunova-cli.exe under Wine, and compares the two
# trees, paths (and the tracks' ids, which are paths) compared with their
# separators and drive made alike.
#   windows_scan_check.sh WINE LINUX_CLI WINDOWS_CLI WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine=$1 linux_cli=$2 windows_cli=$3 work=$4
lib=$work/library
stamp=$work/library.maker
if [ ! -f "$lib.manifest.tsv" ] || ! cmp -s "$here/make_library.py" "$stamp"; then
  rm -rf "$lib" "$lib.manifest.tsv"
  mkdir -p "$work"
  /usr/bin/python3 "$here/make_library.py" "$lib" >/dev/null
  find "$lib" -type l -delete
  cp "$here/make_library.py" "$stamp"
fi
# Wine's Z: drive is the Linux root.
windows_lib="Z:${lib//\//\\}"
args() { /usr/bin/python3 -c 'import json, sys; print(json.dumps({"dirPath": sys.argv[1]}))' "$1"; }
"$linux_cli" scan_directory_native "$(args "$lib")" >"$work/linux.json"
"$wine" "$windows_cli" scan_directory_native "$(args "$windows_lib")" >"$work/windows.json"
exec /usr/bin/python3 - "$work/linux.json" "$work/windows.json" <<'PY'
import json, sys

def alike(node, windows):
    if isinstance(node, dict):
        # A track's id is its path too.
        return {k: (same_path(v) if k in ("path", "id") and windows else alike(v, windows)) for k, v in node.items()}
    if isinstance(node, list):
        return [alike(v, windows) for v in node]
    return node

def same_path(p):
    assert p.startswith("Z:\\") and "/" not in p, "not a Windows path: " + p
    return p[2:].replace("\\", "/")

def count(node):
    return len(node.get("tracks", [])) + sum(count(f) for f in node.get("subfolders", []))

linux = json.load(open(sys.argv[1], encoding="utf-8"))
windows = alike(json.load(open(sys.argv[2], encoding="utf-8")), True)
if linux != windows:
    a = json.dumps(linux, indent=1, ensure_ascii=False).splitlines()
    b = json.dumps(windows, indent=1, ensure_ascii=False).splitlines()
    import difflib
    sys.stdout.write("\n".join(difflib.unified_diff(a, b, "linux", "windows", lineterm="")) + "\n")
    sys.exit("windows_scan_check: the Windows scan differs from the Linux one")
print("windows_scan_check: the same tree on Linux and Windows (%d tracks)" % count(linux))
PY
