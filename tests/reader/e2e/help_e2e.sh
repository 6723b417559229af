#!/usr/bin/env bash
# Korva4 asks for help and Veltrum shows the help book: under a virtual display, Korva4's help
# launcher starts the reader from the Korva4 folder; the test waits for the reader's window on
# the help book, leaves a screenshot when a folder is given, and ends that reader.
#   help_e2e.sh <help_launch> <korva4 folder> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  launch="$1" korva="$2" shots="${3:-}"
  # Korva4's folder and the reader's, each a copy of its own, the one's link to the reader
  # leading to the other.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  . "$(dirname "$(realpath "$0")")/window_helpers.sh"
  korva="$(dirname "$(program_copy "$korva/korva4" "$work")")"
  reader="$(veltrum_copy "$korva/veltrum" "$work")"
  ln -sfn "$reader" "$korva/veltrum"
  "$launch" "$korva" "The Main Window"
  wid=""
  for _ in $(seq 1 120); do
    wid="$(xwininfo -root -tree | grep '"Veltrum:  Korva4 and Veltrum Help"' | awk '{print $1}' | head -1 || true)"
    [ -n "$wid" ] && break
    sleep 0.5
  done
  if [ -z "$wid" ]; then
    echo "no Veltrum window showing the help book"
    xwininfo -root -tree | grep -i veltrum || true
    exit 1
  fi
  sleep 2
  if [ -n "$shots" ]; then
    mkdir -p "$shots"
    import -window root "$shots/veltrum-help-end-to-end.png"
  fi
  pid="$(xprop -id "$wid" _NET_WM_PID | awk '{print $3}')"
  exe="$(readlink "/proc/$pid/exe" 2> /dev/null || true)"
  [ -n "$pid" ] && kill "$pid"
  case "$exe" in
    "$work"/*) ;;
    *) echo "the reader ran from $exe, not from the walk's copy"; exit 1 ;;
  esac
  exit 0
fi
. "$(dirname "$0")/virtual_display.sh"
run_on_virtual_display "$0" "xwininfo xprop import" "$@"
