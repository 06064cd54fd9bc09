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
    dt_compose_frames 300 "$1"
    PLAY_GAME=$DT_GAME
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
play_shot() { dt_game_shot "$PLAY_X" "$PLAY_TOP" "$1"; }

# play_wait_for FRAME: the window shows the frame within 30 seconds.
play_wait_for() { dt_wait_frame "$PLAY_X" "$PLAY_TOP" "$DT_TMP/frames/$1" "$PLAY_PID" 30; }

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
