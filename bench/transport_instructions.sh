#!/usr/bin/env bash
# Instructions per exchange on the client's thread, counted by callgrind:
# repeatable where wall times on a shared machine are not. Runs the three
# exchanges of transport_bench (bare libcurl POST, THTTPReqResp POST, whole
# BabelFish call) and prints instructions per exchange and the ratios.
# Usage: bench/transport_instructions.sh [path/to/transport_bench]
set -euo pipefail
bench="${1:-$(dirname "$0")/../build/bench/transport_bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect='*Client::Exchange*' \
  "$bench" --benchmark_filter='^(BareCurlPost|TransportPost|BabelFishCall)$' --benchmark_min_time=0.3 \
  >"$work/log" 2>&1

# Inclusive instructions of each Exchange and the number of its calls.
callgrind_annotate --inclusive=yes "$work/out" | awk '/Client::Exchange\(\) \[/ {
    gsub(",", "", $1); match($0, /T[A-Za-z]+Client::Exchange/); client = substr($0, RSTART, RLENGTH - 10)
    print client, $1 }' >"$work/costs"
awk '/^c?fn=\(/ { match($0, /\(([0-9]+)\)/, m); rest = $0; sub(/^c?fn=\([0-9]+\) ?/, "", rest)
                  if (rest != "") name[m[1]] = rest; if ($0 ~ /^cfn=/) callee = name[m[1]]; next }
     /^calls=/  { split($0, a, /[= ]/); if (match(callee, /T[A-Za-z]+Client::Exchange/))
                  calls[substr(callee, RSTART, RLENGTH - 10)] += a[2] }
     END        { for (c in calls) print c, calls[c] }' "$work/out" >"$work/calls"

join <(sort "$work/costs") <(sort "$work/calls") | awk '
    { per[$1] = $2 / $3; printf "%-18s %10.0f instructions per exchange (%d exchanges)\n", $1, per[$1], $3 }
    END { base = per["TBareCurlClient"]; if (base > 0) for (c in per) if (c != "TBareCurlClient")
          printf "%-18s %10.3f x the bare exchange\n", c, per[c] / base }'
