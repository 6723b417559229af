#!/usr/bin/env bash
# A reader follows the help book's links with the mouse, under a virtual display: "The Main
# Window" in "Welcome to Korva4", then the footer's "Next >>" and "<< Previous". Links are
# found on the screen by their colour; the module shown is told by its title bar. Screenshots
# are left in the folder given as third argument, when there is one.
#   links_e2e.sh <veltrum> <help.hb4> [screenshot folder]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  veltrum="$1" book="$2" shots="${3:-}"
  work="$(mktemp -d)"
  . "$(dirname "$0")/window_helpers.sh"
  veltrum="$(veltrum_copy "$veltrum" "$work")"
  "$veltrum" "open=$book" nosplash > "$work/veltrum.log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT
  wid=""
  for _ in $(seq 1 120); do
    wid="$(xwininfo -root -tree | grep '"Veltrum:  Korva4 and Veltrum Help"' | awk '{print $1}' | head -1 || true)"
    [ -n "$wid" ] && break
    sleep 0.5
  done
  [ -n "$wid" ] || { echo "no Veltrum window on the help book"; cat "$work/veltrum.log"; exit 1; }
  sleep 2
  shot() { import -window root "$work/$1.png"; [ -z "$shots" ] || cp "$work/$1.png" "$shots/veltrum-links-$1.png"; }
  [ -z "$shots" ] || mkdir -p "$shots"
  # Bounding box "w h x y" of the pixels near `colour` in the region "WxH+X+Y" of a shot.
  box() {
    local crop=()
    [ -z "$2" ] || crop=(-crop "$2" +repage)
    convert "$work/$1.png" "${crop[@]}" -fuzz "$4" -fill white +opaque "$3" -format '%@' info: |
      sed 's/[x+]/ /g'
  }
  title() { convert "$work/$1.png" -crop "$bar" +repage "$work/$1-title.png"; }
  same() { [ "$(compare -metric AE "$work/$1-title.png" "$work/$2-title.png" null: 2>&1 || true)" = "0" ]; }
  click() { xdotool mousemove "$1" "$2" click 1; sleep 1.5; }

  shot welcome
  # The module title bar (its colour) marks out the text on its right; the footer is at the
  # bottom of the window.
  read -r bw bh bx by <<< "$(box welcome "" "#FFCC99" 10%)"
  bar="${bw}x${bh}+${bx}+${by}"
  read -r _ _ _ wy < <(xwininfo -id "$wid" | awk '/Absolute upper-left Y/{y=$4} /Height/{h=$2} END{print 0, 0, 0, y+h}')
  text="${bw}x$((wy - by - bh - 100))+${bx}+$((by + bh + 2))"
  footer="${bw}x75+${bx}+$((wy - 95))"
  read -r lw lh lx ly <<< "$(box welcome "$text" '#0000FF' 20%)"
  [ -n "$lw" ] || { echo "no link on the welcome page"; exit 1; }
  # The first link ("The Main Window") starts the blue run: its top left corner.
  click $((bx + lx + 8)) $((by + bh + 2 + ly + 5))
  shot main
  read -r fw fh fx fy <<< "$(box main "$footer" '#0000FF' 20%)"
  click $((bx + fx + fw - 8)) $((wy - 95 + fy + fh / 2)) # Next >>
  shot next
  # Each page has its own footer: "<< Previous" is found on the page now shown.
  read -r fw fh fx fy <<< "$(box next "$footer" '#0000FF' 20%)"
  click $((bx + fx + 8)) $((wy - 95 + fy + fh / 2)) # << Previous
  shot previous
  for s in welcome main next previous; do title "$s"; done
  same main previous || { echo "<< Previous did not return to the module the link opened"; exit 1; }
  ! same welcome main || { echo "the link did not open another module"; exit 1; }
  ! same main next || { echo "Next >> did not open another module"; exit 1; }
  ! same welcome next || { echo "Next >> went back to the first module"; exit 1; }
  exit 0
fi
. "$(dirname "$0")/virtual_display.sh"
run_on_virtual_display "$0" "xwininfo xdotool import convert compare" "$@"
