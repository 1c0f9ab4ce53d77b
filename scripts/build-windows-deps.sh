#!/usr/bin/env bash
# Builds the third-party libraries of the Windows DLL as static mingw-w64 libraries, from Debian's
# own source packages with Debian's patches applied, into .cache/windows-deps/<key>/ and points
# .cache/windows-deps/current at it. TagLib is not among them: every preset builds its own
# (cmake/TagLib.cmake). The key covers the exact Debian source versions, the cross
# toolchain and this script, so a complete build is reused and an outdated one is never mixed in.
#
# Usage: scripts/build-windows-deps.sh [--refresh]
#   --refresh   run apt-get update and fetch again even when a build for the present source
#               index exists (picks up a newer version that could not be fetched before)
# Environment: QUILLMOOR_JOBS (parallel jobs, default: nproc).
# Needs root (or sudo) only to add the deb-src entries and run apt-get update.
set -Eeuo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
script="$root/scripts/build-windows-deps.sh"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cache="$root/.cache/windows-deps"
jobs="${QUILLMOOR_JOBS:-$(nproc)}"
host=x86_64-w64-mingw32
sources=(pcre2 libjpeg-turbo libpng1.6 libwebp zlib nlohmann-json3 googletest)

refresh=0
case "${1:-}" in
  "") ;;
  --refresh) refresh=1 ;;
  *) echo "usage: $0 [--refresh]" >&2; exit 2 ;;
esac

log() { printf '[windows-deps +%ss] %s\n' "$SECONDS" "$*" >&2; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

mkdir -p "$cache/resolved"
exec 9>"$cache/.lock"
flock 9  # one build at a time; a second caller then finds the finished cache

# --- deb-src entries for the suites the machine already uses -------------------------------------
srclist=/etc/apt/sources.list.d/quillmoor-deb-src.sources
legacy_srclist=/etc/apt/sources.list.d/quillmoor-deb-src.list

# Every deb822 stanza of debian.sources that has Types: deb but no deb-src, as a deb-src stanza.
deb822_src_stanzas() {
  awk 'BEGIN { RS = ""; FS = "\n" }
    {
      types = ""
      for (i = 1; i <= NF; i++) if ($i ~ /^Types:/) types = $i
      if (types !~ /(^|[ \t])deb([ \t]|$)/ || types ~ /deb-src/) next
      out = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/) continue
        out = out ($i ~ /^Types:/ ? "Types: deb-src" : $i) "\n"
      }
      printf "%s%s", (n++ ? "\n" : ""), out
    }' "$1"
}

# Writes $1 with the content on stdin unless it already has it; says whether it changed.
install_if_changed() {
  local tmp
  tmp="$(mktemp)"
  cat >"$tmp"
  if [ -s "$tmp" ] && ! cmp -s "$tmp" "$1" 2>/dev/null; then
    $sudo install -m 644 "$tmp" "$1"
    rm -f "$tmp"
    return 0
  fi
  rm -f "$tmp"
  return 1
}

# Adds the deb-src entries; true when it changed the apt configuration.
add_deb_src() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    deb822_src_stanzas /etc/apt/sources.list.d/debian.sources | install_if_changed "$srclist"
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb[[:space:]]' /etc/apt/sources.list | sed 's/^deb\([[:space:]]\)/deb-src\1/' |
      while read -r line; do grep -qxF "$line" /etc/apt/sources.list || echo "$line"; done |
      install_if_changed "$legacy_srclist"
  else
    return 1
  fi
}

need_update=$refresh
add_deb_src && need_update=1
# No source index yet (deb-src added elsewhere but never fetched).
[ -n "$(apt-cache showsrc --only-source zlib 2>/dev/null)" ] || need_update=1
if [ "$need_update" -eq 1 ]; then
  log "apt-get update"
  $sudo apt-get update -q -o DPkg::Lock::Timeout=600 >/dev/null
fi

