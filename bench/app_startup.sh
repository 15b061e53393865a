#!/usr/bin/env bash
# Times the Parlandor window: process start to window shown and idle, peak
# resident memory then, and Translate clicks against the local BabelFish
# service, under the offscreen platform and under Xvfb. Medians of RUNS runs.
# Usage: bench/app_startup.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
source "$root/scripts/local-processes.sh"
cmake --build "$build" -j2 --target parlandor-drive babelfish-service >/dev/null
drive="$build/src/app/parlandor-drive"

work="$(mktemp -d)"
trap 'stop_local_processes; rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One platform and service: RUNS runs of "measure" with 3 clicks each.
measure() {
  local label="$1" host="$2"
  : >"$work/startup"; : >"$work/rss"; : >"$work/first"; : >"$work/warm"
  local _ start out shown
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    out=$(PARLANDOR_WSDL_HOST="$host" "$drive" measure 3 "The weather is nice today." 2>/dev/null)
    shown=$(sed -n 's/^shown_unix_ns=//p' <<<"$out")
    awk -v ns=$((shown - start)) 'BEGIN { printf "%.1f\n", ns / 1e6 }' >>"$work/startup"
    sed -n 's/^peak_rss_kib=//p' <<<"$out" | awk '{ printf "%.1f\n", $1 / 1024 }' >>"$work/rss"
    sed -n 's/^click_ms=//p' <<<"$out" | sed -n 1p >>"$work/first"
    sed -n 's/^click_ms=//p' <<<"$out" | sed -n '2,$p' >>"$work/warm"
  done
  printf '%-28s start-to-shown %7s ms   peak RSS %5s MiB   first click %8s ms   later clicks %7s ms\n' \
    "$label" "$(median <"$work/startup")" "$(median <"$work/rss")" \
    "$(median <"$work/first")" "$(median <"$work/warm")"
}

start_local_service apertium_host "$build" "$work" --preload
start_local_service echo_host "$build" "$work" --echo
# Warm the Apertium pipeline the clicks use, so the figures are the client's.
QT_QPA_PLATFORM=offscreen PARLANDOR_WSDL_HOST="$apertium_host" "$drive" measure 2 "warm up" >/dev/null 2>&1

echo "runs: $runs (medians); clicks: English to French, \"The weather is nice today.\""
echo "first click: loads the service description, then translates; later clicks: translate only"
export QT_QPA_PLATFORM=offscreen
measure "offscreen, echo service" "$echo_host"
measure "offscreen, Apertium service" "$apertium_host"
if command -v Xvfb >/dev/null; then
  start_xvfb "$work"
  export QT_QPA_PLATFORM=xcb
  measure "Xvfb, echo service" "$echo_host"
  measure "Xvfb, Apertium service" "$apertium_host"
else
  echo "Xvfb not installed: Xvfb figures skipped"
fi
