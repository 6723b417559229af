#!/usr/bin/env bash
# Veltrum's update path under a virtual display, against the project's test update server:
# Options > Set Auto-Update options shows the schedule; Help > Check for Updates lists the new
# book in "Auto-Update"; Begin Downloading finds a part of the package left by an earlier run
# and resumes it; the book is unpacked, the library then shows it, and a second check says the
# system is up to date. Screenshots are left in the folder given as last argument, when there
# is one.
#   update_e2e.sh <veltrum program folder> <korva-updater> <update_test_server> <cert script>
#                 <make_handbook> <help pages folder> [shots]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  appdir="$1" updater="$2" server="$3" certscript="$4" makebook="$5" pages="$6" shots="${7:-}"
  work="$(mktemp -d)"
  prog="$work/prog"
  mkdir -p "$prog"
  cp -aL "$appdir"/. "$prog"/
  rm -f "$prog/veltrum_files.inf" "$prog/Fire Safety.hb4"
  # A second book, so that the library page shows at start.
  cp "$prog/help.hb4" "$prog/other.hb4"
  cp "$updater" "$prog/korva-updater"
  bash "$certscript" "$work/certs" > /dev/null 2>&1
  port=$(( 20000 + RANDOM % 20000 ))
  # The new book: the help pages under a title of their own.
  "$makebook" "$pages" "$work/fire.hb4" --title "Fire Safety Handbook" --docid "FS-1" \
    --subject "Fire safety" > /dev/null
  "$server" prepare-reader "$work/site" "$prog" "$port" "$work/certs" "$work/fire.hb4"
  # An earlier run left the first kilobyte of the package.
  head -c 1024 "$work/site/v/books.zip" > "$prog/Books.zip"
  "$server" serve "$work/site" "$work/certs/localhost.pem" "$work/certs/localhost.key" "$port" \
    > "$work/server.log" 2>&1 &
  serverpid=$!
  trap 'kill "$serverpid" 2> /dev/null || true; pkill -P $$ 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { sleep 1; import -window root "$work/$1.png"; [ -z "$shots" ] || cp "$work/$1.png" "$shots/veltrum-update-$1.png"; }
  window() { # waits for a window with this exact title
    for _ in $(seq 1 "${2:-120}"); do
      local w
      w="$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -1 || true)"
      [ -n "$w" ] && { echo "$w"; return 0; }
      sleep 0.5
    done
    return 1
  }
  # No window manager runs on the virtual display: focus the window, then press the key.
  press() { xdotool windowfocus "$1" 2> /dev/null || true; sleep 0.5; xdotool key "$2"; }
  check() { press "$main" alt+h; sleep 1; xdotool key c; }

  "$prog/veltrum" nosplash > "$work/veltrum.log" 2>&1 &
  main="$(window 'Veltrum Electronic Library' 240)" || {
    echo "Veltrum did not start"; cat "$work/veltrum.log"; exit 1; }
  sleep 2
  shot library-before
  press "$main" alt+o
  sleep 1
  xdotool key p
  options="$(window 'Auto-update options' 60)" || { echo "no schedule dialog"; shot failed; exit 1; }
  shot schedule-dialog
  press "$options" Escape
  sleep 1
  check
  form="$(window 'Auto-Update' 120)" || {
    echo "no package page"; shot failed; cat "$work/veltrum.log" "$work/server.log"; exit 1; }
  shot package-page
  press "$form" Return
  prompt="$(window 'Confirm' 120)" || { echo "no resume prompt"; shot failed; cat "$work/veltrum.log"; exit 1; }
  shot resume-prompt
  press "$prompt" alt+r
  results="$(window 'Results' 240)" || { echo "no results page"; shot failed; cat "$work/veltrum.log"; exit 1; }
  shot download-results
  press "$results" Return
  [ -f "$prog/Fire Safety.hb4" ] || { echo "the new book is not in place"; exit 1; }
  [ ! -e "$prog/Books.zip" ] || { echo "the package was not deleted"; exit 1; }
  sleep 2
  shot library-after
  # The second check finds nothing new.
  check
  sleep 3
  shot up-to-date
  exit 0
fi
. "$(dirname "$0")/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import" "$@"
