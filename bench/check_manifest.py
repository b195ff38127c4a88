#!/usr/bin/python3
"""Checks a folder scan against a synthetic library's manifest.

    check_manifest.py TUNOVA_CLI LIBRARY_DIR [MANIFEST]

Runs `TUNOVA_CLI scan_directory_native` over LIBRARY_DIR and compares the
listed tracks with the manifest written beside the library
(LIBRARY_DIR.manifest.tsv by default; the tests' tests/make_library.py and the
benchmarks' larger generator both write one): exactly the rows marked in_scan must be
listed, and every listed track with a known true length must be within 0.1 s
of it. Also checks the sort order and the record keys. Exits 0 when all holds.
"""
import json
import os
import subprocess
import sys

TOLERANCE_S = 0.1
TRACK_KEYS = ["id", "name", "artist", "album", "duration", "size", "coverUrl", "lyrics", "path",
              "metadataLoaded"]
FOLDER_KEYS = ["name", "path", "subfolders", "tracks"]


def sort_key(name):
    return name.lower().encode("utf-8")


def walk(folder, out, problems):
    if list(folder.keys()) != FOLDER_KEYS:
        problems.append(f"folder keys {list(folder.keys())} in {folder.get('path')}")
    names = [t["name"] for t in folder["tracks"]]
    if [sort_key(n) for n in names] != sorted(sort_key(n) for n in names):
        problems.append(f"tracks not sorted in {folder['path']}")
    subs = [f["name"] for f in folder["subfolders"]]
    if [sort_key(n) for n in subs] != sorted(sort_key(n) for n in subs):
        problems.append(f"subfolders not sorted in {folder['path']}")
    for t in folder["tracks"]:
        if list(t.keys()) != TRACK_KEYS:
            problems.append(f"track keys {list(t.keys())} for {t.get('path')}")
        out.append(t)
    for sub in folder["subfolders"]:
        if not sub["tracks"] and not sub["subfolders"]:
            problems.append(f"empty folder listed: {sub['path']}")
        walk(sub, out, problems)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    cli, lib = sys.argv[1], os.path.abspath(sys.argv[2].rstrip("/"))
    manifest = sys.argv[3] if len(sys.argv) > 3 else lib + ".manifest.tsv"
    rows = {}
    with open(manifest, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            r = dict(zip(header, line.rstrip("\n").split("\t")))
            rows[r["relpath"]] = r
    proc = subprocess.run([cli, "scan_directory_native", json.dumps({"dirPath": lib})],
                          capture_output=True, check=False)
    if proc.returncode != 0:
        print("scan failed:", proc.stderr.decode(errors="replace"))
        return 1
    root = json.loads(proc.stdout)
    problems, tracks = [], []
    if root["path"] != lib:
        problems.append(f"root path {root['path']!r} != {lib!r}")
    walk(root, tracks, problems)

    listed = {}
    for t in tracks:
        if t["id"] != t["path"]:
            problems.append(f"id != path for {t['path']}")
        listed[os.path.relpath(t["path"], lib)] = t
    expected = {rel for rel, r in rows.items() if r["in_scan"] == "1"}
    for rel in sorted(expected - listed.keys()):
        problems.append(f"missing from scan: {rel} ({rows[rel]['kind']})")
    for rel in sorted(listed.keys() - expected):
        problems.append(f"listed but not expected: {rel}")
    checked = 0
    worst = 0.0
    for rel in sorted(expected & listed.keys()):
        r, t = rows[rel], listed[rel]
        if r.get("size") and int(r["size"]) != t["size"]:
            problems.append(f"size {t['size']} != {r['size']} for {rel}")
        if r["true_s"]:
            checked += 1
            err = abs(float(r["true_s"]) - (t["duration"] or 0.0))
            worst = max(worst, err)
            if err > TOLERANCE_S:
                problems.append(f"length {t['duration']} vs true {r['true_s']} ({r['variant']}) for {rel}")
    print(f"listed {len(listed)} tracks, expected {len(expected)}; "
          f"{checked} lengths checked, largest error {worst:.4f} s; {len(problems)} problems")
    for p in problems[:50]:
        print("  " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
