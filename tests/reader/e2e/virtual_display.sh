# Sourced by the reader's end-to-end scripts: runs the calling script again with --inner on a
# virtual display, in private settings, data, cache, state and runtime folders: no autosave, lock
# or hand-over socket of another Korva4 (another test, or the user's own) is met. The tools the script needs are
# named after the script's arguments; a missing one skips the test (exit code 77).
#   run_on_virtual_display "$0" "tool1 tool2 ..." "$@"
run_on_virtual_display() {
  local script="$1" tools="$2"
  shift 2
  for tool in xvfb-run $tools; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
  done
  local home
  home="$(mktemp -d)"
  trap 'rm -rf "$home"' EXIT
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  export XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export TMPDIR="$home" ASAN_OPTIONS=detect_leaks=0
  unset QT_QPA_PLATFORM
  # A virtual display that could not be reached is the machine's trouble, not the program's:
  # one more start on a fresh display before the test fails.
  local attempt code
  for attempt in 1 2; do
    code=0
    xvfb-run -a -s '-screen 0 1280x1024x24' bash "$script" --inner "$@" || code=$?
    [ "$code" -eq 0 ] && exit 0
    [ "$attempt" -eq 1 ] && echo "attempt $attempt failed (exit $code); trying once more"
  done
  exit "$code"
}
