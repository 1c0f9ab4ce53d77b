#!/usr/bin/env bash
# Checks the Windows DLL's boundary: it exports exactly plugin_invoke and plugin_free, and imports
# only DLLs that every Windows system has (no compiler runtime, no third-party DLL).
# Usage: check_dll_exports.sh OBJDUMP quillmoor.dll
set -euo pipefail
objdump="$1"
dll="$2"

allowed_imports='^(kernel32|kernelbase|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|advapi32|user32|shell32|shlwapi|ole32|oleaut32|ws2_32|bcrypt|crypt32|secur32|version|psapi|dbghelp|userenv)\.dll$'

dump="$("$objdump" -p "$dll")"
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort -u)"
# The name table of the export directory: lines like "	[   0] plugin_free".
exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' <<<"$dump" | sort)"

status=0
foreign="$(grep -Ev "$allowed_imports" <<<"$imports" || true)"
if [ -n "$foreign" ]; then
  echo "imports DLLs outside the Windows system set:"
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
