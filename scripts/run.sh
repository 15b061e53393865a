#!/usr/bin/env bash
# Installs, builds and starts Parlandor against the local BabelFish service,
# which it starts on 127.0.0.1 (port PARLANDOR_SERVICE_PORT, default 8089) and
# stops again when the window closes.
# Arguments go to the program, e.g. scripts/run.sh -L:traffic.log
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export PARLANDOR_BUILD_DIR="${PARLANDOR_BUILD_DIR:-$root/build}"
port="${PARLANDOR_SERVICE_PORT:-8089}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$PARLANDOR_BUILD_DIR" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$PARLANDOR_BUILD_DIR" -j2 --target parlandor babelfish-service

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display to show the window on. scripts/screenshot.sh runs it under Xvfb." >&2
  exit 1
fi

service_pid="$("$root/scripts/start-service.sh" "$port")"
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
echo "BabelFish service at 127.0.0.1:$port" >&2
PARLANDOR_WSDL_HOST="127.0.0.1:$port" "$PARLANDOR_BUILD_DIR/src/app/parlandor" "$@"
