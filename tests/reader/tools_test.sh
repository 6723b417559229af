#!/usr/bin/env bash
# Drives the handbook tools end to end: a book from a folder with a contents outline and an
# image, a synonyms file, and queries whose printed module numbers are checked.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
printf '<HTML><BODY><P>Fire doors close. <IMG SRC="fig1.gif"></BODY></HTML>' > "$work/src/a.html"
printf '<HTML><BODY>Exit routes and fire exits</BODY></HTML>' > "$work/src/b.html"
printf 'GIF89a' > "$work/src/fig1.gif"
printf 'Intro|a.html\nRoutes\n  Exits|b.html\n' > "$work/src/contents.txt"
"$bin/make_handbook" "$work/src" "$work/book.hb4" --title Demo > /dev/null
test -s "$work/book.GRF"
"$bin/dump_handbook" "$work/book.hb4" | grep -q '^2	  Exits	\[kind 1, 52 bytes\]$'
printf 'fire, blaze\n' > "$work/rings.txt"
"$bin/make_synonyms" "$work/rings.txt" "$work/syn.dat" > /dev/null
printf '1 30 0 * fire\n0 30 0 * exi\n1 5 0 0-1 fire, exit\n1 30 1 * blaze\n2 30 0 * OOR\n' > "$work/q.txt"
expected=$'0 2\n2\n\n0 2\n0'
actual="$("$bin/query_handbook" "$work/book.hb4" "$work/q.txt" --synonyms "$work/syn.dat")"
if [ "$actual" != "$expected" ]; then
  printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual"
  exit 1
fi
