# Sourced by the end-to-end scripts on their virtual display: find, wait for and focus windows by
# the start of their title (taken literally). A script that defines `shot <name>` gets a
# screenshot when a window does not come or does not go.
#   window "Title start"   prints the id of the visible window; waits up to 30 s
#   gone "Title start"     waits up to 10 s for no such window to be visible
#   focus <id>             gives the window the keyboard
#   program_copy <program> <folder>
#                          copies the program's folder into <folder>/korva4-program (once) and
#                          prints the path of the program in the copy
#   veltrum_copy <veltrum> <folder>
#                          copies Veltrum's folder (its help folder included) into
#                          <folder>/veltrum-program (once) and prints the path of the reader there
#   start_korva4 <program> <folder> <element> [x]
#                          starts a copy of Korva4 (program_copy) in the folder on the element
#                          (pid: its process id), waits for its main window (main: its id) and
#                          closes the tips its first activation shows, clicking at x (400 unless
#                          given), y 600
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
# The programs find their files beside themselves (Korva4 its demonstration element, models,
# layouts and loadable parts; Veltrum its books, help and loadable parts): a walk runs a copy of
# the whole folder, so that no element or lock of it is one of the build's, which another walk
# or a user's program may hold. The build's own folders in it (CMake's and moc's) are left out;
# the program itself and Korva4's link map, which nothing writes, are linked where the file
# system allows it, the rest copied.
copy_program_folder() {
  local program source into="$2/$3" file name
  program="$(realpath "$1")"
  source="$(dirname "$program")"
  if [ ! -d "$into" ]; then
    mkdir -p "$into"
    for file in "$source"/*; do
      name="$(basename "$file")"
      case "$name" in CMakeFiles | *_autogen | cmake_install.cmake) continue ;; esac
      if [ "$file" = "$program" ] || [ "$name" = korva4.map ]; then
        ln "$file" "$into/$name" 2> /dev/null || cp "$file" "$into/$name"
      else
        cp -R -P "$file" "$into/$name"
      fi
    done
  fi
  echo "$into/$(basename "$program")"
}
program_copy() { copy_program_folder "$1" "$2" korva4-program; }
veltrum_copy() { copy_program_folder "$1" "$2" veltrum-program; }
start_korva4() {
  local program="$1" folder="$2" element="$3" x="${4:-400}" copy
  copy="$(program_copy "$program" "$folder")"
  (cd "$folder" && exec "$copy" "$element" > "$folder/korva4.log" 2>&1) &
  pid=$!
  window "KORVA v4" > /dev/null
  # The splash goes first: the main window is the one still shown a moment later.
  sleep 3
  main="$(window "KORVA v4")"
  focus "$main"
  xdotool mousemove "$x" 600 click 1
  sleep 1.5
  if [ -n "$(xdotool search --onlyvisible --name '^KORVA Tips' 2> /dev/null || true)" ]; then
    focus "$(window "KORVA Tips")"
    xdotool key Escape
    gone "KORVA Tips"
  fi
  focus "$main"
}
