#!/usr/bin/env bash
# Starts the built BabelFish service in the background on 127.0.0.1, waits
# until its WSDL answers and prints its PID. Builds nothing.
#
# Usage: scripts/start-service.sh [port] [service options...]
#   port                 default 8089
#   service options      passed on, e.g. --echo or --preload (see babelfish-service --help)
#   PARLANDOR_BUILD_DIR  build directory holding tools/babelfish-service (default: build)
# Without Apertium installed the service starts with its echo backend.
# Stop it with: kill <PID>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PARLANDOR_BUILD_DIR:-$root/build}"
port=8089
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  port=$1
  shift
fi

program="$build/tools/babelfish-service"
if [[ ! -x $program ]]; then
  echo "start-service: $program is not built (scripts/build.sh builds it)" >&2
  exit 1
fi
options=("$@")
if ! command -v apertium >/dev/null 2>&1 && [[ " ${options[*]-} " != *" --echo "* ]]; then
  echo "start-service: Apertium is not installed; answering with the echo backend" >&2
  options+=(--echo)
fi

log="$build/babelfish-service.log"
nohup "$program" --port "$port" "${options[@]}" >"$log" 2>&1 </dev/null &
pid=$!

url="http://127.0.0.1:$port/sd/2001/BabelFishService.wsdl"
answers() {
  if command -v curl >/dev/null 2>&1; then
    curl -fsS -o /dev/null --max-time 2 "$url" 2>/dev/null
  else
    exec 3<>"/dev/tcp/127.0.0.1/$port" 2>/dev/null || return 1
    printf 'GET /sd/2001/BabelFishService.wsdl HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$port" >&3
    local status
    read -r -t 2 status <&3 || true
    exec 3>&-
    [[ $status == *" 200 "* ]]
  fi
}
for _ in $(seq 1 1200); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "start-service: the service ended at once:" >&2
    cat "$log" >&2
    exit 1
  fi
  # The banner comes once this process holds the port; only then is the answer its own.
  if grep -q "^BabelFish service at " "$log" && answers; then
    echo "$pid"
    exit 0
  fi
  sleep 0.05
done
echo "start-service: no answer from $url within 60 s (log: $log)" >&2
kill "$pid" 2>/dev/null || true
exit 1
