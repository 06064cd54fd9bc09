#!/usr/bin/env bash
# The demo started without its registry entry, as `talvek35 GAME_FOLDER`
# alone would: the registry failure box shows, and after it the program ends
# with exit code 1 and one line on the terminal naming the registry file and
# the key.  Then a game folder whose path CP932 cannot write (an accent):
# the configuration failure box shows, and the program ends with exit code 1.
# Last a game whose first scene loads a picture with a 127-character name
# that is not there: the fatal box fits the screen (its text wrapped), and
# the program ends with exit code 1.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"
export SDL_AUDIODRIVER=dummy

dt_copy_demo
dt_start game "$DT_BUILD/talvek35" "$DT_GAME"
pid=$DT_PID
dt_wait_window "ERROR - TALVEK35.EXE" 20 "$pid"
box=$DT_WID
sleep 0.5
dt_key "$box" Return
dt_expect_exit "$pid" 1 20
reg="$XDG_CONFIG_HOME/talvek/registry.reg"
grep -qF "talvek35: cannot read the registry file $reg: No such file or directory (the game reads [HKEY_CURRENT_USER\\Software\\Studio Talvek\\DEMO])" \
    "$DT_TMP/game.log" || dt_fail "unexpected output: $(dt_log game)"

accented="$DT_TMP/jeu-été"
mv "$DT_GAME" "$accented"
dt_start accented "$DT_BUILD/talvek35" "$accented"
pid=$DT_PID
dt_wait_window "ERROR - TALVEK35.DAT" 20 "$pid"
box=$DT_WID
sleep 0.5
dt_key "$box" Return
dt_expect_exit "$pid" 1 20
grep -qF "talvek35: the game folder $accented cannot be used (its path must be CP932 text)" \
    "$DT_TMP/accented.log" || dt_fail "unexpected output: $(dt_log accented)"

dt_copy_demo registry
name=$(printf 'a%.0s' $(seq 127))
printf '    BPX2 0 "%s" 0\nidle:\n    WAIT 60000\n    JUMP idle\n' "$name" > "$DT_TMP/missing.txt"
"$DT_BUILD/talvek-tool" seen asm "$DT_TMP/missing.txt" "$DT_GAME/TXT/SEEN0000.TXT" ||
    dt_fail "cannot assemble the scene"
dt_start fatal "$DT_BUILD/talvek35" "$DT_GAME"
pid=$DT_PID
dt_wait_window "$(dt_demo_title)" 20 "$pid"
main=$DT_WID
box=
end=$((SECONDS + 20))
while [ -z "$box" ] && [ $SECONDS -lt $end ]; do
    for w in $(xwininfo -root -children 2>/dev/null | grep -oE '^ +0x[0-9a-f]+'); do
        w=$((w))
        [ "$w" != "$main" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$(dt_demo_title)" ] &&
            xwininfo -id "$w" | grep -q IsViewable && box=$w
    done
    sleep 0.1
done
[ -n "$box" ] || dt_fail "no fatal box: $(dt_log fatal)"
sleep 0.5
read -r bx by bw bh <<< "$(dt_window_geometry "$box")"
dt_note "fatal box at $bx,$by, $bw by $bh"
[ "$bx" -ge 0 ] && [ $((bx + bw)) -le 1024 ] || dt_fail "the box ($bx,$by $bw x $bh) does not fit the 1024-pixel screen"
dt_key "$box" Return
dt_expect_exit "$pid" 1 20
echo "ok"
