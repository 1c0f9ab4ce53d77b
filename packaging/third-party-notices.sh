#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt: for each library in the quillmoor library, its version, how it
# is linked, and its licence texts as its source package gives them, except that a pointer to a
# licence file of Debian systems is turned into one that the reader of the file can follow.
#
# Usage: third-party-notices.sh OUT TITLE LIBRARY...
#   LIBRARY is NAME|ORIGIN|LINKED|LICENCES[|PATCH...]:
#     ORIGIN    a licence folder of one of our dependency builds (share/licenses/<source>/ with
#               the source's debian/copyright and upstream COPYING/LICENSE files, and a VERSION
#               file), or deb:PACKAGE for an installed Debian package
#               (/usr/share/doc/PACKAGE/copyright)
#     LINKED    how the library is linked, in words
#     LICENCES  what to do with each licence that the texts only name by a file of Debian's
#               /usr/share/common-licenses (which no Windows system has), comma-separated: NAME
#               adds that licence's text at the end of OUT, -NAME says that it covers nothing
#               linked into the library and leaves it out. A text naming a licence in neither
#               form is an error, so a new dependency version cannot slip one past.
#     PATCH     a change our build made to the library's source, shown after its licence texts
# A NAME.txt beside this script adds a note of ours to that library's section (its licence
# choice, a sentence its licence asks for).
set -euo pipefail
export LC_ALL=C  # file order and text handling independent of the caller's locale

notes="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/notices"
out="$1"
title="$2"
shift 2

rule='================================================================================'
common_licences=/usr/share/common-licenses
appended=()  # the licences whose texts end the file, by their file names there

# Prints a licence text with each pointer into Debian's common-licenses folder turned into a
# pointer into this file, or into a note that the licence covers nothing built in. LICENCES as
# above.
print_text() {  # print_text LIBRARY-NAME FILE LICENCES
  local library="$1" file="$2" choices=",$3," name licence script=""
  # Longer names first, so that GPL-2 is replaced before GPL can match its start.
  for name in $(grep -o "$common_licences/[A-Za-z0-9.+-]*" "$file" | sed 's|.*/||; s|\.*$||' |
                sort -ru); do
    [ -f "$common_licences/$name" ] ||
      { echo "$file names $common_licences/$name, which does not exist" >&2; return 1; }
    licence="$(basename "$(readlink -f "$common_licences/$name")")"  # GPL is a link to GPL-3
    if [[ "$choices" == *",$licence,"* ]]; then
      script+="s|$common_licences/$name|[$licence: its text is at the end of this file]|g;"
      [[ " ${appended[*]} " == *" $licence "* ]] || appended+=("$licence")
    elif [[ "$choices" == *",-$licence,"* ]]; then
      script+="s|$common_licences/$name|[$licence: it covers nothing built into quillmoor]|g;"
    else
      echo "$file of $library names $common_licences/$name: give $licence or -$licence" >&2
      return 1
    fi
  done
  sed "$script" "$file"
}

# A Debian version without its epoch and revision: 1:2.1.5-2 is 2.1.5.
upstream_version() {
  local v="${1#*:}"
  echo "${v%-*}"
}

# Prints one library's section.
section() {
  local name="$1" origin="$2" linked="$3" licences="${4:-}" version source f
  shift 3
  [ $# -eq 0 ] || shift  # read -a drops an empty last field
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
    print_text "$name" "$f" "$licences"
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
  printf 'package gives them. Where a text points to a licence file of Debian systems, the pointer\n'
  printf 'now says in brackets where that text is in this file, or that the licence covers\n'
  printf 'nothing built into quillmoor.\n\n'
  for library in "$@"; do
    printf '  %s\n' "${library%%|*}"
  done
  printf '\n'
  for library in "$@"; do
    IFS='|' read -r -a fields <<<"$library"
    section "${fields[@]}"
  done
  if [ ${#appended[@]} -gt 0 ]; then
    printf '%s\nLicence texts named above\n' "$rule"
    for licence in "${appended[@]}"; do
      printf '\n--- %s ---\n\n' "$licence"
      cat "$common_licences/$licence"
    done
  fi
} >"$out.tmp"
mv "$out.tmp" "$out"
