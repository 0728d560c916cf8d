# Reads ctest's JUnit report (ctest --output-junit FILE) and prints a line per test:
# NAME <tab> STATUS (run, fail, notrun ...) <tab> REASON, where REASON is the last line of the
# test's output that starts with "skipped: ", without those words.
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
/<testcase / { name = unescape(attribute($0, "name")); status = attribute($0, "status"); reason = ""; next }
{
  line = $0
  sub(/^.*<system-out>/, "", line)
  if (line ~ /^skipped: /) reason = unescape(substr(line, 10))
}
/<\/testcase>/ { if (name != "") printf "%s\t%s\t%s\n", name, status, reason; name = "" }
