# Runs a build's tests and holds the run to its labels (sourced by the front door, not run).
# Needs run_job (tools/jobs.bash), say, $jobs (parallel tests) and $here (the checkout).
# shellcheck disable=SC2154

# Whether this runs under CI: CI set to anything but nothing, 0 or false (true, True, 1 ...).
under_ci() {
  case "${CI:-}" in
    "" | 0 | [Ff][Aa][Ll][Ss][Ee]) return 1 ;;
    *) return 0 ;;
  esac
}

# run_tests FOLDER [CTEST OPTIONS] -- LABEL...: runs the tests of a build folder, then holds the run
# to its labels: each must have run at least one test. Every skipped test is named with its
# reason (the last line of its output that starts with "skipped: "). Under CI, whatever the run
# lacks fails it, by name: a skip for something missing (a reason that starts with "missing", in
# any case), a skip whose reason is lost, and anything the build's configure did not find.
run_tests() {
  local folder="$1" options=() status=0
  shift
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  local report="$folder/Testing/effets-results.xml"
  rm -f -- "$report"
  # A long output is cut in its middle, so that a skip's reason on its last line survives.
  run_job ctest --test-dir "$folder" "${options[@]}" --no-tests=error --output-on-failure --parallel "$jobs" \
    --test-output-truncation middle --output-junit "$report" || status=1
  [ -f "$report" ] || { say "ctest wrote no report of its run in $report"; return 1; }

  local -A outcome=() why=()
  local name result reason
  while IFS=$'\t' read -r name result reason; do
    outcome["$name"]="$result"
    why["$name"]="$reason"
  done < <(awk -f "$here/tools/junit_outcomes.awk" "$report")

  local label ran total counts=() empty=() skipped=0
  for label in "$@"; do
    ran=0
    total=0
    while IFS= read -r name; do
      total=$((total + 1))
      case "${outcome[$name]:-}" in run | fail) ran=$((ran + 1)) ;; esac
    done < <(ctest --test-dir "$folder" -N -L "^$label\$" | sed -n 's/^ *Test *#[0-9]*: //p')
    counts+=("$label $ran/$total")
    [ "$ran" -gt 0 ] || empty+=("$label")
  done
  # The skipped tests, one line a reason: how many, and the first few by name.
  local -A skipped_for=() count_for=()
  local unexplained=0
  for name in "${!outcome[@]}"; do
    [ "${outcome[$name]}" = notrun ] || continue
    skipped=$((skipped + 1))
    reason="${why[$name]:-no reason given}"
    [ -n "${why[$name]:-}" ] || unexplained=1
    count_for["$reason"]=$((${count_for[$reason]:-0} + 1))
    [ "${count_for[$reason]}" -gt 3 ] || skipped_for["$reason"]+="${skipped_for[$reason]:+, }$name"
  done
  for reason in "${!count_for[@]}"; do
    name="${skipped_for[$reason]}"
    [ "${count_for[$reason]}" -le 3 ] || name+=" and $((count_for[$reason] - 3)) more"
    say "skipped $name: $reason"
    if under_ci && [[ "${reason,,}" == missing* ]]; then
      say "a test skipped for something missing fails the run under CI"
      status=1
    fi
  done
  if under_ci && [ "$unexplained" -eq 1 ]; then
    say "a test skipped with no reason it gives fails the run under CI"
    status=1
  fi
  if under_ci && [ -s "$folder/not-found.txt" ]; then
    say "under CI the build must find everything, and it did not: $(paste -sd ';' "$folder/not-found.txt")"
    status=1
  fi
  local summary="tests run by label in $folder: ${counts[*]}"
  [ "$skipped" -eq 0 ] || summary+="; $skipped skipped"
  say "$summary"
  if [ "${#empty[@]}" -gt 0 ]; then
    local not_found=""
    [ ! -s "$folder/not-found.txt" ] || not_found="; this build found no $(paste -sd ';' "$folder/not-found.txt")"
    say "no test ran under the label(s) ${empty[*]}$not_found"
    status=1
  fi
  return "$status"
}
