#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then the installed tree checked
# the way a distribution would: the desktop entry and the AppStream metainfo
# through their validators, the icon in every hicolor size at that size, and
# the names that tie them together (Exec, Icon, the launchable) pointing at
# what was installed.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install exited $?"

[ -x "$prefix/bin/tunova-desktop" ] || fail "bin/tunova-desktop is not installed"
# The installed program runs (its version needs no display).
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tunova-desktop" --version) ||
  fail "tunova-desktop --version exited $?"
[[ $version == "Tunova Desktop "* ]] || fail "tunova-desktop --version printed: $version"
[ -f "$prefix/share/doc/tunova-desktop/copyright" ] || fail "the copyright file is not installed"
desktop="$prefix/share/applications/tunova-desktop.desktop"
metainfo="$prefix/share/metainfo/app.tunova.player.metainfo.xml"
[ -f "$desktop" ] || fail "the desktop entry is not installed"
[ -f "$metainfo" ] || fail "the metainfo file is not installed"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejected the desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejected the metainfo file"
# validate-tree also checks that the metainfo's launchable names an installed
# desktop entry.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli rejected the installed tree"

# Exec and Icon name what was installed.
exec_line=$(grep '^Exec=' "$desktop")
[ "${exec_line#Exec=}" = "tunova-desktop %F" ] || fail "Exec is $exec_line"
icon=$(grep '^Icon=' "$desktop"); icon=${icon#Icon=}
grep -q "<launchable type=\"desktop-id\">tunova-desktop.desktop</launchable>" "$metainfo" ||
  fail "the metainfo's launchable does not name tunova-desktop.desktop"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # The width and height of a PNG are the two big-endian words after its
  # 8-byte signature and the IHDR chunk's length and type.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
echo "install tree at $prefix: all checks passed"
