#!/usr/bin/env bash
# Checks the Windows DLL's boundary: it exports exactly plugin_invoke and plugin_free, and imports
# only KERNEL32 and msvcrt, which every Windows system has (no compiler runtime, no third-party
# DLL).
# Usage: check_dll_exports.sh OBJDUMP quillmoor.dll
set -euo pipefail
objdump="$1"
dll="$2"

allowed_imports='^(kernel32|msvcrt)\.dll$'

dump="$("$objdump" -p "$dll")"
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort -u)"
# The name table of the export directory: lines like "	[   0] plugin_free".
exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' <<<"$dump" | sort)"

status=0
foreign="$(grep -Ev "$allowed_imports" <<<"$imports" || true)"
if [ -n "$foreign" ]; then
  echo "imports DLLs other than KERNEL32 and msvcrt:"
  echo "$foreign"
  status=1
fi
if [ "$exports" != "$(printf 'plugin_free\nplugin_invoke')" ]; then
  echo "exports differ from plugin_free, plugin_invoke:"
  echo "${exports:-(none)}"
  status=1
fi
[ "$status" -ne 0 ] || echo "imports: $(echo $imports); exports: $(echo $exports)"
exit "$status"
