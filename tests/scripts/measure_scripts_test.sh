#!/usr/bin/env bash
# The measurement scripts, run on a build folder that holds none of the programs they run and is
# no CMake build folder: each names what is missing and the command that builds it, and ends
# with exit code 1 before it starts anything.
#   measure_scripts_test.sh <source root>
set -uo pipefail
root="$1"
command -v xvfb-run > /dev/null || { echo "xvfb-run is not installed"; exit 77; }
command -v xdotool > /dev/null || { echo "xdotool is not installed"; exit 77; }
empty="$(mktemp -d)"
trap 'rm -rf "$empty"' EXIT
failed=0
for script in measure-waits measure-startup; do
  output="$(bash "$root/scripts/$script" "$empty" 2>&1)"
  status=$?
  if [ "$status" -ne 1 ] || ! grep -q "run 'make programs' and then 'cmake --build $empty --target" <<< "$output"; then
    echo "$script ended with $status, saying:"
    echo "$output"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "both scripts name what is missing and how to build it"
exit "$failed"
