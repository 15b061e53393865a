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

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j2 --target parlandor-drive babelfish-service

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/babelfish-service" --port 0 >"$work/service.out" 2>"$work/service.err" &
pids+=($!)
host=""
for _ in $(seq 100); do
  host=$(sed -n 's|.*http://\([^/]*\)/sd/.*|\1|p' "$work/service.out")
  [[ -n "$host" ]] && break
  sleep 0.1
done
[[ -n "$host" ]] || { cat "$work/service.err" >&2; echo "the BabelFish service did not start" >&2; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb PARLANDOR_WSDL_HOST="$host" \
  "$build/src/app/parlandor-drive" screenshot "$out" "$text" "$source_language" "$target_language"
echo "saved $out"
