#!/usr/bin/env bash
# The demo played to its end by the mouse alone in the real window: the
# title's menu, every page of the story ended by a click, the story's choice
# (the sea) and, back on the title, "終了"; every menu and page on screen is
# the frame the headless back end composes for it.
set -u
source "$2/tests/desktop/lib.sh"
source "$2/tests/desktop/play_lib.sh"
dt_init "$1" "$2"
play_start 0,0,2
play_through mouse
dt_expect_exit "$PLAY_PID" 0 20
echo "ok"
