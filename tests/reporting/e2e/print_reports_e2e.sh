#!/usr/bin/env bash
# The five reports printed as a new user prints them, under a virtual display, with a home folder
# that has no documents folder yet and no printer installed (so the PDF printer writes to the
# documents folder): S, M, RD, O and D (the rich-text layout), each with Print (F10) and the
# file it proposes. Each PDF is named after its report and holds that report (read back with
# pdftotext), none replaced another's, and printing a report again asks before replacing its
# file (No keeps it). With "ratings", the Detailed Report's likelihood and impacts of B-01 and
# A-03 are also compared with the element's XML export (Tools > Advanced Features).
# Screenshots are left in the folder given as third argument, when there is one.
#   print_reports_e2e.sh <korva4> <element.K4e> [screenshot folder] [ratings]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  korva4="$(realpath "$1")" element="$(realpath "$2")" shots="${3:-}" ratings="${4:-}"
  work="$(mktemp -d)"
  cp "$element" "$work/plan.K4e"
  # A new user: a home folder of nothing but what the program makes itself.
  export HOME="$work/home"
  mkdir -p "$HOME"
  unset XDG_DOCUMENTS_DIR
  documents="$HOME/Documents"
  pid=""
  trap '[ -z "$pid" ] || kill -9 "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { [ -z "$shots" ] || import -window root "$shots/print-reports-$1.png"; }
  # shellcheck source=../../reader/e2e/window_helpers.sh
  . "$(cd "$(dirname "$0")" && pwd)/../../reader/e2e/window_helpers.sh"
  # Waits up to 120 s for the file to be there and no longer growing.
  settled() {
    local before=-1 now
    for _ in $(seq 1 240); do
      if [ -f "$1" ]; then
        now="$(stat -c %s "$1")"
        [ "$now" = "$before" ] && return 0
        before="$now"
      fi
      sleep 0.5
    done
    echo "no file \"$1\"" >&2
    shot "missing-$(basename "$1" .pdf | tr ' ' -)"
    return 1
  }
  # The report button at x, its dialog, then Print (F10); the extra keys go to the dialog first.
  print() {
    local x="$1" title="$2" name="$3"
    shift 3
    focus "$main"
    xdotool mousemove --window "$main" "$x" 36 click 1
    dialog="$(window "Print $title")"
    focus "$dialog"
    [ "$#" -eq 0 ] || xdotool key --delay 100 "$@"
    shot "dialog-$name"
    xdotool key F10
  }

  start_korva4 "$korva4" "$work" "$work/plan.K4e"
  [ ! -e "$documents" ] || { echo "the new home already has a documents folder"; exit 1; }

  status=0
  fail() { echo "FAIL $*"; status=1; }
  print 211 "Summary Report" summary
  settled "$documents/Summary Report.pdf"
  print 243 "Risk Matrix Report" matrix
  settled "$documents/Risk Matrix Report.pdf"
  print 276 "Risk Detail Report" detail
  settled "$documents/Risk Detail Report.pdf"
  print 307 "Overview Report" overview
  settled "$documents/Overview Report.pdf"
  # From the title: the destination buttons, then the Format box (End: the rich-text layout).
  print 339 "Detailed Report" detailed Tab Tab End
  settled "$documents/Detailed Report.pdf"
  sleep 2

  # Printed again, a report asks before it replaces its file; No keeps the file.
  before="$(md5sum < "$documents/Summary Report.pdf")"
  print 211 "Summary Report" summary-again
  confirm="$(window "Confirm")"
  shot replace-question
  focus "$confirm"
  xdotool key n
  sleep 2
  [ "$(md5sum < "$documents/Summary Report.pdf")" = "$before" ] ||
    fail "Summary Report.pdf was replaced although the user said No"

  # Each file holds its own report: marks that only that report prints.
  declare -A wants=(
    ["Summary Report"]="[A-1.1]"
    ["Risk Matrix Report"]="Likelihood"
    ["Risk Detail Report"]="Monitor:"
    ["Overview Report"]="(A) Process Risks"
    ["Detailed Report"]="Initiator:"
  )
  declare -A refuses=(
    ["Summary Report"]="Monitor:|Initiator:|Likelihood|(A) Process Risks"
    ["Risk Matrix Report"]="Monitor:|Initiator:|(A) Process Risks"
    ["Risk Detail Report"]="Initiator:|(A) Process Risks"
    ["Overview Report"]="Monitor:|Initiator:|Likelihood"
    ["Detailed Report"]="(A) Process Risks"
  )
  for report in "${!wants[@]}"; do
    text="$(pdftotext -layout "$documents/$report.pdf" - 2> /dev/null || true)"
    grep -qF -- "${wants[$report]}" <<< "$text" || fail "$report.pdf lacks \"${wants[$report]}\""
    IFS='|' read -ra marks <<< "${refuses[$report]}"
    for mark in "${marks[@]}"; do
      ! grep -qF -- "$mark" <<< "$text" || fail "$report.pdf holds \"$mark\" of another report"
    done
  done
  files="$(cd "$documents" && ls -A | sort | tr '\n' '|')"
  [ "$files" = "Detailed Report.pdf|Overview Report.pdf|Risk Detail Report.pdf|Risk Matrix Report.pdf|Summary Report.pdf|" ] ||
    fail "the documents folder holds $files"

  if [ "$ratings" = "ratings" ]; then
    # The XML export of the same element: Tools > Advanced Features > Export Element to XML.
    focus "$main"
    xdotool key alt+t
    sleep 0.5
    xdotool key a
    sleep 1
    xdotool key Return # its first item: Export Element to XML file
    focus "$(window "Export Element to XML file")"
    xdotool key ctrl+a
    xdotool type --delay 10 "$work/plan.xml"
    xdotool key Return
    settled "$work/plan.xml"
    detailed="$(pdftotext -layout "$documents/Detailed Report.pdf" - 2> /dev/null || true)"
    for item in B-01 A-03; do
      # The item's own tags, before its first action.
      xml="$(awk -v id="<idnum>$item</idnum>" 'index($0, id) {f = 1} f && /<action>/ {exit} f' \
        "$work/plan.xml")"
      # The item's section of the report, up to the next item.
      section="$(awk -v id="$item " 'index($0, id) == 1 {f = 1; next} f && /^[A-C]-[0-9][0-9] / {exit} f' \
        <<< "$detailed")"
      for pair in Likelihood:probability Performance:perfImpact Safety:safeImpact \
        Cost:costImpact Schedule:schdImpact; do
        label="${pair%%:*}" tag="${pair#*:}"
        stored="$(sed -n "s|.*<$tag>\([0-9]*\)</$tag>.*|\1|p" <<< "$xml" | head -1)"
        printed="$(sed -n "s|^ *$label: *\([0-9?-]\).*|\1|p" <<< "$section" | head -1)"
        [ -z "$printed" ] && [ "$label" != Likelihood ] && continue # an impact not printed
        [ "$stored" = 6 ] && stored="-"     # not applicable
        [ -n "$stored" ] || stored="?"      # not held (a process risk's likelihood)
        [ "$printed" = "$stored" ] ||
          fail "$item $label: the Detailed Report prints \"$printed\", the XML export holds \"$stored\""
      done
    done
  fi
  # What was read, beside the screenshots.
  [ -z "$shots" ] || cp "$documents"/*.pdf "$shots/"
  [ "$status" -eq 0 ] && echo "passed" || shot failed
  exit "$status"
fi
. "$(dirname "$0")/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import pdftotext md5sum" "$@"
