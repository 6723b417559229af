#!/usr/bin/env bash
# The element set-up path as a user walks it, under a virtual display: open an element, Ctrl+Alt+B,
# Element Properties, rename the element, give selection A three options (their codes
# generated), Ok, make it active, Ok, close the hub, save; the saved file is read back as XML.
# Korva4 is started again on the saved file and Ctrl+N opens its notes. Screenshots are left in
# the folder given as fifth argument, when there is one.
#   element_setup_e2e.sh <korva4> <xml_element> <element.K4e> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  korva4="$1" xml="$2" element="$3" shots="${4:-}"
  work="$(mktemp -d)"
  cp "$element" "$work/plan.K4e"
  pid=""
  trap '[ -z "$pid" ] || kill -9 "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { [ -z "$shots" ] || import -window root "$shots/element-setup-$1.png"; }
  # shellcheck source=../../reader/e2e/window_helpers.sh
  . "$(cd "$(dirname "$0")" && pwd)/../../reader/e2e/window_helpers.sh"
  start() {
    start_korva4 "$korva4" "$work" "$work/plan.K4e"
  }

  start
  xdotool key ctrl+alt+b
  hub="$(window "Baselining [")"
  focus "$hub"
  shot hub
  xdotool key alt+e
  props="$(window "Element Properties")"
  focus "$props"
  xdotool key ctrl+a
  xdotool type --delay 25 "Tramway Setup Test"
  # From the name: notes, both key fields, six flags with their boxes, the apply button, then
  # the button of selection A.
  xdotool key --delay 40 $(printf 'Tab %.0s' $(seq 1 17)) space
  uds="$(window "Edit User-Defined Selection Options")"
  focus "$uds"
  xdotool key ctrl+a
  xdotool type --delay 25 "Severity"
  xdotool key --delay 40 Tab Tab Tab
  for option in "Very High" "Medium" "Low"; do
    xdotool type --delay 25 "$option"
    xdotool key Return
    sleep 0.3
  done
  shot selection
  xdotool key F10
  focus "$(window "Warning")" # make it active now?
  xdotool key Return
  gone "Edit User-Defined Selection Options"
  focus "$props"
  shot properties
  xdotool key F10
  gone "Element Properties"
  focus "$hub"
  xdotool key F10
  gone "Baselining ["
  focus "$main"
  xdotool key ctrl+s
  sleep 2
  shot saved

  "$xml" export "$work/plan.K4e" "$work/plan.xml" 2> /dev/null
  fail=0
  for expected in "<name>Tramway Setup Test</name>" "<name>Severity</name>" "<code>VRYH</code>" \
                  "<code>MEDM</code>" "<code>LOW</code>" "<text>Very High</text>"; do
    grep -qF "$expected" "$work/plan.xml" || { echo "the saved element lacks $expected"; fail=1; }
  done

  kill -9 "$pid"
  pid=""
  gone "KORVA v4"
  start
  xdotool key ctrl+n
  notes="$(window "General Element Notes:  Tramway Setup Test")"
  shot notes
  focus "$notes"
  xdotool key Escape
  gone "General Element Notes"
  [ "$fail" -eq 0 ] && echo "element set-up path: ok"
  exit "$fail"
fi
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../../reader/e2e/virtual_display.sh
. "$here/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import" "$@"
