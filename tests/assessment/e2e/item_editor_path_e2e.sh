#!/usr/bin/env bash
# The item editor path as a user walks it, under a virtual display: open the demonstration
# element, double-click A-01 in the grid, rate its performance impact 5, PgDn to A-02, close the
# editor with F10 and save; the saved file, read back as XML, holds the new rating of A-01.
# Screenshots are left in the folder given as fourth argument, when there is one.
#   item_editor_path_e2e.sh <korva4> <xml_element> <element.K4e> [screenshot folder]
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

  start_korva4 "$korva4" "$work" "$work/plan.K4e" 600
  # A-01 stands on the fourth row under the element in the grid's first column.
  xdotool mousemove --window "$main" 214 153 click --repeat 2 --delay 80 1
  editor="$(window "Edit Process Risk")"
  focus "$editor"
  shot a01
  # The performance impact has the focus: "5" picks its entry.
  xdotool key 5
  sleep 0.5
  xdotool key Next
  sleep 1
  shot a02
  xdotool key F10
  gone "Edit Process Risk"
  focus "$main"
  xdotool key ctrl+s
  sleep 2
  shot saved

  "$xml" export "$work/plan.K4e" "$work/plan.xml" 2> /dev/null
  # The first template of the file is A-01.
  first="$(awk '/<template>/{n++} n==1' "$work/plan.xml")"
  fail=0
  grep -qF "<name>Stakeholder requirements baseline</name>" <<< "$first" ||
    { echo "the first template is not A-01"; fail=1; }
  grep -qF "<perfImpact>5</perfImpact>" <<< "$first" ||
    { echo "A-01 lacks its new performance impact"; fail=1; }
  kill -9 "$pid"
  pid=""
  [ "$fail" -eq 0 ] && echo "item editor path: ok"
  exit "$fail"
fi
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../../reader/e2e/virtual_display.sh
. "$here/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import" "$@"
