#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds TALVEK35 and its demo game, and plays
# the demo.  The demo uses a registry file of its own inside the build folder,
# so the user's own ~/.config/talvek/registry.reg is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TALVEK_BUILD:-$root/build}"

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvek35 demo

export XDG_CONFIG_HOME="$build/demo/config"
exec "$build/talvek35" "$build/demo/DEMO0"
