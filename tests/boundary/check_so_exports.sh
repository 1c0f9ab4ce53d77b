#!/usr/bin/env bash
# Checks the shared object's boundary: its dynamic symbol table defines exactly plugin_invoke and
# plugin_free, so no dependency or C++ runtime symbol leaks into a host.
# Usage: check_so_exports.sh NM libquillmoor.so
set -euo pipefail
nm="$1"
so="$2"

defined="$("$nm" -D --defined-only "$so" | awk '{ print $NF }' | sort)"
if [ "$defined" != "$(printf 'plugin_free\nplugin_invoke')" ]; then
  echo "dynamic symbols differ from plugin_free, plugin_invoke:"
  echo "${defined:-(none)}"
  exit 1
fi
echo "dynamic symbols: $(echo $defined)"
