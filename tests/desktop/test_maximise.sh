#!/usr/bin/env bash
# Under a window manager (openbox) the maximise box enters full screen every
# time: maximised, the window fills the screen without frame; the bar's
# "ｳｨﾝﾄﾞｳ(&W)" returns to the 640 by 480 window; maximised again, it is full
# screen again (not a maximised window with its frame and menu).
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"
export SDL_AUDIODRIVER=dummy
command -v openbox > /dev/null || { echo "openbox is not installed"; exit 77; }

dt_quiet_demo
dt_start wm openbox --sm-disable
sleep 1
kill -0 "$DT_PID" 2> /dev/null || dt_fail "openbox did not start: $(dt_log wm)"

read -r sw sh < <(xdotool getdisplaygeometry)
title=$(dt_demo_title)
dt_start game "$DT_BUILD/talvek35" "$DT_GAME"
pid=$DT_PID
dt_wait_window "$title" 20 "$pid"
wid=$DT_WID
sleep 1
read -r _ _ w h < <(dt_window_geometry "$wid")
[ "$w" = 640 ] || dt_fail "window width $w, expected 640"

for round in 1 2; do
    dt_maximise "$wid"
    dt_wait_geometry "$wid" "$sw" "$sh" "maximise $round"
    sleep 0.5
    # Full screen: the black picture reaches the screen's top left corner
    # (a maximised window would show its frame and menu bar there).
    dt_screenshot "$DT_TMP/full$round.png"
    dt_expect_pixel "$DT_TMP/full$round.png" 2 2 000000
    dt_note "maximise $round: full screen"
    # The bar's "ｳｨﾝﾄﾞｳ(&W)" (Alt+W while the bar has the keyboard).
    xdotool mousemove --sync $((sw / 2)) 0
    sleep 1
    xdotool key --delay 40 alt+w
    xdotool mousemove --sync $((sw / 2)) $((sh / 2))
    dt_wait_geometry "$wid" 640 "$h" "window $round"
    sleep 0.5
done
kill -0 "$pid" 2> /dev/null || dt_fail "the program ended"
echo "ok"
