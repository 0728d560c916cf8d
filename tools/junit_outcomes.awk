# Reads ctest's JUnit report (ctest --output-junit FILE) and prints a line per test:
# NAME <tab> STATUS (run, fail, notrun ...) <tab> REASON, where REASON is the last line of the
# test's output that starts with "skipped: ", without those words, or else the line after
# GoogleTest's "FILE:LINE: Skipped".
function attribute(line, key,    start, rest) {
  start = index(line, " " key "=\"")
  if (start == 0) return ""
  rest = substr(line, start + length(key) + 3)
  return substr(rest, 1, index(rest, "\"") - 1)
}
function unescape(text) {
  gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
  gsub(/&apos;/, "'", text); gsub(/&amp;/, "\\&", text)
  return text
}
/<testcase / { name = unescape(attribute($0, "name")); status = attribute($0, "status"); reason = ""; told = 0; next }
{
  line = $0
  sub(/^.*<system-out>/, "", line)
  if (line ~ /^skipped: /) {
    reason = unescape(substr(line, 10))
    told = 1
  } else if (after_skipped && !told && line != "") {
    reason = unescape(line)
  }
  after_skipped = line ~ /: Skipped$/
}
/<\/testcase>/ { if (name != "") printf "%s\t%s\t%s\n", name, status, reason; name = "" }
