#!/usr/bin/env bash
# The settings dialog in the real window: the menu bar's Settings item
# (Alt+O) opens it over the title, a click on "早送りできるようにする" and
# Apply change the setting, OK closes the dialog and the title shows again
# as it was; the setting is in the system save file when the program ends.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"

# The title's last rest, composed headless, and the game for the window.
dt_compose_frames 120
mapfile -t frames < <(cut -d' ' -f1 "$DT_TMP/frames.txt")
last=$DT_TMP/frames/${frames[-1]}

xdotool mousemove 0 0
dt_start game "$DT_BUILD/talvek35" "$DT_GAME"
pid=$DT_PID
dt_wait_window "$(dt_demo_title)" 20 "$pid"
wid=$DT_WID
read -r wx wy w h < <(dt_window_geometry "$wid")
menu=$((h - 480))
top=$((wy + menu))
dt_wait_frame "$wx" "$top" "$last" "$pid" 60
dt_note "the title rests on its menu"

# The dialog: 330 by 327 inside a one-pixel frame and a 20-row caption,
# centred over the game area.
dw=$((2 + 330)) dh=$((20 + 2 + 327))
cx=$(((640 - dw) / 2 + 1)) cy=$((menu + (480 - dh) / 2 + 1 + 20))
dt_key "$wid" alt+o
end=$((SECONDS + 10))
until dt_game_shot "$wx" "$top" "$DT_TMP/shot.rgb" && [ "$(dt_differing "$last" "$DT_TMP/shot.rgb")" -gt 60000 ]; do
    [ $SECONDS -lt $end ] || dt_fail "Alt+O showed no settings dialog"
    sleep 0.1
done
dt_note "the Settings item opened the dialog"

# Radio 107 at 36,78 (259 by 18), Apply at 255,295 and OK at 103,295 (68 by 24).
dt_click "$wid" $((cx + 36 + 8)) $((cy + 78 + 9))
sleep 0.3
dt_click "$wid" $((cx + 255 + 34)) $((cy + 295 + 12))
sleep 0.3
dt_click "$wid" $((cx + 103 + 34)) $((cy + 295 + 12))
dt_wait_frame "$wx" "$top" "$last" "$pid" 10
dt_note "OK closed the dialog"

# Closing the window asks the END question; "はい" ends the program.
dt_close "$wid"
sleep 1
qw=$((2 + 200)) qh=$((20 + 2 + 90))
dt_click "$wid" $(((640 - qw) / 2 + 1 + 18 + 35)) $((menu + (480 - qh) / 2 + 1 + 20 + 48 + 12))
dt_expect_exit "$pid" 0 20
"$DT_BUILD/talvek-tool" sav dump "$DT_GAME/SAV/TALVEK35.SAV" > "$DT_TMP/sav.txt" || dt_fail "no system save file"
grep -qx "skipUnreadAllowed: 1" "$DT_TMP/sav.txt" || dt_fail "the setting was not kept: $(grep skipUnread "$DT_TMP/sav.txt")"
echo "ok"
