# Lists the channel entries of a COSMOS V0 file, one line each:
#   STA NET CHA LOC samples first-sample last-sample
# The codes come from the entry's <SCNL> tag (a location "--" is printed as
# "-"); the samples are sliced from their fixed-width columns, as a value may
# fill its whole field (-1341624-1341625 is two values).
/<SCNL>/ {
  tag = $0
  sub(/.*<SCNL>/, "", tag)
  sub(/[ \t].*/, "", tag)
  split(tag, code, ".")
  next
}
want == 0 && /Format *= *\([0-9]+I[0-9]+\)/ && !/header values/ {
  want = $1 + 0
  layout = $0
  sub(/.*Format *= *\(/, "", layout)
  per_line = layout + 0
  sub(/^[0-9]+I/, "", layout)
  width = layout + 0
  seen = 0
  next
}
want > 0 {
  for (i = 0; i < per_line && seen < want; i++) {
    value = substr($0, i * width + 1, width) + 0
    if (seen == 0) first = value
    last = value
    seen++
  }
  if (seen == want) {
    loc = code[4] == "--" ? "-" : code[4]
    print code[1], code[3], code[2], loc, want, first, last
    want = 0
  }
}
