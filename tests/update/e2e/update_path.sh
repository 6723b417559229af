#!/usr/bin/env bash
# The update path of Korva4 under a virtual display, against the project's test update server:
# Help > Check for KORVA v4 Updates lists the package, Begin Downloading puts its files in
# place, the restart question follows and the updater brings Korva4 back; a second check says
# the system is up to date. Screenshots are left in the folder given as last argument.
#   update_path.sh <korva4 program folder> <korva-updater> <update_test_server> <cert script> [shots]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  appdir="$1" updater="$2" server="$3" certscript="$4" shots="${5:-}"
  work="$(mktemp -d)"
  prog="$work/prog"
  mkdir -p "$prog"
  cp -a "$appdir"/. "$prog"/
  rm -f "$prog/korva4_files.inf" "$prog/veltrum"
  cp "$updater" "$prog/korva-updater"
  bash "$certscript" "$work/certs" > /dev/null 2>&1
  port=$(( 20000 + RANDOM % 20000 ))
  "$server" prepare "$work/site" "$prog" "$port" "$work/certs"
  "$server" serve "$work/site" "$work/certs/localhost.pem" "$work/certs/localhost.key" "$port" \
    > "$work/server.log" 2>&1 &
  serverpid=$!
  trap 'kill "$serverpid" 2> /dev/null || true; pkill -P $$ 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { sleep 1; import -window root "$work/$1.png"; [ -z "$shots" ] || cp "$work/$1.png" "$shots/update-$1.png"; }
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
  start_korva() {
    "$prog/korva4" > "$work/korva4-$1.log" 2>&1 &
    main="$(window 'KORVA v4' 240)" || { echo "Korva4 did not start"; cat "$work/korva4-$1.log"; exit 1; }
    close_tips
  }
  # The first activation shows the tips window over the main window: its F10 closes it.
  close_tips() {
    xdotool windowfocus "$main"
    sleep 4
    for w in $(xdotool search --onlyvisible --name '.' 2> /dev/null); do
      [ "$w" = "$main" ] || press "$w" F10
    done
    sleep 1
  }
  menu_check() {
    press "$main" alt+h
    sleep 1
    xdotool key u
  }

  start_korva first
  menu_check
  form="$(window 'Automatic Update System' 120)" || {
    echo "no package page"; shot failed; cat "$work/korva4-first.log" "$work/server.log"; exit 1; }
  shot package-page
  press "$form" Return
  results="$(window 'Results' 240)" || { echo "no results page"; cat "$work/korva4-first.log"; exit 1; }
  shot download-results
  press "$results" Return
  question="$(window 'Warning' 60)" || { echo "no restart question"; exit 1; }
  shot restart-question
  [ -f "$prog/data/UPDATE-NOTES.txt" ] || { echo "the package's files are not in place"; exit 1; }
  [ -f "$prog/tempExe.exe" ] || { echo "the new program file is not waiting"; exit 1; }
  firstpid="$(pgrep -f "^$prog/korva4\$" | head -1)"
  press "$question" y
  # The updater waits for the end, swaps the file in and starts Korva4 again.
  for _ in $(seq 1 120); do
    [ -f "$prog/korva4.old" ] && [ ! -e "$prog/tempExe.exe" ] && break
    sleep 0.5
  done
  [ -f "$prog/korva4.old" ] || { echo "the updater did not swap the program file"; exit 1; }
  main="$(window 'KORVA v4' 240)" || { echo "Korva4 did not come back"; exit 1; }
  secondpid="$(pgrep -f "^$prog/korva4\$" | head -1)"
  [ -n "$secondpid" ] && [ "$secondpid" != "$firstpid" ] || { echo "no new Korva4 process"; exit 1; }
  close_tips
  shot restarted
  menu_check
  box="$(window 'Automatic Update System' 120)" || { echo "no status box"; exit 1; }
  sleep 2
  shot up-to-date
  press "$box" Return
  kill "$secondpid" 2> /dev/null || true
  echo "update path passed"
  exit 0
fi
. "$(dirname "$0")/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import pgrep" "$@"
