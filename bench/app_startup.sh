#!/usr/bin/env bash
# Times the Parlandor window: process start to window shown and idle, peak
# resident memory then, and Translate clicks against the local BabelFish
# service, under the offscreen platform and under Xvfb. Medians of RUNS runs.
# Usage: bench/app_startup.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
cmake --build "$build" -j2 --target parlandor-drive babelfish-service >/dev/null

drive="$build/src/app/parlandor-drive"
service="$build/tools/babelfish-service"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a service on a free loopback port; its host:port goes to the
# variable named by $1.
start_service() {
  local out="$work/service-$1.out"
  "$service" --port 0 $2 >"$out" 2>"$work/service-$1.err" &
  pids+=($!)
  for _ in $(seq 600); do
    if grep -q 'BabelFish service at' "$out" 2>/dev/null; then
      printf -v "$1" '%s' "$(sed -n 's|.*http://\([^/]*\)/sd/.*|\1|p' "$out")"
      return
    fi
    sleep 0.1
  done
  echo "the BabelFish service did not start" >&2
  exit 1
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One platform: RUNS runs of "measure" with 3 clicks each.
measure() {
  local label="$1" host="$2"
  : >"$work/startup" ; : >"$work/rss" ; : >"$work/first" ; : >"$work/warm"
  for _ in $(seq "$runs"); do
    local start out
    start=$(date +%s%N)
    out=$(PARLANDOR_WSDL_HOST="$host" "$drive" measure 3 "The weather is nice today." 2>/dev/null)
    local shown=$(sed -n 's/^shown_unix_ns=//p' <<<"$out")
    echo $(( (shown - start) / 1000 )) | awk '{ printf "%.1f\n", $1 / 1000 }' >>"$work/startup"
    sed -n 's/^peak_rss_kib=//p' <<<"$out" | awk '{ printf "%.1f\n", $1 / 1024 }' >>"$work/rss"
    sed -n 's/^click_ms=//p' <<<"$out" | sed -n 1p >>"$work/first"
    sed -n 's/^click_ms=//p' <<<"$out" | sed -n '2,$p' >>"$work/warm"
  done
  printf '%-34s start-to-shown %7s ms   peak RSS %6s MiB   first click %8s ms   later clicks %8s ms\n' \
    "$label" "$(median <"$work/startup")" "$(median <"$work/rss")" \
    "$(median <"$work/first")" "$(median <"$work/warm")"
}

start_service apertium_host --preload
start_service echo_host --echo
# Warm the Apertium pipelines the clicks use, so the figures are the client's.
QT_QPA_PLATFORM=offscreen PARLANDOR_WSDL_HOST="$apertium_host" "$drive" measure 2 "warm up" >/dev/null 2>&1

echo "runs: $runs (medians); clicks: English to French, \"The weather is nice today.\""
export QT_QPA_PLATFORM=offscreen
measure "offscreen, echo service" "$echo_host"
measure "offscreen, Apertium service" "$apertium_host"

if command -v Xvfb >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
  measure "Xvfb, echo service" "$echo_host"
  measure "Xvfb, Apertium service" "$apertium_host"
else
  echo "Xvfb not installed: Xvfb figures skipped"
fi
