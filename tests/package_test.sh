#!/usr/bin/env bash
# The Debian package built by CPack: its dependencies come from the program's
# libraries (dpkg-shlibdeps) plus the run-time pieces named by hand, and it
# carries the program, the desktop entry, the metainfo and the icons under /usr.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack exited non-zero"; }
debs=("$out"/tunova-desktop_*.deb)
[ -f "${debs[0]}" ] || fail "no package was written: $(ls "$out")"
deb=${debs[0]}

info=$(dpkg-deb -I "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
[ -n "$depends" ] || fail "the package has no Depends field"
# From dpkg-shlibdeps: the C library, Qt's WebEngine and TagLib, each with a
# version bound.
for lib in libc6 libqt6webenginecore6 libqt6webenginewidgets6 libqt6dbus6 libtag1v5; do
  printf '%s\n' "$depends" | grep -Eq "(^|, )$lib(:[a-z0-9]+)? \(>= " || fail "Depends lacks $lib: $depends"
done
for pkg in libqt6webenginecore6-bin qt6-qpa-plugins xdg-utils; do
  printf '%s\n' "$depends" | grep -Eq "(^|, )$pkg(,|$)" || fail "Depends lacks $pkg: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/tunova-desktop ./usr/share/applications/tunova-desktop.desktop \
            ./usr/share/metainfo/app.tunova.player.metainfo.xml \
            ./usr/share/doc/tunova-desktop/copyright \
            ./usr/share/icons/hicolor/48x48/apps/tunova-desktop.png \
            ./usr/share/icons/hicolor/scalable/apps/tunova-desktop.svg; do
  printf '%s\n' "$contents" | grep -qx "$path" || fail "the package lacks $path"
done
echo "package $(basename "$deb"): Depends: $depends"
