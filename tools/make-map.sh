#!/usr/bin/env bash
# make-map.sh EXECUTABLE MAPFILE
#
# Writes the link map that the exception dialog reads to name the routine and the source line
# of an error: the executable's public symbols by address and, when the executable carries
# line tables (a build with -g), the source line of every code address.
#
# Addresses are offsets: code ("0001:") from the start of the executable's code segment, data
# ("0002:") from the start of its first writable segment, so that the program finds an address
# by subtracting its load address and the same segment start. Every list is sorted by address.
#
# Layout:
#    Start         Length     Name                   Class
#    0001:00001000 0005A1C4H .text                   CODE
#
#     Address         Publics by Value
#
#    0001:00000120       main
#    ...
#    0002:00000010       gSomething
#
#   Line numbers for Unit(path/Unit.cpp) segment .text
#
#       10 0001:00000120    11 0001:0000012C    12 0001:00000131    14 0001:00000140
#
#   Bound resource files
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 EXECUTABLE MAPFILE" >&2
    exit 2
fi
exe=$1
out=$2
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# awk helpers: hexadecimal text to number and number to eight upper-case digits (mawk has no
# strtonum, and its %X may be limited to 32-bit signed values).
hexlib='
function hexval(s,    i, n, c) {
    s = tolower(s); sub(/^0x/, "", s); n = 0
    for (i = 1; i <= length(s); i++) {
        c = index("0123456789abcdef", substr(s, i, 1))
        if (c == 0) return -1
        n = n * 16 + c - 1
    }
    return n
}
function hex8(n,    s, d) {
    s = ""
    for (d = 0; d < 8; d++) { s = substr("0123456789ABCDEF", n % 16 + 1, 1) s; n = int(n / 16) }
    return s
}'

# The code segment (the first loadable one that is executable) and the data segment (the
# first writable one): start and size.
segments=$(readelf -lW "$exe" | awk "$hexlib"'
    $1 == "LOAD" {
        flags = ""
        for (i = 7; i < NF; i++) flags = flags $i
        if (code == "" && flags ~ /E/) code = hexval($3) " " hexval($6)
        if (data == "" && flags ~ /W/) data = hexval($3) " " hexval($6)
    }
    END { if (code == "") code = "0 0"; if (data == "") data = "0 0"; print code, data }')
read -r code_base code_size data_base data_size <<<"$segments"

# Public symbols of both segments, as "segment:offset name", sorted by segment and offset.
nm -C --defined-only "$exe" 2>/dev/null | awk -v cb="$code_base" -v cs="$code_size" \
    -v db="$data_base" -v ds="$data_size" "$hexlib"'
    NF >= 3 {
        a = hexval($1)
        if (a < 0) next
        name = $0
        sub(/^[^ ]+ [^ ]+ /, "", name)
        if (a >= cb && a < cb + cs) print "0001:" hex8(a - cb), name
        else if (a >= db && a < db + ds) print "0002:" hex8(a - db), name
    }' | sort -s -k1,1 >"$work/publics"

# Line table rows as "offset line file", sorted by offset. readelf prints the file of the rows
# that follow on a line of its own ("CU: path:" or "path:").
readelf --debug-dump=decodedline -W "$exe" 2>/dev/null | awk -v cb="$code_base" \
    -v cs="$code_size" "$hexlib"'
    /^CU: .*:$/ { file = substr($0, 5, length($0) - 5); next }
    /^[^ ].*:$/ && !/^Contents of / { file = substr($0, 1, length($0) - 1); next }
    NF >= 3 && $2 ~ /^[0-9]+$/ && $3 ~ /^0x[0-9a-fA-F]+$/ && file != "" {
        a = hexval($3)
        if (a >= cb && a < cb + cs) printf "%s\t%s\t%s\n", hex8(a - cb), $2, file
    }' | sort -s -t "$(printf '\t')" -k1,1 >"$work/lines"

{
    printf '\n Start         Length     Name                   Class\n'
    awk -v cb="$code_base" -v cs="$code_size" -v db="$data_base" -v ds="$data_size" "$hexlib"'
        BEGIN {
            printf " 0001:%s %sH .text                   CODE\n", hex8(cb), hex8(cs)
            printf " 0002:%s %sH .data                   DATA\n", hex8(db), hex8(ds)
        }' </dev/null
    printf '\n\n  Address         Publics by Value\n\n'
    awk '{ name = $0; sub(/^[^ ]+ /, "", name); printf " %s       %s\n", $1, name }' "$work/publics"
    printf '\n'
    awk -F '\t' '
        function flush() {
            if (pairs != "") print pairs
            pairs = ""; count = 0
        }
        $3 != current {
            flush()
            current = $3
            unit = current
            sub(/^.*\//, "", unit)
            sub(/\.[^.]*$/, "", unit)
            printf "\nLine numbers for %s(%s) segment .text\n\n", unit, current
        }
        {
            pairs = pairs sprintf(" %6d 0001:%s", $2, $1)
            if (++count == 4) flush()
        }
        END { flush() }' "$work/lines"
    printf '\nBound resource files\n\n'
} >"$work/map"

mv -f "$work/map" "$out"
