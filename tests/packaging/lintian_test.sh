#!/usr/bin/env bash
# Builds the Debian package from the build folder and has lintian check it:
# no error, no warning, and the hardening and stripping it reports only as
# information. Skips (exit 77) where lintian is not installed.
#   lintian_test.sh BUILD_DIR
set -uo pipefail

build_dir=$1
command -v lintian >/dev/null 2>&1 || { echo "lintian is not installed (scripts/deps installs it)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: cpack made no package" >&2; exit 1; }

lintian --display-info --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
status=0
if grep -E '^[EW]: ' "$work/lintian.txt"; then
    echo "FAIL: lintian reports errors or warnings" >&2
    status=1
fi
if grep -E 'hardening-no-(bindnow|fortify-functions|relro)|binary-has-unneeded-section' "$work/lintian.txt"; then
    echo "FAIL: the programs are not hardened or stripped as Debian asks" >&2
    status=1
fi
[ $status -eq 0 ] && echo "lintian test passed ($(basename "$deb"))"
exit $status
