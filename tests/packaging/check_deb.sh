#!/usr/bin/env bash
# Builds the .deb from a configured build tree, checks its contents and dependencies, validates
# its desktop entry and AppStream data, runs lintian on it, and starts the program from the
# unpacked package under Xvfb: a file or plugin the package forgets fails here, not on a user's
# machine.
set -euo pipefail
build=$1
work=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" \
    || { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$work"/out/*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/brenvo-pakbon \
    ./usr/share/applications/nl.brenvo.Pakbon.desktop \
    ./usr/share/metainfo/nl.brenvo.Pakbon.metainfo.xml \
    ./usr/share/man/man1/brenvo-pakbon.1.gz \
    ./usr/share/doc/brenvo-pakbon/copyright ./usr/share/doc/brenvo-pakbon/changelog.gz \
    ./usr/share/icons/hicolor/scalable/apps/nl.brenvo.Pakbon.svg \
    ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/nl.brenvo.Pakbon.png; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/nl.brenvo.Pakbon.desktop" \
    || fail "the desktop entry is not valid"
grep -qx 'Exec=brenvo-pakbon' "$root/usr/share/applications/nl.brenvo.Pakbon.desktop" \
    || fail "the package's desktop entry should start brenvo-pakbon from the PATH, as Debian's do"
appstreamcli validate --no-net "$root/usr/share/metainfo/nl.brenvo.Pakbon.metainfo.xml" \
    || fail "the AppStream metainfo is not valid"

lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in the package"

# The program uses Qt's private API, which holds only for the Qt build it was made with.
abi=$(dpkg-query -W -f='${Provides}\n' | grep -o 'qt6-base\(-private\)\?-abi (= [^)]*)' | head -n 1)
[ -n "$abi" ] || fail "no installed package provides Qt's private ABI"
dpkg-deb -f "$deb" Depends | grep -qF "$abi" || fail "the package does not depend on $abi"

# Every Qt plugin the installed program loads must be a dependency.
declared=$(dpkg-deb -f "$deb" Depends Recommends | sed 's/^[A-Za-z]*: //' | tr ',' '\n' \
    | sed 's/ *(.*)//; s/^ *//; s/ *$//')
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory "$1" 2>/dev/null &
    app=$!
    for _ in $(seq 100); do
        xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1 || { echo "no window" >&2; exit 1; }
    sleep 0.5
    grep -o "/usr/lib/[^ ]*/qt6/[^ ]*\.so" "/proc/$app/maps" | sort -u >"$2"
    kill "$app"
' _ "$root/usr/bin/brenvo-pakbon" "$work/loaded" || fail "the installed program showed no window"

while read -r library; do
    package=$(dpkg -S "$library" | cut -d: -f1 | head -n 1)
    grep -qxF "$package" <<<"$declared" || fail "$library is loaded, but $package is no dependency"
done <"$work/loaded"
[ -s "$work/loaded" ] || fail "no Qt plugin was seen loaded"

echo "check_deb: the package installs, validates and runs"
