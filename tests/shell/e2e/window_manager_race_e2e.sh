#!/usr/bin/env bash
# Korva4 started at the same moment as the window manager still shows its main window: a window
# manager starting up can drop the request that maps a window made just then. Five starts, each
# with openbox starting beside the program on a display that had no window manager.
#
#   window_manager_race_e2e.sh <korva4>
#
# Skipped (exit code 77) where openbox or xdotool is not installed.
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  korva="$2"
  . "$(dirname "$0")/../../reader/e2e/window_helpers.sh"
  work="$(mktemp -d)"
  program="" manager=""
  stop() {
    [ -z "$program" ] || { kill "$program" 2> /dev/null || true; wait "$program" 2> /dev/null || true; }
    [ -z "$manager" ] || { kill "$manager" 2> /dev/null || true; wait "$manager" 2> /dev/null || true; }
    program="" manager=""
  }
  trap 'stop; rm -rf "$work"' EXIT
  copy="$(program_copy "$korva" "$work")"
  for round in 1 2 3 4 5; do
    openbox > /dev/null 2>&1 &
    manager=$!
    (cd "$work" && exec "$copy" > "$work/korva4.log" 2>&1) &
    program=$!
    shown=""
    for _ in $(seq 1 60); do
      shown="$(xdotool search --onlyvisible --name '^KORVA v4$' 2> /dev/null || true)"
      [ -n "$shown" ] && break
      sleep 0.5
    done
    if [ -z "$shown" ]; then
      echo "FAIL round $round: the main window never showed"
      xwininfo -root -tree | grep -i korva || true
      cat "$work/korva4.log"
      exit 1
    fi
    echo "round $round: shown"
    stop
  done
  echo "PASS"
  exit 0
fi
. "$(dirname "$0")/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "openbox xdotool xwininfo" "$(realpath "$1")"
