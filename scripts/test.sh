#!/usr/bin/env bash
# Builds Ravlok with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test: unit tests, the whole application on the in-memory screen,
# tests against a real INN news server on loopback, and end-to-end runs of
# the real binary in tmux.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${RAVLOK_BUILD:-$root/build-test}"

"$root/scripts/deps.sh"
if [ "$(id -u)" -eq 0 ]; then
  "$root/scripts/inn.sh" start || echo "INN could not be started; its tests will be skipped." >&2
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRAVLOK_SANITIZE=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
