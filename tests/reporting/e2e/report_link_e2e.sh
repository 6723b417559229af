#!/usr/bin/env bash
# A link planted at a report's own file name (a report folder another user can write to) is not
# followed: the Summary Report is printed, as a user prints it, with "Summary Report.pdf" in the
# documents folder a link to another file. The program says what is there instead of asking to
# replace it and asks for another name, the report is printed there, the other file keeps its
# bytes, and the link stays a link.
# Screenshots are left in the folder given as third argument, when there is one.
#   report_link_e2e.sh <korva4> <element.K4e> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  korva4="$(realpath "$1")" element="$(realpath "$2")" shots="${3:-}"
  work="$(mktemp -d)"
  cp "$element" "$work/plan.K4e"
  export HOME="$work/home"
  documents="$HOME/Documents"
  mkdir -p "$documents" "$work/shared"
  unset XDG_DOCUMENTS_DIR
  printf 'another user%s file\n' "'s" > "$work/shared/victim.pdf"
  ln -s "$work/shared/victim.pdf" "$documents/Summary Report.pdf"
  pid=""
  trap '[ -z "$pid" ] || kill -9 "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { [ -z "$shots" ] || import -window root "$shots/report-link-$1.png"; }
  # shellcheck source=../../reader/e2e/window_helpers.sh
  . "$(cd "$(dirname "$0")" && pwd)/../../reader/e2e/window_helpers.sh"

  start_korva4 "$korva4" "$work" "$work/plan.K4e"
  status=0
  fail() { echo "FAIL $*"; status=1; }
  focus "$main"
  xdotool mousemove --window "$main" 211 36 click 1
  dialog="$(window "Print Summary Report")"
  focus "$dialog"
  xdotool key F10
  error="$(window "Error")"
  shot message
  focus "$error"
  xdotool key Return
  gone "Error"
  # Another name, in the save dialog that follows.
  save="$(window "Save the PDF File As")"
  shot save-dialog
  focus "$save"
  xdotool key ctrl+a
  xdotool type --delay 10 "$documents/mine.pdf"
  xdotool key Return
  gone "Save the PDF File As"
  for _ in $(seq 1 60); do
    [ -s "$documents/mine.pdf" ] && break
    sleep 0.5
  done
  sleep 1
  [ -z "$(xdotool search --onlyvisible --name '^Confirm' 2> /dev/null || true)" ] ||
    fail "the replace question was asked"
  [ "$(head -c 5 "$documents/mine.pdf" 2> /dev/null)" = "%PDF-" ] ||
    fail "the report was not printed to the other name"
  [ "$(cat "$work/shared/victim.pdf")" = "another user's file" ] ||
    fail "the file the link leads to was written"
  [ -L "$documents/Summary Report.pdf" ] || fail "the link was replaced"
  [ "$status" -eq 0 ] && echo "passed" || shot failed
  exit "$status"
fi
. "$(dirname "$0")/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import" "$@"
