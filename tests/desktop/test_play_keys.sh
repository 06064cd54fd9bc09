#!/usr/bin/env bash
# The demo played to its end by the keyboard alone in the real window: the
# arrow keys and Enter make the choices (the story's second one, the
# library), Enter ends every page, the menu bar's Title item (Alt+T) asks
# the RESTART question over the game, which Esc answers "no", and the
# title's "終了" ends the program; every menu and page on screen is the frame
# the headless back end composes for it.
set -u
source "$2/tests/desktop/lib.sh"
source "$2/tests/desktop/play_lib.sh"
dt_init "$1" "$2"
play_start 0,1,2

# The title's menu and the story's first page; then the Title item.
read -r menu _ < <(sed -n 1p "$DT_TMP/frames.txt")
read -r first _ < <(sed -n 2p "$DT_TMP/frames.txt")
play_wait_for "$menu"
play_keys Down Return
play_wait_for "$first"
play_keys alt+t
# The question (200 by 90 and its caption) covers the middle of the game.
end=$((SECONDS + 10))
until play_shot "$DT_TMP/shot.rgb" && [ "$(dt_differing "$DT_TMP/frames/$first" "$DT_TMP/shot.rgb")" -gt 15000 ]; do
    [ $SECONDS -lt $end ] || dt_fail "Alt+T showed no question over the game"
    sleep 0.1
done
dt_note "the Title item asks RESTART"
play_keys Escape
play_wait_for "$first"
dt_note "Esc answered it"

# The rest of the play, from the first page on.
tail -n +2 "$DT_TMP/frames.txt" > "$DT_TMP/rest.txt"
mv "$DT_TMP/rest.txt" "$DT_TMP/frames.txt"
play_through keys
dt_expect_exit "$PLAY_PID" 0 20
echo "ok"
