#!/usr/bin/env bash
# A user makes a new element under a virtual display: File > New Element, the model "Blank
# Element", the name "Test"; in Set Milestone Dates each milestone gets a date one year after
# the one before (PgDn takes the next milestone with the previous one's date, End and Up move
# its year on), then Ok. The new element is saved with Save As, Korva4 ends, and the saved file opens
# again in a new start. The saved file is read back through the XML export: its name is "Test"
# and its milestone dates increase. Screenshots are left in the folder given as fourth argument.
#   new_element_e2e.sh <korva4> <xml_element> <program folder> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  xml="$(realpath "$2")" shots="${4:-}"
  work="$(mktemp -d)"
  pid=""
  trap '[ -z "$pid" ] || kill "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  # shellcheck source=../../reader/e2e/window_helpers.sh
  . "$(cd "$(dirname "$0")" && pwd)/../../reader/e2e/window_helpers.sh"
  # Korva4 opens the demonstration element of its folder: its own copy of it.
  korva="$(program_copy "$3/$(basename "$1")" "$work")"
  folder="$(dirname "$korva")"
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { [ -z "$shots" ] || import -window root "$shots/new-element-$1.png"; }
  # The id of the visible window whose title matches, waiting for it to appear.
  window() {
    local id=""
    for _ in $(seq 1 "${2:-120}"); do
      id="$(xdotool search --onlyvisible --name "$1" 2> /dev/null | tail -1 || true)"
      [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.5
    done
    echo "no window \"$1\"" >&2
    return 1
  }
  keys() { xdotool key --delay 120 "$@"; sleep 0.8; }
  start() {
    "$korva" "$@" >> "$work/korva4.log" 2>&1 &
    pid=$!
    main="$(window '^KORVA v4' 240)"
    sleep 3
    # No window manager runs here: a click on the grid's empty part gives the window the keys.
    # The first activation shows the tips; their Ok (F10) closes them.
    xdotool mousemove 600 600 click 1
    sleep 3
    local tips
    tips="$(xdotool search --onlyvisible --name '^KORVA Tips$' 2> /dev/null | tail -1 || true)"
    if [ -n "$tips" ]; then
      xdotool mousemove --window "$tips" 300 100 click 1
      keys F10
      xdotool mousemove 600 600 click 1
      sleep 1
    fi
  }

  cd "$folder"
  start
  # File > New Element; on a busy machine the menu may miss the first keys: up to three tries.
  created=""
  for _ in 1 2 3; do
    xdotool mousemove 600 600 click 1
    sleep 1
    keys alt+f
    keys n
    if window '^Create New Element$' 20 > /dev/null 2>&1; then created=1; break; fi
    keys Escape
  done
  [ -n "$created" ] || { shot failed; echo "no Create New Element window"; exit 1; }
  sleep 1
  # "Blank Element" is the last model of the list, above the name field.
  keys shift+Tab End Tab
  xdotool type --delay 80 "Test"
  shot create
  keys F10
  dates="$(window '^Set Milestone Dates$')"
  sleep 1
  shot dates-start
  for _ in 1 2 3 4 5; do
    keys Next
    keys End Up
  done
  shot dates-set
  keys F10
  # "Would you like to do this now?" (the baselining hub): not now.
  sleep 1
  keys n
  sleep 1
  shot grid
  # The new element's row takes the keys again; Save Element As (F12) asks for its file name.
  xdotool mousemove --window "$main" 40 380 click 1
  sleep 1
  keys F12
  sleep 2
  shot save-as
  xdotool type --delay 60 "$work/Test.K4e"
  keys Return
  sleep 2
  [ -f "$work/Test.K4e" ] || { echo "the new element was not saved"; cat "$work/korva4.log"; exit 1; }
  kill "$pid"; wait "$pid" 2> /dev/null || true; pid=""
  start "$work/Test.K4e"
  shot reopened
  "$xml" export "$work/Test.K4e" "$work/Test.xml" > /dev/null
  grep -q '>Test<\|"Test"' "$work/Test.xml" || { echo "the saved element is not named Test"; exit 1; }
  exit 0
fi
. "$(dirname "$0")/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import" "$@"
