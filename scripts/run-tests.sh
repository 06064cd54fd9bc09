#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test:
#   1. the unit tests and the desktop tests (the real programs under Xvfb),
#   2. the unit tests again built with AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the sound thread tests built with ThreadSanitizer,
#   4. the fuzz targets (clang, libFuzzer) for a bounded time each,
#   5. the Release build (what users and packagers build) and its unit tests.
# Prints each runner's summary and a final one; exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs="${TALVEK_JOBS:-$(nproc)}"  # fewer when the machine is shared
fuzz_seconds="${TALVEK_FUZZ_SECONDS:-30}"

"$root/scripts/setup-deps.sh" || exit 1

# A runtime folder of this run's own (where the programs' single-instance
# locks live), so nothing it starts meets another run on the machine.
XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/talvek-ci-runtime-XXXXXX") || exit 1
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

declare -A result
run_suite() {  # name build-folder cmake-args... -- ctest-args...
  local name=$1 dir=$2; shift 2
  local cmake_args=() ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")
  echo "==== $name: configure and build"
  if ! cmake -S "$root" -B "$dir" "${cmake_args[@]}" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; result[$name]="build failed"; return
  fi
  if ! cmake --build "$dir" -j"$jobs" >"$dir.build.log" 2>&1; then
    grep -E "error|Error" -A3 "$dir.build.log" | head -60; result[$name]="build failed"; return
  fi
  echo "==== $name: run"
  if (cd "$dir" && ctest --output-on-failure -j"$jobs" "${ctest_args[@]}"); then
    result[$name]="passed"
  else
    result[$name]="FAILED"
  fi
}

mkdir -p "$root/build-ci"
run_suite unit+desktop "$root/build-ci/main" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- 
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitizers "$root/build-ci/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEK_SANITIZE=ON \
  -DTALVEK_SDL=OFF -DTALVEK_BENCH=OFF -- -L unit
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_suite threads "$root/build-ci/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEK_TSAN=ON \
  -DTALVEK_SDL=OFF -DTALVEK_BENCH=OFF -- -L tsan
CC=clang CXX=clang++ run_suite fuzz "$root/build-ci/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEK_FUZZ=ON \
  -DTALVEK_SDL=OFF -DTALVEK_BENCH=OFF -DTALVEK_FUZZ_SECONDS="$fuzz_seconds" -- -L fuzz
run_suite release "$root/build-ci/release" -DCMAKE_BUILD_TYPE=Release -- -L unit

echo "==== summary"
status=0
for name in unit+desktop sanitizers threads fuzz release; do
  echo "$name: ${result[$name]:-not run}"
  [ "${result[$name]:-}" = "passed" ] || status=1
done
exit $status
