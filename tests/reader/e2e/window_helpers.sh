# Sourced by the end-to-end scripts on their virtual display: find, wait for and focus windows by
# the start of their title (taken literally). A script that defines `shot <name>` gets a
# screenshot when a window does not come or does not go.
#   window "Title start"   prints the id of the visible window; waits up to 30 s
#   gone "Title start"     waits up to 10 s for no such window to be visible
#   focus <id>             gives the window the keyboard
title_pattern() { printf '^%s' "$1" | sed 's/[][\\.*$()|+?{}]/\\&/g'; }
shot_if_defined() { if declare -F shot > /dev/null; then shot "$1"; fi; }
window() {
  local id=""
  for _ in $(seq 1 60); do
    id="$(xdotool search --onlyvisible --name "$(title_pattern "$1")" 2> /dev/null | tail -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  echo "no window \"$1\"" >&2
  shot_if_defined missing
  return 1
}
gone() {
  for _ in $(seq 1 40); do
    [ -z "$(xdotool search --onlyvisible --name "$(title_pattern "$1")" 2> /dev/null || true)" ] && return 0
    sleep 0.25
  done
  echo "window \"$1\" stayed open" >&2
  shot_if_defined stayed
  return 1
}
focus() {
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$1" 2> /dev/null && break
    sleep 0.5
  done
  sleep 0.3
}
