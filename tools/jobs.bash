# Long work that a cancel reaches, and the one way to speak to the user, for the front door and
# the tools (sourced, not run).
#
# say prints a line for the user on stderr; fail says it and ends with status 2 (bad input).
#
# run_job runs a command as a job in its own process group, so that one signal reaches
# everything it starts (make and the compilers, a renderer, ffmpeg, an X server and its effects).
# A TERM, INT or HUP to the caller ends the running job's whole group, waits for it, runs the
# caller's EXIT trap (its clean-up) and then ends the caller by the same signal, as a shell does.
# A KILL cannot be caught: a sentry process sees the caller's end (its pipe closes) and kills the
# job's group then.

say() { printf 'effets: %s\n' "$*" >&2; }
fail() { say "$*"; exit 2; }

job_pid=""

# Reads the running job's group from the pipe (an empty line: none); kills it if the pipe closes
# while a job runs. It ignores the terminal's signals: the caller forwards them.
job_sentry() {
  trap '' INT TERM HUP
  local group="" line
  while IFS= read -r line; do group="$line"; done
  [ -z "$group" ] || kill -KILL -- "-$group" 2>/dev/null || true
}
exec {job_sentry_fd}> >(job_sentry >/dev/null 2>&1)

cancel_job() {
  local signal="$1"
  trap - "$signal"
  if [ -n "$job_pid" ]; then
    kill -TERM -- "-$job_pid" 2>/dev/null || true
    wait "$job_pid" 2>/dev/null || true
    job_pid=""
  fi
  # The caller's clean-up, then the same end as without the trap. (Bash does not run an EXIT
  # trap set after this one when the shell is ended by a signal.)
  local on_exit
  on_exit="$(trap -p EXIT)"
  trap - EXIT
  if [ -n "$on_exit" ]; then
    on_exit="${on_exit#trap -- }"
    eval "eval ${on_exit% EXIT}" || true
  fi
  kill -s "$signal" "$$"
}
trap 'cancel_job TERM' TERM
trap 'cancel_job INT' INT
trap 'cancel_job HUP' HUP

# Starts "$@" as a job (stdin from /dev/null); its process is $job_pid.
start_job() {
  set -m
  "$@" </dev/null {job_sentry_fd}>&- &
  job_pid=$!
  set +m
  printf '%s\n' "$job_pid" >&"$job_sentry_fd"
}

# Waits for the job started last and returns its status.
wait_job() {
  local status=0
  wait "$job_pid" || status=$?
  job_pid=""
  printf '\n' >&"$job_sentry_fd"
  return "$status"
}

# Runs "$@" as a job and returns its status.
run_job() {
  start_job "$@"
  wait_job
}
