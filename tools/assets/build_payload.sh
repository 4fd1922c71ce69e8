#!/bin/sh
# Builds the installed application, assets/Quorvane7.5.exe, from
# assets/payload/Quorvane.cs with Debian's Mono C# compiler (package mono-mcs).
#
# Usage: tools/assets/build_payload.sh [OUTPUT]   (default assets/Quorvane7.5.exe;
# the tests build into a scratch file to check that the committed one is what
# this script makes)
#
# The result is a 32-bit (x86, 32-bit-required), IL-only .NET Framework 4
# GUI executable that imports only mscoree.dll!_CorExeMain, carries the
# version resource 7.5.0.3 (from the assembly attributes in the source) and
# the program icon assets/icon.ico as its own icon group.
#
# -deterministic makes the build reproducible: the module version id is
# derived from the content and the PE time stamp is fixed, so the same source,
# icon and compiler give the same bytes, wherever the tree lies.
#
# The normal build does not run this script: it embeds the committed
# executable.  Rerun it (after tools/assets/draw_icon.py, if the icon changed) and
# commit the result.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
src="$root/assets/payload/Quorvane.cs"
icon="$root/assets/icon.ico"
out="${1:-$root/assets/Quorvane7.5.exe}"
case "$out" in /*) ;; *) out="$(pwd)/$out" ;; esac

command -v mcs >/dev/null 2>&1 || {
    echo "build_payload.sh: mcs not found; install Debian's mono-mcs" >&2
    exit 1
}
[ -f "$icon" ] || {
    echo "build_payload.sh: $icon missing; run tools/assets/draw_icon.py first" >&2
    exit 1
}

# Compile in a scratch folder under the fixed name Quorvane7.5.exe, which
# becomes the assembly and module name whatever OUTPUT is, then move it there.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
# -sdk:4 asks for the .NET 4 profile; Debian ships only the 4.5 reference
# folder, so mcs warns "SDK path could not be resolved" (CS8001) and compiles
# against the installed mscorlib 4.0.0.0, which gives the same metadata
# version, v4.0.30319.  (-nowarn cannot silence that warning, so warnings
# are not made errors here.)
mcs -noconfig -sdk:4 -target:winexe -platform:x86 -optimize+ -deterministic \
    -codepage:utf8 \
    -win32icon:"$icon" \
    -out:"$tmp/Quorvane7.5.exe" \
    "$src"
mv "$tmp/Quorvane7.5.exe" "$out"
echo "built $out ($(wc -c <"$out") bytes)"
sha256sum "$out" 2>/dev/null || true
