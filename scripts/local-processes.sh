# Sourced by scripts/run.sh, scripts/screenshot.sh and bench/app_startup.sh:
# starts the local BabelFish service and an Xvfb display, and ends them again.
# Every process started here is remembered by its id in local_pids.
local_pids=()

# stop_local_processes: ends the processes started here.
stop_local_processes() {
  local pid
  for pid in "${local_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${local_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  local_pids=()
}

# start_local_service VAR BUILD WORK [service options...]: starts
# BUILD/tools/babelfish-service on a free port of 127.0.0.1, writing its
# output under WORK, and sets VAR to its host and port.
start_local_service() {
  local var="$1" build="$2" work="$3"
  shift 3
  local out
  out="$(mktemp "$work/service.XXXXXX")"
  "$build/tools/babelfish-service" --port 0 "$@" >"$out" 2>"$out.err" &
  local pid=$!
  local_pids+=("$pid")
  local _
  for _ in $(seq 600); do
    if grep -q 'BabelFish service at' "$out"; then
      printf -v "$var" '%s' "$(sed -n 's|.*http://\([^/]*\)/sd/.*|\1|p' "$out")"
      cat "$out.err" >&2
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$out.err" >&2
  echo "the BabelFish service did not start" >&2
  return 1
}

# start_xvfb WORK: starts Xvfb on a free display and exports DISPLAY.
start_xvfb() {
  local work="$1" displayfile
  displayfile="$(mktemp "$work/display.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  local_pids+=($!)
  local _
  for _ in $(seq 100); do
    if [[ -s "$displayfile" ]]; then
      export DISPLAY=":$(head -1 "$displayfile")"
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}
