#!/usr/bin/env bash
# The Detailed Report path as a user walks it, under a virtual display: open the demonstration
# element, press the D button, pick the rich-text layout, Preview (F3), save the report from the
# preview as RTF (Ctrl+S); D again, pick the web-page layout, Preview, save it as HTML. The RTF,
# converted to text by LibreOffice, and the HTML hold the process risks A-01 to A-10.
# Screenshots of the dialog, the progress window and both viewers are left in the folder given
# as third argument, when there is one.
#   detailed_report_e2e.sh <korva4> <element.K4e> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  korva4="$(realpath "$1")" element="$(realpath "$2")" shots="${3:-}"
  work="$(mktemp -d)"
  cp "$element" "$work/plan.K4e"
  pid=""
  trap '[ -z "$pid" ] || kill -9 "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { [ -z "$shots" ] || import -window root "$shots/detailed-report-$1.png"; }
  # shellcheck source=../../reader/e2e/window_helpers.sh
  . "$(cd "$(dirname "$0")" && pwd)/../../reader/e2e/window_helpers.sh"
  # The viewer of the largest layouts takes a while in a sanitised build: windows are waited for
  # up to 60 s here.
  window() {
    local id=""
    for _ in $(seq 1 120); do
      id="$(xdotool search --onlyvisible --name "$(title_pattern "$1")" 2> /dev/null | tail -1 || true)"
      [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.5
    done
    echo "no window \"$1\"" >&2
    shot missing
    return 1
  }
  # D, a layout chosen in the Format box (Home: the web page, End: rich text), then Preview:
  # the progress window is pictured while it shows, then the viewer.
  preview() {
    xdotool mousemove --window "$main" 339 36 click 1 # the D button
    dialog="$(window "Print Detailed Report")"
    focus "$dialog"
    # From the title: the destination buttons, then the Format box.
    xdotool key --delay 100 Tab Tab "$1"
    shot "dialog-$2"
    xdotool key F3
    for _ in $(seq 1 50); do
      if xdotool search --onlyvisible --name '^Generating Detailed Report' > /dev/null 2>&1; then
        shot "progress-$2"
        break
      fi
      sleep 0.1
    done
    viewer="$(window "View Report")"
    sleep 2
    shot "viewer-$2"
  }
  # Ctrl+S in the viewer, the file name typed, and No to opening it.
  save() {
    focus "$viewer"
    xdotool key ctrl+s
    focus "$(window "Save report as:")"
    xdotool type --delay 20 "$1"
    xdotool key Return
    focus "$(window "Confirm")"
    xdotool key n
    sleep 1
  }

  start_korva4 "$korva4" "$work" "$work/plan.K4e"

  preview End rtf
  save "$work/detailed"
  preview Home html
  save "$work/detailed.html"

  status=0
  [ -f "$work/detailed.rtf" ] || { echo "no RTF file was saved"; exit 1; }
  [ -f "$work/detailed.html" ] || { echo "no HTML file was saved"; exit 1; }
  soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to txt:Text \
    --outdir "$work" "$work/detailed.rtf" > /dev/null 2>&1
  for i in 01 02 03 04 05 06 07 08 09 10; do
    grep -q "A-$i" "$work/detailed.txt" || { echo "A-$i is missing from the RTF"; status=1; }
    grep -q "A-$i" "$work/detailed.html" || { echo "A-$i is missing from the HTML"; status=1; }
  done
  exit "$status"
fi
. "$(dirname "$0")/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import soffice" "$@"
