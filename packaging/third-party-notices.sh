#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt: for each library in the quillmoor library, its version, how it
# is linked, and its licence texts exactly as its source package gives them.
#
# Usage: third-party-notices.sh OUT TITLE LIBRARY...
#   LIBRARY is NAME|ORIGIN|LINKED[|PATCH...]:
#     ORIGIN  a licence folder of one of our dependency builds (share/licenses/<source>/ with the
#             source's debian/copyright and upstream COPYING/LICENSE files, and a VERSION file),
#             or deb:PACKAGE for an installed Debian package (/usr/share/doc/PACKAGE/copyright)
#     LINKED  how the library is linked, in words
#     PATCH   a change our build made to the library's source, shown after its licence texts
# A NAME.txt beside this script adds a note of ours to that library's section (its licence
# choice, a sentence its licence asks for).
set -euo pipefail
export LC_ALL=C  # file order and text handling independent of the caller's locale

notes="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/notices"
out="$1"
title="$2"
shift 2

rule='================================================================================'

# A Debian version without its epoch and revision: 1:2.1.5-2 is 2.1.5.
upstream_version() {
  local v="${1#*:}"
  echo "${v%-*}"
}

# Prints one library's section.
section() {
  local name="$1" origin="$2" linked="$3" version source f
  shift 3
  local -a texts=() patches=("$@")
  if [[ "$origin" == deb:* ]]; then
    local package="${origin#deb:}"
    version="$(dpkg-query -W -f='${Version}' "$package")"
    source="Debian package $package $version"
    texts=("/usr/share/doc/$package/copyright")
  else
    [ -f "$origin/VERSION" ] || { echo "no licence folder for $name at $origin" >&2; return 1; }
    version="$(<"$origin/VERSION")"
    if [[ "$version" == *-* ]]; then
      source="Debian source package $(basename "$origin") $version"
    else
      source="upstream release $version"
    fi
    # The Debian copyright first, as it covers the whole source.
    [ ! -f "$origin/copyright" ] || texts+=("$origin/copyright")
    for f in "$origin"/*; do
      case "$(basename "$f")" in VERSION | copyright) ;; *) texts+=("$f") ;; esac
    done
  fi
  [ ${#texts[@]} -gt 0 ] && [ -f "${texts[0]}" ] || { echo "no licence text for $name" >&2; return 1; }

  printf '%s\n%s %s\n\nLinked: %s\nFrom: %s\n' "$rule" "$name" "$(upstream_version "$version")" \
    "$linked" "$source"
  if [ -f "$notes/$name.txt" ]; then
    printf '\n'
    cat "$notes/$name.txt"
  fi
  for f in "${texts[@]}"; do
    printf '\n--- %s ---\n\n' "$(basename "$f")"
    cat "$f"
  done
  for f in "${patches[@]}"; do
    printf '\n--- patch applied to the source: %s ---\n\n' "$(basename "$f")"
    cat "$f"
  done
  printf '\n'
}

{
  printf '%s\n\n' "$title"
  printf 'For each library: its version, how it is linked, and its licence texts as its source\n'
  printf 'package gives them.\n\n'
  for library in "$@"; do
    printf '  %s\n' "${library%%|*}"
  done
  printf '\n'
  for library in "$@"; do
    IFS='|' read -r -a fields <<<"$library"
    section "${fields[@]}"
  done
} >"$out.tmp"
mv "$out.tmp" "$out"
