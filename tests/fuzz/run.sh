#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time: tests/fuzz/run.sh SOURCE_DIR BUILD_DIR [SECONDS]
set -euo pipefail
src=${1:?source folder}
build=${2:?build folder}
seconds=${3:-30}
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -DTALVEK_FUZZ=ON -DTALVEK_SDL=OFF -DTALVEK_BENCH=OFF \
    -DTALVEK_FUZZ_SECONDS="$seconds" >/dev/null
make -C "$build" -j"$(nproc)" >/dev/null
cd "$build"
ctest -L fuzz --output-on-failure
