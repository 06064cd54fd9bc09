#!/usr/bin/env bash
# Saving and loading the demo in the real window: the story's second page
# is saved into the first slot from the menu bar's Save item (Alt+S, a
# click on the slot), the program is closed and started again, and the
# title's "つづきから" loads the slot (a click on it): the loaded page is the
# saved one, pixel for pixel, both the frame the headless back end composes
# for that page.
set -u
source "$2/tests/desktop/lib.sh"
source "$2/tests/desktop/play_lib.sh"
dt_init "$1" "$2"
play_start 0,0,2
read -r menu _ < <(sed -n 1p "$DT_TMP/frames.txt")
read -r first _ < <(sed -n 2p "$DT_TMP/frames.txt")
read -r second _ < <(sed -n 3p "$DT_TMP/frames.txt")
case "$menu:$first:$second" in
    menu*:page*:page*) ;;
    *) dt_fail "the headless play does not start with the title's menu and two pages: $(head -3 "$DT_TMP/frames.txt")" ;;
esac
slot=$PLAY_GAME/SAV/DEMO0001.SAV

# play_wait_change FRAME: the window shows something else than the frame
# (a screen over it) within 10 seconds.
play_wait_change() {
    local end=$((SECONDS + 10))
    until play_shot "$DT_TMP/shot.rgb" && [ "$(dt_differing "$DT_TMP/frames/$1" "$DT_TMP/shot.rgb")" -gt 100000 ]; do
        [ $SECONDS -lt $end ] || dt_fail "$2"
        sleep 0.1
    done
}

# play_quit: closing the window asks the question; "はい" ends the program.
play_quit() {
    dt_close "$PLAY_WID"
    sleep 1
    local yx yy
    read -r yx yy < <(dt_end_yes)
    dt_click "$PLAY_WID" "$yx" $((PLAY_MENU + yy))
    dt_expect_exit "$PLAY_PID" 0 20
}

# The story from the title, to its second page.
play_wait_for "$menu"
play_keys Down Return
play_wait_for "$first"
play_keys Return
play_wait_for "$second"
dt_note "the second page on screen"

# The Save item: the save screen over the game; a click on the first slot
# saves there, and the screen goes back to the game.
[ ! -e "$slot" ] || dt_fail "a slot is saved before the test saved one"
play_keys alt+s
play_wait_change "$second" "Alt+S showed no save screen"
sleep 1
play_click 320 130
end=$((SECONDS + 10))
until [ -s "$slot" ]; do
    [ $SECONDS -lt $end ] || dt_fail "no slot file $slot after the click"
    sleep 0.1
done
dt_note "saved: $(stat -c %s "$slot") bytes"
play_wait_for "$second"
dt_note "back in the game after saving"
play_quit

# Started again: the title's "つづきから" shows the load screen; a click on
# the first slot loads it behind a fade to black.  The pointer starts off
# the window, so that no bar of the title's menu lights up.
xdotool mousemove 0 0
dt_start game2 "$DT_BUILD/talvek35" "$PLAY_GAME"
PLAY_PID=$DT_PID
dt_wait_window "$(dt_demo_title)" 20 "$PLAY_PID"
PLAY_WID=$DT_WID
read -r PLAY_X PLAY_Y _ _ < <(dt_window_geometry "$PLAY_WID")
PLAY_TOP=$((PLAY_Y + PLAY_MENU))
play_wait_for "$menu"
play_keys Down Down Return
play_wait_change "$menu" "つづきから showed no load screen"
sleep 1
play_click 320 130
play_wait_for "$second"
dt_note "the loaded page is the saved one"
play_quit
echo "ok"
