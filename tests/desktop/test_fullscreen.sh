#!/usr/bin/env bash
# Full screen in the real window: the menu item "ﾌﾙｽｸﾘｰﾝ(&W)" fills the
# screen with the picture scaled up (no menu bar, no frame); the menu bar
# appears when the pointer touches the top edge and goes when it moves down;
# the bar's "ｳｨﾝﾄﾞｳ(&W)" returns to the 640 by 480 window with its menu, at
# its old place; and quitting there saves the window mode.  A game whose
# start-up mode is full screen starts so, and quitting there saves it.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"
export SDL_AUDIODRIVER=dummy

# The picture stays black, so that the bar stands out.
dt_quiet_demo
game=$DT_GAME

read -r sw sh < <(xdotool getdisplaygeometry)
# Where the picture lies on the screen in full screen: scaled up with its
# aspect kept, centred.  scaled X Y prints the screen position of game-area
# position X,Y.
scaled() {
    python3 -c 'import sys
sw, sh, x, y = map(int, sys.argv[1:])
s = min(sw / 640, sh / 480)
print(int((sw - 640 * s) // 2 + x * s), int((sh - 480 * s) // 2 + y * s))' "$sw" "$sh" "$1" "$2"
}
read -r _ top < <(scaled 0 0)

title=$(dt_demo_title)
dt_start game "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "$title" 20 "$pid"
wid=$DT_WID
read -r wx wy w h < <(dt_window_geometry "$wid")
[ "$w" = 640 ] || dt_fail "window width $w, expected 640"
menu=$((h - 480))

# wait_bar yes|no: the menu bar strip at the top right of the picture is
# drawn (not the black picture) or not, within 5 s.
wait_bar() {
    local end=$((SECONDS + 5)) px
    while :; do
        dt_screenshot "$DT_TMP/bar.png"
        px=$(dt_pixel "$DT_TMP/bar.png" $((sw - 4)) $((top + 4)))
        if [ "$1" = yes ] && [ "$px" != 000000 ]; then return 0; fi
        if [ "$1" = no ] && [ "$px" = 000000 ]; then return 0; fi
        [ $SECONDS -lt $end ] || dt_fail "menu bar shown: expected $1, top right pixel $px"
        sleep 0.1
    done
}

# The menu item by its mnemonic: full screen over the whole display.
dt_key "$wid" alt+w
dt_wait_geometry "$wid" "$sw" "$sh"
dt_note "full screen ${sw}x${sh}"
xdotool mousemove --sync $((sw / 2)) $((sh / 2))
sleep 1
wait_bar no
dt_screenshot "$DT_TMP/full.png"
dt_expect_pixel "$DT_TMP/full.png" $((sw / 2)) $((sh / 2)) 000000
kill -0 "$pid" 2> /dev/null || dt_fail "the program ended in full screen"

# The pointer at the top edge shows the bar; moved well below it, the bar goes.
xdotool mousemove --sync $((sw / 2)) 0
wait_bar yes
cp "$DT_TMP/bar.png" "$DT_TMP/bar-shown.png"
dt_note "the bar shows at the top edge"
xdotool mousemove --sync $((sw / 2)) $((sh / 2))
wait_bar no
dt_note "the bar hides below it"

# Another program takes the keyboard: full screen ends, the game's window
# goes back to its size (minimised, where a window manager minimises).
dt_start probe "$DT_BUILD/tests/talvek-input-probe"
probe=$DT_PID
dt_wait_window "input probe" 20 "$probe"
dt_focus "$DT_WID"
dt_wait_geometry "$wid" 640 "$h"
kill "$probe"
dt_note "leaves full screen when another program has the keyboard"
dt_focus "$wid"
dt_key "$wid" alt+w
dt_wait_geometry "$wid" "$sw" "$sh"
sleep 1

# The bar's "ｳｨﾝﾄﾞｳ(&W)" (Alt+W while the bar has the keyboard): the
# window again, at its place, with its menu bar.
xdotool mousemove --sync $((sw / 2)) 0
wait_bar yes
xdotool key --delay 40 alt+w
dt_wait_geometry "$wid" 640 "$h"
read -r nx ny _ _ < <(dt_window_geometry "$wid")
[ "$nx,$ny" = "$wx,$wy" ] || dt_fail "the window came back at $nx,$ny, expected $wx,$wy"
xdotool mousemove --sync 0 0
sleep 1
dt_screenshot "$DT_TMP/window.png"
bar=$(dt_pixel "$DT_TMP/window.png" $((wx + 630)) $((wy + menu / 2)))
[ "$bar" != 000000 ] || dt_fail "no menu bar above the game area after full screen"
dt_note "back in the window"

# Quitting in the window ("はい" of the END question) saves the window mode.
dt_close "$wid"
sleep 1
read -r yx yy < <(dt_end_yes)
dt_click "$wid" "$yx" $((menu + yy))
dt_expect_exit "$pid" 0 20
mode=$(od -An -tu1 -j3 -N1 "$game/SAV/TALVEK35.SAV" | tr -d ' ')
[ "$mode" = 0 ] || dt_fail "the system save file says full screen ($mode)"

# The start-up mode "full screen" (byte 14 of the system save file).
printf '\002' | dd of="$game/SAV/TALVEK35.SAV" bs=1 seek=14 conv=notrunc status=none
xdotool mousemove --sync $((sw / 2)) $((sh / 2))
dt_start game2 "$DT_BUILD/talvek35" "$game"
pid=$DT_PID
dt_wait_window "$title" 20 "$pid"
wid=$DT_WID
dt_wait_geometry "$wid" "$sw" "$sh"
sleep 1
wait_bar no
dt_note "started in full screen"
# The END question over the scaled game area; "はい" at its place scaled up.
dt_close "$wid"
sleep 1
read -r yx yy < <(scaled $(dt_end_yes))
xdotool mousemove --sync "$yx" "$yy" click 1
dt_expect_exit "$pid" 0 20
mode=$(od -An -tu1 -j3 -N1 "$game/SAV/TALVEK35.SAV" | tr -d ' ')
[ "$mode" = 1 ] || dt_fail "the system save file says the window ($mode) after a run in full screen"
echo "ok"
