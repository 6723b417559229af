#!/usr/bin/env bash
# The product-risk editor as a user walks it, under a virtual display: open the demonstration
# element, double-click B-01, type a new text for its next action, F7 for its List of Actions,
# complete the open actions (F6), add one with Ins whose expected ratings are all 1, complete it,
# close the list and the editor, save. The saved file is read back as XML: B-01 carries the new
# action and the ratings it expected. Screenshots are left in the folder given as fourth
# argument, when there is one.
#   item_editor_e2e.sh <korva4> <xml_element> <element.K4e> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  korva4="$1" xml="$2" element="$3" shots="${4:-}"
  work="$(mktemp -d)"
  cp "$element" "$work/plan.K4e"
  pid=""
  trap '[ -z "$pid" ] || kill -9 "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { [ -z "$shots" ] || import -window root "$shots/item-editor-$1.png"; }
  # shellcheck source=../../reader/e2e/window_helpers.sh
  . "$(cd "$(dirname "$0")" && pwd)/../../reader/e2e/window_helpers.sh"
  keys() { xdotool key --delay 150 "$@"; sleep 0.8; }

  start_korva4 "$korva4" "$work" "$work/plan.K4e"
  # B-01 is the first product risk of the middle column of the grid.
  xdotool mousemove --window "$main" 590 137 click --repeat 2 --delay 80 1
  editor="$(window "Edit Product Risk")"
  focus "$editor"
  shot editor
  # The next action: Alt+N, its whole text replaced.
  keys alt+n ctrl+a
  xdotool type --delay 40 "Inspect the first vehicle at the depot"
  sleep 0.5
  keys F7
  list="$(window "List of Actions")"
  focus "$list"
  # Both open actions of B-01 are completed first; then a new one.
  keys F6 F6
  keys Insert
  action="$(window "New Action Item")"
  focus "$action"
  xdotool type --delay 40 "Fit rail dampers"
  # Each rating combo opens with a click; "1" picks the lowest rating.
  for x in 107 285 386 498 553; do
    xdotool mousemove --window "$action" "$x" 176 click 1
    sleep 0.8
    xdotool type "1"
    sleep 0.3
    xdotool key Return
    sleep 0.5
  done
  shot action
  focus "$action"
  keys F10
  gone "New Action Item"
  focus "$list"
  keys F6
  shot list
  keys F10
  gone "List of Actions"
  focus "$editor"
  shot editor-after
  keys F10
  gone "Edit Product Risk"
  focus "$main"
  shot grid
  keys ctrl+s
  sleep 2

  "$xml" export "$work/plan.K4e" "$work/plan.xml" 2> /dev/null
  # B-01's record up to the next risk, and its own fields before its actions.
  sed -n '/<idnum>B-01<\/idnum>/,/<idnum>B-02<\/idnum>/p' "$work/plan.xml" > "$work/b01.xml"
  sed -n '1,/<action>/p' "$work/b01.xml" > "$work/b01-fields.xml"
  fail=0
  for expected in "Inspect the first vehicle at the depot" "Fit rail dampers"; do
    grep -qF "$expected" "$work/b01.xml" || { echo "B-01 lacks the action $expected"; fail=1; }
  done
  for expected in "<probability>1</probability>" "<perfImpact>1</perfImpact>"; do
    grep -qF "$expected" "$work/b01-fields.xml" || { echo "B-01 lacks $expected"; fail=1; }
  done
  [ "$fail" -eq 0 ] && echo "item editor path: ok"
  exit "$fail"
fi
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../../reader/e2e/virtual_display.sh
. "$here/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import" "$@"
