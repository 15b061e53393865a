#!/usr/bin/env bash
# Runs Parlandor under Xvfb against the local BabelFish service, types a
# sentence, presses Translate (Alt+T) and saves a picture of the window.
# Usage: scripts/screenshot.sh [out.png] [text] [source target]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/screenshot.png}")"
text="${2:-The weather is nice today. Where is the train station?}"
source_language="${3:-English}"
target_language="${4:-Spanish}"
build="${PARLANDOR_BUILD_DIR:-$root/build}"
source "$root/scripts/local-processes.sh"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j2 --target parlandor-drive babelfish-service

work="$(mktemp -d)"
trap 'stop_local_processes; rm -rf "$work"' EXIT
start_local_service host "$build" "$work"
start_xvfb "$work"
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=xcb PARLANDOR_WSDL_HOST="$host" \
  "$build/src/app/parlandor-drive" screenshot "$out" "$text" "$source_language" "$target_language"
echo "saved $out"
