#!/usr/bin/env bash
# Checks that each Windows binary imports only functions of tests/boundary/windows_imports.txt:
# the functions of KERNEL32 and msvcrt that 64-bit Windows Vista has, so the binaries load on
# every Windows from Vista on (no compiler runtime, no third-party DLL, nothing newer).
# Usage: check_windows_imports.sh OBJDUMP FILE...
set -euo pipefail
export LC_ALL=C  # one order for comm, whatever the caller's locale
objdump="$1"
shift
allowed="$(sed 's/#.*//; s/[[:space:]]*$//; /^$/d' "$(dirname "${BASH_SOURCE[0]}")/windows_imports.txt")"

status=0
dlls=""
for file in "$@"; do
  # The import tables: a "DLL Name: X" line, then one tab-led line per function, then a blank.
  imports="$("$objdump" -p "$file" | awk '
    /^[[:space:]]*DLL Name: / { dll = tolower($3); next }
    /^[[:space:]]*$/ { dll = "" }
    dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF }' | sort -u)"
  if [ -z "$imports" ]; then
    echo "$(basename "$file"): no import table found"
    status=1
    continue
  fi
  dlls="$(printf '%s\n' $dlls $(awk '{ print $1 }' <<<"$imports") | sort -u)"
  unlisted="$(comm -23 <(echo "$imports") <(sort -u <<<"$allowed"))"
  if [ -n "$unlisted" ]; then
    echo "$(basename "$file") imports what tests/boundary/windows_imports.txt does not allow:"
    echo "$unlisted"
    status=1
  fi
done
[ "$status" -ne 0 ] || echo "imports: listed functions (Windows Vista) of $(echo $dlls)"
exit "$status"
