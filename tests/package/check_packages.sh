#!/usr/bin/env bash
# Checks the release packages that scripts/package.sh wrote into DIR: the checksums, each
# archive's member list, the licence and the notices, the header's version macros, the library's
# boundary and debug link, the DLL's size and version resource, the host's imports, and that each
# runtime archive, unpacked in a folder whose name has spaces and CJK
# characters, loads through its own host (the Windows one under Wine) and answers a detect and
# an extract_metadata on a generated file.
#
# Usage: tests/package/check_packages.sh DIR
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dir="$(cd "$1" && pwd)"
version="$(sed -n 's/^project(quillmoor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
soversion="${version%%.*}"
max_dll_bytes=$((6 * 1024 * 1024))

failures=0
pass() { echo "ok    $*"; }
fail() {
  echo "FAIL  $*"
  failures=$((failures + 1))
}
expect_equal() {  # expect_equal WHAT ACTUAL EXPECTED
  if [ "$2" == "$3" ]; then
    pass "$1"
  else
    fail "$1"
    diff <(echo "$3") <(echo "$2") | sed 's/^/        /' || true
  fi
}
expect_match() {  # expect_match WHAT TEXT FIXED-STRING
  if grep -qF -- "$3" <<<"$2"; then pass "$1"; else fail "$1: no '$3' in: $2"; fi
}

