#!/usr/bin/env bash
# Installs, builds and starts Parlandor against the local BabelFish service,
# which it starts on 127.0.0.1 and stops again when the window closes.
# Arguments go to the program, e.g. scripts/run.sh -L:traffic.log
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PARLANDOR_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j2 --target parlandor babelfish-service

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display to show the window on. scripts/screenshot.sh runs it under Xvfb." >&2
  exit 1
fi

work="$(mktemp -d)"
service_pid=""
cleanup() {
  [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A free port of its own, so a service already running elsewhere is left alone.
"$build/tools/babelfish-service" --port 0 >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
host=""
for _ in $(seq 100); do
  host=$(sed -n 's|.*http://\([^/]*\)/sd/.*|\1|p' "$work/service.out")
  [[ -n "$host" ]] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$host" ]] || { cat "$work/service.err" >&2; echo "the BabelFish service did not start" >&2; exit 1; }
cat "$work/service.err" >&2
echo "BabelFish service at $host" >&2

PARLANDOR_WSDL_HOST="$host" "$build/src/app/parlandor" "$@"
