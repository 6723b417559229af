#!/usr/bin/env bash
# Korva4 started on more of the largest elements than fit in its address space (prlimit --as),
# under a virtual display: the box that says how many were not opened is drawn (not black), the
# main window shows the elements that did fit once it is answered, Close Element closes one,
# Exit asks its question and the program ends with exit code 0 and nothing on standard error
# that speaks of a crash. The element files are byte for byte as before, and the program's
# recent files name the first files of the list up to where memory ran out, none that the box
# counted as not opened.
#
#   memory_limit_e2e.sh <korva4> <make_element> <sanitized ON|thread|OFF> <release korva4> [shots]
#
# An address-space limit does not work under the sanitizers (their shadow memory alone is
# terabytes of address space): a sanitized build runs the Release program when one is built,
# and skips (exit code 77) otherwise.
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  korva="$1" make_element="$2" shots="${3:-}"
  limit=$((600 * 1024 * 1024))
  count=48
  work="$(mktemp -d)"
  pid=""
  trap '[ -z "$pid" ] || kill "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  [ -z "$shots" ] || mkdir -p "$shots"
  shot() { [ -z "$shots" ] || import -window root "$shots/memory-limit-$1.png" || true; }
  . "$(dirname "$0")/../../reader/e2e/window_helpers.sh"
  fail() { echo "FAIL $*"; shot failed; [ -f "$work/korva4.log" ] && cat "$work/korva4.log"; exit 1; }
  # The mean brightness of a window's picture, 0 (black) to 1 (white).
  brightness() { import -window "$1" "$work/window.png" && convert "$work/window.png" -colorspace Gray -format '%[fx:mean]' info:; }

  # The program runs from a folder of its own beside a korva4.ini that allows the classified
  # items the largest element holds.
  mkdir "$work/program" "$work/files"
  cp "$korva" "$work/program/korva4"
  # Its parts, which it loads from its own folder only.
  for part in "$(dirname "$korva")"/libkorva_*.so; do [ ! -e "$part" ] || cp "$part" "$work/program/"; done
  printf '[Settings]\r\nclassifiedProcessing=1\r\n' > "$work/program/korva4.ini"
  "$make_element" max "$work/maximum.K4e" --notes-read > /dev/null
  files=()
  for ((i = 1; i <= count; i++)); do
    cp "$work/maximum.K4e" "$work/files/maximum-$i.K4e"
    files+=("$work/files/maximum-$i.K4e")
  done
  (cd "$work/files" && md5sum -- *.K4e) > "$work/before.md5"

  prlimit --as=$limit:$limit "$work/program/korva4" "${files[@]}" > "$work/korva4.log" 2>&1 &
  pid=$!
  box="$(window "Warning")" || fail "no box said that memory ran out"
  sleep 1
  shot box
  light="$(brightness "$box")"
  echo "the box's brightness: $light"
  awk -v b="$light" 'BEGIN { exit !(b > 0.5) }' || fail "the box was not drawn"
  focus "$box"
  xdotool key Return
  gone "Warning" || fail "the box did not close"

  # The main window: its first activation shows the tips, which F10 closes.
  sleep 2
  main="$(window "KORVA v4")" || fail "no main window"
  xdotool mousemove 600 600 click 1
  sleep 2
  tips="$(xdotool search --onlyvisible --name '^KORVA Tips' 2> /dev/null | tail -1 || true)"
  if [ -n "$tips" ]; then
    # On a busy machine the key can reach the tips before they have the keyboard: pressed again
    # while they stay open.
    closed=""
    for _ in 1 2 3; do
      focus "$tips"
      xdotool key F10
      if gone "KORVA Tips"; then closed=1; break; fi
    done
    [ -n "$closed" ] || fail "the tips stayed open"
  fi
  main="$(window "KORVA v4")"
  shot main
  light="$(brightness "$main")"
  echo "the main window's brightness: $light"
  awk -v b="$light" 'BEGIN { exit !(b > 0.3) }' || fail "the main window was not drawn"

  # The menus open; Close Element closes the first element; Exit asks whether the elements are
  # to be kept as a system, and No ends the program.
  focus "$main"
  xdotool key alt+f
  sleep 1
  shot menu
  xdotool key Escape
  sleep 0.5
  focus "$main"
  xdotool key ctrl+F4
  sleep 2
  focus "$main"
  xdotool key alt+f
  sleep 1
  xdotool key x
  question="$(window "Confirm")" || fail "Exit asked nothing"
  shot exit-question
  focus "$question"
  xdotool key n
  for _ in $(seq 1 40); do kill -0 "$pid" 2> /dev/null || break; sleep 0.5; done
  kill -0 "$pid" 2> /dev/null && fail "the program did not end after Exit"
  code=0
  wait "$pid" || code=$?
  pid=""
  [ "$code" -eq 0 ] || fail "the program ended with exit code $code"
  if grep -qiE 'terminate|abort|segmentation|MEMORY-ERROR' "$work/korva4.log"; then
    fail "the program's output tells of a crash"
  fi

  (cd "$work/files" && md5sum -c --quiet "$work/before.md5") || fail "an element file changed"
  # The recent files end with the last element opened: the files before it opened in order.
  registry="$(find "$XDG_CONFIG_HOME" -name 'HKEY_CURRENT_USER.reg' | head -1)"
  [ -n "$registry" ] || fail "no settings were written at exit"
  newest="$(grep -a '^"MRU5"=' "$registry" | sed 's/.*maximum-\([0-9]*\)\.K4e.*/\1/')"
  echo "elements opened: ${newest:-none} of $count"
  [ -n "$newest" ] && [ "$newest" -gt 1 ] && [ "$newest" -lt "$count" ] ||
    fail "the elements opened do not stop short of the list's end (${newest:-none})"
  # The files open at exit are the first ones opened, less the one Close Element closed: the
  # newest recent file is the last of them, and no recent file comes after it in the list (such
  # a file was opened and closed again because its rows did not fit: not opened).
  kept="$(grep -a '^"lastOpenFiles"=' "$registry" | grep -o 'maximum-[0-9]*\.K4e' |
    sed 's/maximum-\([0-9]*\)\.K4e/\1/' | sort -n | tail -1)"
  echo "last element open at exit: ${kept:-none}"
  [ -n "$kept" ] && [ "$newest" -eq "$kept" ] ||
    fail "the newest recent file (${newest}) is not the last element kept open (${kept:-none})"
  for number in $(grep -a '^"MRU[1-5]"=' "$registry" | grep -o 'maximum-[0-9]*\.K4e' |
    sed 's/maximum-\([0-9]*\)\.K4e/\1/'); do
    [ "$number" -le "$kept" ] || fail "the recent files name maximum-$number.K4e, which was not opened"
  done
  exit 0
fi

korva="$(realpath "$1")" make_element="$(realpath "$2")" sanitized="$3" release="$4"
shots="${5:-}"
if [ "$sanitized" != "OFF" ]; then
  root="$(dirname "$0")/../../.."
  if [ -x "$release" ] &&
    [ -n "$(find "$root/src" "$root/app" -newer "$release" \( -name '*.cpp' -o -name '*.h' \) -print -quit)" ]; then
    # A Release program built before the latest source change would test older code.
    echo "skipped: the Release program ($release) is older than the sources: make programs first"
    exit 77
  elif [ -x "$release" ]; then
    echo "the sanitized program cannot run under an address-space limit: $release runs instead"
    korva="$(realpath "$release")"
  else
    echo "skipped: a sanitized build and no Release program ($release) to run under the limit"
    exit 77
  fi
fi
command -v prlimit > /dev/null || { echo "skipped: prlimit is missing"; exit 77; }
command -v convert > /dev/null || { echo "skipped: convert is missing"; exit 77; }
. "$(dirname "$0")/../../reader/e2e/virtual_display.sh"
run_on_virtual_display "$0" "xdotool import" "$korva" "$make_element" "$shots"
