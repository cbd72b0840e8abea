#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it the way a desktop
# would use it: files in their places, valid menu entries, the record file
# type known by name and by content, the manual page, and programs that run
# from the installed layout.
#   install_test.sh BUILD_DIR WITH_GUI(ON|OFF)
set -uo pipefail

build_dir=$1
with_gui=$2
record_type=application/x-quorvel-record

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

need_tool() {
    command -v "$1" >/dev/null 2>&1 || { echo "missing tool $1 (scripts/deps installs it)" >&2; exit 1; }
}

if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

# --- files where the desktop looks for them ---------------------------------
expected=(
    bin/quorvel-cli
    lib/udev/rules.d/70-quorvel.rules
    share/man/man1/quorvel-cli.1.gz
)
icon_sizes=(16 22 24 32 48 64 128 256)
if [ "$with_gui" = ON ]; then
    expected+=(
        bin/quorvel
        bin/quorvel-zh
        share/quorvel/Help.mht
        "share/quorvel/帮助.mht"
        share/man/man1/quorvel.1.gz
        share/man/man1/quorvel-zh.1.gz
        share/doc/quorvel/copyright
        share/doc/quorvel/changelog.Debian.gz
        share/applications/quorvel.desktop
        share/applications/quorvel-zh.desktop
        share/mime/packages/quorvel.xml
        share/icons/hicolor/scalable/apps/quorvel.svg
    )
    for size in "${icon_sizes[@]}"; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/quorvel.png")
    done
fi
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
for program in quorvel quorvel-zh quorvel-cli; do
    if [ -e "$prefix/bin/$program" ] && [ ! -x "$prefix/bin/$program" ]; then
        fail "bin/$program is not executable"
    fi
done

