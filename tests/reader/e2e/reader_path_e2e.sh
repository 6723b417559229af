#!/usr/bin/env bash
# The reader's path through bookmarks, printing and export, under a virtual display, driven with
# the keyboard as a user would:
#   1. open a book and add a bookmark; 2. start again and jump to it from the library page;
#   3. print the current module to a PDF file; 4. export the whole book to HTML;
#   5. start with a question file: the floating question window shows (a request file shows
#      the docked question panel instead).
# Screenshots are left in the folder given as third argument, when there is one.
#   reader_path_e2e.sh <veltrum> <help.hb4> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  veltrum="$1" book="$2" shots="${3:-}"
  work="$(mktemp -d)"
  export HOME="$work"
  . "$(dirname "$(realpath "$0")")/window_helpers.sh"
  veltrum="$(veltrum_copy "$veltrum" "$work")"
  cd "$work"
  mkdir -p lib
  cp "$book" lib/guide.hb4
  cp "${book%.hb4}.GRF" lib/guide.GRF
  pid=""
  trap '[ -z "$pid" ] || kill "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { sleep 1; [ -z "$shots" ] || import -window root "$shots/reader-path-$1.png"; }
  window() { # waits for a window whose name starts with $1 and gives it the keyboard
    local id
    for _ in $(seq 1 120); do
      id="$(xwininfo -root -tree | grep -F "\"$1" | awk '{print $1}' | head -1 || true)"
      if [ -n "$id" ]; then
        sleep 0.5
        xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id" || true
        sleep 0.3
        return 0
      fi
      sleep 0.5
    done
    echo "no window \"$1\""; cat "$work/veltrum.log"; exit 1
  }
  keys() { for k in "$@"; do xdotool key "$k"; sleep 0.4; done; }
  start() { "$veltrum" "$@" > "$work/veltrum.log" 2>&1 & pid=$!; }
  stop() { keys alt+f x; for _ in $(seq 1 60); do kill -0 "$pid" 2> /dev/null || break; sleep 0.5; done; pid=""; }
  title="Veltrum:  Korva4 and Veltrum Help"
  marks="$XDG_DATA_HOME/veltrum/BOOKMRK1.BMF"
  rm -f "$marks" # a retried run starts without the first one's bookmark

  # 1. A bookmark on the first module.
  start "open=$work/lib/guide.hb4" nosplash
  window "$title"
  sleep 2
  window "$title"
  keys alt+o s
  shot speed-read
  keys alt+o n
  keys alt+b a
  window "Add Book mark: ["
  shot add-bookmark
  keys Return
  window "$title"
  keys alt+b e
  window " Bookmark manager"
  shot bookmark-manager
  keys Escape
  window "$title"
  stop
  [ "$(stat -c %s "$marks")" = 420 ] || { echo "the bookmark file does not hold one record"; exit 1; }

  # 2. Started again on the library page, the bookmark opens its book.
  start nosplash "bookdir=$work/lib/"
  window "Veltrum Electronic Library"
  sleep 2
  window "Veltrum Electronic Library"
  keys alt+b Up Right
  shot jump-menu
  keys Return
  window "$title"
  sleep 1
  window "$title"

  # 3. The current module printed to a PDF file through the printer set-up.
  keys alt+f p
  window "Select print options"
  shot print-scope
  # "&Current Module" and "&Cancel" share their key: the first press takes the focus to the
  # first of them, the space bar presses it.
  keys alt+c space
  window "Print Options"
  shot print-options
  keys shift+Tab space
  sleep 2
  shot print-setup
  keys Return
  window "Print Options"
  keys Return
  sleep 3
  pdf="$(find "$work" -name '*.pdf' | head -1)"
  [ -n "$pdf" ] || { echo "no PDF was printed"; exit 1; }
  pdftotext "$pdf" - | grep -q "1\.1" || { echo "the printed page has no header 1.1"; exit 1; }
  [ -z "$shots" ] || pdftoppm -png -r 50 -f 1 -l 1 "$pdf" "$shots/reader-path-printed-page"

  # 4. The whole book exported to one HTML file with its pictures.
  window "$title"
  keys alt+f e
  window "Select file export options"
  keys alt+e
  window "Export File"
  xdotool type --delay 20 "$work/export/guide.html"
  shot export-file
  keys Return
  sleep 3
  shot export-done
  window "Veltrum"
  keys Return
  [ -s "$work/export/guide.html" ] || { echo "no export file"; exit 1; }
  grep -q "VQAnchor_" "$work/export/guide.html" || { echo "the export has no anchors"; exit 1; }
  ls "$work/export/"*.png > /dev/null 2>&1 || { echo "no picture beside the export"; exit 1; }
  window "$title"
  stop

  # 5. The question file gives the floating question window.
  printf 'Which doors must stay shut during a fire drill?' > "$work/q.txt"
  start "open=$work/lib/guide.hb4" nosplash "questionfile=$work/q.txt"
  window "Question:"
  shot question-window
  window "$title"
  stop
  printf '<QRML><QUESTION>Which doors?</QUESTION></QRML>' > "$work/ask.qrml"
  start nosplash "bookdir=$work/lib/" "qrmlfile=$work/ask.qrml"
  window "Veltrum Electronic Library"
  sleep 2
  if xwininfo -root -tree | grep -q '"Question:"'; then echo "a request file opened the floating window"; exit 1; fi
  shot question-panel
  window "Veltrum Electronic Library"
  stop
  exit 0
fi
. "$(dirname "$0")/virtual_display.sh"
run_on_virtual_display "$0" "xwininfo xdotool import pdftotext pdftoppm" "$@"
