#!/usr/bin/env bash
# Runs the tests under ASan+UBSan ("address") or TSan ("thread").
# Usage: scripts/sanitize.sh address|thread [ctest options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:?usage: scripts/sanitize.sh address|thread}"
shift
"$root/scripts/install-deps.sh"
build="$root/build-$kind"
"$root/scripts/build.sh" "$build" -DPARLANDOR_SANITIZE="$kind" -DPARLANDOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600 "$@"