# --- the manual page and the tool's usage ------------------------------------
cli=$prefix/bin/quorvel-cli
gzip -dc "$prefix/share/man/man1/quorvel-cli.1.gz" >"$work/quorvel-cli.1" || fail "manual page is not gzip"
if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -Tutf8 -ww -z "$work/quorvel-cli.1" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
fi
# Every verb the tool offers has its section, and its own help.
verbs=$("$cli" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$verbs" ] || fail "quorvel-cli --help lists no verbs"
for verb in $verbs; do
    grep -qx ".SS $(printf '%s' "$verb" | sed 's/-/\\\\-/g')" "$work/quorvel-cli.1" ||
        fail "manual page has no section for '$verb'"
    "$cli" help "$verb" >"$work/help.txt" 2>&1 || fail "quorvel-cli help $verb failed"
    grep -q "Usage: .*quorvel-cli $verb" "$work/help.txt" || fail "quorvel-cli help $verb shows no usage"
done
"$cli" help no-such-verb >/dev/null 2>&1
[ $? -eq 2 ] || fail "quorvel-cli help of an unknown verb does not fail with 2"

if [ "$with_gui" != ON ]; then
    [ $failures -eq 0 ] && echo "install test passed (no GUI)"
    exit $((failures > 0))
fi

need_tool desktop-file-validate
need_tool update-mime-database
need_tool update-desktop-database
need_tool xdg-mime
need_tool gio

# --- icons: each PNG has the size its folder names -----------------------------
png_size() { # width and height from the IHDR chunk
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}
for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/quorvel.png
    [ -s "$png" ] || continue
    actual=$(png_size "$png")
    [ "$actual" = "${size}x${size}" ] || fail "icon ${size}x${size} is $actual"
done

# --- menu entries ------------------------------------------------------------
apps=$prefix/share/applications
for entry in quorvel quorvel-zh; do
    desktop-file-validate "$apps/$entry.desktop" >"$work/validate.txt" 2>&1 ||
        fail "desktop-file-validate $entry.desktop: $(cat "$work/validate.txt")"
    grep -qx "Exec=$entry %f" "$apps/$entry.desktop" || fail "$entry.desktop does not start $entry with %f"
    grep -qx "Icon=quorvel" "$apps/$entry.desktop" || fail "$entry.desktop has another icon"
done
grep -qx "Name=Quorvel" "$apps/quorvel.desktop" || fail "quorvel.desktop is not named Quorvel"
grep -qx "Name=LQ软件" "$apps/quorvel-zh.desktop" || fail "quorvel-zh.desktop does not carry the Chinese name"
# Only the English entry declares the record type, so double-clicking a
# record opens one edition for everyone, not whichever name sorts first.
grep -qx "MimeType=$record_type;" "$apps/quorvel.desktop" || fail "quorvel.desktop does not declare $record_type"
! grep -q "^MimeType=" "$apps/quorvel-zh.desktop" || fail "quorvel-zh.desktop declares a file type"
update-desktop-database "$apps" || fail "update-desktop-database"
grep -qx "$record_type=quorvel.desktop;" "$apps/mimeinfo.cache" ||
    fail "mimeinfo.cache does not give record files to quorvel.desktop alone"

# --- the record type, by name and by content ----------------------------------
# A database of the system's own types only, so that the checks hold on a
# machine where the package is installed too.
base=$work/base/share
mkdir -p "$base/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$base/mime/packages/"
update-mime-database "$base/mime" || fail "update-mime-database (system types)"
XDG_DATA_DIRS=$prefix/share:$base update-mime-database "$prefix/share/mime" || fail "update-mime-database"
mkdir -p "$work/home" "$work/files"
filetype() { # [data dirs] file: the type a GNOME-like desktop gives the file
    HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_DATA_DIRS=$1 \
        XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$2" 2>/dev/null
}
with_prefix=$prefix/share:$base
record() { # magic(8 hex digits) file: a record header with the little-endian magic
    local m=$1
    printf "\\x${m:6:2}\\x${m:4:2}\\x${m:2:2}\\x${m:0:2}" >"$2"
    head -c 300 /dev/zero | tr '\0' '\377' >>"$2"
}
# Renamed records of the seven models are known by their first four bytes.
for magic in 20222324 20222326 20222328 2022232a 2022232c 2022232e 20222330; do
    file=$work/files/renamed-$magic
    record "$magic" "$file"
    type=$(filetype "$with_prefix" "$file")
    [ "$type" = "$record_type" ] || fail "renamed record with magic 0x$magic is '$type'"
done
# Near misses of the magic are not records.
for magic in 20222325 20222332 21222324; do
    file=$work/files/other-$magic
    record "$magic" "$file"
    type=$(filetype "$with_prefix" "$file")
    [ "$type" != "$record_type" ] || fail "file with magic 0x$magic taken for a record"
done
# The extension alone names the type, whatever its case.
record 20222324 "$work/files/run1.LQRec"
cp "$work/files/run1.LQRec" "$work/files/RUN2.lqrec"
for file in run1.LQRec RUN2.lqrec; do
    type=$(filetype "$with_prefix" "$work/files/$file")
    [ "$type" = "$record_type" ] || fail "$file is '$type'"
done
# Without the prefix's database the same file is unknown: the type above came from it.
type=$(filetype "$base" "$work/files/renamed-20222324")
[ "$type" != "$record_type" ] || fail "record type known without the installed database"

# --- the installed programs start from the installed layout --------------------
for entry in quorvel quorvel-zh; do
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
        QT_QPA_PLATFORM=offscreen timeout 120 "$prefix/bin/$entry" --quit-after-show \
        >"$work/run.log" 2>&1 || fail "installed $entry does not start: $(cat "$work/run.log")"
    # Its usage names the program as started; an instrument of an unknown
    # model is accepted for simulation, as README says.
    QT_QPA_PLATFORM=offscreen "$prefix/bin/$entry" --help >"$work/help.txt" 2>&1 ||
        fail "$entry --help fails: $(cat "$work/help.txt")"
    grep -q "$entry \[--simulate" "$work/help.txt" || fail "$entry --help does not name $entry: $(cat "$work/help.txt")"
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
        QT_QPA_PLATFORM=offscreen timeout 120 "$prefix/bin/$entry" --simulate LQ999 --quit-after-show \
        >"$work/run.log" 2>&1 || fail "$entry --simulate LQ999 is refused: $(cat "$work/run.log")"
done

[ $failures -eq 0 ] && echo "install test passed"
exit $((failures > 0))
