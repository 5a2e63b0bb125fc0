#!/usr/bin/env bash
# Installs the program as the README has it for any other Linux, under a prefix in a home folder
# whose bin is on no PATH (~/.local), in a folder whose name needs quoting, and checks that the
# desktop finds its entry there: GLib, which GNOME uses, ignores an entry whose program it cannot
# find, and the window then shows no name and no icon.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/Jan \"\$HOME\" \`de Vries\`/.local"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install could not install under $prefix"; }
entry="$prefix/share/applications/nl.brenvo.Pakbon.desktop"
[ -x "$prefix/bin/brenvo-pakbon" ] || fail "the program is not installed in $prefix/bin"
[ -f "$prefix/share/icons/hicolor/48x48/apps/nl.brenvo.Pakbon.png" ] || fail "the icon is not installed"
desktop-file-validate "$entry" || fail "the installed desktop entry is not valid"

PATH=/usr/bin:/bin python3 - "$entry" "$prefix/bin/brenvo-pakbon" <<'PYTHON' || fail "the desktop does not find the installed entry's program"
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

entry, program = sys.argv[1:]
info = Gio.DesktopAppInfo.new_from_filename(entry)
if info is None:
    sys.exit("GLib ignores the entry: its program is not found")
argv = GLib.shell_parse_argv(info.get_commandline())[1]
if argv[0] != program:
    sys.exit(f"the entry starts {argv[0]!r}, not {program!r}")
if info.get_name() != "Brenvo - pakbon":
    sys.exit(f"the entry is named {info.get_name()!r}")
PYTHON

echo "check_local_install: the entry under $prefix names the installed program"
