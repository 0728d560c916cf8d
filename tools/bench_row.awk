# One row of the performance table (docs/performance.md) from one program's three benchmark
# outputs: the own-work benchmark and the off-screen one (Google Benchmark CSV, medians of
# repeated runs; times read in whatever unit each row gives), then the window benchmark's line
# (effets_window_bench: name, first frame ms, warm-up frames, warm-up s, fps, fps at 1920x1080).
#
#   awk -f tools/bench_row.awk -v name=NAME OWN.csv FULL.csv WINDOW.tsv
function ms(value, unit) {
  if (unit == "ns") return value / 1e6
  if (unit == "us") return value / 1e3
  if (unit == "s") return value * 1e3
  return value
}
FILENAME == ARGV[3] {
  split($0, window, "\t")
  if (window[1] == name) {
    first_ms = window[2]; warm_frames = window[3]; warm_s = window[4]; fps = window[5]; hd_fps = window[6]
  }
  next
}
FNR == 1 {
  n = split($0, header, ",")
  for (i = 1; i <= n; i++) { gsub(/"/, "", header[i]); column[FILENAME, header[i]] = i }
  next
}
{
  gsub(/"/, "")
  split($0, field, ",")
  unit = field[column[FILENAME, "time_unit"]]
  if (field[1] !~ /_median$/) next
  if (field[1] ~ /\/own_median$/) {
    own_ms = ms(field[column[FILENAME, "cpu_time"]], unit)
    vertices = field[column[FILENAME, "vertices"]]
  } else if (field[1] ~ /\/full\/own_size/) {
    full_ms = ms(field[column[FILENAME, "real_time"]], unit)
    size = field[column[FILENAME, "width"]] "×" field[column[FILENAME, "height"]]
  } else if (field[1] ~ /\/full\/1920x1080/) {
    hd_ms = ms(field[column[FILENAME, "real_time"]], unit)
  }
}
END {
  if (own_ms == "" || full_ms == "" || hd_ms == "" || fps == "") exit 1
  per_vertex = vertices > 0 ? sprintf("%.1f", own_ms * 1e6 / vertices) : "-"
  share = 100 * own_ms / full_ms
  printf "| %s | %s | %d | %.2f | %s | %.3f | %.2f | %.*f %% | %.0f | %d | %d | %d | %d in %.1f s |\n",
    name, size, vertices, own_ms * 1e3, per_vertex, full_ms, hd_ms, share < 1 ? 2 : 1, share, 1000 / full_ms,
    fps, hd_fps, first_ms, warm_frames, warm_s
}
