#!/usr/bin/env bash
# Checks the Windows DLL's boundary: it exports exactly plugin_invoke and plugin_free, and imports
# only functions of KERNEL32 and msvcrt that Windows Vista has (check_windows_imports.sh): no
# compiler runtime, no third-party DLL.
# Usage: check_dll_exports.sh OBJDUMP quillmoor.dll
set -euo pipefail
objdump="$1"
dll="$2"

status=0
imports="$(bash "$(dirname "${BASH_SOURCE[0]}")/check_windows_imports.sh" "$objdump" "$dll")" || status=1
# The name table of the export directory: lines like "	[   0] plugin_free".
exports="$("$objdump" -p "$dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)"
if [ "$exports" != "$(printf 'plugin_free\nplugin_invoke')" ]; then
  echo "exports differ from plugin_free, plugin_invoke:"
  echo "${exports:-(none)}"
  status=1
fi
if [ "$status" -eq 0 ]; then echo "$imports; exports: $(echo $exports)"; else echo "$imports"; fi
exit "$status"
