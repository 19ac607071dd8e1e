#!/bin/sh
# Every fixed message text of the converter appears in the man page's
# DIAGNOSTICS, with its printf conversions standing for any text. The texts
# are taken from the sources, so a message changed or added without the man
# page fails here.
# Arguments: man-page source-file...
set -eu
page=$1
shift

# The man page as plain text, on lines wide enough to hold every message.
rendered=$(mktemp "${TMPDIR:-/tmp}/v0seed-man.XXXXXX")
trap 'rm -f "$rendered"' EXIT
groff -man -Tascii -rLL=400n -P-cbou "$page" 2>/dev/null >"$rendered"

# Named constants that are not messages (the lookups' results), or that the
# programs cannot print: they always pack Steim2 into 512-byte records with
# one blockette, and never read an entry through v0_cosmos's file constructor.
not_messages='^(kUnnamedInput|kFormat|kVersion|kOptions|kDefaultPath|kEnvName|kValidMarker|kNoLocation|k[A-Za-z]*Pattern|kTimespan[A-Za-z]*|kMsgUnimplementedFormat|kCodeNotFound|kNetNotFound|kMsgEntryFile[A-Za-z]*|kMsgInvalidBlksize|kMsgHeaderNotInitialized|kMsgNoRoomForData)$'

# One line per message piece (a message with embedded newlines gives several):
# name<TAB>text, with the C escapes \n, \" and \\ resolved.
awk '
  function flush(   text, piece, n, i, parts) {
    if (name == "") return
    text = ""
    while (match(buf, /"([^"\\]|\\.)*"/)) {
      text = text substr(buf, RSTART + 1, RLENGTH - 2)
      buf = substr(buf, RSTART + RLENGTH)
    }
    gsub(/\\"/, "\"", text)
    gsub(/\\\\/, "\\", text)
    n = split(text, parts, /\\n/)
    for (i = 1; i <= n; i++) if (parts[i] != "") print name "\t" parts[i]
    name = ""
  }
  /^(constexpr )?const char\* (const )?k[A-Za-z_0-9]* *=/ {
    name = $0
    sub(/ *=.*/, "", name)
    sub(/.* /, "", name)
    buf = $0
    sub(/^[^=]*=/, "", buf)
    if (buf ~ /; *(\/\/.*)?$/) flush()
    next
  }
  name != "" {
    buf = buf $0
    if ($0 ~ /; *(\/\/.*)?$/) flush()
  }
' "$@" >"$rendered.list"

status=0
checked=0
tab=$(printf '\t')
while IFS="$tab" read -r name text; do
  if printf '%s\n' "$name" | grep -Eq "$not_messages"; then continue; fi
  # The text as a pattern: regex characters quoted, conversions as wildcards.
  pattern=$(printf '%s\n' "$text" | sed -e 's/ *$//' -e 's/[][\.*^$+?(){}|/]/\\&/g' \
    -e 's/%\(l\{0,2\}d\|zu\|s\|c\|g\)/.*/g')
  if grep -Eq -- "$pattern" "$rendered"; then
    checked=$((checked + 1))
  else
    echo "man page lacks the message $name: \"$text\"" >&2
    status=1
  fi
done <"$rendered.list"
rm -f "$rendered.list"

[ "$checked" -gt 0 ] || { echo "no message texts found in $*" >&2; exit 1; }
echo "$checked message texts found in the man page" >&2
exit "$status"
