#!/usr/bin/env bash
# The real program on the demo game: its window with the menu bar over a
# 640x480 game area, the quit question over the game area when the window is
# closed, and "はい" ending the program with exit code 0.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"
export SDL_AUDIODRIVER=dummy

# A copy of the demo game with a registry file naming it, so the run writes
# its system save file there and not into the build; its scene only waits,
# so that the picture stays black.
dt_quiet_demo
game=$DT_GAME

title=$(dt_demo_title)
dt_start game "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "$title" 20 "$pid"
wid=$DT_WID

read -r wx wy w h < <(dt_window_geometry "$wid")
[ "$w" = 640 ] || dt_fail "window width $w, expected 640"
[ "$h" -gt 480 ] || dt_fail "window height $h leaves no room for the menu bar above 480 rows"
menu=$((h - 480))
sleep 1
dt_screenshot "$DT_TMP/window.png"
# The game area shows the (still empty, black) picture; the menu bar above it
# is drawn.
dt_expect_pixel "$DT_TMP/window.png" $((wx + 320)) $((wy + menu + 240)) 000000
bar=$(dt_pixel "$DT_TMP/window.png" $((wx + 630)) $((wy + menu / 2)))
[ "$bar" != 000000 ] || dt_fail "no menu bar above the game area"

# Closing asks the question over the game area; the game keeps running.
dt_close "$wid"
sleep 1
dt_screenshot "$DT_TMP/question.png"
centre=$(dt_pixel "$DT_TMP/question.png" $((wx + 320)) $((wy + menu + 240)))
[ "$centre" != 000000 ] || dt_fail "no END dialog over the game area"
kill -0 "$pid" 2>/dev/null || dt_fail "the program ended without an answer"

# The dialog is centred over the game area.
read -r yx yy < <(dt_end_yes)
dt_click "$wid" "$yx" $((menu + yy))
dt_expect_exit "$pid" 0 20
[ -f "$game/SAV/TALVEK35.SAV" ] || dt_fail "no system save file written"
echo "ok"
