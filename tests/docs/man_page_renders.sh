#!/bin/sh
# The man page renders without a single warning, both as written in docs/ and
# as installed (with the build's default leap-second path put in), and the
# installed copy names that default path (a program that reads no
# leap-second file passes - for it).
# Arguments: source-page installed-page default-leapseconds-path|-
set -eu
source_page=$1 installed_page=$2 default_path=$3

status=0
for page in "$source_page" "$installed_page"; do
  warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null) || true
  if [ -n "$warnings" ]; then
    printf 'groff warns about %s:\n%s\n' "$page" "$warnings" >&2
    status=1
  fi
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
    if [ -n "$warnings" ]; then
      printf 'man warns about %s:\n%s\n' "$page" "$warnings" >&2
      status=1
    fi
  fi
done

# What a reader sees: the rendered text of the installed page, with the
# spaces that justify a line (placed left or right, line after line) squeezed.
rendered=$(groff -man -Tascii -rLL=200n -P-cbou "$installed_page" 2>/dev/null | tr -s ' ')
if [ "$default_path" != - ]; then
  case $rendered in
    *"When unset, $default_path is read"*) ;;
    *) echo "installed page does not name the default path $default_path" >&2; status=1 ;;
  esac
fi
exit "$status"
