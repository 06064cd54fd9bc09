# The demo played to its end in the real window, by the mouse alone or by
# the keyboard alone (tests/desktop/test_play_*.sh source this after
# lib.sh).  The headless back end plays the same game with the same choices
# first and keeps every choice menu and every page it showed; the real
# window must show each of them, pixel for pixel (the alpha byte aside),
# before the player goes on: a click or Enter ends each page, a click on a
# bar or the arrow keys and Enter make each choice, and the title's "終了"
# ends the program.
#
#     play_start CHOICES          # the headless frames, then the program
#     play_through mouse|keys     # every menu and page in turn
#     dt_expect_exit "$PLAY_PID" 0 20

# play_start CHOICES: PLAY_PID, PLAY_WID, the window's game area and the
# list of frames in $DT_TMP/frames.txt.
play_start() {
    export SDL_AUDIODRIVER=dummy
    [ -x "$DT_BUILD/tests/talvek-frames" ] || dt_fail "no talvek-frames in the build"
    dt_copy_demo registry
    PLAY_GAME=$DT_GAME
    cp -r "$PLAY_GAME" "$DT_TMP/HEADLESS0"
    mkdir -p "$DT_TMP/frames"
    "$DT_BUILD/tests/talvek-frames" "$DT_TMP/HEADLESS0" "$DT_TMP/frames" 300 "$1" > "$DT_TMP/frames.txt" ||
        dt_fail "the headless play failed: $(cat "$DT_TMP/frames.txt")"
    dt_note "$(grep -c page "$DT_TMP/frames.txt") pages and $(grep -c menu "$DT_TMP/frames.txt") menus composed"

    # The pointer starts off the window.
    xdotool mousemove 0 0
    dt_start game "$DT_BUILD/talvek35" "$PLAY_GAME"
    PLAY_PID=$DT_PID
    dt_wait_window "$(dt_demo_title)" 20 "$PLAY_PID"
    PLAY_WID=$DT_WID
    local w h
    read -r PLAY_X PLAY_Y w h < <(dt_window_geometry "$PLAY_WID")
    # The game area is the window's last 480 rows, below the menu bar.
    PLAY_MENU=$((h - 480))
    PLAY_TOP=$((PLAY_Y + PLAY_MENU))
}

# play_shot FILE: the game area as 640x480 RGB bytes.
play_shot() {
    import -window root -crop "640x480+$PLAY_X+$PLAY_TOP" +repage -depth 8 "rgb:$1" 2> /dev/null
}

# play_differing FRAME SHOT: the number of pixels in which the two differ.
play_differing() {
    python3 - "$1" "$2" << 'PY'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
if len(a) != len(b):
    print(len(a) // 3)
else:
    print(sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]))
PY
}

# play_wait_for FRAME: the window shows the frame within 30 seconds.
play_wait_for() {
    local frame=$DT_TMP/frames/$1 end=$((SECONDS + 30))
    while [ $SECONDS -lt $end ]; do
        kill -0 "$PLAY_PID" 2> /dev/null || dt_fail "the program ended before $1"
        play_shot "$DT_TMP/shot.rgb" || dt_fail "no screenshot"
        cmp -s "$DT_TMP/shot.rgb" "$frame" && return 0
        sleep 0.1
    done
    dt_fail "the window never showed $1; the last screenshot differs in" \
        "$(play_differing "$frame" "$DT_TMP/shot.rgb") pixels"
}

# play_click X Y: a left click at game-area position X, Y (without waiting
# for the pointer to move: it may be there already; the server takes the
# move and the click in order).
play_click() { xdotool mousemove --window "$PLAY_WID" "$1" $((PLAY_MENU + $2)) click 1; }

# play_keys KEY...: keys to the window.
play_keys() { dt_key "$PLAY_WID" "$@"; }

# play_through mouse|keys: each menu and page of the headless play in turn.
play_through() {
    local how=$1 name ms choice rows i
    while read -r name ms choice rows; do
        play_wait_for "$name"
        case "$name:$how" in
            menu*:mouse)
                read -r -a rows <<< "$rows"
                # Onto the bar first: the press takes the choice that the
                # frame loop has lit up under the pointer (at least once per
                # half second), as a player's press does.
                xdotool mousemove --window "$PLAY_WID" 320 $((PLAY_MENU + rows[choice]))
                sleep 0.6
                play_click 320 "${rows[$choice]}"
                # Back off the bars, so that no highlight is left behind.
                xdotool mousemove --window "$PLAY_WID" 320 $((PLAY_MENU + 120)) 2> /dev/null
                ;;
            menu*:keys)
                # From no highlight, the first Down lights the first bar.
                for ((i = 0; i <= choice; i++)); do play_keys Down; done
                play_keys Return
                ;;
            page*:mouse) play_click 320 120 ;;
            page*:keys) play_keys Return ;;
        esac
        dt_note "$name on screen, answered by the $how"
    done < "$DT_TMP/frames.txt"
}
