#!/usr/bin/env bash
# Installs, builds and starts Parlandor against the local BabelFish service,
# which it starts on 127.0.0.1 and stops again when the window closes.
# Arguments go to the program, e.g. scripts/run.sh -L:traffic.log
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PARLANDOR_BUILD_DIR:-$root/build}"
source "$root/scripts/local-processes.sh"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j2 --target parlandor babelfish-service

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display to show the window on. scripts/screenshot.sh runs it under Xvfb." >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'stop_local_processes; rm -rf "$work"' EXIT
# A free port of its own, so a service already running elsewhere is left alone.
start_local_service host "$build" "$work"
echo "BabelFish service at $host" >&2
PARLANDOR_WSDL_HOST="$host" "$build/src/app/parlandor" "$@"