python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c "import mutagen" 2>/dev/null; then python="$candidate"; break; fi
done
[ -n "$python" ] || { echo "check_packages.sh needs python3 with mutagen" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unpacked="$work/quillmoor 测试 パッケージ"
mkdir -p "$unpacked"

# --- archives and their members -----------------------------------------------------------------
windows="quillmoor-$version-windows-x64"
linux="quillmoor-$version-linux-x64"
archives="$windows-debug.zip
$windows.zip
$linux-debug.tar.gz
$linux.tar.gz"
expect_equal "SHA256SUMS names the four archives" "$(awk '{ print $2 }' "$dir/SHA256SUMS" | sort)" \
  "$(sort <<<"$archives")"
if (cd "$dir" && sha256sum --quiet -c SHA256SUMS); then pass "checksums"; else fail "checksums"; fi

expect_equal "$windows.zip members" "$(unzip -Z1 "$dir/$windows.zip")" "$windows/LICENSE
$windows/README.md
$windows/THIRD-PARTY-NOTICES.txt
$windows/include/
$windows/include/quillmoor/
$windows/include/quillmoor/plugin.h
$windows/quillmoor-host.exe
$windows/quillmoor.dll"
expect_equal "$windows-debug.zip members" "$(unzip -Z1 "$dir/$windows-debug.zip")" \
  "$windows/quillmoor.dll.debug"
expect_equal "$linux.tar.gz members" "$(tar -tzf "$dir/$linux.tar.gz")" "$linux/LICENSE
$linux/README.md
$linux/THIRD-PARTY-NOTICES.txt
$linux/include/
$linux/include/quillmoor/
$linux/include/quillmoor/plugin.h
$linux/libquillmoor.so
$linux/libquillmoor.so.$soversion
$linux/libquillmoor.so.$version
$linux/quillmoor-host"
expect_equal "$linux-debug.tar.gz members" "$(tar -tzf "$dir/$linux-debug.tar.gz")" \
  "$linux/libquillmoor.so.$version.debug"

for archive in "$windows.zip" "$windows-debug.zip"; do unzip -q "$dir/$archive" -d "$unpacked"; done
for archive in "$linux.tar.gz" "$linux-debug.tar.gz"; do tar -xzf "$dir/$archive" -C "$unpacked"; done

# --- licence, notices and header ----------------------------------------------------------------
for package in "$windows" "$linux"; do
  if cmp -s "$root/LICENSE" "$unpacked/$package/LICENSE"; then
    pass "$package/LICENSE is the project's"
  else
    fail "$package/LICENSE differs from the project's LICENSE"
  fi
  expect_match "$package/README.md names LICENSE" "$(<"$unpacked/$package/README.md")" '`LICENSE`'
  # Pointers into Debian's licence folder are replaced, and each licence they name is there.
  notices="$unpacked/$package/THIRD-PARTY-NOTICES.txt"
  if grep -q /usr/share/common-licenses "$notices"; then
    fail "$package notices point to /usr/share/common-licenses"
  else
    pass "$package notices point to no Debian path"
  fi
  for licence in $(grep -o '\[[A-Za-z0-9.+-]*: its text is at the end of this file\]' "$notices" |
                   sed 's/^\[//; s/:.*//' | sort -u); do
    if grep -qx -- "--- $licence ---" "$notices"; then pass "$package notices hold $licence"; else fail "$package notices lack $licence"; fi
  done
  header="$unpacked/$package/include/quillmoor/plugin.h"
  expect_equal "$package plugin.h version macros" \
    "$(sed -n 's/^#define QUILLMOOR_VERSION\(_[A-Z]*\)\{0,1\} \(.*\)$/\2/p' "$header" | tr '\n' ' ')" \
    "$(tr . ' ' <<<"$version") \"$version\" "
done
expect_match "LICENSE is MIT with the authors' copyright" "$(<"$root/LICENSE")" \
  "Copyright (c) 2026 the quillmoor authors"

# --- the libraries ------------------------------------------------------------------------------
# The library names its debug file, and the CRC-32 it records is that file's.
check_debug_link() {  # check_debug_link OBJCOPY LIBRARY
  local library="$2" link="$work/debuglink"
  "$1" --dump-section ".gnu_debuglink=$link" "$library" "$work/scratch"
  local check='
import os, struct, sys, zlib
link, debug = open(sys.argv[1], "rb").read(), sys.argv[2]
name, (crc,) = link[:link.index(b"\0")].decode(), struct.unpack("<I", link[-4:])
sys.exit(name != os.path.basename(debug) or crc != zlib.crc32(open(debug, "rb").read()))'
  if "$python" -c "$check" "$link" "$library.debug"; then
    pass "$(basename "$library") debug link"
  else
    fail "$(basename "$library") debug link"
  fi
}

dll="$unpacked/$windows/quillmoor.dll"
if out="$(bash "$root/tests/boundary/check_dll_exports.sh" x86_64-w64-mingw32-objdump "$dll")"; then
  pass "quillmoor.dll boundary ($out)"
else
  fail "quillmoor.dll boundary: $out"
fi
size="$(stat -c %s "$dll")"
if [ "$size" -lt "$max_dll_bytes" ]; then pass "quillmoor.dll size $size"; else fail "quillmoor.dll size $size >= $max_dll_bytes"; fi
if x86_64-w64-mingw32-objdump -h "$dll" | grep -qw '\.debug_info'; then fail "quillmoor.dll is not stripped"; fi
check_debug_link x86_64-w64-mingw32-objcopy "$dll"

resource="$(x86_64-w64-mingw32-windres -i "$dll" -O rc)"
fixed="$(sed -n 's/^ FILEVERSION \([0-9]*\), \([0-9]*\), \([0-9]*\), 0$/\1.\2.\3/p' <<<"$resource")"
product="$(sed -n 's/^ PRODUCTVERSION \([0-9]*\), \([0-9]*\), \([0-9]*\), 0$/\1.\2.\3/p' <<<"$resource")"
strings="$(sed -n 's/^ *VALUE "\(FileVersion\|ProductVersion\)", "\(.*\)"$/\2/p' <<<"$resource" | sort -u)"
expect_equal "VERSIONINFO versions" "$fixed $product $strings" "$version $version $version"
expect_match "VERSIONINFO names the project" "$resource" 'VALUE "ProductName", "quillmoor"'
expect_match "VERSIONINFO names the licence" "$resource" \
  'VALUE "LegalCopyright", "Copyright (c) 2026 the quillmoor authors; MIT licence"'
host_exe="$unpacked/$windows/quillmoor-host.exe"
if out="$(bash "$root/tests/boundary/check_windows_imports.sh" x86_64-w64-mingw32-objdump "$host_exe")"; then
  pass "quillmoor-host.exe imports ($out)"
else
  fail "quillmoor-host.exe imports: $out"
fi

so="$unpacked/$linux/libquillmoor.so.$version"
if out="$(bash "$root/tests/boundary/check_so_exports.sh" nm "$so")"; then
  pass "libquillmoor.so boundary ($out)"
else
  fail "libquillmoor.so boundary: $out"
fi
expect_equal "soname" "$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')" "libquillmoor.so.$soversion"
if readelf -S "$so" | grep -qw '\.debug_info'; then fail "libquillmoor.so is not stripped"; fi
check_debug_link objcopy "$so"

# --- each host, from its unpacked folder --------------------------------------------------------
sample="$unpacked/有声书 sample.flac"
title="$("$python" "$root/tests/package/make_sample.py" "$sample")"

check_host() {  # check_host NAME LIBRARY SAMPLE-PATH HOST...
  local name="$1" library="$2" path="$3"
  shift 3
  local escaped="${path//\\/\\\\}"
  expect_equal "$name --version" "$("$@" --version)" "quillmoor-host $version
library: $library
library version: $version"
  expect_equal "$name detect" "$("$@" detect "{\"file_path\":\"$escaped\"}")" '{"is_supported":true}'
  local metadata
  metadata="$("$@" extract_metadata "{\"file_path\":\"$escaped\",\"extract_cover\":false}")"
  expect_match "$name extract_metadata" "$metadata" "\"format\":\"flac\""
  expect_match "$name extract_metadata" "$metadata" "\"title\":\"$title\""
}

windows_path() { echo "Z:${1//\//\\}"; }
check_host "quillmoor-host.exe" "$(windows_path "$dll")" "$(windows_path "$sample")" \
  "$root/scripts/wine-run.sh" "$unpacked/$windows/quillmoor-host.exe"
check_host "quillmoor-host" "$so" "$sample" "$unpacked/$linux/quillmoor-host"

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "all package checks passed"
