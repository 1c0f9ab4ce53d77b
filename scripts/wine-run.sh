#!/usr/bin/env bash
# Runs a Windows program under Wine and returns its exit code: the cross build's
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs the test executables through it.
#
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]
# Environment: QUILLMOOR_WINEPREFIX (default: .cache/wine in the source tree).
#
# The private Wine prefix is made once, under a lock, so parallel ctest jobs can start together.
# No display is used, and Mono/Gecko are disabled so Wine never asks to install them. The
# wineserver lingers a few seconds after the last program, so back-to-back tests share one
# session instead of each paying for its start-up.
#
# Wine runs without address space randomisation (setarch -R, which its children inherit). Debian's
# wine64 has no preloader to reserve Windows' fixed addresses before the Linux loader places
# things at random, so now and then a new process finds one taken ("failed to map the shared user
# data: c0000018") and dies while it starts: CreateProcess fails with ERROR_INTERNAL_ERROR.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
wine=/usr/lib/wine/wine64
fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)
wineserver=/usr/lib/wine/wineserver
linger_seconds=10

export WINEPREFIX="${QUILLMOOR_WINEPREFIX:-$root/.cache/wine}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# One caller at a time makes the prefix or starts a session; fd 8 (the lock) is closed for Wine's
# processes, since those that outlive us would otherwise hold it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 8>"$WINEPREFIX.lock"
flock 8
if [ ! -f "$WINEPREFIX/.quillmoor-ready" ]; then
  rm -rf "$WINEPREFIX"
  "${fixed_layout[@]}" "$wine" wineboot --init </dev/null >/dev/null 2>&1 8>&-
  "$wineserver" --wait 8>&-
  touch "$WINEPREFIX/.quillmoor-ready"
fi
# The first program of a session starts Wine's system processes, which inherit its streams and
# live until the server exits: ctest would wait for them. So a fresh session is started here,
# detached from our streams, before the program runs. (Starting a server fails when one runs.)
if "$wineserver" --persistent="$linger_seconds" </dev/null >/dev/null 2>&1 8>&-; then
  "${fixed_layout[@]}" "$wine" wineboot </dev/null >/dev/null 2>&1 8>&-
fi
exec 8>&-

exec "${fixed_layout[@]}" "$wine" "$@"
