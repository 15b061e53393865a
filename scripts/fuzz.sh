#!/usr/bin/env bash
# Builds the SOAP response fuzzer (clang++, libFuzzer, ASan+UBSan) in its own
# build directory and runs it for a while. Usage: scripts/fuzz.sh [seconds]
# New inputs it finds are kept in build-fuzz/corpus-response between runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${PARLANDOR_FUZZ_BUILD:-$root/build-fuzz}"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPARLANDOR_BUILD_FUZZ=ON -DPARLANDOR_SANITIZE=address \
  -DPARLANDOR_BUILD_TESTS=OFF -DPARLANDOR_BUILD_BENCH=OFF -DPARLANDOR_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target soap_response_fuzzer
corpus="$build/corpus-response"
mkdir -p "$corpus"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/fuzz/soap_response_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -dict="$root/fuzz/soap.dict" -print_final_stats=1 \
  "$corpus" "$root/fuzz/corpus/response"
