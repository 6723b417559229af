#!/usr/bin/env bash
# Drives the XML tool end to end: a fixture element as XML, imported into an element file,
# exported again; a second round gives the same text (less the update counter of the save); a weight file patches the element file;
# a broken file is refused with a failure status.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work/data" TMPDIR="$work"
"$bin/xml_element" fixture demo "$work/a.xml"
"$bin/xml_element" import "$work/a.xml" "$work/b.K4e" > /dev/null
"$bin/xml_element" export "$work/b.K4e" "$work/c.xml"
"$bin/xml_element" import "$work/c.xml" "$work/d.K4e" > /dev/null
"$bin/xml_element" export "$work/d.K4e" "$work/e.xml"
# Each save of an element file counts one more update.
diff <(grep -av '<UpdateCounter>' "$work/c.xml") <(grep -av '<UpdateCounter>' "$work/e.xml")
grep -q '<name>Demo element</name>' "$work/c.xml"
# A weight file: the first category's weight.
id="$(grep -m1 -A1 '<idnum>A-1.0</idnum>' "$work/c.xml" | sed -n 's/.*<objectId>\([0-9]*\)<.*/\1/p')"
printf '<xkorva><processrisks><category><objectId>%s</objectId><weight>77</weight></category></processrisks></xkorva>' \
    "$id" > "$work/w.xwgt"
"$bin/xml_element" patch "$work/d.K4e" "$work/w.xwgt" | grep -q 'Changed - 1'
"$bin/xml_element" export "$work/d.K4e" "$work/f.xml"
grep -A3 "<objectId>$id</objectId>" "$work/f.xml" | grep -q '<weight>77</weight>'
# The results list reaches a UTF-8 terminal in UTF-8: a milestone named with an accented letter.
LC_ALL=C sed '0,/<name>MS1<\/name>/s//<name>Pr\xe9paration<\/name>/' "$work/a.xml" > "$work/accent.xml"
LC_ALL=C.UTF-8 "$bin/xml_element" import "$work/accent.xml" "$work/g.K4e" > "$work/list.txt"
LC_ALL=C grep -aq $'milestone: Pr\xc3\xa9paration' "$work/list.txt"
printf '<xkorva><header>' > "$work/broken.xml"
if "$bin/xml_element" import "$work/broken.xml" "$work/x.K4e" 2> /dev/null; then exit 1; fi
test ! -e "$work/x.K4e"
# A note and a name holding the text of tags survive a patch with the element's own export.
LC_ALL=C sed -e '0,/<notes>Notes of person 1<\/notes>/s//<notes>\&lt;\/notes\&gt; and \&lt;notes\&gt;<\/notes>/' \
    -e '0,/<name>MS1<\/name>/s//<name>\&lt;\/name\&gt;\&amp;lt;<\/name>/' "$work/a.xml" > "$work/tags.xml"
"$bin/xml_element" import "$work/tags.xml" "$work/t.K4e" > /dev/null
# A first save takes today's status snapshots; the element is then patched with its export.
"$bin/xml_element" export "$work/t.K4e" "$work/t0.xml"
"$bin/xml_element" patch "$work/t.K4e" "$work/t0.xml" > /dev/null
"$bin/xml_element" export "$work/t.K4e" "$work/t1.xml"
grep -aq '<notes>&lt;/notes&gt; and &lt;notes&gt;</notes>' "$work/t1.xml"
"$bin/xml_element" patch "$work/t.K4e" "$work/t1.xml" > /dev/null 2> "$work/patch.err"
test ! -s "$work/patch.err"
"$bin/xml_element" export "$work/t.K4e" "$work/t2.xml"
diff <(grep -av '<UpdateCounter>' "$work/t1.xml") <(grep -av '<UpdateCounter>' "$work/t2.xml")
# Each patch keeps one backup, as the window's save does: the older one goes to the trash.
"$bin/xml_element" patch "$work/t.K4e" "$work/t1.xml" > /dev/null 2> "$work/patch.err"
test -e "$work/t.~K4e"
"$bin/xml_element" patch "$work/t.K4e" "$work/t1.xml" > /dev/null 2> "$work/patch.err"
test ! -s "$work/patch.err"
test -e "$work/t.~K4e"
ls "$work/data/Trash/files" | grep -q '^t\.~K4e'