# --- what would be built ------------------------------------------------------------------------
# For each source package, the versions the source index offers, newest first.
candidates() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -u | sort_versions_desc
}
sort_versions_desc() {
  local -a vs=()
  local v i j t
  while read -r v; do vs+=("$v"); done
  for ((i = 0; i < ${#vs[@]}; i++)); do
    for ((j = i + 1; j < ${#vs[@]}; j++)); do
      if dpkg --compare-versions "${vs[j]}" gt "${vs[i]}"; then t="${vs[i]}"; vs[i]="${vs[j]}"; vs[j]="$t"; fi
    done
  done
  [ ${#vs[@]} -eq 0 ] || printf '%s\n' "${vs[@]}"
}

declare -A wanted
for s in "${sources[@]}"; do
  wanted[$s]="$(candidates "$s" | tr '\n' ' ')"
  [ -n "${wanted[$s]// /}" ] || { echo "no source package '$s' in the apt source index" >&2; exit 1; }
done

toolchain_id="$(
  dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev cmake nasm
  $host-g++-posix --version | head -n 1
  sha256sum "$script" "$toolchain" | cut -d' ' -f1
)"
wanted_id="$(
  for s in "${sources[@]}"; do echo "$s ${wanted[$s]}"; done
  echo "$toolchain_id"
)"
wanted_hash="$(printf '%s' "$wanted_id" | sha256sum | cut -c1-16)"

use_build() {
  ln -sfn "$1" "$cache/current"
  log "using $cache/$1"
}

if [ "$refresh" -eq 0 ] && [ -f "$cache/resolved/$wanted_hash" ]; then
  key="$(cat "$cache/resolved/$wanted_hash")"
  if [ -f "$cache/$key/.complete" ]; then
    use_build "$key"
    exit 0
  fi
fi

# --- fetch the sources --------------------------------------------------------------------------
work="$cache/.work"
rm -rf "$work"
mkdir -p "$work/src"
trap 'log "FAILED; the logs are in $work"' ERR
declare -A version srcdir
for s in "${sources[@]}"; do
  for v in ${wanted[$s]}; do
    fetch_log="$work/fetch-$s-$v.log"
    if (cd "$work/src" && apt-get source -q --only-source "$s=$v" >"$fetch_log" 2>&1); then
      version[$s]="$v"
      break
    fi
    # A mirror may list a security update whose .dsc or patches it does not serve.
    log "WARNING: could not fetch $s $v ($(grep -m 1 '^E:' "$fetch_log" || echo "see $fetch_log")), trying an older version"
  done
  [ -n "${version[$s]:-}" ] || { echo "could not fetch any version of $s" >&2; exit 1; }
  upstream="${version[$s]#*:}"
  upstream="${upstream%-*}"
  srcdir[$s]="$work/src/$s-$upstream"
  [ -d "${srcdir[$s]}" ] || { echo "apt-get source did not unpack ${srcdir[$s]}" >&2; exit 1; }
  log "$s ${version[$s]}"
done

manifest="$(
  for s in "${sources[@]}"; do echo "$s ${version[$s]}"; done
  echo "$toolchain_id"
)"
key="$(printf '%s' "$manifest" | sha256sum | cut -c1-16)"
if [ -f "$cache/$key/.complete" ]; then
  echo "$key" >"$cache/resolved/$wanted_hash"
  rm -rf "$work"
  use_build "$key"
  exit 0
fi

# --- build --------------------------------------------------------------------------------------
prefix="$cache/$key"
rm -rf "$prefix"
mkdir -p "$prefix"
export QUILLMOOR_WINDOWS_DEPS="$prefix"  # the toolchain file searches the prefix being filled

cmake_configure() {  # cmake_configure NAME SOURCE_DIR [CMAKE ARGS...]
  local name="$1" src="$2"
  shift 2
  log "building $name"
  cmake -S "$src" -B "$work/build-$name" -G Ninja --toolchain "$toolchain" -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/configure-$name.log"
}
cmake_build() {  # cmake_build NAME SOURCE_DIR [CMAKE ARGS...]: configure, build, install
  cmake_configure "$@"
  cmake --build "$work/build-$1" -j "$jobs" >"$work/build-$1.log"
  cmake --install "$work/build-$1" >"$work/install-$1.log"
}

# zlib: the dfsg source lacks win32/, so its CMake build (which wants the DLL resources) is out;
# its configure script builds the static library alone.
log "building zlib"
(
  cd "${srcdir[zlib]}"
  CHOST=$host CC=$host-gcc-posix AR=$host-ar RANLIB=$host-ranlib CFLAGS=-O2 \
    ./configure --static --prefix="$prefix" >"$work/configure-zlib.log"
  make -j "$jobs" libz.a >"$work/build-zlib.log"
  make install >"$work/install-zlib.log"
)

# libpng links zlib from the prefix.
cmake_build libpng "${srcdir[libpng1.6]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON

cmake_build pcre2 "${srcdir[pcre2]}" -DBUILD_STATIC_LIBS=ON -DPCRE2_BUILD_PCRE2_8=ON \
  -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_SUPPORT_UNICODE=ON \
  -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
  -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF \
  -DPCRE2_SUPPORT_LIBREADLINE=OFF -DPCRE2_SHOW_REPORT=OFF

# libjpeg-turbo always builds its tools; only the TurboJPEG static library is built and installed
# by hand (the jpeg-static library would compile the whole codec a second time).
cmake_configure libjpeg-turbo "${srcdir[libjpeg-turbo]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
cmake --build "$work/build-libjpeg-turbo" -j "$jobs" --target turbojpeg-static >"$work/build-libjpeg-turbo.log"
install -D -m 644 "$work/build-libjpeg-turbo/libturbojpeg.a" "$prefix/lib/libturbojpeg.a"
install -D -m 644 "${srcdir[libjpeg-turbo]}/turbojpeg.h" "$prefix/include/turbojpeg.h"
install -D -m 644 "$work/build-libjpeg-turbo/pkgscripts/libturbojpeg.pc" "$prefix/lib/pkgconfig/libturbojpeg.pc"

cmake_build libwebp "${srcdir[libwebp]}" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
  -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF

cmake_build nlohmann-json "${srcdir[nlohmann-json3]}" -DJSON_BuildTests=OFF -DJSON_Install=ON

cmake_build googletest "${srcdir[googletest]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# --- pkg-config files fit for static linking, relocatable with the prefix -----------------------
pc() { echo "$prefix/lib/pkgconfig/$1.pc"; }
grep -q -- '-DPCRE2_STATIC' "$(pc libpcre2-8)" || sed -i 's/^Cflags:.*/& -DPCRE2_STATIC/' "$(pc libpcre2-8)"
for f in "$prefix"/lib/pkgconfig/*.pc "$prefix"/share/pkgconfig/*.pc; do
  [ -f "$f" ] || continue
  grep -q '^prefix=' "$f" || sed -i '1i prefix=' "$f"
  sed -i -e "s|^prefix=.*|prefix=\${pcfiledir}/../..|" -e "/^prefix=/!s|$prefix|\${prefix}|g" "$f"
done
rm -rf "$prefix/share/man" "$prefix/share/doc" "$prefix/man"

# Sanity: the modules consumers name exist and every .pc file resolves.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"
for m in libpcre2-8 libturbojpeg libpng libwebp zlib nlohmann_json; do
  pkg-config --exists "$m" || { echo "missing $m.pc" >&2; exit 1; }
done
for f in "$prefix"/lib/pkgconfig/*.pc "$prefix"/share/pkgconfig/*.pc; do
  pkg-config --static --cflags --libs "$(basename "$f" .pc)" >/dev/null
done
if find "$prefix" -name '*.dll' -o -name '*.dll.a' | grep -q .; then
  echo "a dependency was built as a DLL" >&2
  exit 1
fi

# The release's third-party notices are made from each source's licence texts and version, kept
# here because the sources are deleted below.
keep_licenses() {  # keep_licenses SOURCE
  local dest="$prefix/share/licenses/$1" f
  mkdir -p "$dest"
  for f in "${srcdir[$1]}/debian/copyright" "${srcdir[$1]}"/{COPYING,LICENSE,LICENCE,PATENTS}*; do
    [ ! -f "$f" ] || cp "$f" "$dest/"
  done
  echo "${version[$1]}" >"$dest/VERSION"
}
for s in "${sources[@]}"; do keep_licenses "$s"; done

printf '%s\n' "$manifest" >"$prefix/manifest.txt"
touch "$prefix/.complete"
echo "$key" >"$cache/resolved/$wanted_hash"
rm -rf "$work"
use_build "$key"
